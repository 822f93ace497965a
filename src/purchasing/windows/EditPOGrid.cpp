/*
 * Keeps a purchase order's lines only in the grid cells. Each handler copies the cells out with
 * lines(), changes that copy, and writes it back with showLine or showLines. Products reach a line
 * in two ways: a code typed and looked up in the product table, or a choice from the pick list.
 * Both go through takeProduct, which refuses a code that is already on another line. Most handlers
 * that change quantities, prices or the set of lines finish with RecalcPOTotals, so the totals
 * follow the grid.
 */
#include "purchasing/windows/EditPO.h"

// The purchase order editor's grid: its cells and keys, product entry and the pick lists, the line editor, the
// line commands and the saved-lines file.

#include "masterdata/windows/ProdList.h"
#include "platform/db/Table.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Helpers.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

using qvn::ui::MsgType;

bool TEditPO::refusesCellKey(int column, const QString &cellText, QChar key) const
{
    // Only Drop refuses the key here; SetUpper passes, and the upper-casing itself happens in
    // takeGridKey.
    return POKeyFilter(column, cellText, key) == POKey::Drop;
}

InvoiceLines TEditPO::lines() const
{
    // Lines are numbered from 1 to kInvoiceLines and mapped to rows by rowOf; slot 0 and cells
    // with no item keep what EmptyInvoiceLines gave them.
    InvoiceLines out = EmptyInvoiceLines();
    for (int n = 1; n <= kInvoiceLines; ++n)
        for (int c = 0; c < kInvoiceColumns; ++c)
            if (const QTableWidgetItem *item = InvGrid->item(rowOf(n), c))
                out[std::size_t(n)].cell(c) = item->text();
    return out;
}

void TEditPO::showLine(int line, const InvoiceLine &l)
{
    // The earlier m_updating is restored rather than cleared, so a call made while an update is
    // already flagged leaves the flag set.
    const bool was = m_updating;
    m_updating = true;
    for (int c = 0; c < kInvoiceColumns; ++c)
        InvGrid->item(rowOf(line), c)->setText(l.cell(c));
    m_updating = was;
}

void TEditPO::showLines(const InvoiceLines &l)
{
    for (int n = 1; n <= kInvoiceLines; ++n)
        showLine(n, l[std::size_t(n)]);
    InvGrid->viewport()->update();
}

void TEditPO::ClearPOGrid()
{
    showGridHeadings();
    showLines(ClearedPOLines(defaultQuantity()));
    m_hint = true;
}

// ---- typing ---------------------------------------------------------------------------------------------------

void TEditPO::InvGridSetEditText(int line)
{
    if (line < 1 || line > kInvoiceLines)
        return;
    InvoiceLine l = lines()[std::size_t(line)];
    if (line == 1 && !l.code().isEmpty())
        m_hint = false;
    // The extension is recomputed after any cell edit, even one in the description, from the
    // quantity and price as they stand.
    l.cell(kColExtension) = LineExtension(l.cell(kColQuantity), l.cell(kColPrice));
    showLine(line, l);
    RecalcPOTotals();
}

bool TEditPO::takeGridKey(int line, int column, const QKeyEvent &key)
{
    const QString text = key.text();
    // Only the first character of printable text is filtered; keys with no text or a control
    // character return false and are left to the grid.
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    QTableWidgetItem *cell = InvGrid->item(rowOf(line), column);
    switch (POKeyFilter(column, cell->text(), text.at(0))) {
    case POKey::Drop: return true;
    // The cell becomes just the upper-cased key, replacing its earlier text, and returning true
    // consumes the key.
    case POKey::SetUpper: cell->setText(text.toUpper()); return true;
    case POKey::Pass: break;
    }
    return false;
}

// ---- products -------------------------------------------------------------------------------------------------

bool TEditPO::takeProduct(int line, const QString &code, const QString &description, const QString &cost,
                          const QString &taxed, bool typed)
{
    const InvoiceLines current = lines();
    const QString wanted = code.trimmed();
    for (int n = 1; n <= kInvoiceLines; ++n) {
        // The line being filled is skipped, so entering the same code again on its own line is
        // allowed.
        if (n == line)
            continue;
        const QString other = current[std::size_t(n)].code();
        const bool same = typed ? other.toUpper() == wanted.toUpper() : other == wanted;
        if (other.isEmpty() || !same)
            continue;
        // On a duplicate, this line's code is cleared and the cursor moves to the quantity of the
        // line that already holds the product.
        InvoiceLine l = current[std::size_t(line)];
        l.cell(kColCode).clear();
        showLine(line, l);
        InvGrid->setFocus();
        InvGrid->scrollToItem(InvGrid->item(rowOf(n), kColQuantity), QAbstractItemView::PositionAtTop);
        setCurrentLine(n, kColQuantity);
        qvn::ui::MessageDlg(QString::fromLatin1(kPOCodeInUseText),
                            QStringLiteral("Code: %1  [Line: %2]").arg(other).arg(n), MsgType::Information);
        return false;
    }
    InvoiceLine l = current[std::size_t(line)];
    l.cell(kColCode) = wanted;
    l.cell(kColDescription) = description.trimmed();
    l.cell(kColPrice) = cost.trimmed();
    l.cell(kColTaxed) = taxed.trimmed();
    // The extension uses the line's existing quantity with the product's cost.
    l.cell(kColExtension) = LineExtension(l.cell(kColQuantity), l.cell(kColPrice));
    if (line == 1)
        m_hint = false;
    showLine(line, l);
    RecalcPOTotals();
    return true;
}

void TEditPO::runProductPick(int line)
{
    if (!ProdList || line < 1)
        return;
    // The pick list starts at the line's code cut to kCodeWidth; when showProductPick returns
    // false the line is left unchanged.
    if (!showProductPick(lines()[std::size_t(line)].code().left(kCodeWidth)))
        return;
    // ProdGotoCode is only updated when the product was actually taken, not when it was refused as
    // a duplicate.
    if (takeProduct(line, ProdPick.ProdCode, ProdPick.PPODesc, ProdPick.PCost, ProdPick.ProdTaxed, false))
        ProdGotoCode = ProdPick.ProdCode.trimmed();
}

void TEditPO::GetProdSBClick()
{
    const int line = std::max(1, currentLine());
    setCurrentLine(line, kColCode);
    // It goes through the double-click handler, so the code column opens the product pick.
    InvGridDblClick(line, kColCode);
}

void TEditPO::EditLineSBClick()
{
    const int line = std::max(1, currentLine());
    setCurrentLine(line, kColQuantity);
    // Starting from the quantity column makes the double-click handler open the line editor.
    InvGridDblClick(line, kColQuantity);
}

void TEditPO::CodeEntered(int line)
{
    if (line < 1 || line > kInvoiceLines)
        return;
    const QString typed = lines()[std::size_t(line)].code().left(kCodeWidth);
    // An empty code cell opens the pick list instead of a lookup.
    if (typed.isEmpty()) {
        runProductPick(line);
        return;
    }
    // ProdGotoCode is set before the lookup, so it holds the typed code even when no product is
    // found.
    ProdGotoCode = typed;
    qvn::db::Table *products = productTable();
    if (!products)
        return;
    const std::optional<QHash<QString, QString>> found = findTypedProduct(
        *products, typed,
        {QStringLiteral("ProdCode"), QStringLiteral("PPODesc"), QStringLiteral("PCost"), QStringLiteral("ProdTaxed")});
    // When the code is not found and askToAddProduct returns false, the typed code stays in the
    // cell unmatched.
    if (!found) {
        if (askToAddProduct())
            runProductPick(line);
        return;
    }
    // typed is true here, so the duplicate check ignores case.
    takeProduct(line, found->value(QStringLiteral("ProdCode")), found->value(QStringLiteral("PPODesc")),
                found->value(QStringLiteral("PCost")), found->value(QStringLiteral("ProdTaxed")), true);
}

void TEditPO::InvGridDblClick(int line, int column)
{
    if (line < 1)
        return;
    // Pending events, the scroll among them, are processed before the pick list or the editor
    // opens.
    if (scrollPastLastVisible(line))
        ProcessMessages();
    const QString code = lines()[std::size_t(line)].code();
    if (!code.isEmpty())
        ProdGotoCode = code.left(kCodeWidth);
    // Columns up to and including kColCode open the pick list; later columns open the line editor.
    if (column <= kColCode)
        runProductPick(line);
    else
        runLineEditor(line);
}

void TEditPO::runLineEditor(int line)
{
    // The editor starts at the current column but never before kColQuantity.
    if (!openLineEditor(line, std::max(int(kColQuantity), InvGrid->currentColumn()),
                        QStringLiteral("Editing PO Line Item # %1").arg(line)))
        return;
    InvoiceLine l = lines()[std::size_t(line)];
    takeLineEditorBoxes(l);
    // The extension is recomputed only when both values parse once commas are stripped ("1,200" is
    // tested as "1200"); otherwise it stays as the boxes left it.
    if (IsValidNumber(StripCommas(l.cell(kColQuantity))) && IsValidNumber(StripCommas(l.cell(kColPrice))))
        l.cell(kColExtension) = LineExtension(l.cell(kColQuantity), l.cell(kColPrice));
    if (line == 1 && !l.isBlank())
        m_hint = false;
    showLine(line, l);
    RecalcPOTotals();
    ProcessMessages();
}

// ---- line commands --------------------------------------------------------------------------------------------

void TEditPO::InsertSBClick()
{
    const int line = std::max(1, currentLine());
    InvoiceLines l = lines();
    // Unlike Delete, Insert does not recalculate the totals.
    InsertPOLine(l, line, defaultQuantity());
    showLines(l);
}

void TEditPO::DeleteSBClick()
{
    const int line = std::max(1, currentLine());
    InvoiceLines l = lines();
    // Totals are recalculated because the removed line's extension leaves the sum.
    DeletePOLine(l, line, defaultQuantity());
    showLines(l);
    RecalcPOTotals();
}

void TEditPO::UndoAllClick()
{
    // Only OK clears the lines.
    if (qvn::ui::MessageDlg(QStringLiteral("Are you sure you want to delete all the line items on this PO?"),
                            QStringLiteral("Delete Lines"), MsgType::Confirmation,
                            qvn::ui::MsgButtons::OkCancel) != qvn::ui::mrOk)
        return;
    ClearPOGrid();
    // ClearPOGrid does not recalculate, so the totals are refreshed here.
    RecalcPOTotals();
    InvGrid->setFocus();
    InvGrid->scrollToTop();
    setCurrentLine(1, kColCode);
}

void TEditPO::POSBSortLinesClick()
{
    InvoiceLines l = lines();
    const POSortResult r = SortPOLines(l);
    // On a refusal the sorted copy is never shown, so the grid is unchanged.
    if (r.refusal) {
        qvn::ui::ShowMessage(*r.refusal);
        return;
    }
    showLines(l);
    InvGrid->scrollToTop();
    setCurrentLine(r.current, kColCode);
    ProcessMessages();
}

// ---- saved lines ----------------------------------------------------------------------------------------------

void TEditPO::LinesSaveClick()
{
    // The lambda reads the grid, notes and key code when saveLines calls it, not when the button
    // is pressed.
    saveLines(QStringLiteral("Save Line Items"),
              [this] { return POSavedLines(lines(), INVNOTES->text(), KeyCode->text()); });
}

void TEditPO::LinesImportClick()
{
    const std::optional<SavedLines> read = loadLines(QStringLiteral("Open Invoice Saved Lines"));
    if (!read)
        return;
    const SavedLines &saved = *read;
    InvGrid->setFocus();
    InvoiceLines l = lines();
    TakeSavedLines(l, saved);
    m_hint = false;
    showLines(l);
    // Notes are cut to 80 characters and the key code to 8.
    INVNOTES->setText(saved.notes.left(80));
    KeyCode->setText(saved.keyCode.left(8));
    RecalcPOTotals();
    InvGrid->scrollToTop();
    setCurrentLine(1, kColCode);
}
