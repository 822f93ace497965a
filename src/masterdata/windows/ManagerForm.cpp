/*
 * Provides the window frame shared by the managers: a panel with command buttons, navigation
 * arrows and a search box, a grid that selects single rows over the current table(), and a
 * two-panel status bar. Handlers are run through guarded(). The helpers here carry the common
 * rules: keys routed from the grid and search box, record locking and retry in
 * postEditUntilStored, the find dialog, document-number lookup, party filtering, refresh and list
 * reports. The grid model is created once in bindGrid and reloaded whenever stored rows may have
 * changed. Closing the window closes the table once per opening.
 */
#include "masterdata/windows/ManagerForm.h"

#include "platform/db/DbError.h"
#include "platform/db/Posting.h"

#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "shell/common/FrameShape.h"
#include "shell/common/PostingErrors.h"
#include "shell/common/Postings.h"
#include "shell/dialogs/FindBox.h"
#include "shell/dialogs/ListWindow.h"
#include "shell/dialogs/MyMsgBx.h"
#include "shell/session/DataModule.h"

#include <QAction>
#include <QDir>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTemporaryFile>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

TManagerForm::TManagerForm(const ManagerLayout &layout, QWidget *parent) : qvn::ui::Form(parent, layout.positionSection)
{
    setObjectName(layout.objectName);
    setWindowTitle(layout.caption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);

    buildPanel(layout);

    Grid = new QTableView(this);
    Grid->setObjectName(layout.gridName);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    // Captions keep their font when a row is picked: in bold they would no longer fit their columns.
    Grid->horizontalHeader()->setHighlightSections(false);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // Panel 0 has a fixed width and holds the record count. Panel 1 stretches and holds the filter
    // text.
    for (int i = 0; i < 2; ++i) {
        m_statusPanels[i] = new QLabel(StatusBar1);
        m_statusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_statusPanels[i]->setFrameShape(QFrame::Panel);
        m_statusPanels[i]->setFrameShadow(QFrame::Sunken);
    }
    m_statusPanels[0]->setFixedWidth(125);
    m_statusPanels[1]->setMinimumWidth(50);
    StatusBar1->addWidget(m_statusPanels[0]);
    StatusBar1->addWidget(m_statusPanels[1], 1);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Kept hidden; its wrapping follows the widget's width.
    Memo1->hide();

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(layout.popupName);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->setMenuBar(MainMenu1);
    main->addWidget(Panel1);
    main->addWidget(Grid, 1);
    main->addWidget(StatusBar1);

    connect(Grid, &QTableView::doubleClicked, this, [this] { guarded([this] { gridDoubleClicked(); }); });
    // For a scroll area the requested point is in viewport coordinates, so it is mapped from the
    // viewport rather than from the grid.
    connect(Grid, &QTableView::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu->popup(Grid->viewport()->mapToGlobal(at)); });
    connect(SearchBox, &QLineEdit::textChanged, this, [this] { guarded([this] { searchTextChanged(); }); });
    // The filter sees key presses on the grid and the search box before those widgets handle them.
    Grid->installEventFilter(this);
    SearchBox->installEventFilter(this);
}

void TManagerForm::buildPanel(const ManagerLayout &layout)
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Shape = new FrameShape(Panel1);
    Shape->setObjectName(layout.shapeName);
    Shape->coverParent();
    auto *rows = new QVBoxLayout(Panel1);
    m_buttons = new QHBoxLayout;
    rows->addLayout(m_buttons);

    auto *searchRow = new QHBoxLayout;
    auto nav = [this, searchRow](const char *name, Qt::ArrowType arrow, const QString &hint,
                                 void (qvn::db::Table::*move)()) {
        auto *b = new QToolButton(Panel1);
        b->setObjectName(QString::fromLatin1(name));
        b->setArrowType(arrow);
        b->setToolTip(hint);
        b->setFocusPolicy(Qt::NoFocus);
        searchRow->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, move] {
            guarded([this, move] {
                if (qvn::db::Table *t = table(); t && t->isOpen())
                    (t->*move)();
            });
        });
        return b;
    };
    NavFirst = nav("NavFirst", Qt::UpArrow, QStringLiteral("First record"), &qvn::db::Table::first);
    NavPrior = nav("NavPrior", Qt::LeftArrow, QStringLiteral("Prior record"), &qvn::db::Table::prior);
    NavNext = nav("NavNext", Qt::RightArrow, QStringLiteral("Next record"), &qvn::db::Table::next);
    NavLast = nav("NavLast", Qt::DownArrow, QStringLiteral("Last record"), &qvn::db::Table::last);
    searchRow->addSpacing(20);
    SearchBox = new QLineEdit(Panel1);
    SearchBox->setObjectName(layout.searchName);
    SearchBox->setMaxLength(layout.searchMaxLength);
    SearchBox->setFixedWidth(120);
    auto *label = new QLabel(layout.searchLabel, Panel1);
    // The label's mnemonic moves focus to the search box.
    label->setBuddy(SearchBox);
    searchRow->addWidget(label);
    searchRow->addWidget(SearchBox);
    searchRow->addStretch();
    rows->addLayout(searchRow);
}

QToolButton *TManagerForm::addButton(const char *name, const QString &hint, std::function<void()> handler)
{
    auto *b = new QToolButton(Panel1);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(hint);
    b->setToolTip(hint);
    b->setAutoRaise(false);
    m_buttons->addWidget(b);
    // A null handler adds the button with no click connection, for subclasses that connect their
    // own, as the customer manager does.
    if (handler)
        connect(b, &QToolButton::clicked, this, [this, handler] { guarded(handler); });
    return b;
}

QAction *TManagerForm::addCommand(QMenu *menu, const char *name, const QString &caption, std::function<void()> handler)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [this, handler] { guarded(handler); });
    menu->addAction(a);
    return a;
}

namespace {

// Fields of at most this many characters get columns that show them whole.
constexpr int kWholeFieldWidth = 12;

} // namespace

void TManagerForm::bindGrid(const QList<qvn::ui::TableColumn> &columns, const QList<int> &widths)
{
    // Binds only once, and only when a table exists. A second call, or a call before the table is
    // available, does nothing, and its columns and widths are ignored.
    if (m_model || !table())
        return;
    m_model = new qvn::ui::TableModel(table(), columns, this);
    m_link = new qvn::ui::TableViewLink(Grid, m_model);
    // Captions start at the left of their column: centred in a wide last column they would lie past the window.
    Grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Widths are applied by position, first width to first column.
    for (int i = 0; i < widths.size(); ++i)
        Grid->setColumnWidth(i, widths.at(i));
}

void TManagerForm::setGridFont(const QFont &font)
{
    Grid->setFont(font);
    QHeaderView *header = Grid->horizontalHeader();
    const QFontMetrics captions(header->font());
    const QFontMetrics cells(Grid->font());
    // Caption and cell margins come from the current style, so the widths follow the platform
    // theme.
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4;
    const int cellMargins = 2 * (Grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Grid) + 1) + 4;
    for (int i = 0; i < header->count(); ++i) {
        const QString caption = Grid->model()->headerData(i, Qt::Horizontal).toString();
        int wanted = captions.horizontalAdvance(caption) + margins;
        // A short field (a number, a date, a code) is shown whole: as wide as its characters in digits.
        if (m_model && i < m_model->columns().size() && table()) {
            // chars is the field's declared width. For example, with a focus-frame margin of 1,
            // cellMargins is 2*(1+1)+4 = 8, so a 6-character field with 7-pixel digits asks for 50
            // pixels.
            const int chars = table()->fieldByName(m_model->columns().at(i).field).width();
            if (chars > 0 && chars <= kWholeFieldWidth)
                wanted = std::max(wanted, cells.horizontalAdvance(QString(chars, QLatin1Char('0'))) + cellMargins);
        }
        // Columns only grow: a width set earlier, by bindGrid or a previous font, is never
        // reduced.
        Grid->setColumnWidth(i, std::max(Grid->columnWidth(i), wanted));
    }
}

QString TManagerForm::statusPanelText(int panel) const
{
    // Any panel number other than 0 or 1 reads as empty and is ignored when set.
    return (panel == 0 || panel == 1) ? m_statusPanels[panel]->text() : QString();
}

void TManagerForm::setStatusPanelText(int panel, const QString &text)
{
    if (panel == 0 || panel == 1)
        m_statusPanels[panel]->setText(text);
}

void TManagerForm::countRecords()
{
    setStatusPanelText(0, QStringLiteral("Records: %1").arg(table()->recordCount()));
}

void TManagerForm::clearSearchBox()
{
    // Signals are blocked so that clearing the box does not start a search through
    // searchTextChanged.
    const QSignalBlocker quiet(SearchBox);
    SearchBox->clear();
}

bool TManagerForm::currentRowEmpty(const QString &keyField)
{
    qvn::db::Table *t = table();
    // A missing table, a closed table or a blank key field all count as empty and show the
    // no-record message; callers simply stop on true.
    if (t && t->isOpen() && !t->fieldByName(keyField).asString().trimmed().isEmpty())
        return false;
    qvn::ui::ShowMessage(QString::fromLatin1(kNoRecordText));
    return true;
}

bool TManagerForm::postingOpen()
{
    // Callers stop on true: a manager command does not start while a posting is open or the
    // company database is inside a transaction.
    if (PostingIsOpen() || (DataModule1 && DataModule1->ThisDB->inTransaction())) {
        QApplication::beep();
        return true;
    }
    return false;
}

bool TManagerForm::lockCurrentRecord()
{
    try {
        // Only a lock held elsewhere is reported and turned into false; any other error from
        // edit() passes on.
        table()->edit();
    } catch (const qvn::db::DbError &e) {
        if (e.kind() != qvn::db::DbError::Kind::Locked)
            throw;
        qvn::ui::ShowMessage(QStringLiteral("Unable to edit. This record is currently locked by another user."));
        return false;
    }
    return true;
}

bool TManagerForm::lockAgain(const qvn::db::Bookmark &row, const QString &noun)
{
    try {
        // A row that can no longer be found means it was deleted meanwhile. The user is told the
        // changes were not saved, and the result is false.
        table()->gotoBookmark(row);
    } catch (const qvn::db::DbError &e) {
        if (e.kind() != qvn::db::DbError::Kind::NotFound)
            throw;
        qvn::ui::ShowMessage(QStringLiteral("This %1 is no longer on file; it may have been deleted at another "
                                            "workstation. Your changes were not saved.")
                                 .arg(noun));
        return false;
    }
    return lockCurrentRecord();
}

bool TManagerForm::postEditUntilStored(const RowEdit &edit)
{
    // Taken before the editor first shows, to find the row again after a failed post.
    const qvn::db::Bookmark row = table()->lastingBookmark();
    bool inDoubt = false; // a try since the row was last found as the edit began may have been stored
    // Locked again, and as the edit began from it; else the user is told, and the row shown as it is now.
    const auto lockedAsBegun = [&] {
        if (!lockAgain(row, edit.noun)) {
            showStoredRow();
            return false;
        }
        // begunFrom holds the row's values as the edit began. Equality lets the edit go on from
        // the same row and clears the doubt.
        if (edit.stored() == edit.begunFrom) {
            inDoubt = false;
            return true;
        }
        // A changed row releases the lock. The in-doubt text is chosen when one of this user's own
        // failed tries may be the change.
        table()->cancel();
        qvn::ui::ShowMessage(inDoubt ? edit.changedInDoubtText : edit.changedText);
        showStoredRow();
        return false;
    };
    bool lockLost = false;
    // Each pass shows the editor, and Cancel ends without storing. After a failed post the error
    // is shown. An error that keeps the typed input leads to re-locking the row and showing the
    // editor again with what was typed; any other error ends the edit.
    for (;;) {
        if (edit.showEditor() != qvn::ui::mrOk)
            return false;
        try {
            // When the last re-lock failed, the row is locked again in a posting of its own before
            // the post. A vanished or changed row ends the edit here.
            if (lockLost && !qvn::db::RunPosting(qvn::db::DatabaseOf(*table()), lockedAsBegun))
                return false;
            lockLost = false;
            edit.post();
            return true;
        } catch (const std::exception &e) {
            ShowStandardError(e);
            if (!KeepsTyped(e))
                return false;
            // The commit may or may not have reached the database, so a later change found on the
            // row may be this user's own.
            if (qvn::db::OutcomeOf(e) == qvn::db::DbError::Outcome::Unknown)
                inDoubt = true;
        }
        try {
            if (!lockedAsBegun())
                return false;
            lockLost = false;
        } catch (const std::exception &) {
            // The server is not back yet: locked again before the next try.
            lockLost = true;
        }
        // Only for a showing that follows: an edit given up here leaves nothing typed to the editor's next use.
        edit.keepTyped();
    }
}

void TManagerForm::showStoredRow()
{
    qvn::db::Table *t = table();
    try {
        // A refresh is tried only on an open table in browse state, so a record being edited or
        // inserted is not touched.
        if (t->isOpen() && t->state() == qvn::db::Table::State::Browse)
            t->refresh();
    } catch (const qvn::db::DbError &) {
        // Unreadable now: the grid shows what it read last, as after any failed read.
    }
    if (m_model)
        m_model->reload();
}

// ---- closing --------------------------------------------------------------------------------------------------

void TManagerForm::done(int result)
{
    // FormClose runs before the base class finishes the dialog, so the tables are closed whichever
    // way the window ends.
    FormClose();
    qvn::ui::Form::done(result);
}

void TManagerForm::FormClose()
{
    if (!m_open)
        return;
    // Cleared before the tables close, so a second call does nothing even if closing fails.
    m_open = false;
    guarded([this] { closeTables(); });
}

void TManagerForm::closeTables()
{
    if (qvn::db::Table *t = table())
        t->close();
}

// ---- keys -----------------------------------------------------------------------------------------------------

bool TManagerForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return qvn::ui::Form::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Delete without modifiers runs the delete command from the grid and also from the search box,
    // where it no longer deletes text; Shift+Delete and similar keys pass on.
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
        guarded([this] { deleteCommand(); });
        return true;
    }
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == Grid) {
        if (enter) {
            guarded([this] { gridEnterPressed(); });
            return true;
        }
        const QString text = key->text();
        // A printable key typed in the grid moves focus to the search box and replaces its text
        // with that character. This starts a search through textChanged. Ctrl and Alt combinations
        // go on to the grid.
        if (!text.isEmpty() && text.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            SearchBox->setFocus();
            SearchBox->setText(text);
            // The cursor goes to the end, so further typing adds to the character already placed.
            SearchBox->setCursorPosition(int(SearchBox->text().size()));
            return true;
        }
    } else if (watched == SearchBox && enter) {
        guarded([this] { searchBoxEnter(); });
        return true;
    }
    return qvn::ui::Form::eventFilter(watched, event);
}

void TManagerForm::keyPressEvent(QKeyEvent *event)
{
    // What the focused control leaves of the Delete key reaches the window.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        guarded([this] { deleteCommand(); });
        return;
    }
    qvn::ui::Form::keyPressEvent(event);
}

// ---- shared commands ------------------------------------------------------------------------------------------

const QTreeWidgetItem *TManagerForm::runFindBox(const QString &caption, const QString &findTable)
{
    qvn::db::Table *t = table();
    // No find dialog, no table or a closed table gives null without showing anything.
    if (!FindBox || !t || !t->isOpen())
        return nullptr;
    FindBox->setWindowTitle(caption);
    FindTable = findTable;
    // The find dialog walks the table component itself; the grid waits and comes back to its row.
    if (m_model)
        m_model->disableControls();
    // The index name and the row are saved, because the dialog moves this same table. After a
    // normal return the name is restored first, then the row, and the bookmark is freed.
    const QString remembered = t->indexName().left(10);
    qvn::db::Bookmark mark = t->bookmark();
    // Centres the dialog over this window.
    FindBox->move(x() + (width() - FindBox->width()) / 2, y() + (height() - FindBox->height()) / 2);
    try {
        qvn::ui::ShowModal(FindBox);
        t->setIndexName(remembered);
        if (mark.isValid())
            t->gotoBookmark(mark);
        t->freeBookmark(mark);
    } catch (...) {
        // The grid is re-enabled before the error passes on, so a failed find does not leave it
        // frozen.
        if (m_model)
            m_model->enableControls();
        throw;
    }
    if (m_model)
        m_model->enableControls();
    // The dialog's focused list item is the result; findDocumentNumber reads the number from its
    // column 1.
    return FindBox->focusedItem();
}

void TManagerForm::findDocumentNumber(const QString &caption, const QString &findTable, const QString &numberIndex,
                                      int rememberedIndexLength)
{
    const QTreeWidgetItem *row = runFindBox(caption, findTable);
    if (!row)
        return;
    qvn::db::Table *t = table();
    // Only the first rememberedIndexLength characters of the current index name are kept for
    // restoring.
    const QString remembered = t->indexName().left(rememberedIndexLength);
    t->setIndexName(numberIndex);
    t->setKey();
    // The number from the found row is trimmed and looked up as an exact key on the number index.
    t->fieldByName(QStringLiteral("IvNum")).setAsString(row->text(1).trimmed());
    t->gotoKey();
    // The earlier index is restored after positioning, so the grid returns to its order on the
    // found row.
    t->setIndexName(remembered);
}

void TManagerForm::goToDocumentNumber(const QString &typed, const QString &numberIndex, Qt::CaseSensitivity indexCase,
                                      const std::function<void()> &indexChanged)
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    if (t->indexName().compare(numberIndex, indexCase) != 0) {
        t->setIndexName(numberIndex);
        // Called only when the index actually changed, so the caller can update whatever depends
        // on the current index.
        indexChanged();
    }
    const QString text = typed.trimmed();
    // An empty box goes back to the first record instead of searching.
    if (text.isEmpty()) {
        t->first();
        return;
    }
    t->setKey();
    t->fieldByName(QStringLiteral("IvNum")).setAsString(text);
    // Moves to the closest key rather than requiring an exact match, so a partly typed number
    // still moves the grid.
    t->gotoNearest();
}

namespace {
constexpr std::uint32_t kFilterOnColor = 0x000000FFu;  // red
constexpr std::uint32_t kFilterOffColor = 0xFF00000Fu; // the button face
} // namespace

FrameShape *TManagerForm::addFilterMark(QToolButton *button)
{
    auto *mark = new FrameShape(button);
    mark->setObjectName(QStringLiteral("Shape1"));
    // The mark is an 8-by-8 square at the button's top-left corner; the button is widened by 24
    // pixels to make room for it.
    mark->setGeometry(2, 2, 8, 8);
    button->setMinimumWidth(button->sizeHint().width() + 2 * 12);
    // A new mark starts in the filter-off colour.
    mark->setColors(kFilterOffColor, 0);
    return mark;
}

void TManagerForm::setPartyFilterOff(QToolButton *button, FrameShape *shape)
{
    qvn::db::Table *t = table();
    // Does nothing when no filter is set, so callers may call it unconditionally.
    if (!t || !t->isFiltered())
        return;
    shape->setBrushColor(kFilterOffColor);
    t->setFiltered(false);
    button->setToolTip(QStringLiteral("Filter OFF"));
}

void TManagerForm::togglePartyFilter(QToolButton *button, FrameShape *shape, const QString &partyWord,
                                     QString (*filterText)(const QString &partyNo))
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    // The party number comes from IvCustNo of the current row, trimmed and cut to 10 characters;
    // it is used only when a filter is being set.
    const QString number = t->fieldByName(QStringLiteral("IvCustNo")).asString().trimmed().left(10);
    if (t->isFiltered()) {
        setPartyFilterOff(button, shape);
        setStatusPanelText(1, QStringLiteral("Filter OFF"));
    } else {
        shape->setBrushColor(kFilterOnColor);
        button->setToolTip(QStringLiteral("Filtering: ") + number);
        setStatusPanelText(1, QStringLiteral("Filtering ") + partyWord + QStringLiteral(" Number: ") + number);
        // filterText turns the party number into the filter expression. The text is set before the
        // filter is switched on, so the new filter is the one applied.
        t->setFilter(filterText(number));
        t->setFiltered(true);
    }
    // The record count is refreshed after either branch, so it reflects the filter's new state.
    countRecords();
}

bool TManagerForm::refreshTable()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return false;
    // A record being edited or inserted is never refreshed away: the refresh is refused with a
    // beep, and the result is false.
    if (t->state() == qvn::db::Table::State::Edit || t->state() == qvn::db::Table::State::Insert) {
        QApplication::beep();
        return false;
    }
    // Order matters: the table re-reads first, then the grid model reloads, then the table moves
    // to the first record.
    t->refresh();
    if (m_model)
        m_model->reload();
    t->first();
    return true;
}

void TManagerForm::showListReport(const QString &caption, const QString &viewerCaption, const QString &fileName,
                                  const std::function<QStringList()> &build)
{
    if (!ListWindow)
        return;
    // Finish's destructor runs on every exit, including a thrown error. It closes the progress box
    // and gives focus back to the grid.
    struct Finish {
        TManagerForm *form;
        ~Finish()
        {
            if (MyMsgBx)
                MyMsgBx->close();
            form->Grid->setFocus();
        }
    } finish{this};
    if (MyMsgBx) {
        MyMsgBx->setWindowTitle(caption);
        MyMsgBx->Lbl1->setText(QStringLiteral("Preparing list..."));
        qvn::ui::Show(MyMsgBx);
    }
    // Lets the progress box paint before the list is built.
    ProcessMessages();
    ListWindow->LView->clear();
    ListWindow->setWindowTitle(viewerCaption);
    ListFileName = fileName;
    const QStringList lines = build();
    ProcessMessages();
    // The list passes through a work file of this user's own, gone when the list is.
    QTemporaryFile work(QDir::temp().filePath(QStringLiteral("TXTTEMP-XXXXXX.TXT")));
    if (!work.open())
        throw std::runtime_error(QStringLiteral("The work file for the list could not be created: %1")
                                     .arg(work.errorString())
                                     .toStdString());
    // Lines are joined with CR LF and written as UTF-8, then read back from the start of the file
    // into the viewer.
    work.write(lines.join(QStringLiteral("\r\n")).toUtf8());
    work.flush();
    work.seek(0);
    ListWindow->LView->setPlainText(QString::fromUtf8(work.readAll()));
    // The progress box closes before the viewer shows; Finish closes it again afterwards.
    if (MyMsgBx)
        MyMsgBx->close();
    qvn::ui::ShowModal(ListWindow);
}
