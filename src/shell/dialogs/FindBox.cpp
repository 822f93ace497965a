/*
 * Implements the find dialog and the free functions it is built from. A static list of table
 * definitions, keyed by the FindTable value, gives for each table the fields searched, the fields
 * shown as a row, seven column captions and widths, and whether events run after each match.
 * FindBtnClick resolves the definition and reaches the table through FindTableLookup or the data
 * module. It then runs FindRecords, which scans every record and passes each matching row to a
 * callback that appends it to ListView1, while the progress bar follows the records read. During
 * the scan m_searching blocks reject(); afterwards the list is sorted on its first column and its
 * first row is selected for the caller to read through focusedItem.
 */
#include "shell/dialogs/FindBox.h"

#include "platform/db/Database.h" // Table.h needs the whole Database type
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/FrameShape.h"
#include "shell/common/Helpers.h"
#include "shell/session/DataModule.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

QString FindTable;
std::function<qvn::db::Table *(const QString &tableName)> FindTableLookup;
qvn::ui::FormInstance<TFindBox> FindBox;

namespace {

// Built once, on the first call, as a function-local static; FindTableDefFor hands out pointers
// into this list, which stay valid because the list is never changed afterwards.
const QList<FindTableDef> &tableDefs()
{
    static const QList<FindTableDef> list = [] {
        // Inv and PO share this search list, and Cust and Vend share the party lists, differing
        // only in the e-mail search field and the first caption.
        const QStringList invSearch = {"IvCustNo", "IvSortDt", "IvStmtNote", "IvNotes", "IvNum", "IvSKey", "IvSName"};
        const QStringList partySearchTail = {"CustAdd1", "CustAdd2", "CustAdd3", "CustAdd4"};
        const QStringList partyRow = {"CustName", "CustNo", "CustPh1", "CustAdd1", "CustAdd2", "CustAdd3", "CustAdd4"};
        const QList<FindColumn> partyColumnsTail = {{"Number", 90},          {"Phone Number", 150},
                                                    {"Address Line 1", 150}, {"Address Line 2", 150},
                                                    {"Address Line 3", 150}, {"Address Line 4", 150}};
        QList<FindTableDef> l;
        l << FindTableDef{"Inv",
                          "Invs",
                          invSearch,
                          {"IvSortDt", "IvNum", "IvCustNo", "IvSKey", "IvSName", "IvStmtNote", "IvNotes"},
                          {{"Year/Mo/Dy", 80},
                           {"Invoice#", 60},
                           {"Customer#", 75},
                           {"Key Code", 75},
                           {"Short Name", 80},
                           {"Statement Note", 130},
                           {"Reference/Notes/Comments", 400}},
                          false};
        // The PO row has six fields; the seventh column has an empty caption and width 0, so it
        // stays hidden.
        l << FindTableDef{"PO",
                          "PORec",
                          invSearch,
                          {"IvSortDt", "IvNum", "IvCustNo", "IvSKey", "IvSName", "IvNotes"},
                          {{"Year/Mo/Dy", 80},
                           {"PO#", 60},
                           {"Vendor#", 75},
                           {"Key Code", 75},
                           {"Short Name", 80},
                           {"Reference/Notes/Comments", 400},
                           {"", 0}},
                          false};
        // CustName becomes the item's caption and CustNo its first sub-item; the e-mail field is
        // searched but not shown.
        l << FindTableDef{"Cust",
                          "Customer",
                          QStringList{"CustNo", "CustName", "CustPh1", "CEmailAdd"} + partySearchTail,
                          partyRow,
                          QList<FindColumn>{{"Customer Name", 200}} + partyColumnsTail,
                          false};
        l << FindTableDef{"Vend",
                          "Vendors",
                          QStringList{"CustNo", "CustName", "CustPh1", "VEmailAdd"} + partySearchTail,
                          partyRow,
                          QList<FindColumn>{{"Vendor Name", 200}} + partyColumnsTail,
                          false};
        // Only four row fields, so the last three columns are hidden; this is the one definition
        // that processes events after each match.
        l << FindTableDef{"Prod",
                          "Products",
                          {"ProdCode", "ProdDesc", "PPrefVend", "ProdSell"},
                          {"ProdCode", "ProdDesc", "PPrefVend", "ProdSell"},
                          {{"Product#", 150},
                           {"Description", 300},
                           {"Preferred Vendor", 150},
                           {"Price", 85},
                           {"", 0},
                           {"", 0},
                           {"", 0}},
                          true};
        return l;
    }();
    return list;
}

} // namespace

// Returns nullptr before DataModule1 exists and for any name not listed; names compare exactly,
// case included.
qvn::db::Table *FindDataModuleTable(const QString &tableName)
{
    if (!DataModule1)
        return nullptr;
    if (tableName == QLatin1String("Invs"))
        return DataModule1->InvTbl;
    if (tableName == QLatin1String("PORec"))
        return DataModule1->POTbl;
    if (tableName == QLatin1String("Customer"))
        return DataModule1->CustTbl;
    if (tableName == QLatin1String("Vendors"))
        return DataModule1->VendTbl;
    if (tableName == QLatin1String("Products"))
        return DataModule1->ProdTbl;
    return nullptr;
}

// Linear scan with an exact, case-sensitive comparison, so "inv" finds nothing.
const FindTableDef *FindTableDefFor(const QString &findTable)
{
    for (const FindTableDef &s : tableDefs()) {
        if (s.findTable == findTable)
            return &s;
    }
    return nullptr;
}

// Example: "  smith & sons ltd co " becomes "SMITH & SONS LT", the first 15 characters of the
// trimmed, upper-cased text; FindText's own limit is also 15.
QString FindSearchText(const QString &text)
{
    return text.trimmed().toUpper().left(15);
}

// Only the field texts are upper-cased here, so a lower-case searchText would never match; an
// empty list of field texts gives false.
bool FindTextMatches(const QStringList &fieldTexts, const QString &searchText)
{
    for (const QString &t : fieldTexts) {
        if (t.toUpper().contains(searchText))
            return true;
    }
    return false;
}

// Fields are looked up by name once, before the loop, rather than per record; the scan moves the
// table's cursor and leaves it at end of file.
int FindRecords(qvn::db::Table &table, const FindTableDef &def, const QString &searchText,
                const std::function<void(const QStringList &row)> &onRow,
                const std::function<void(qint64 recordsRead)> &onProgress)
{
    QList<qvn::db::Field> search;
    for (const QString &name : def.searchFields)
        search << table.fieldByName(name);
    QList<qvn::db::Field> row;
    for (const QString &name : def.rowFields)
        row << table.fieldByName(name);

    int found = 0;
    qint64 read = 0;
    // Reused for every record; cleared at the start of each pass.
    QStringList texts;
    for (table.first(); !table.eof(); table.next()) {
        texts.clear();
        for (const qvn::db::Field &f : search)
            texts << f.asString();
        if (FindTextMatches(texts, searchText)) {
            QStringList out;
            for (const qvn::db::Field &f : row)
                out << f.asString();
            ++found;
            // Both callbacks may be empty std::function objects and are then skipped.
            if (onRow)
                onRow(out);
        }
        // Progress counts every record read, matching or not, so it tracks recordCount.
        ++read;
        if (onProgress)
            onProgress(read);
    }
    return found;
}

// Always sets exactly seven columns; with a null def, or past the end of def->columns, the default
// FindColumn has an empty caption and width 0, so that column is hidden.
void SetFindColumns(QTreeWidget *list, const FindTableDef *def)
{
    if (!list)
        return;
    list->setColumnCount(7);
    QStringList captions;
    for (int i = 0; i < 7; ++i) {
        const FindColumn c = def && i < def->columns.size() ? def->columns.at(i) : FindColumn{};
        captions << c.caption;
        list->setColumnHidden(i, c.width == 0);
        // A hidden column keeps whatever width it had before.
        if (c.width > 0)
            list->setColumnWidth(i, c.width);
    }
    list->setHeaderLabels(captions);
}

// ---------------------------------------------------------------------------------------------------------------

TFindBox::TFindBox(QWidget *parent) : qvn::ui::Form(parent)
{
    setObjectName(QStringLiteral("FindBox"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(640, 400);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    FindShape1 = new FrameShape(Panel1);
    FindShape1->setObjectName(QStringLiteral("FindShape1"));
    auto *findLbl = new QLabel(QStringLiteral("Text to Find :"), Panel1);
    FindText = new QLineEdit(Panel1);
    FindText->setObjectName(QStringLiteral("FindText"));
    // Matches the 15-character cut in FindSearchText.
    FindText->setMaxLength(15);
    findLbl->setBuddy(FindText);
    FindBtn = new QPushButton(QStringLiteral("&Find"), Panel1);
    FindBtn->setObjectName(QStringLiteral("FindBtn"));
    FindBtn->setDefault(true);
    // Stays disabled until FindTextChange sees non-blank text.
    FindBtn->setEnabled(false);
    ExitBtn = new QPushButton(QStringLiteral("&Exit"), Panel1);
    ExitBtn->setObjectName(QStringLiteral("ExitBtn"));
    HelpBtn = new QPushButton(QStringLiteral("&Help"), Panel1);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    PBar = new QProgressBar(Panel1);
    PBar->setObjectName(QStringLiteral("PBar"));
    PBar->setTextVisible(false);
    PBar->setRange(0, 100);
    PBar->setValue(0);

    auto *head = new QGridLayout(Panel1);
    head->setContentsMargins(8, 8, 8, 8);
    head->addWidget(findLbl, 0, 0);
    head->addWidget(FindText, 0, 1);
    head->addWidget(FindBtn, 0, 2);
    head->addWidget(ExitBtn, 0, 3);
    head->addWidget(HelpBtn, 0, 4);
    head->setColumnStretch(1, 1);
    head->addWidget(PBar, 1, 0, 1, 5);
    FindShape1->coverParent();

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSortingEnabled(false);
    ListView1->header()->setSectionsClickable(true);
    // Key presses go to the tree widget itself, so this filter catches Return and Enter.
    ListView1->installEventFilter(this);
    // A double-click anywhere in the list counts, also below the rows (there it beeps when nothing is selected).
    ListView1->viewport()->installEventFilter(this);
    // Seven empty, hidden columns until showEvent applies the current table's definition.
    SetFindColumns(ListView1, nullptr);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    m_panel0 = new QLabel(StatusBar1);
    m_panel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusBar1->addWidget(m_panel0, 1);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(Panel1);
    main->addWidget(ListView1, 1);
    main->addWidget(StatusBar1);

    connect(FindText, &QLineEdit::textChanged, this, [this] { FindTextChange(); });
    connect(FindBtn, &QPushButton::clicked, this, [this] { FindBtnClick(); });
    connect(ExitBtn, &QPushButton::clicked, this, [this] { ExitBtnClick(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, [this](int c) { ListView1ColumnClick(c); });
}

// nullptr when the list has no current row, for example after a search that found nothing.
QTreeWidgetItem *TFindBox::focusedItem() const
{
    return ListView1->currentItem();
}

QString TFindBox::statusText() const
{
    return m_panel0->text();
}

// Resets the dialog on every show, so a second search starts from an empty list, an empty text box
// and columns for the FindTable then in effect; focus goes to FindText after the base handler has
// run.
void TFindBox::showEvent(QShowEvent *event)
{
    FindShape1->applyHeaderColors();
    PBar->setValue(0);
    FindText->clear();
    SetFindColumns(ListView1, FindTableDefFor(FindTable));
    ListView1->clear();
    m_panel0->setText(QString::fromLatin1(kFindStartStatus));
    qvn::ui::Form::showEvent(event);
    FindText->setFocus();
}

bool TFindBox::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the double-click, so the tree widget does no further handling of its
    // own.
    if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ListView1DblClick();
        return true;
    }
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter is consumed here as well, so it acts like a double-click and goes no further.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ListView1DblClick();
            return true;
        }
    }
    return qvn::ui::Form::eventFilter(watched, event);
}

// Escape and closing both come here; they are ignored while m_searching is set, which matters when
// processEvents runs during a search.
void TFindBox::reject()
{
    if (!m_searching)
        qvn::ui::Form::reject();
}

void TFindBox::FindTextChange()
{
    // Whitespace-only text keeps the button disabled.
    FindBtn->setEnabled(!FindText->text().trimmed().isEmpty());
}

void TFindBox::FindBtnClick()
{
    // Repaints are suspended while rows are added and turned back on after sorting; FindBtn stays
    // disabled after the search until the text is edited again.
    ListView1->setUpdatesEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    FindBtn->setEnabled(false);
    ExitBtn->setEnabled(false);
    HelpBtn->setEnabled(false);
    ListView1->clear();
    // Set before any processEvents call during the scan can deliver a close request.
    m_searching = true;

    const QString search = FindSearchText(FindText->text());
    m_panel0->setText(QStringLiteral("Searching..."));
    const FindTableDef *def = FindTableDefFor(FindTable);

    int count = 0;
    QString error;
    try {
        // A null definition yields no table, and so the "No table is set" error; a non-empty
        // FindTableLookup takes precedence over the data module.
        qvn::db::Table *table = !def              ? nullptr
                                : FindTableLookup ? FindTableLookup(def->tableName)
                                                  : FindDataModuleTable(def->tableName);
        if (!table)
            throw qvn::db::DbError(qvn::db::DbError::Kind::State,
                                   def ? QStringLiteral("Table %1 is not available.").arg(def->tableName)
                                       : QStringLiteral("No table is set to search."));
        const qint64 total = table->recordCount();
        // QProgressBar takes int, so the record count is clamped to INT_MAX; an empty table gives
        // a 0..0 range, which Qt draws as a busy indicator.
        PBar->setRange(0, int(qMin<qint64>(total, std::numeric_limits<int>::max())));
        PBar->setValue(0);
        // def is non-null here, because a null def has already thrown.
        const bool yield = def->yieldAfterEachMatch;
        count = FindRecords(
            *table, *def, search,
            [this, yield](const QStringList &row) {
                // Creating the item with ListView1 as parent appends it as a top-level row, the
                // texts filling the columns in order.
                auto *item = new QTreeWidgetItem(ListView1, row);
                Q_UNUSED(item);
                if (yield)
                    QCoreApplication::processEvents();
            },
            [this](qint64 read) { PBar->setValue(int(qMin<qint64>(read, PBar->maximum()))); });
    } catch (const qvn::db::DbError &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }

    // These clean-up steps run after a successful search and after a caught error alike.
    m_searching = false;
    SortListViewByColumn(ListView1, 0);
    ListView1->setUpdatesEnabled(true);
    if (error.isEmpty()) {
        m_panel0->setText(QStringLiteral("Found %1 items.  Double-click on item to go to record. Click column "
                                         "headings to sort list...")
                              .arg(count));
        // Brought to the front only after a successful search.
        raise();
    }
    QGuiApplication::restoreOverrideCursor();
    ExitBtn->setEnabled(true);
    HelpBtn->setEnabled(true);
    if (!error.isEmpty()) {
        qvn::ui::MessageDlg(error, qvn::ui::applicationTitle(), qvn::ui::MsgType::Error);
        return;
    }

    // The first row after sorting is made current, selected and focused, so Enter closes the
    // dialog at once through ListView1DblClick.
    if (ListView1->topLevelItemCount() > 0) {
        QTreeWidgetItem *first = ListView1->topLevelItem(0);
        ListView1->setCurrentItem(first);
        first->setSelected(true);
        ListView1->setFocus();
    } else {
        qvn::ui::MessageDlg(QStringLiteral("No matching items were found."), QStringLiteral("Text to Find"),
                            qvn::ui::MsgType::Information);
        m_panel0->setText(QStringLiteral("No items were found."));
    }
    // Reached only without an error; it fills the bar whether or not rows were found.
    PBar->setValue(PBar->maximum());
}

void TFindBox::ListView1ColumnClick(int column)
{
    SortListViewByColumn(ListView1, column);
}

// Closes with OK only when a row is selected; the caller then reads focusedItem.
void TFindBox::ListView1DblClick()
{
    if (!ListView1->selectedItems().isEmpty())
        setModalResult(qvn::ui::mrOk);
    else
        QApplication::beep();
}

// Exit also closes with OK, so the modal result alone does not tell Exit apart from choosing a
// row.
void TFindBox::ExitBtnClick()
{
    setModalResult(qvn::ui::mrOk);
}

void TFindBox::HelpBtnClick()
{
    qvn::sys::ShowHelpTopic(QStringLiteral("Find/Search Records"));
}
