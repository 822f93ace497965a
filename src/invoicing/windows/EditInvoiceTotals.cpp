#include "invoicing/windows/EditInvoice.h"

// The invoice editor's totals and the stock labels of the current line, and the boxes that change them.

#include "documents/windows/EditLine.h"
#include "invoicing/Numbering.h"
#include "invoicing/SavedLines.h"
#include "masterdata/windows/CustListForm.h"
#include "masterdata/windows/ProdList.h"
#include "platform/core/DateFormat.h"
#include "platform/db/Table.h"
#include "platform/sys/Help.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"
#include "shell/common/Helpers.h"
#include "shell/common/Session.h"
#include "shell/common/StockFlags.h"
#include "shell/dialogs/CalForm.h"
#include "shell/dialogs/ListWindow.h"
#include "shell/dialogs/SelTerms.h"
#include "shell/dialogs/ShipWin.h"
#include "shell/dialogs/TimerForm.h"
#include "shell/session/DataModule.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/FormsOptions.h"
#include "shell/start/RunProgram.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using qvn::ui::MsgType;

void TEditInvoice::ComputeInvoiceTotals(bool keepRateBox)
{
    TotalsInput in;
    in.taxRate = CTaxRate->text();
    in.calculateTax = CheckBox2->isChecked();
    in.paid = IPaid->text();
    in.currencySymbol = CurrencySymbol;
    in.lastTaxRate = m_taxRate;
    const InvoiceTotals t = ::ComputeInvoiceTotals(m_lines, in);
    m_taxRate = t.taxRate.percent;
    showLines();
    {
        const QSignalBlocker quietRate(CTaxRate);
        const QSignalBlocker quietPaid(IPaid);
        if (CTaxRate->text() != t.taxRate.box && !keepRateBox)
            CTaxRate->setText(t.taxRate.box);
        if (IPaid->text() != t.paidBox)
            IPaid->setText(t.paidBox);
    }
    ITax->setText(t.tax);
    if (t.paidValid) {
        ITotal->setText(t.total);
        Inet->setText(t.net);
        BalDue->setText(t.balance);
        QPalette pal = BalDue->palette();
        pal.setColor(QPalette::WindowText, t.balanceNegative ? QColor(Qt::red) : QColor(Qt::black));
        BalDue->setPalette(pal);
    }
}

void TEditInvoice::showStock(const LineStockView &view)
{
    StkName->setText(view.stkName);
    StockData->setText(view.stockData);
    StkBal->setText(view.stkBal);
    OldLineQuan->setText(view.oldLineQuan);
    Label19->setText(view.costCaption);
    {
        const QSignalBlocker quiet(CurCost);
        CurCost->setText(view.cost);
    }
    QFont f = StkBal->font();
    f.setPointSize(view.shortOfStock ? 10 : 8);
    f.setBold(view.shortOfStock);
    StkBal->setFont(f);
    QPalette pal = StkBal->palette();
    pal.setColor(QPalette::WindowText, view.shortOfStock ? QColor(Qt::red) : palette().color(QPalette::ButtonText));
    StkBal->setPalette(pal);
}

void TEditInvoice::clearStockLabels()
{
    for (QLabel *l : {StockData, StkBal, OldLineQuan})
        l->clear();
    StkName->setText(QStringLiteral("Product#:"));
    const QSignalBlocker quiet(CurCost);
    CurCost->setText(QStringLiteral("0"));
}

// ---- boxes ----------------------------------------------------------------------------------------------------

void TEditInvoice::IPaidChange()
{
    if (!IPaid->text().isEmpty())
        ComputeInvoiceTotals();
}

void TEditInvoice::CTaxRateChange()
{
    if (RateBoxReworksTotals(CTaxRate->text()))
        ComputeInvoiceTotals(true);
}

void TEditInvoice::CheckBox2Click()
{
    ComputeInvoiceTotals();
}

void TEditInvoice::CurCostChange()
{
    if (const int line = currentLine())
        m_lines[std::size_t(line)].values.cost = CurCost->text().trimmed();
}

void TEditInvoice::AquoteClick()
{
    if (IPaid->text().isEmpty())
        IPaid->setText(QStringLiteral("0.00"));
    if (Aquote->isChecked() && !AmountOf(IPaid->text()).value_or(qvn::Decimal()).isZero()) {
        qvn::ui::MessageDlg(QStringLiteral("The paid amount must be zero to make it a Quote. Only invoices can have "
                                           "payments."),
                            QStringLiteral("QUOTE"), MsgType::Information);
        Aquote->setChecked(false);
    }
    applyQuoteSwitch(Aquote->isChecked());
}
