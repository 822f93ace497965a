#include "documents/windows/DocumentEditor.h"

#include "documents/windows/EditLine.h"
#include "masterdata/windows/ProdList.h"
#include "platform/db/Table.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/dialogs/CalForm.h"
#include "shell/dialogs/ListWindow.h"
#include "shell/dialogs/SelTerms.h"
#include "shell/dialogs/ShipWin.h"
#include "shell/session/DataModule.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/FormsOptions.h"
#include "shell/start/RunProgram.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

using qvn::ui::MsgType;

namespace {

// Trims the caption and drops one trailing colon. It falls back to the shipped text when nothing
// is left. For example, " Qty: " gives "Qty", and ":" gives the shipped text.
QString heading(const QString &caption, const char *shipped)
{
    QString text = caption.trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.isEmpty() ? QString::fromLatin1(shipped) : text;
}

bool isEnter(const QKeyEvent &key)
{
    // Accepts both the main Return key and the keypad Enter key.
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

} // namespace

// The grid's cells: what each column lets the user type, Enter on a code, and the hint of line 1.
class LineGridDelegate : public QStyledItemDelegate {
public:
    explicit LineGridDelegate(TDocumentEditor *editor) : QStyledItemDelegate(editor), m_editor(editor) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const int column = index.column();
        // The line number, taxed and extension columns get no editor, so typing cannot change them
        // in place. Every other column gets a frameless line edit tagged with its column, so
        // eventFilter can tell which column a key belongs to.
        if (column == kColLine || column == kColTaxed || column == kColExtension)
            return nullptr;
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        edit->setProperty("column", column);
        m_editor->setUpCellEditor(edit, column);
        return edit;
    }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *edit = qobject_cast<QLineEdit *>(object);
        // This only sees keys typed inside an open cell editor. Keys that reach the grid itself
        // are handled in TDocumentEditor::eventFilter.
        if (edit && event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const int column = edit->property("column").toInt();
            const int line = m_editor->currentLine();
            // line > 0 requires a current cell. Without one there is no line to look up.
            if (isEnter(*key) && column == kColCode && line > 0) {
                emit commitData(edit);
                emit closeEditor(edit, QAbstractItemDelegate::NoHint);
                // The look-up may show dialogs: after the editor is gone.
                QTimer::singleShot(0, m_editor, [editor = m_editor, line] { editor->CodeEntered(line); });
                return true;
            }
            // Printable characters and backspace (QChar 8) go to refusesCellKey together with the
            // text as it stands before the key. A true result swallows the key.
            const QString text = key->text();
            if (!text.isEmpty() && (text.at(0).isPrint() || text.at(0) == QChar(8)) &&
                m_editor->refusesCellKey(column, edit->text(), text.at(0)))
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
    TDocumentEditor *m_editor;
};

// Only stores the traits. No control exists yet, so the builders below have to run before any
// handler or hook touches a control.
TDocumentEditor::TDocumentEditor(QWidget *parent, const QString &positionSection, const EditorTraits &traits)
    : qvn::ui::Form(parent, positionSection), m_traits(traits)
{
}

// By default the cell editor is left as made, no typed key is refused and no grid key is taken.
void TDocumentEditor::setUpCellEditor(QLineEdit *, int) const {}

bool TDocumentEditor::refusesCellKey(int, const QString &, QChar) const
{
    return false;
}

bool TDocumentEditor::takeGridKey(int, int, const QKeyEvent &)
{
    return false;
}

QString TDocumentEditor::defaultQuantity()
{
    // Trimmed, so a setting of only blanks gives an empty default quantity.
    return FormSettings.defaultQuantity.trimmed();
}

// ---- controls -------------------------------------------------------------------------------------------------

QToolButton *TDocumentEditor::toolButton(QWidget *parent, const char *name, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(hint);
    b->setToolTip(hint);
    // NoFocus keeps the tool buttons out of the tab order. Clicking one leaves the focus where it
    // was, such as in the grid.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel *TDocumentEditor::valueLabel(QWidget *parent, const char *name)
{
    QLabel *l = qvn::ui::NamedLabel(parent, name, QString());
    // A sunken panel at least 80 pixels wide shows a value that the user reads but does not type.
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(80);
    return l;
}

void TDocumentEditor::makeOkCancelHelp(QWidget *footer)
{
    OKButton = qvn::ui::NamedButton(footer, "OKButton", QStringLiteral("&Ok"));
    OKButton->setDefault(true);
    BitBtn1 = qvn::ui::NamedButton(footer, "BitBtn1", QStringLiteral("&Cancel"));
    BitBtn2 = qvn::ui::NamedButton(footer, "BitBtn2", QStringLiteral("&Help"));
}

void TDocumentEditor::connectCommonButtons()
{
    // Every button named here must already exist. The go-to buttons call goToLine directly and
    // skip guarded. The help button captures a copy of the topic at the time of connecting.
    connect(BitBtn3, &QToolButton::clicked, this, guarded(&TDocumentEditor::BitBtn3Click));
    connect(TermsBtn, &QPushButton::clicked, this, guarded(&TDocumentEditor::TermsBtnClick));
    connect(GetProdSB, &QToolButton::clicked, this, guarded(&TDocumentEditor::GetProdSBClick));
    connect(EditLineSB, &QToolButton::clicked, this, guarded(&TDocumentEditor::EditLineSBClick));
    connect(DeleteSB, &QToolButton::clicked, this, guarded(&TDocumentEditor::DeleteSBClick));
    connect(InsertSB, &QToolButton::clicked, this, guarded(&TDocumentEditor::InsertSBClick));
    connect(UndoAll, &QToolButton::clicked, this, guarded(&TDocumentEditor::UndoAllClick));
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { goToLine(1); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { goToLine(50); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { goToLine(kInvoiceLines); });
    connect(ExportButn, &QToolButton::clicked, this, guarded(&TDocumentEditor::LinesSaveClick));
    connect(ImportButn, &QToolButton::clicked, this, guarded(&TDocumentEditor::LinesImportClick));
    connect(SpeedButton8, &QToolButton::clicked, this, guarded(&TDocumentEditor::SpeedButton8Click));
    connect(OKButton, &QPushButton::clicked, this, guarded(&TDocumentEditor::OKButtonClick));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    connect(BitBtn2, &QPushButton::clicked, this, [topic = m_traits.helpTopic] { qvn::sys::ShowHelpTopic(topic); });
}

QAction *TDocumentEditor::addCommand(QMenu *menu, const char *name, const QString &caption,
                                     std::function<void()> handler)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    // The handler is copied into the slot. Each command runs through RunGuarded, as the grid's
    // signals below do. The action is parented to the editor, so it lives as long as the editor
    // does.
    connect(a, &QAction::triggered, this, [handler] { RunGuarded(handler); });
    menu->addAction(a);
    return a;
}

void TDocumentEditor::fillLineItemsMenu(const std::function<void()> &sort)
{
    // LineItems1 must exist. The caller passes in the sort command, and every other command maps
    // to a handler shown here.
    QMenu *menu = LineItems1;
    addCommand(menu, "Add1", QStringLiteral("Add"), [this] { GetProdSBClick(); });
    addCommand(menu, "Delete1", QStringLiteral("Delete"), [this] { DeleteSBClick(); });
    addCommand(menu, "Insert1", QStringLiteral("Insert"), [this] { InsertSBClick(); });
    menu->addSeparator();
    addCommand(menu, "GoToLine11", QStringLiteral("Go To Line 1"), [this] { goToLine(1); });
    addCommand(menu, "GoToLine501", QStringLiteral("Go To Line 50"), [this] { goToLine(50); });
    addCommand(menu, "GoToLine991", QStringLiteral("Go To Line 99"), [this] { goToLine(kInvoiceLines); });
    menu->addSeparator();
    addCommand(menu, "LineEditor1", QStringLiteral("Line Editor"), [this] { EditLineSBClick(); });
    addCommand(menu, "Sort1", QStringLiteral("Sort"), sort);
    addCommand(menu, "DeleteAll1", QStringLiteral("Delete All"), [this] { UndoAllClick(); });
    menu->addSeparator();
    addCommand(menu, "SaveToFile1", QStringLiteral("Save To File"), [this] { LinesSaveClick(); });
    addCommand(menu, "LoadSavedLines1", QStringLiteral("Load Saved Lines"), [this] { LinesImportClick(); });
}

// ---- the grid -------------------------------------------------------------------------------------------------

void TDocumentEditor::buildGrid()
{
    InvGrid->verticalHeader()->hide();
    InvGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts on typing, on the edit key, or on a click in the already selected cell. A
    // double click starts no editing and goes to InvGridDblClick instead.
    InvGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
    InvGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    InvGrid->setItemDelegate(new LineGridDelegate(this));
    // The filter catches keys pressed in the grid itself while no cell editor is open.
    InvGrid->installEventFilter(this);
    if (m_traits.rowHeight > 0)
        InvGrid->verticalHeader()->setDefaultSectionSize(m_traits.rowHeight);
    // Every cell gets an item up front, so item(row, column) is never null for any line.
    // goToLine's scrollToItem relies on this.
    for (int r = 0; r < kInvoiceLines; ++r)
        for (int c = 0; c < kInvoiceColumns; ++c)
            InvGrid->setItem(r, c, new QTableWidgetItem);
    const QFontMetrics m(InvGrid->font());
    // The array holds seven widths in heading order, measured in the grid's font. Line is "XXX"
    // wide, code is 20 X's, quantity 10, description 300 pixels (stretched below), price 10, taxed
    // "XXi" and extension 15. The loop reads one entry per column.
    const int widths[] = {m.horizontalAdvance(QStringLiteral("XXX")), m.horizontalAdvance(QString(20, u'X')),
                          m.horizontalAdvance(QString(10, u'X')),     300,
                          m.horizontalAdvance(QString(10, u'X')),     m.horizontalAdvance(QStringLiteral("XXi")),
                          m.horizontalAdvance(QString(15, u'X'))};
    for (int c = 0; c < kInvoiceColumns; ++c)
        InvGrid->setColumnWidth(c, widths[c]);
    // The description takes what the other columns leave.
    InvGrid->horizontalHeader()->setSectionResizeMode(kColDescription, QHeaderView::Stretch);
    // The heading of the current column keeps the font of the others.
    InvGrid->horizontalHeader()->setHighlightSections(false);

    // Changes are skipped while m_updating is set, so code that fills cells does not re-enter the
    // handler. row + 1 turns the row into its line.
    connect(InvGrid, &QTableWidget::cellChanged, this, [this](int row, int) {
        if (!m_updating)
            RunGuarded([this, row] { InvGridSetEditText(row + 1); });
    });
    connect(InvGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { RunGuarded([this, row, column] { InvGridDblClick(row + 1, column); }); });
    // Registers this editor and grid with the line editor under the traits' mode. openLineEditor
    // registers again before each showing.
    SetLineEditorCaller(m_traits.lineEditMode, this, InvGrid);
}

void TDocumentEditor::showGridHeadings()
{
    // Each configurable heading falls back to its shipped text when the setting is empty. LN and T
    // are fixed.
    const QStringList headings = {QStringLiteral("LN"),
                                  heading(FormSettings.productCodeHeading, "Product Code"),
                                  heading(FormSettings.quantityHeading, "Quantity"),
                                  heading(FormSettings.descriptionHeading, "Description"),
                                  heading(FormSettings.unitCostHeading, "Unit Cost"),
                                  QStringLiteral("T"),
                                  heading(FormSettings.extensionHeading, "Extention")};
    InvGrid->setHorizontalHeaderLabels(headings);
}

int TDocumentEditor::currentLine() const
{
    const int row = InvGrid->currentRow();
    return row < 0 ? 0 : row + 1;
}

void TDocumentEditor::setCurrentLine(int line, int column)
{
    // A line outside 1 to kInvoiceLines is ignored without notice.
    if (line < 1 || line > kInvoiceLines)
        return;
    InvGrid->setCurrentCell(rowOf(line), column);
}

void TDocumentEditor::goToLine(int line)
{
    InvGrid->setFocus();
    setCurrentLine(line, kColCode);
    // The last line is scrolled to the bottom of the view and every other line to the top, so the
    // target line always shows in full.
    InvGrid->scrollToItem(InvGrid->item(rowOf(line), kColCode), line == kInvoiceLines
                                                                    ? QAbstractItemView::PositionAtBottom
                                                                    : QAbstractItemView::PositionAtTop);
}

bool TDocumentEditor::scrollPastLastVisible(int line)
{
    const int bottom = InvGrid->rowAt(InvGrid->viewport()->height() - 1);
    if (bottom < 0 || rowOf(line) < bottom || line >= kInvoiceLines)
        return false;
    InvGrid->verticalScrollBar()->setValue(InvGrid->verticalScrollBar()->value() + 1);
    return true;
}

bool TDocumentEditor::eventFilter(QObject *watched, QEvent *event)
{
    // A release on the party label runs the pick button's handler, as a click on the button would.
    // This happens when the traits allow it or while the button is visible, since showForMode
    // hides it when editing.
    if (watched == Label12 && event->type() == QEvent::MouseButtonRelease &&
        (m_traits.labelPicksWhenHidden || BitBtn3->isVisible())) {
        RunGuarded([this] { BitBtn3Click(); });
        return true;
    }
    if (watched == InvGrid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const int line = currentLine();
        const int column = InvGrid->currentColumn();
        // Enter on a code runs the look-up at once. No cell editor is open here, so there is no
        // need to wait for one to close. Any other key is offered to takeGridKey.
        if (line > 0 && column == kColCode && isEnter(*key)) {
            RunGuarded([this, line] { CodeEntered(line); });
            return true;
        }
        if (line > 0 && takeGridKey(line, column, *key))
            return true;
    }
    return qvn::ui::Form::eventFilter(watched, event);
}

// ---- the header and footer ------------------------------------------------------------------------------------

void TDocumentEditor::showEditorSettings()
{
    // Only the DateOrder "D" gives day first. Any other value shows month first.
    Label7->setText(DateOrder == QLatin1String("D") ? QStringLiteral("Dy/Mo/Year") : QStringLiteral("Mo/Dy/Year"));
    InvGrid->setFont(FontFromRecord(EditorFont));
}

std::optional<TDocumentEditor::TypedSwitches> TDocumentEditor::typedSwitches(bool keep) const
{
    // The switches are captured only when asked, so applyTaxSwitch can restore what the user had
    // ticked instead of the defaults.
    if (!keep)
        return std::nullopt;
    return TypedSwitches{PrintFlag->isChecked(), CheckBox2->isChecked()};
}

void TDocumentEditor::applyTaxSwitch(const QString &exemptCaption, const std::optional<TypedSwitches> &typed)
{
    // Any Taxable other than "Y" clears and disables the tax box and shows the exempt caption.
    // Otherwise the box is enabled and keeps the typed choice, or is ticked when nothing was kept.
    if (Taxable != QLatin1String("Y")) {
        CheckBox2->setChecked(false);
        CheckBox2->setText(QStringLiteral("Tax Exempt"));
        CheckBox2->setEnabled(false);
        Label12->setText(exemptCaption);
    } else {
        CheckBox2->setEnabled(true);
        CheckBox2->setChecked(typed ? typed->calculateTax : true);
        CheckBox2->setText(QStringLiteral("Calculate &Tax"));
        Label12->setText(m_traits.partyCaption);
    }
}

void TDocumentEditor::showForMode(bool editing)
{
    // When editing an existing document, its number and print switch are locked and the pick
    // button is hidden. A new document shows the pick button and starts on it.
    if (editing) {
        PrintFlag->setEnabled(false);
        INum->setEnabled(false);
        BitBtn3->hide();
        IDate->setFocus();
    } else {
        PrintFlag->setEnabled(true);
        BitBtn3->setEnabled(true);
        BitBtn3->show();
        BitBtn3->setFocus();
    }
}

void TDocumentEditor::TermsBtnClick()
{
    // Does nothing without the terms window. The window's left edge is placed 7 pixels right of
    // the terms box. An empty selection leaves the old terms.
    if (!SelTerms)
        return;
    SelTerms->placeLeftEdge(ITerms->mapToGlobal(QPoint(0, 0)).x() + 7);
    if (qvn::ui::ShowModal(SelTerms) == qvn::ui::mrOk && !SelTerms->selectedTerm().isEmpty())
        ITerms->setText(SelTerms->selectedTerm());
}

void TDocumentEditor::SpeedButton8Click()
{
    if (!RunCalculator())
        qvn::ui::ShowMessage(QStringLiteral("Windows Calculator not found."));
}

void TDocumentEditor::runCalendar(QLineEdit *box, QPoint at, const QString &caption, QWidget *next)
{
    // The calendar opens on the box's date at the given point. A custom caption lasts only for
    // this showing and is reset to "Date Selection" afterwards. OK copies the date and moves the
    // focus on, while any other result returns the focus to the box.
    if (!CalForm)
        return;
    CalForm->SetCalendarDate(box->text());
    CalTop = at.y();
    CalLeft = at.x();
    if (!caption.isEmpty())
        CalForm->setWindowTitle(caption);
    const int result = qvn::ui::ShowModal(CalForm);
    if (!caption.isEmpty())
        CalForm->setWindowTitle(QStringLiteral("Date Selection"));
    if (result == qvn::ui::mrOk) {
        box->setText(CalForm->NDate->text());
        next->setFocus();
    } else {
        box->setFocus();
    }
}

void TDocumentEditor::showShipTo(QWidget *button)
{
    if (!ShipWin)
        return;
    // The ship-to window lines up with the button horizontally and with the editor's top.
    ShipWin->move(button->mapToGlobal(QPoint(0, 0)).x(), y());
    qvn::ui::ShowModal(ShipWin);
}

std::array<QString, 4> TDocumentEditor::shipToLines()
{
    // Four empty lines when there is no ship-to window.
    std::array<QString, 4> lines;
    if (ShipWin) {
        const QLineEdit *boxes[] = {ShipWin->Ship1, ShipWin->Ship2, ShipWin->Ship3, ShipWin->Ship4};
        for (int i = 0; i < 4; ++i)
            lines[std::size_t(i)] = boxes[i]->text();
    }
    return lines;
}

void TDocumentEditor::setShipToLines(const std::array<QString, 4> &lines)
{
    if (!ShipWin)
        return;
    QLineEdit *boxes[] = {ShipWin->Ship1, ShipWin->Ship2, ShipWin->Ship3, ShipWin->Ship4};
    for (int i = 0; i < 4; ++i)
        boxes[i]->setText(lines[std::size_t(i)]);
}

// ---- saved lines ----------------------------------------------------------------------------------------------

namespace {

// Made at the first use and kept: most editings save no lines.
QFileDialog *savedLinesDialog(QFileDialog *&kept, QWidget *editor, const char *name, const QString &caption,
                              qvn::ui::FileDialogKind kind)
{
    // The filter and default suffix are set once. The directory is reset to the current path on
    // every call, so each showing starts there.
    if (!kept) {
        kept = qvn::ui::KeptFileDialog(editor, QString::fromLatin1(name), caption, kind);
        kept->setDefaultSuffix(QString::fromLatin1(kSavedLinesExtension));
        kept->setNameFilter(QString::fromLatin1(kSavedLinesFilter));
    }
    kept->setDirectory(QDir::currentPath());
    return kept;
}

} // namespace

void TDocumentEditor::saveLines(const QString &caption, const std::function<SavedLines()> &gather)
{
    QFileDialog *dialog = savedLinesDialog(SaveDialog1, this, "SaveDialog1", caption, qvn::ui::FileDialogKind::Save);
    if (qvn::ui::ShowModal(dialog) != qvn::ui::mrOk)
        return;
    // The chosen name gets the saved-lines extension when it lacks one. gather runs only once a
    // path exists, so a cancel costs no work. Write errors are shown, not raised.
    const QString path = WithDefaultExtension(dialog->selectedFiles().value(0).trimmed(),
                                              QString::fromLatin1(kSavedLinesExtension));
    if (path.isEmpty())
        return;
    const SavedLines saved = gather();
    try {
        WriteSavedLinesFile(path, saved);
    } catch (const SavedLinesError &e) {
        qvn::ui::MessageDlg(QString::fromStdString(e.what()), qvn::ui::applicationTitle(), MsgType::Error);
    }
}

std::optional<SavedLines> TDocumentEditor::loadLines(const QString &caption)
{
    QFileDialog *dialog = savedLinesDialog(OpenDialog1, this, "OpenDialog1", caption, qvn::ui::FileDialogKind::Open);
    if (qvn::ui::ShowModal(dialog) != qvn::ui::mrOk)
        return std::nullopt;
    // Unlike saving, the chosen path is used as it stands, with no extension added.
    const QString path = dialog->selectedFiles().value(0);
    if (path.isEmpty())
        return std::nullopt;
    try {
        // A read error is shown and returns nothing, so callers only need to handle the empty
        // result.
        return ReadSavedLinesFile(path);
    } catch (const SavedLinesError &e) {
        qvn::ui::MessageDlg(QString::fromStdString(e.what()), qvn::ui::applicationTitle(), MsgType::Error);
        return std::nullopt;
    }
}

// ---- products and the line editor -----------------------------------------------------------------------------

qvn::db::Table *TDocumentEditor::productTable()
{
    // Null when the data module does not exist.
    return DataModule1 ? DataModule1->ProdTbl : nullptr;
}

std::optional<QHash<QString, QString>> TDocumentEditor::findTypedProduct(qvn::db::Table &products, const QString &typed,
                                                                         const QStringList &fields)
{
    // The table is opened only when it was closed and is closed again afterwards, but its index
    // and position stay moved.
    const bool opened = !products.isOpen();
    if (opened)
        products.open();
    products.setIndexName(QStringLiteral("PCode"));
    products.setKey();
    products.fieldByName(QStringLiteral("ProdCode")).setAsString(typed);
    // gotoNearest can land on the next code, so the found code must equal the typed one, trimmed
    // and ignoring case. "ab1" matches "AB1 ", while landing on "AB2" finds nothing. Each asked
    // field then comes back as a string.
    products.gotoNearest();
    std::optional<QHash<QString, QString>> found;
    if (!products.isEmpty() && !products.eof() &&
        products.fieldByName(QStringLiteral("ProdCode")).asString().trimmed().toUpper() == typed.toUpper()) {
        found.emplace();
        for (const QString &name : fields)
            found->insert(name, products.fieldByName(name).asString());
    }
    if (opened)
        products.close();
    return found;
}

bool TDocumentEditor::askToAddProduct()
{
    // True only when the user chooses OK.
    return qvn::ui::MessageDlg(QStringLiteral("That product code was not found. Would you like to add it now?"),
                               QStringLiteral("Product Code"), MsgType::Confirmation,
                               qvn::ui::MsgButtons::OkCancel) == qvn::ui::mrOk;
}

bool TDocumentEditor::showProductPick(const QString &gotoCode)
{
    // ProdPicked is reset here and read after the modal showing, so only a pick made during this
    // showing counts. An empty gotoCode leaves the previous ProdGotoCode. Status panel 1 shows the
    // pick hint only while the list is open.
    ProdPickMode = true;
    ProdPicked = false;
    if (!gotoCode.isEmpty())
        ProdGotoCode = gotoCode;
    ProdList->setStatusPanelText(1, QString::fromLatin1(kProductPickHint));
    qvn::ui::ShowModal(ProdList);
    ProdList->setStatusPanelText(1, QString());
    return ProdPicked;
}

bool TDocumentEditor::openLineEditor(int line, int column, const QString &caption)
{
    // Returns false without showing anything when there is no line editor or no line.
    if (!EditLine || line < 1)
        return false;
    setCurrentLine(line, column);
    LineEditMode = QString(m_traits.lineEditMode);
    SetLineEditorCaller(m_traits.lineEditMode, this, InvGrid);
    EditLine->setWindowTitle(caption);
    return qvn::ui::ShowModal(EditLine) == qvn::ui::mrOk;
}

void TDocumentEditor::takeLineEditorBoxes(InvoiceLine &l)
{
    // The boxes are copied back trimmed, and the taxed flag is upper-cased. The description is
    // kept exactly as typed, line breaks included.
    l.cell(kColCode) = EditLine->LinePCode->text().trimmed();
    l.cell(kColQuantity) = EditLine->LineQuan->text().trimmed();
    l.cell(kColDescription) = EditLine->LineMemo->toPlainText();
    l.cell(kColPrice) = EditLine->LineUnit->text().trimmed();
    l.cell(kColTaxed) = EditLine->LineTax->text().toUpper().trimmed();
}
