/*
 * Puts products into invoice lines by three paths: the product list picker, a code typed into the
 * code cell and looked up, and the line editor. The picker and the typed code both end in
 * takeProduct, which refuses a code already on another line and otherwise fills the line's cells
 * and its stock values in m_lines. Each path then runs RefreshLine for the current stock view,
 * redraws the row with showLine and recomputes the totals, in that order. lookUpValues reads cost,
 * stock on hand and the stock flag from the Products table for codes that do not come with their
 * own values. Each path carries the line's stored code and quantity (origCode, origQty) over to
 * the new values.
 */
#include "invoicing/windows/EditInvoice.h"

// The invoice editor's line entry: a product picked, a code typed and looked up, the line editor.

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

// ---- products -------------------------------------------------------------------------------------------------

LineValues TEditInvoice::lookUpValues(const QString &code, const LineValues &keep)
{
    // Only the stored code and quantity come from keep; everything else starts fresh, with stock
    // on hand "0" and no cost.
    LineValues v;
    v.origCode = keep.origCode;
    v.origQty = keep.origQty;
    v.onHand = QStringLiteral("0");
    // A blank code returns before the flag is set, so it keeps whatever flag LineValues starts
    // with.
    if (code.trimmed().isEmpty())
        return v;
    // "T" is the not-on-file result; it and the "0" stock are replaced only when gotoKey finds the
    // code.
    v.stockFlag = QStringLiteral("T");
    qvn::db::Table *products = DataModule1 ? DataModule1->ProdTbl : nullptr;
    if (!products)
        return v;
    // Records whether this call opened the table, so that only a table it opened is closed again
    // and one already open stays open.
    const bool opened = !products->isOpen();
    if (opened)
        products->open();
    // An exact key search on the PCode index with the trimmed code.
    products->setIndexName(QStringLiteral("PCode"));
    products->setKey();
    products->fieldByName(QStringLiteral("ProdCode")).setAsString(code.trimmed());
    if (products->gotoKey()) {
        v.cost = products->fieldByName(QStringLiteral("PCost")).asString();
        v.onHand = products->fieldByName(QStringLiteral("ProdOnHand")).asString();
        v.stockFlag = StockFlagFrom(products->fieldByName(QStringLiteral("PNoStock")).asString(),
                                    products->fieldByName(QStringLiteral("PNoDeplet")).asString());
    }
    if (opened)
        products->close();
    return v;
}

bool TEditInvoice::takeProduct(int line, const QString &code, const QString &description, const QString &price,
                               const QString &taxed, const LineValues &values)
{
    // A nonzero result is the number of another line holding this code. That line keeps its
    // product and this line's code cell is emptied. The cursor moves to the other line's quantity
    // before the message, and false tells the caller to stop.
    if (const int other = LineWithCode(m_lines, line, code)) {
        InvGrid->setFocus();
        m_lines[std::size_t(line)].cell(kColCode).clear();
        showLine(line);
        InvGrid->scrollToItem(InvGrid->item(rowOf(other), kColQuantity), QAbstractItemView::PositionAtTop);
        setCurrentLine(other, kColQuantity);
        qvn::ui::MessageDlg(QString::fromLatin1(kCodeInUseText),
                            CodeInUseCaption(m_lines[std::size_t(other)].cell(kColCode), other), MsgType::Information);
        return false;
    }
    InvoiceLine &l = m_lines[std::size_t(line)];
    l.cell(kColCode) = code.trimmed();
    l.cell(kColDescription) = description.trimmed();
    l.cell(kColPrice) = price.trimmed();
    l.cell(kColTaxed) = taxed.trimmed();
    // The new product's cost, stock and flag replace the old ones, but the stored code and
    // quantity stay with the line.
    const LineValues stored = l.values;
    l.values = values;
    l.values.origCode = stored.origCode;
    l.values.origQty = stored.origQty;
    m_hint = false;
    ProdGotoCode = code.trimmed();
    // RefreshLine runs before showLine so that the row is drawn with what RefreshLine sets on the
    // line.
    showStock(RefreshLine(l, line, InvEditMode == 1));
    showLine(line);
    ComputeInvoiceTotals();
    return true;
}

void TEditInvoice::runProductPick(int line)
{
    if (!ProdList || line < 1)
        return;
    // The picker opens on the line's current code. When it is closed without a pick, the pick mode
    // is reset and the line is left as it was.
    if (!showProductPick(m_lines[std::size_t(line)].code())) {
        ProdPickMode = false;
        return;
    }
    LineValues values;
    values.cost = ProdPick.PCost;
    values.onHand = ProdPick.ProdOnHand;
    values.stockFlag = StockFlag;
    takeProduct(line, ProdPick.ProdCode, ProdPick.ProdDesc, ProdPick.ProdSell, ProdPick.ProdTaxed, values);
}

void TEditInvoice::GetProdSBClick()
{
    const int line = std::max(1, currentLine());
    setCurrentLine(line, kColCode);
    runProductPick(line);
}

void TEditInvoice::CodeEntered(int line)
{
    if (line < 1 || line > kInvoiceLines)
        return;
    // The grid's text is copied into the line first, so the code read below is the one just typed.
    takeCellsFromGrid(line);
    const QString typed = m_lines[std::size_t(line)].code().left(kCodeWidth);
    if (typed.isEmpty()) {
        runProductPick(line);
        return;
    }
    qvn::db::Table *products = productTable();
    if (!products)
        return;
    // Returns the named fields of the matching product, or nothing when no product matches.
    const std::optional<QHash<QString, QString>> found = findTypedProduct(
        *products, typed,
        {QStringLiteral("PCost"), QStringLiteral("ProdOnHand"), QStringLiteral("PNoStock"), QStringLiteral("PNoDeplet"),
         QStringLiteral("ProdCode"), QStringLiteral("ProdDesc"), QStringLiteral("ProdSell"),
         QStringLiteral("ProdTaxed"), QStringLiteral("PHoldSale")});
    if (!found) {
        if (askToAddProduct()) {
            runProductPick(line);
            return;
        }
        // The code stays as typed; nothing of the line's earlier product stays with it.
        InvoiceLine &l = m_lines[std::size_t(line)];
        // A blank code gives no cost and "0" on hand while keeping the stored code and quantity.
        // The flag is set to "T" afterwards because the blank path leaves it unset.
        l.values = lookUpValues(QString(), l.values);
        l.values.stockFlag = QStringLiteral("T");
        InvGridSetEditText(line);
        return;
    }
    auto field = [&found](const char *name) { return found->value(QString::fromLatin1(name)); };
    LineValues values;
    values.cost = field("PCost");
    values.onHand = field("ProdOnHand");
    values.stockFlag = StockFlagFrom(field("PNoStock"), field("PNoDeplet"));
    // Read before takeProduct, but the notice is shown only when the product is taken.
    const bool holdSale = field("PHoldSale") == QLatin1String("Y");
    if (!takeProduct(line, field("ProdCode"), field("ProdDesc"), field("ProdSell"), field("ProdTaxed"), values))
        return;
    if (holdSale)
        qvn::ui::ShowMessage(QString::fromLatin1(kHoldSaleNotice));
    // Moves to the next line's code, staying on the last line when the code was typed there.
    setCurrentLine(std::min(line + 1, kInvoiceLines), kColCode);
}

void TEditInvoice::InvGridDblClick(int line, int column)
{
    if (line < 1)
        return;
    scrollPastLastVisible(line);
    // A double click on the code column or any column to its left opens the picker; any other
    // column opens the line editor.
    if (column <= kColCode)
        runProductPick(line);
    else
        runLineEditor(line);
}

void TEditInvoice::runLineEditor(int line)
{
    // A cancelled editor changes nothing.
    if (!openLineEditor(line, kColQuantity, QStringLiteral("Editing Invoice Line Item # %1").arg(line)))
        return;
    InvoiceLine &l = m_lines[std::size_t(line)];
    // Compared in upper case, so "abc" retyped as "ABC" is not a new product and keeps its stock
    // values.
    const QString before = l.code().toUpper();
    takeLineEditorBoxes(l);
    m_hint = false;
    // A changed code is a changed product: its stock and cost are those of the new code.
    if (l.code().toUpper() != before)
        l.values = lookUpValues(l.code(), l.values);
    showStock(RefreshLine(l, line, InvEditMode == 1));
    showLine(line);
    ComputeInvoiceTotals();
}

void TEditInvoice::EditLineSBClick()
{
    runLineEditor(std::max(1, currentLine()));
}
