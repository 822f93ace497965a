/*
 * Keeps the lines in m_lines and the rows of the grid in step. showLine writes a line's cells into
 * its row while grid signals are blocked and m_updating is set, and takeCellsFromGrid copies a
 * row's text back into the line. The insert, delete, erase, sort, save and import commands change
 * m_lines through shared helpers, then redraw the lines, the stock labels and the totals. Moving
 * the grid cursor to another row shows that line's stock, and takeGridKey limits what may be typed
 * in the taxable column.
 */
#include "invoicing/windows/EditInvoice.h"

// The invoice editor's grid: its cells and keys, the lines shown in it, and the line commands.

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

void TEditInvoice::setUpCellEditor(QLineEdit *edit, int column) const
{
    // Code and description cells are limited to their widths; every other column is limited to the
    // amount width and to number characters.
    if (column == kColCode)
        edit->setMaxLength(kCodeWidth);
    else if (column == kColDescription)
        edit->setMaxLength(kDescriptionWidth);
    else {
        edit->setMaxLength(kAmountBoxWidth);
        // The pattern controls only which characters may be typed, for example "-", "." and
        // digits, not where they stand.
        static const QRegularExpression numberKeys(QStringLiteral("[-.0-9]*"));
        // The validator is a child of the editor and is freed with it.
        edit->setValidator(new QRegularExpressionValidator(numberKeys, edit));
    }
}

void TEditInvoice::buildInvoiceGrid()
{
    buildGrid();
    connect(InvGrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        if (m_updating || row < 0 || row == previousRow)
            return;
        showStock(RefreshLine(m_lines[std::size_t(row + 1)], row + 1, InvEditMode == 1));
        showLine(row + 1);
    });
}

// ---- the grid and the lines -----------------------------------------------------------------------------------

void TEditInvoice::showLine(int line)
{
    const QSignalBlocker quiet(InvGrid);
    // m_updating, as well as the signal blocker, tells the cursor handler that this redraw is not
    // a user's move.
    m_updating = true;
    const InvoiceLine &l = m_lines[std::size_t(line)];
    // "CS" in the line column paints the whole row yellow; any other value clears the colour.
    const bool shortOfStock = l.cell(kColLine) == QLatin1String("CS");
    for (int c = 0; c < kInvoiceColumns; ++c) {
        QTableWidgetItem *item = InvGrid->item(rowOf(line), c);
        // Only text that differs is written, so unchanged cells are left alone.
        if (item->text() != l.cell(c))
            item->setText(l.cell(c));
        item->setBackground(shortOfStock ? QBrush(Qt::yellow) : QBrush());
    }
    m_updating = false;
    // Repaints the viewport so that the background changes show.
    InvGrid->viewport()->update();
}

void TEditInvoice::showLines()
{
    for (int n = 1; n <= kInvoiceLines; ++n)
        showLine(n);
}

void TEditInvoice::takeCellsFromGrid(int line)
{
    // Every column's text overwrites the line's cells, including columns the user did not touch.
    for (int c = 0; c < kInvoiceColumns; ++c)
        m_lines[std::size_t(line)].cell(c) = InvGrid->item(rowOf(line), c)->text();
}

void TEditInvoice::ClearInvoiceGrid()
{
    showGridHeadings();
    // Replaces every line with a cleared one holding the default quantity; the deleted-line record
    // is not touched.
    m_lines = ClearedInvoiceLines(defaultQuantity());
    m_hint = true;
    showLines();
}

void TEditInvoice::InvGridSetEditText(int line)
{
    if (line < 1 || line > kInvoiceLines)
        return;
    m_hint = false;
    takeCellsFromGrid(line);
    const LineStockView view = RefreshLine(m_lines[std::size_t(line)], line, InvEditMode == 1);
    // The stock labels change only when the edited line is the current one, so a refresh of
    // another line keeps the labels of the line the cursor is on.
    if (line == currentLine())
        showStock(view);
    showLine(line);
    ComputeInvoiceTotals();
}

// ---- line commands --------------------------------------------------------------------------------------------

void TEditInvoice::InsertSBClick()
{
    InvGrid->setFocus();
    const int line = std::max(1, currentLine());
    // A refusal is shown and nothing is redrawn.
    if (const std::optional<QString> refusal = InsertLine(m_lines, line, defaultQuantity())) {
        qvn::ui::ShowMessage(*refusal);
        return;
    }
    showLines();
    ComputeInvoiceTotals();
    // After an insert the labels are cleared rather than refreshed.
    clearStockLabels();
}

void TEditInvoice::DeleteSBClick()
{
    InvGrid->setFocus();
    const int line = std::max(1, currentLine());
    // The removed line is recorded in m_deleted, which deletedLines() returns to the postings.
    DeleteLine(m_lines, line, m_deleted, defaultQuantity());
    // The labels show whatever line now sits at the deleted line's number.
    showStock(RefreshLine(m_lines[std::size_t(line)], line, InvEditMode == 1));
    showLines();
    ComputeInvoiceTotals();
}

void TEditInvoice::UndoAllClick()
{
    if (qvn::ui::MessageDlg(QStringLiteral("Are you sure you want to delete all the line items on this invoice?"),
                            QStringLiteral("Delete Line Items"), MsgType::Confirmation,
                            qvn::ui::MsgButtons::OkCancel) != qvn::ui::mrOk)
        return;
    // Like a delete, this records the erased lines in m_deleted and refills every line with the
    // default quantity.
    EraseAllLines(m_lines, m_deleted, defaultQuantity());
    showLines();
    ComputeInvoiceTotals();
    InvGrid->setFocus();
    setCurrentLine(1, kColCode);
}

void TEditInvoice::SBSortLinesClick()
{
    // A refusal leaves the lines and the labels as they were.
    if (const std::optional<QString> refusal = SortLines(m_lines)) {
        qvn::ui::ShowMessage(*refusal);
        return;
    }
    const int line = std::max(1, currentLine());
    showStock(RefreshLine(m_lines[std::size_t(line)], line, InvEditMode == 1));
    showLines();
}

void TEditInvoice::LinesSaveClick()
{
    saveLines(QStringLiteral("Save Invoice Lines"), [this] {
        SavedLines saved;
        // Saved lines are counted from 0 and the editor's lines from 1, so line k goes to slot k -
        // 1. Only the cells are saved, not the stock values.
        for (int k = 1; k <= kInvoiceLines; ++k)
            saved.lines[std::size_t(k - 1)].cells = m_lines[std::size_t(k)].cells;
        saved.notes = INVNOTES->text();
        saved.statementNote = IStmntNote->text();
        saved.keyCode = KeyCode->text();
        return saved;
    });
}

void TEditInvoice::LinesImportClick()
{
    const std::optional<SavedLines> read = loadLines(QStringLiteral("Open Invoice Saved Lines"));
    if (!read)
        return;
    const SavedLines &saved = *read;
    InvGrid->setFocus();
    m_hint = false;
    for (int k = 1; k <= kInvoiceLines; ++k) {
        InvoiceLine &l = m_lines[std::size_t(k)];
        // The cells read replace the line's cells, and the stock values are looked up again in
        // Products for the code read, keeping the stored code and quantity.
        l.cells = saved.lines[std::size_t(k - 1)].cells;
        l.values = lookUpValues(l.code(), l.values);
        // The extension is worked out again from the quantity and price read, whatever the file said.
        RefreshLine(l, k, InvEditMode == 1);
    }
    INVNOTES->setText(saved.notes);
    IStmntNote->setText(saved.statementNote);
    KeyCode->setText(saved.keyCode);
    ComputeInvoiceTotals();
    setCurrentLine(1, kColCode);
}

// ---- keys -----------------------------------------------------------------------------------------------------

bool TEditInvoice::takeGridKey(int line, int column, const QKeyEvent &key)
{
    // The taxable flag takes Y or N (upper-cased) and no other character.
    if (column != kColTaxed)
        return false;
    // A true result means the key is consumed. "y" writes "Y", any other printable key such as "x"
    // is swallowed, and keys with no printable text, such as Tab or the arrows, go on to the grid.
    const QString letter = key.text().toUpper();
    if (letter == QLatin1String("Y") || letter == QLatin1String("N")) {
        InvGrid->item(rowOf(line), kColTaxed)->setText(letter);
        return true;
    }
    return !key.text().isEmpty() && key.text().at(0).isPrint();
}
