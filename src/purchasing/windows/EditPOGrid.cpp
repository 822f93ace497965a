#include "purchasing/windows/EditPO.h"

// The purchase order editor's grid: its cells and keys, product entry and the pick lists, the line editor, the
// line commands and the saved-lines file.

#include "invoicing/windows/EditInvoice.h"
#include "invoicing/windows/EditLine.h"
#include "masterdata/windows/ProdList.h"
#include "platform/db/Table.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Helpers.h"
#include "shell/dialogs/ListWindow.h"
#include "shell/session/DataModule.h"
#include "shell/settings/FormsOptions.h"

#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>

using qvn::ui::MsgType;

namespace {

QString heading(const QString &caption, const char *shipped)
{
    QString text = caption.trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.isEmpty() ? QString::fromLatin1(shipped) : text;
}

} // namespace

// The grid's cells: the keys each column takes, Enter on a code, and the hint of line 1.
class POGridDelegate : public QStyledItemDelegate {
public:
    explicit POGridDelegate(TEditPO *editor) : QStyledItemDelegate(editor), m_editor(editor) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const int column = index.column();
        if (column == kColLine || column == kColTaxed || column == kColExtension)
            return nullptr;
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        edit->setProperty("column", column);
        return edit;
    }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *edit = qobject_cast<QLineEdit *>(object);
        if (edit && event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const int column = edit->property("column").toInt();
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            const int line = m_editor->currentLine();
            if (enter && column == kColCode && line > 0) {
                emit commitData(edit);
                emit closeEditor(edit, QAbstractItemDelegate::NoHint);
                // The look-up may show dialogs: after the editor is gone.
                QTimer::singleShot(0, m_editor, [editor = m_editor, line] { editor->CodeEntered(line); });
                return true;
            }
            const QString text = key->text();
            if (!text.isEmpty() && (text.at(0).isPrint() || text.at(0) == QChar(8)) &&
                POKeyFilter(column, edit->text(), text.at(0)) == POKey::Drop)
                return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (m_editor->m_hint && index.row() == 0 && index.column() == kColCode && index.data().toString().isEmpty()) {
            painter->save();
            painter->setPen(option.palette.color(QPalette::Disabled, QPalette::Text));
            painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              QString::fromLatin1(kLineOneHint));
            painter->restore();
        }
    }

private:
    TEditPO *m_editor;
};

void TEditPO::buildGrid()
{
    InvGrid->verticalHeader()->hide();
    InvGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    InvGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
    InvGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    InvGrid->setItemDelegate(new POGridDelegate(this));
    InvGrid->installEventFilter(this);
    InvGrid->verticalHeader()->setDefaultSectionSize(20);
    for (int r = 0; r < kInvoiceLines; ++r)
        for (int c = 0; c < kInvoiceColumns; ++c)
            InvGrid->setItem(r, c, new QTableWidgetItem);
    const QFontMetrics m(font());
    const int widths[] = {m.horizontalAdvance(QStringLiteral("XXX")), m.horizontalAdvance(QString(20, u'X')),
                          m.horizontalAdvance(QString(10, u'X')),     300,
                          m.horizontalAdvance(QString(10, u'X')),     m.horizontalAdvance(QStringLiteral("XXi")),
                          m.horizontalAdvance(QString(15, u'X'))};
    for (int c = 0; c < kInvoiceColumns; ++c)
        InvGrid->setColumnWidth(c, widths[c]);
    // The description takes what the other columns leave.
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
    connect(InvGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        try {
            InvGridDblClick(row + 1, column);
        } catch (const std::exception &e) {
            ShowStandardError(e);
        }
    });
}

QString TEditPO::defaultQuantity()
{
    return FormSettings.defaultQuantity.trimmed();
}

InvoiceLines TEditPO::lines() const
{
    InvoiceLines out = EmptyInvoiceLines();
    for (int n = 1; n <= kInvoiceLines; ++n)
        for (int c = 0; c < kInvoiceColumns; ++c)
            if (const QTableWidgetItem *item = InvGrid->item(rowOf(n), c))
                out[std::size_t(n)].cell(c) = item->text();
    return out;
}

void TEditPO::showLine(int line, const InvoiceLine &l)
{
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

int TEditPO::currentLine() const
{
    const int row = InvGrid->currentRow();
    return row < 0 ? 0 : row + 1;
}

void TEditPO::setCurrentLine(int line, int column)
{
    if (line < 1 || line > kInvoiceLines)
        return;
    InvGrid->setCurrentCell(rowOf(line), column);
}

void TEditPO::ClearPOGrid()
{
    const QStringList headings{QStringLiteral("LN"),
                               heading(FormSettings.productCodeHeading, "Product Code"),
                               heading(FormSettings.quantityHeading, "Quantity"),
                               heading(FormSettings.descriptionHeading, "Description"),
                               heading(FormSettings.unitCostHeading, "Unit Cost"),
                               QStringLiteral("T"),
                               heading(FormSettings.extensionHeading, "Extention")};
    InvGrid->setHorizontalHeaderLabels(headings);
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
    l.cell(kColExtension) = LineExtension(l.cell(kColQuantity), l.cell(kColPrice));
    showLine(line, l);
    RecalcPOTotals();
}

bool TEditPO::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label12 && event->type() == QEvent::MouseButtonRelease) {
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
        const QString text = key->text();
        if (line > 0 && !text.isEmpty() && text.at(0).isPrint()) {
            const QString cell = InvGrid->item(rowOf(line), column)->text();
            switch (POKeyFilter(column, cell, text.at(0))) {
            case POKey::Drop: return true;
            case POKey::SetUpper: InvGrid->item(rowOf(line), column)->setText(text.toUpper()); return true;
            case POKey::Pass: break;
            }
        }
    }
    return qvn::ui::Form::eventFilter(watched, event);
}

// ---- products -------------------------------------------------------------------------------------------------

bool TEditPO::takeProduct(int line, const QString &code, const QString &description, const QString &cost,
                          const QString &taxed, bool typed)
{
    const InvoiceLines current = lines();
    const QString wanted = code.trimmed();
    for (int n = 1; n <= kInvoiceLines; ++n) {
        if (n == line)
            continue;
        const QString other = current[std::size_t(n)].code();
        const bool same = typed ? other.toUpper() == wanted.toUpper() : other == wanted;
        if (other.isEmpty() || !same)
            continue;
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
    ProdPickMode = true;
    ProdPicked = false;
    const QString code = lines()[std::size_t(line)].code();
    if (!code.isEmpty())
        ProdGotoCode = code.left(kCodeWidth);
    ProdList->setStatusPanelText(1, QString::fromLatin1(kProductPickHint));
    qvn::ui::ShowModal(ProdList);
    ProdList->setStatusPanelText(1, QString());
    if (!ProdPicked)
        return;
    if (takeProduct(line, ProdPick.ProdCode, ProdPick.PPODesc, ProdPick.PCost, ProdPick.ProdTaxed, false))
        ProdGotoCode = ProdPick.ProdCode.trimmed();
}

void TEditPO::GetProdSBClick()
{
    const int line = std::max(1, currentLine());
    setCurrentLine(line, kColCode);
    InvGridDblClick(line, kColCode);
}

void TEditPO::EditLineSBClick()
{
    const int line = std::max(1, currentLine());
    setCurrentLine(line, kColQuantity);
    InvGridDblClick(line, kColQuantity);
}

void TEditPO::CodeEntered(int line)
{
    if (line < 1 || line > kInvoiceLines)
        return;
    const QString typed = lines()[std::size_t(line)].code().left(kCodeWidth);
    if (typed.isEmpty()) {
        runProductPick(line);
        return;
    }
    ProdGotoCode = typed;
    qvn::db::Table *products = DataModule1 ? DataModule1->ProdTbl : nullptr;
    if (!products)
        return;
    const bool opened = !products->isOpen();
    if (opened)
        products->open();
    products->setIndexName(QStringLiteral("PCode"));
    products->setKey();
    products->fieldByName(QStringLiteral("ProdCode")).setAsString(typed);
    products->gotoNearest();
    auto field = [products](const char *name) { return products->fieldByName(QString::fromLatin1(name)).asString(); };
    const bool found = !products->isEmpty() && !products->eof() &&
                       field("ProdCode").trimmed().toUpper() == typed.toUpper();
    const QString code = found ? field("ProdCode") : QString();
    const QString description = found ? field("PPODesc") : QString();
    const QString cost = found ? field("PCost") : QString();
    const QString taxed = found ? field("ProdTaxed") : QString();
    if (opened)
        products->close();
    if (!found) {
        if (qvn::ui::MessageDlg(QStringLiteral("That product code was not found. Would you like to add it now?"),
                                QStringLiteral("Product Code"), MsgType::Confirmation,
                                qvn::ui::MsgButtons::OkCancel) == qvn::ui::mrOk)
            runProductPick(line);
        return;
    }
    takeProduct(line, code, description, cost, taxed, true);
}

void TEditPO::InvGridDblClick(int line, int column)
{
    if (line < 1)
        return;
    // The last visible line scrolls up one, so that the next one shows.
    const int bottom = InvGrid->rowAt(InvGrid->viewport()->height() - 1);
    if (bottom >= 0 && rowOf(line) >= bottom && line < kInvoiceLines) {
        InvGrid->verticalScrollBar()->setValue(InvGrid->verticalScrollBar()->value() + 1);
        ProcessMessages();
    }
    const QString code = lines()[std::size_t(line)].code();
    if (!code.isEmpty())
        ProdGotoCode = code.left(kCodeWidth);
    if (column <= kColCode)
        runProductPick(line);
    else
        runLineEditor(line);
}

void TEditPO::runLineEditor(int line)
{
    if (!EditLine || line < 1)
        return;
    setCurrentLine(line, std::max(int(kColQuantity), InvGrid->currentColumn()));
    LineEditMode = QStringLiteral("P");
    SetLineEditorCaller(QChar(u'P'), this, InvGrid);
    EditLine->setWindowTitle(QStringLiteral("Editing PO Line Item # %1").arg(line));
    if (qvn::ui::ShowModal(EditLine) != qvn::ui::mrOk)
        return;
    InvoiceLine l = lines()[std::size_t(line)];
    l.cell(kColCode) = EditLine->LinePCode->text().trimmed();
    l.cell(kColQuantity) = EditLine->LineQuan->text().trimmed();
    l.cell(kColDescription) = EditLine->LineMemo->toPlainText();
    l.cell(kColPrice) = EditLine->LineUnit->text().trimmed();
    l.cell(kColTaxed) = EditLine->LineTax->text().toUpper().trimmed();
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
    InsertPOLine(l, line, defaultQuantity());
    showLines(l);
}

void TEditPO::DeleteSBClick()
{
    const int line = std::max(1, currentLine());
    InvoiceLines l = lines();
    DeletePOLine(l, line, defaultQuantity());
    showLines(l);
    RecalcPOTotals();
}

void TEditPO::UndoAllClick()
{
    if (qvn::ui::MessageDlg(QStringLiteral("Are you sure you want to delete all the line items on this PO?"),
                            QStringLiteral("Delete Lines"), MsgType::Confirmation,
                            qvn::ui::MsgButtons::OkCancel) != qvn::ui::mrOk)
        return;
    ClearPOGrid();
    RecalcPOTotals();
    InvGrid->setFocus();
    InvGrid->scrollToTop();
    setCurrentLine(1, kColCode);
}

void TEditPO::goToLine(int line)
{
    InvGrid->setFocus();
    InvGrid->scrollToItem(InvGrid->item(rowOf(line), kColCode), line == kInvoiceLines
                                                                    ? QAbstractItemView::PositionAtBottom
                                                                    : QAbstractItemView::PositionAtTop);
    setCurrentLine(line, kColCode);
}

void TEditPO::POSBSortLinesClick()
{
    InvoiceLines l = lines();
    const POSortResult r = SortPOLines(l);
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
    if (!SaveDialog1) {
        SaveDialog1 = new QFileDialog(this, QStringLiteral("Save Line Items"));
        SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
        SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);
        SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
        SaveDialog1->setDefaultSuffix(QString::fromLatin1(kSavedLinesExtension));
        SaveDialog1->setNameFilter(QString::fromLatin1(kSavedLinesFilter));
    }
    SaveDialog1->setDirectory(QDir::currentPath());
    if (qvn::ui::ShowModal(SaveDialog1) != qvn::ui::mrOk)
        return;
    const QString path = WithDefaultExtension(SaveDialog1->selectedFiles().value(0).trimmed(),
                                              QString::fromLatin1(kSavedLinesExtension));
    if (path.isEmpty())
        return;
    try {
        WriteSavedLinesFile(path, POSavedLines(lines(), INVNOTES->text(), KeyCode->text()));
    } catch (const SavedLinesError &e) {
        qvn::ui::MessageDlg(QString::fromStdString(e.what()), qvn::ui::applicationTitle(), MsgType::Error);
    }
}

void TEditPO::LinesImportClick()
{
    if (!OpenDialog1) {
        OpenDialog1 = new QFileDialog(this, QStringLiteral("Open Invoice Saved Lines"));
        OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
        OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
        OpenDialog1->setFileMode(QFileDialog::ExistingFile);
        OpenDialog1->setDefaultSuffix(QString::fromLatin1(kSavedLinesExtension));
        OpenDialog1->setNameFilter(QString::fromLatin1(kSavedLinesFilter));
    }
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
    InvoiceLines l = lines();
    TakeSavedLines(l, saved);
    m_hint = false;
    showLines(l);
    INVNOTES->setText(saved.notes.left(80));
    KeyCode->setText(saved.keyCode.left(8));
    RecalcPOTotals();
    InvGrid->scrollToTop();
    setCurrentLine(1, kColCode);
}
