#include "invoicing/windows/EditInvoice.h"

// The invoice editor's grid: its cells and keys, the lines shown in it, and the line commands.

#include "invoicing/Numbering.h"
#include "invoicing/SavedLines.h"
#include "invoicing/windows/EditLine.h"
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

namespace {

QString heading(const QString &caption, const char *shipped)
{
    QString text = caption.trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.isEmpty() ? QString::fromLatin1(shipped) : text;
}

// The grid's cells: what each column lets the user type, and the hint of line 1.
class InvoiceGridDelegate : public QStyledItemDelegate {
public:
    InvoiceGridDelegate(TEditInvoice *editor, const bool *hint)
        : QStyledItemDelegate(editor), m_editor(editor), m_hint(hint)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int column = index.column();
        if (column == kColLine || column == kColTaxed || column == kColExtension)
            return nullptr;
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        if (column == kColCode)
            edit->setMaxLength(kCodeWidth);
        else if (column == kColDescription)
            edit->setMaxLength(kDescriptionWidth);
        else {
            edit->setMaxLength(kAmountBoxWidth);
            static const QRegularExpression numberKeys(QStringLiteral("[-.0-9]*"));
            edit->setValidator(new QRegularExpressionValidator(numberKeys, edit));
        }
        return edit;
    }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *edit = qobject_cast<QLineEdit *>(object);
        if (edit && event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            const int line = m_editor->currentLine();
            if (enter && m_editor->InvGrid->currentColumn() == kColCode && line > 0) {
                emit commitData(edit);
                emit closeEditor(edit, QAbstractItemDelegate::NoHint);
                // The look-up may show dialogs: after the editor is gone.
                QTimer::singleShot(0, m_editor, [editor = m_editor, line] { editor->CodeEntered(line); });
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (*m_hint && index.row() == 0 && index.column() == kColCode && index.data().toString().isEmpty()) {
            painter->save();
            painter->setPen(option.palette.color(QPalette::Disabled, QPalette::Text));
            painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              QString::fromLatin1(kLineOneHint));
            painter->restore();
        }
    }

private:
    TEditInvoice *m_editor;
    const bool *m_hint;
};

} // namespace

void TEditInvoice::buildGrid()
{
    InvGrid->verticalHeader()->hide();
    InvGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    InvGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
    InvGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    InvGrid->setItemDelegate(new InvoiceGridDelegate(this, &m_hint));
    InvGrid->installEventFilter(this);
    for (int r = 0; r < kInvoiceLines; ++r)
        for (int c = 0; c < kInvoiceColumns; ++c)
            InvGrid->setItem(r, c, new QTableWidgetItem);
    const QFontMetrics m(InvGrid->font());
    const int widths[] = {m.horizontalAdvance(QStringLiteral("XXX")), m.horizontalAdvance(QString(20, u'X')),
                          m.horizontalAdvance(QString(10, u'X')),     300,
                          m.horizontalAdvance(QString(10, u'X')),     m.horizontalAdvance(QStringLiteral("XXi")),
                          m.horizontalAdvance(QString(15, u'X'))};
    for (int c = 0; c < kInvoiceColumns; ++c)
        InvGrid->setColumnWidth(c, widths[c]);
    InvGrid->horizontalHeader()->setSectionResizeMode(kColDescription, QHeaderView::Stretch);

    connect(InvGrid, &QTableWidget::cellChanged, this, [this](int row, int) {
        if (m_updating)
            return;
        try {
            InvGridSetEditText(row + 1);
        } catch (const std::exception &e) {
            ShowStandardError(e);
        }
    });
    connect(InvGrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        if (m_updating || row < 0 || row == previousRow)
            return;
        showStock(RefreshLine(m_lines[std::size_t(row + 1)], row + 1, InvEditMode == 1));
        showLine(row + 1);
    });
    connect(InvGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        try {
            InvGridDblClick(row + 1, column);
        } catch (const std::exception &e) {
            ShowStandardError(e);
        }
    });
}

// ---- the grid and the lines -----------------------------------------------------------------------------------

int TEditInvoice::currentLine() const
{
    const int row = InvGrid->currentRow();
    return row < 0 ? 0 : row + 1;
}

void TEditInvoice::setCurrentLine(int line, int column)
{
    if (line < 1 || line > kInvoiceLines)
        return;
    InvGrid->setCurrentCell(rowOf(line), column);
}

void TEditInvoice::showLine(int line)
{
    const QSignalBlocker quiet(InvGrid);
    m_updating = true;
    const InvoiceLine &l = m_lines[std::size_t(line)];
    const bool shortOfStock = l.cell(kColLine) == QLatin1String("CS");
    for (int c = 0; c < kInvoiceColumns; ++c) {
        QTableWidgetItem *item = InvGrid->item(rowOf(line), c);
        if (item->text() != l.cell(c))
            item->setText(l.cell(c));
        item->setBackground(shortOfStock ? QBrush(Qt::yellow) : QBrush());
    }
    m_updating = false;
    InvGrid->viewport()->update();
}

void TEditInvoice::showLines()
{
    for (int n = 1; n <= kInvoiceLines; ++n)
        showLine(n);
}

void TEditInvoice::takeCellsFromGrid(int line)
{
    for (int c = 0; c < kInvoiceColumns; ++c)
        m_lines[std::size_t(line)].cell(c) = InvGrid->item(rowOf(line), c)->text();
}

void TEditInvoice::ClearInvoiceGrid()
{
    const QStringList headings = {QStringLiteral("LN"),
                                  heading(FormSettings.productCodeHeading, "Product Code"),
                                  heading(FormSettings.quantityHeading, "Quantity"),
                                  heading(FormSettings.descriptionHeading, "Description"),
                                  heading(FormSettings.unitCostHeading, "Unit Cost"),
                                  QStringLiteral("T"),
                                  heading(FormSettings.extensionHeading, "Extention")};
    InvGrid->setHorizontalHeaderLabels(headings);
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
    if (line == currentLine())
        showStock(view);
    showLine(line);
    ComputeInvoiceTotals();
}

// ---- line commands --------------------------------------------------------------------------------------------

void TEditInvoice::goToLine(int line)
{
    InvGrid->setFocus();
    setCurrentLine(line, kColCode);
    InvGrid->scrollToItem(InvGrid->item(rowOf(line), kColCode), line == kInvoiceLines
                                                                    ? QAbstractItemView::PositionAtBottom
                                                                    : QAbstractItemView::PositionAtTop);
}

void TEditInvoice::InsertSBClick()
{
    InvGrid->setFocus();
    const int line = std::max(1, currentLine());
    if (const std::optional<QString> refusal = InsertLine(m_lines, line, defaultQuantity())) {
        qvn::ui::ShowMessage(*refusal);
        return;
    }
    showLines();
    ComputeInvoiceTotals();
    clearStockLabels();
}

void TEditInvoice::DeleteSBClick()
{
    InvGrid->setFocus();
    const int line = std::max(1, currentLine());
    DeleteLine(m_lines, line, m_deleted, defaultQuantity());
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
    EraseAllLines(m_lines, m_deleted, defaultQuantity());
    showLines();
    ComputeInvoiceTotals();
    InvGrid->setFocus();
    setCurrentLine(1, kColCode);
}

void TEditInvoice::SBSortLinesClick()
{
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
    SaveDialog1->setDirectory(QDir::currentPath());
    if (qvn::ui::ShowModal(SaveDialog1) != qvn::ui::mrOk)
        return;
    const QString path = WithDefaultExtension(SaveDialog1->selectedFiles().value(0).trimmed(),
                                              QString::fromLatin1(kSavedLinesExtension));
    if (path.isEmpty())
        return;
    SavedLines saved;
    for (int k = 1; k <= kInvoiceLines; ++k)
        saved.lines[std::size_t(k - 1)].cells = m_lines[std::size_t(k)].cells;
    saved.notes = INVNOTES->text();
    saved.statementNote = IStmntNote->text();
    saved.keyCode = KeyCode->text();
    try {
        WriteSavedLinesFile(path, saved);
    } catch (const SavedLinesError &e) {
        qvn::ui::MessageDlg(QString::fromStdString(e.what()), qvn::ui::applicationTitle(), MsgType::Error);
    }
}

void TEditInvoice::LinesImportClick()
{
    OpenDialog1->setDirectory(QDir::currentPath());
    if (qvn::ui::ShowModal(OpenDialog1) != qvn::ui::mrOk)
        return;
    const QString path = OpenDialog1->selectedFiles().value(0);
    if (path.isEmpty())
        return;
    SavedLines saved;
    try {
        saved = ReadSavedLinesFile(path);
    } catch (const SavedLinesError &e) {
        qvn::ui::MessageDlg(QString::fromStdString(e.what()), qvn::ui::applicationTitle(), MsgType::Error);
        return;
    }
    InvGrid->setFocus();
    m_hint = false;
    for (int k = 1; k <= kInvoiceLines; ++k) {
        InvoiceLine &l = m_lines[std::size_t(k)];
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

bool TEditInvoice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label12 && event->type() == QEvent::MouseButtonRelease && BitBtn3->isVisible()) {
        try {
            BitBtn3Click();
        } catch (const std::exception &e) {
            ShowStandardError(e);
        }
        return true;
    }
    if (watched == InvGrid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const int line = currentLine();
        const int column = InvGrid->currentColumn();
        if (line > 0 && column == kColCode && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            try {
                CodeEntered(line);
            } catch (const std::exception &e) {
                ShowStandardError(e);
            }
            return true;
        }
        if (line > 0 && column == kColTaxed) {
            const QString letter = key->text().toUpper();
            if (letter == QLatin1String("Y") || letter == QLatin1String("N")) {
                InvGrid->item(rowOf(line), kColTaxed)->setText(letter);
                return true;
            }
            if (!key->text().isEmpty() && key->text().at(0).isPrint())
                return true;
        }
    }
    return qvn::ui::Form::eventFilter(watched, event);
}

QString TEditInvoice::defaultQuantity()
{
    return FormSettings.defaultQuantity.trimmed();
}
