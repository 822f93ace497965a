/*
 * Runs the OK button's checks in a fixed order and sets the OK result only when every one passes;
 * a refusal moves focus to the box or cell at fault before its message is shown. CheckInvoiceBoxes
 * checks the customer, number, date and lines first, and may send back corrected key code, date
 * and paid values. The tax rate and every line's cost are then checked as numbers. A zero total
 * needs the user's confirmation, the totals are recomputed, and the paid amount is checked against
 * the total. Last, the number of a new invoice is checked against the stored documents. Nothing is
 * posted here.
 */
#include "invoicing/windows/EditInvoice.h"

// The invoice editor's OK: the checks of the boxes and lines before the invoice is posted.

#include "documents/windows/EditLine.h"
#include "invoicing/Numbering.h"
#include "invoicing/SavedLines.h"
#include "masterdata/windows/CustListForm.h"
#include "masterdata/windows/ProdList.h"
#include "platform/core/DateFormat.h"
#include "platform/db/Table.h"
#include "platform/sys/Help.h"
#include "platform/ui/NamedControls.h"
#include "platform/ui/Refusal.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"
#include "shell/common/Helpers.h"
#include "shell/common/NumberBoxes.h"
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

// ---- OK -------------------------------------------------------------------------------------------------------

void TEditInvoice::focusRefusal(const OkRefusal &r)
{
    // Cell refusals place the cursor on the refused line and column; None moves no focus.
    switch (r.focus) {
    case OkFocus::Customer: BitBtn3->setFocus(); break;
    case OkFocus::Number: INum->setFocus(); break;
    case OkFocus::Date: IDate->setFocus(); break;
    case OkFocus::Cell:
        InvGrid->setFocus();
        setCurrentLine(r.line, r.column);
        break;
    case OkFocus::Paid: IPaid->setFocus(); break;
    case OkFocus::None: break;
    }
}

void TEditInvoice::OKButtonClick()
{
    // Focus is set before the message so that the box at fault is active when the message closes.
    // A refusal with no caption is shown as a plain message.
    auto refuse = [this](const OkRefusal &r) {
        focusRefusal(r);
        if (r.caption.isEmpty())
            qvn::ui::ShowMessage(r.text);
        else
            qvn::ui::MessageDlg(r.text, r.caption, r.type);
    };
    OkInput in;
    in.custNo = ICustNo->text();
    in.number = INum->text();
    in.numberEnabled = INum->isEnabled();
    in.origNumber = InvOrigNumber;
    in.date = IDate->text();
    in.dateOrder = DateOrder;
    in.lines = &m_lines;
    in.paid = IPaid->text();
    OkMends mends;
    // Today's date goes in formatted with the company's date pattern.
    const std::optional<OkRefusal> refusal = CheckInvoiceBoxes(
        in, KeyCode->text(), qvn::formatShortDate(QDate::currentDate(), CompanyDatePattern()), mends);
    // The corrected key code and date are written back even when the check refuses; the corrected
    // paid amount is written back only when it passes.
    if (mends.keyCode)
        KeyCode->setText(*mends.keyCode);
    if (mends.date)
        IDate->setText(*mends.date);
    if (refusal) {
        refuse(*refusal);
        return;
    }
    if (mends.paid)
        IPaid->setText(*mends.paid);
    // The rate and the line costs are stored as typed: what reads as no number is refused here, not read as 0.
    QList<NumberBox> numbers{
        {CTaxRate->text(), QStringLiteral("Tax Rate %"), CTaxRate->objectName(), NumberKind::Plain}};
    for (int n = 1; n <= kInvoiceLines; ++n)
        numbers.append(
            {m_lines[std::size_t(n)].values.cost, QStringLiteral("cost of line %1").arg(n), CurCost->objectName()});
    // The rate is at position 0 of the list and line n's cost at position n, so a positive box is
    // taken as the line number and the cursor moves to that line's quantity.
    if (const std::optional<NumberRefusal> bad = CheckNumberBoxes(numbers)) {
        if (bad->box > 0)
            setCurrentLine(bad->box, kColQuantity);
        qvn::ui::ShowRefusal(this, bad->text, bad->caption, bad->focus);
        return;
    }
    // A total that does not read as an amount counts as zero here. Any answer but Yes stops the
    // OK.
    if (AmountOf(ITotal->text()).value_or(qvn::Decimal()).isZero() &&
        qvn::ui::MessageDlg(QString::fromLatin1(kNoChargeQuestion), QString::fromLatin1(kNoChargeCaption),
                            MsgType::Confirmation, qvn::ui::MsgButtons::YesNo) != qvn::ui::mrYes)
        return;
    // The totals are recomputed before the paid amount is compared, so ITotal holds the current
    // total.
    ComputeInvoiceTotals();
    if (const std::optional<OkRefusal> paid = CheckPaidAgainstTotal(IPaid->text(), ITotal->text())) {
        refuse(*paid);
        return;
    }
    const QString typed = INum->text().trimmed();
    // Only new invoices with a typed number are checked, and numbers containing "UTO" are skipped.
    // The key is the user ID joined to the number, cut to 10 characters and upper-cased: user "AB"
    // with "x12" gives "ABX12".
    if (InvEditMode == 0 && !typed.isEmpty() && !typed.contains(QLatin1String("UTO")) && DataModule1 &&
        DocumentNumberInUse(*DataModule1->ThisDB, (UserID + typed).left(10).toUpper())) {
        INum->setFocus();
        qvn::ui::MessageDlg(QString::fromLatin1(kDuplicateInvoiceNumberText),
                            QString::fromLatin1(kDuplicateInvoiceNumberCaption), MsgType::Warning);
        return;
    }
    // Closing with OK leaves posting to the invoice manager, which reads draft().
    setModalResult(qvn::ui::mrOk);
}
