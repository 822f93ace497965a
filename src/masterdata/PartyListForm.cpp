/*
 * Manager window for one party table: a grid over the table named by a PartyListDef, with tool
 * buttons, a main menu and a popup menu whose items call the same handlers, each run through
 * guarded. The form shares state with its caller through pointers in the PartyListDef: the goto
 * number it positions on, the view index it restores, the pick-mode flag and the picked record.
 * FormShow opens the table and builds the grid model on the first show; done runs FormClose, which
 * closes the table and the counter table once. A double click or Enter fills the pick and, in pick
 * mode, ends the window with OK.
 */
#include "masterdata/PartyListForm.h"

#include "masterdata/LabelQueue.h"
#include "masterdata/PartyEditDlg.h"
#include "masterdata/PartyPostings.h"
#include "masterdata/PartyPrintouts.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/print/Canvas.h"
#include "platform/print/WordWrap.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TableModel.h"
#include "reports/ReportEntry.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"
#include "shell/common/Session.h"
#include "shell/common/SharedPrinter.h"
#include "shell/dialogs/FindBox.h"
#include "shell/dialogs/ListWindow.h"
#include "shell/dialogs/MyMsgBx.h"
#include "shell/session/DataModule.h"
#include "shell/session/Rights.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/FormsOptions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGridLayout>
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
#include <QTableView>
#include <QTemporaryFile>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The hourglass while a command works, back to normal however it ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is refused so that each override is restored exactly once.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Reads a field of the current row as text by its Latin-1 name.
QString fieldOf(qvn::db::Table &t, const char *name)
{
    return t.fieldByName(QString::fromLatin1(name)).asString();
}

} // namespace

// Each new form clears the shared goto number and the pick flag, and sets the shared view index to
// the name index. Its first show therefore lists by name unless the caller changes these before
// showing it.
TPartyListForm::TPartyListForm(const PartyListDef &def, QWidget *parent)
    : qvn::ui::Form(parent, def.positionSection), m_def(def)
{
    setObjectName(def.objectName);
    setWindowTitle(def.caption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    *def.gotoNo = QString();
    *def.viewIndex = def.party->nameIndex;
    *def.pickMode = false;

    buildPanel();

    // Read-only, one whole row at a time. Its context menu is PopupMenu, opened through the
    // constructor's connection below.
    Grid = new QTableView(this);
    Grid->setObjectName(def.gridName);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    for (int i = 0; i < 2; ++i) {
        m_statusPanels[i] = new QLabel(StatusBar1);
        m_statusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_statusPanels[i]->setFrameShape(QFrame::Panel);
        m_statusPanels[i]->setFrameShadow(QFrame::Sunken);
    }
    // Panel 0 holds the record count at a fixed width; panel 1 takes the rest for hints and
    // command messages.
    m_statusPanels[0]->setFixedWidth(125);
    m_statusPanels[1]->setMinimumWidth(50);
    StatusBar1->addWidget(m_statusPanels[0]);
    StatusBar1->addWidget(m_statusPanels[1], 1);

    // Never shown: Print1Click uses its font and width to wrap the notes for the printout.
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setFixedSize(kNotesMemoWidth, 89);
    Memo1->hide();

    buildMenus();

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->setMenuBar(MainMenu1);
    main->addWidget(Panel1);
    main->addWidget(Grid, 1);
    main->addWidget(StatusBar1);

    // A double click picks, and text changes go to SearchTextChange. The event filters send the
    // grid's and the search box's key presses to eventFilter first.
    connect(Grid, &QTableView::doubleClicked, this, [this] { GridDblClick(); });
    connect(Grid, &QTableView::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu->popup(Grid->viewport()->mapToGlobal(at)); });
    connect(SearchText, &QLineEdit::textChanged, this, [this] { guarded([this] { SearchTextChange(); }); });
    Grid->installEventFilter(this);
    SearchText->installEventFilter(this);
}

// Builds Panel1 as two rows, the command buttons and then the navigation and search row, with
// Shape drawn behind both.
void TPartyListForm::buildPanel()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Shape = new FrameShape(Panel1);
    Shape->setObjectName(m_def.shapeName);
    Shape->coverParent();
    auto *rows = new QVBoxLayout(Panel1);
    m_buttons = new QHBoxLayout;
    rows->addLayout(m_buttons);

    // Every command button runs its handler through guarded, the same path the menus use.
    auto button = [this](const char *name, const QString &hint, void (TPartyListForm::*handler)()) {
        QToolButton *b = addButton(name, hint);
        connect(b, &QToolButton::clicked, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
        return b;
    };
    NewBtn = button("Button1", QStringLiteral("New"), &TPartyListForm::Button1Click);
    EditBtn = button("EditBtn", QStringLiteral("Edit"), &TPartyListForm::EditBtnClick);
    DeleteBtn = button("Button2", QStringLiteral("Delete"), &TPartyListForm::Button2Click);
    FindBtn = button("FindBtn", QStringLiteral("Find"), &TPartyListForm::FindBtnClick);
    RefreshDataBtn = button("RefreshDataBtn", QStringLiteral("Refresh"), &TPartyListForm::RefreshDataBtnClick);
    EnvBtn = button("EnvBtn", QStringLiteral("Print Envelope"), &TPartyListForm::EnvBtnClick);
    CustListBtn = button("CustListBtn", m_def.listButton, &TPartyListForm::CustListBtnClick);
    InvClose = button("InvClose", QStringLiteral("Close"), &TPartyListForm::InvCloseClick);
    // The help button is not a guarded command; it only opens the help topic.
    SpeedButton5 = addButton("SpeedButton5", QStringLiteral("Help"));
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { qvn::sys::ShowHelpTopic(m_def.helpTopic); });

    auto *searchRow = new QHBoxLayout;
    // Navigation buttons call a Table move function through a member pointer and do nothing while
    // the table is missing or closed. NoFocus keeps the keyboard focus where it was.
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
    SearchText = new QLineEdit(Panel1);
    SearchText->setObjectName(QStringLiteral("SearchText"));
    // A search name is at most 8 characters long.
    SearchText->setMaxLength(8);
    SearchText->setFixedWidth(120);
    auto *label = new QLabel(QStringLiteral("&Goto Name:"), Panel1);
    label->setBuddy(SearchText);
    searchRow->addWidget(label);
    searchRow->addWidget(SearchText);
    searchRow->addStretch();
    rows->addLayout(searchRow);
}

// Adds a tool button to the button row, with the same text as its caption and its tooltip.
QToolButton *TPartyListForm::addButton(const char *name, const QString &hint)
{
    auto *b = new QToolButton(Panel1);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(hint);
    b->setToolTip(hint);
    b->setAutoRaise(false);
    m_buttons->addWidget(b);
    return b;
}

// Adds a main-menu command to PartyMenu, triggered through guarded like the buttons.
QAction *TPartyListForm::addMenuCommand(const char *name, const QString &caption, void (TPartyListForm::*handler)())
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    PartyMenu->addAction(a);
    return a;
}

// The main menu and the popup offer the same commands as the buttons. Each handler therefore has
// up to three callers and must not depend on which one ran it.
void TPartyListForm::buildMenus()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    PartyMenu = MainMenu1->addMenu(m_def.menuCaption);
    PartyMenu->setObjectName(m_def.menuCaption + QLatin1Char('1'));
    View1 = MainMenu1->addMenu(QStringLiteral("&View"));
    View1->setObjectName(QStringLiteral("View1"));
    Help1 = MainMenu1->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(m_def.popupName);

    using F = TPartyListForm;
    addMenuCommand("New1", QStringLiteral("&New..."), &F::Button1Click);
    addMenuCommand("Edit2", QStringLiteral("&Edit..."), &F::EditBtnClick);
    addMenuCommand("Delete2", QStringLiteral("&Delete"), &F::Button2Click);
    addMenuCommand("Find1", QStringLiteral("&Find..."), &F::FindBtnClick);
    PartyMenu->addSeparator();
    addMenuCommand("PrintEnvelope2", QStringLiteral("Print En&velope"), &F::EnvBtnClick);
    addMenuCommand("CustomerList1", m_def.listCaption, &F::CustListBtnClick);
    addMenuCommand("Print1", QStringLiteral("&Print Record"), &F::Print1Click);
    PartyMenu->addSeparator();
    addMenuCommand("CCopytoClip", QStringLiteral("&Copy to Clipboard"), &F::CCopytoClipClick);
    addMenuCommand("AddtoLabelQueue1", QStringLiteral("&Add to Label Queue"), &F::AddtoLabelQueue1Click);
    addMenuCommand("SendToDymo1", QStringLiteral("Send To Dymo Label Printer..."), &F::SendToDymo1Click);
    PartyMenu->addSeparator();
    addMenuCommand("ImportCustomers1", m_def.importCaption + QStringLiteral("..."), &F::ImportCustomers1Click);
    addMenuCommand("ExportToTextFile1", QStringLiteral("Export To Text File..."), &F::ExportToTextFile1Click);
    PartyMenu->addSeparator();
    addMenuCommand("Exit1", QStringLiteral("E&xit"), &F::InvCloseClick);

    // Popup items use the same guarded connection as addMenuCommand but go into PopupMenu.
    auto popup = [this](const char *name, const QString &caption, void (TPartyListForm::*handler)()) {
        auto *a = PopupMenu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
        return a;
    };
    popup("New2", QStringLiteral("&New..."), &F::Button1Click);
    popup("Edit1", QStringLiteral("&Edit..."), &F::EditBtnClick);
    popup("Delete1", QStringLiteral("&Delete"), &F::Button2Click);
    popup("Find2", QStringLiteral("&Find..."), &F::FindBtnClick);
    PopupMenu->addSeparator();
    popup("PrintEnvelope1", QStringLiteral("&Print Envelope"), &F::EnvBtnClick);
    popup("PrintRecord1", QStringLiteral("Print &Record"), &F::Print1Click);
    popup("CCopytoClip2", QStringLiteral("&Copy to Clipboard"), &F::CCopytoClipClick);
    popup("AddtoLabelQueue2", QStringLiteral("&Add to Label Queue"), &F::AddtoLabelQueue1Click);
    popup("SendtoDymoPrinter1", QStringLiteral("&Send to Dymo Label Printer..."), &F::SendToDymo1Click);
    PopupMenu->addSeparator();
    popup("Exit2", QStringLiteral("E&xit"), &F::InvCloseClick);

    // The two view items tick themselves when triggered, but RefreshView resets both ticks from
    // the table's actual index.
    ByNumber1 = View1->addAction(QStringLiteral("By Number"));
    ByNumber1->setObjectName(QStringLiteral("ByNumber1"));
    ByNumber1->setCheckable(true);
    byName1 = View1->addAction(QStringLiteral("By Name"));
    byName1->setObjectName(QStringLiteral("byName1"));
    byName1->setCheckable(true);
    connect(ByNumber1, &QAction::triggered, this, [this] { guarded([this] { ByNumber1Click(); }); });
    connect(byName1, &QAction::triggered, this, [this] { guarded([this] { byName1Click(); }); });
    QAction *overview = Help1->addAction(QStringLiteral("&Overview"));
    overview->setObjectName(QStringLiteral("Overview1"));
    connect(overview, &QAction::triggered, this, [this] { qvn::sys::ShowHelpTopic(m_def.helpTopic); });
}

// The table comes from the PartyListDef's callable. With none given there is no table, and most
// commands return early.
qvn::db::Table *TPartyListForm::table() const
{
    return m_def.table ? m_def.table() : nullptr;
}

// Only panels 0 and 1 exist. Any other number reads an empty string here, and setStatusPanelText
// ignores it.
QString TPartyListForm::statusPanelText(int panel) const
{
    return (panel == 0 || panel == 1) ? m_statusPanels[panel]->text() : QString();
}

void TPartyListForm::setStatusPanelText(int panel, const QString &text)
{
    if (panel == 0 || panel == 1)
        m_statusPanels[panel]->setText(text);
}

// ---- showing and closing ------------------------------------------------------------------------------------

void TPartyListForm::showEvent(QShowEvent *event)
{
    // The base class shows the window first, then FormShow runs through guarded, on every show and
    // not only the first.
    qvn::ui::Form::showEvent(event);
    guarded([this] { FormShow(); });
}

// The model and column widths are set up once per form. Every show reselects the shared view
// index, opens the table, recounts, clears the search and returns to the first record.
// positionOnGotoNumber must come after RefreshView, because its first() would otherwise undo the
// positioning.
void TPartyListForm::FormShow()
{
    Shape->applyHeaderColors();
    qvn::db::Table *t = table();
    if (!t)
        return;
    // Columns in grid order: name, number, short name, phone and the table's own e-mail field,
    // matched one to one by the widths below.
    if (!m_model) {
        m_model = new qvn::ui::TableModel(t,
                                          {{QStringLiteral("CustName"), m_def.party->noun + QStringLiteral(" Name")},
                                           {QStringLiteral("CustNo"), QStringLiteral("Number")},
                                           {QStringLiteral("CShortName"), QStringLiteral("Short Name")},
                                           {QStringLiteral("CustPh1"), QStringLiteral("Phone Number")},
                                           {m_def.party->emailField, QStringLiteral("E-Mail Address")}},
                                          this);
        m_link = new qvn::ui::TableViewLink(Grid, m_model);
        const int widths[] = {230, 70, 90, 130, 200};
        for (int i = 0; i < 5; ++i)
            Grid->setColumnWidth(i, widths[i]);
    }
    t->setIndexName(*m_def.viewIndex);
    t->open();
    m_open = true;
    countRecords();
    // In pick mode panel 1 is not set here.
    if (!*m_def.pickMode)
        setStatusPanelText(1, m_def.hint);
    Grid->setFont(FontFromRecord(ManagerFont));
    clearSearchText();
    RefreshView();
    Grid->setFocus();
    positionOnGotoNumber();
}

// Seeks the shared goto number on the number index, then reselects the index that was in use
// before, cut to 10 characters. A blank goto number leaves the row alone.
void TPartyListForm::positionOnGotoNumber()
{
    const QString number = m_def.gotoNo->trimmed();
    if (number.isEmpty())
        return;
    qvn::db::Table *t = table();
    const QString remembered = t->indexName().left(10);
    t->setIndexName(m_def.party->numberIndex);
    t->setKey();
    t->fieldByName(QStringLiteral("CustNo")).setAsString(number);
    t->gotoKey();
    t->setIndexName(remembered);
}

// Closes the tables before the base class ends the window, however done is reached.
void TPartyListForm::done(int result)
{
    FormClose();
    qvn::ui::Form::done(result);
}

// m_open makes this run once per show: a second call before the next FormShow does nothing.
void TPartyListForm::FormClose()
{
    if (!m_open)
        return;
    m_open = false;
    guarded([this] {
        if (qvn::db::Table *t = table())
            t->close();
        if (qvn::db::Table *c = m_def.counter ? m_def.counter() : nullptr)
            c->close();
    });
}

// Ticks By Number or By Name by a case-insensitive match of the current index, e.g. "CUSTNO" ticks
// By Number for customers; an index matching neither leaves both unticked. The shared view index
// keeps at most 6 characters, which holds every index name of the two PartyDefs whole.
void TPartyListForm::RefreshView()
{
    qvn::db::Table *t = table();
    const QString index = t->indexName();
    ByNumber1->setChecked(index.compare(m_def.party->numberIndex, Qt::CaseInsensitive) == 0);
    byName1->setChecked(index.compare(m_def.party->nameIndex, Qt::CaseInsensitive) == 0);
    *m_def.viewIndex = index.left(6);
    t->first();
}

void TPartyListForm::clearSearchText()
{
    // Emptying the box is no search: the view chosen last (by number) stays.
    const QSignalBlocker quiet(SearchText);
    SearchText->clear();
}

// Shows the table's record count in panel 0, e.g. "Records: 120".
void TPartyListForm::countRecords()
{
    setStatusPanelText(0, QStringLiteral("Records: %1").arg(table()->recordCount()));
}

// Reselects the shared view index only when the current index differs from it, ignoring case.
// Commands that moved to another index call this afterward.
void TPartyListForm::restoreViewIndex()
{
    qvn::db::Table *t = table();
    if (t->indexName().compare(*m_def.viewIndex, Qt::CaseInsensitive) != 0)
        t->setIndexName(*m_def.viewIndex);
}

// ---- keys ---------------------------------------------------------------------------------------------------

bool TPartyListForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are handled here; all other events go on to the base class.
    if (event->type() != QEvent::KeyPress)
        return qvn::ui::Form::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Delete anywhere in the window runs the Delete command, also while typing a name to search.
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
        guarded([this] { Button2Click(); });
        return true;
    }
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter in the grid acts like a double click.
    if (watched == Grid) {
        if (enter) {
            guarded([this] { GridDblClick(); });
            return true;
        }
        const QString text = key->text();
        // A printable key without Control or Alt replaces the search text with itself. Typing "s"
        // in the grid, for example, leaves "s" in the box and searches for it by name.
        if (!text.isEmpty() && text.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Typing in the grid starts a search by name.
            SearchText->setFocus();
            SearchText->setText(text);
            SearchText->setCursorPosition(int(SearchText->text().size()));
            return true;
        }
    } else if (watched == SearchText && enter) {
        if (*m_def.pickMode) {
            Grid->setFocus();
            if (m_def.enterInSearchPicks)
                guarded([this] { GridDblClick(); });
        }
        return true;
    }
    return qvn::ui::Form::eventFilter(watched, event);
}

void TPartyListForm::keyPressEvent(QKeyEvent *event)
{
    // What the focused control leaves of the Delete key reaches the window.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        guarded([this] { Button2Click(); });
        return;
    }
    qvn::ui::Form::keyPressEvent(event);
}

// Searches by name on every change. The name index is forced first, and RefreshView then also
// stores it as the view index. The trimmed text is sought with gotoNearest, and an empty text
// returns to the first record.
void TPartyListForm::SearchTextChange()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    if (t->indexName().compare(m_def.party->nameIndex, Qt::CaseInsensitive) != 0) {
        t->setIndexName(m_def.party->nameIndex);
        RefreshView();
    }
    const QString text = SearchText->text().trimmed();
    if (text.isEmpty()) {
        t->first();
        return;
    }
    t->setKey();
    t->fieldByName(QStringLiteral("CustName")).setAsString(text);
    t->gotoNearest();
}

// ---- pick -----------------------------------------------------------------------------------------------------

void TPartyListForm::GridDblClick()
{
    // Picking fills the shared pick from the current row and the goto number from its number,
    // already at most 8 characters. Outside pick mode the window stays open and
    // openedOutsidePickMode runs instead.
    qvn::db::Table *t = table();
    // An empty list has nothing to pick.
    if (!t || !t->isOpen() || t->isEmpty())
        return;
    *m_def.picked = true;
    *m_def.pick = PickOf(*t, *m_def.party);
    *m_def.gotoNo = m_def.pick->CustNo.left(10);
    if (!*m_def.pickMode) {
        openedOutsidePickMode();
        return;
    }
    pickedInPickMode();
    // In pick mode the window ends with OK and leaves pick mode, so the next show starts outside
    // it.
    setModalResult(qvn::ui::mrOk);
    *m_def.pickMode = false;
}

// ---- commands -------------------------------------------------------------------------------------------------

bool TPartyListForm::currentRowEmpty()
{
    // A missing or closed table also counts as an empty row. It shows the no-record message and
    // returns true so that the caller stops.
    qvn::db::Table *t = table();
    if (t && t->isOpen() && !fieldOf(*t, "CustNo").trimmed().isEmpty())
        return false;
    qvn::ui::ShowMessage(QString::fromLatin1(kNoRecordText));
    return true;
}

bool TPartyListForm::postingOpen()
{
    // Postings do not nest: a command that writes waits until this workstation's open posting has ended.
    if (DataModule1 && DataModule1->ThisDB->inTransaction()) {
        QApplication::beep();
        return true;
    }
    // Without DataModule1 no posting is seen, and commands go ahead.
    return false;
}

// New needs right '1', an editor and a table, and no open posting.
void TPartyListForm::Button1Click()
{
    if (!CheckRight(QLatin1Char('1'), QStringLiteral("You are not authorized to enter data.")))
        return;
    TPartyEditDlg *editor = m_def.editor ? m_def.editor() : nullptr;
    qvn::db::Table *t = table();
    if (!editor || !t || postingOpen())
        return;
    *editor->editorDef().editNo = QStringLiteral("0");
    // The editNo "0" set above marks a new party for the entry checks. The number box is open, and
    // the boxes start from NewPartyFields with the default terms.
    editor->setWindowTitle(m_def.addCaption);
    editor->setNumberEnabled(true);
    editor->setFields(NewPartyFields(DefaultTerms));
    // A number that cannot be stored brings the editor back with what was typed.
    while (qvn::ui::ShowModal(editor) == qvn::ui::mrOk) {
        PartyFields fields = editor->fields();
        try {
            // AddParty stores the record using the counter table and the user id and returns its
            // number, which becomes the goto number for the next positioning.
            const QString number = AddParty(*t, *m_def.counter(), fields, UserID, *m_def.party);
            *m_def.gotoNo = number.trimmed().left(10);
            countRecords();
            restoreViewIndex();
            ProcessMessages();
            return;
        } catch (const PartyRefusal &refusal) {
            editor->setFields(fields);
            restoreViewIndex();
            qvn::ui::MessageDlg(refusal.message().text, refusal.message().caption, qvn::ui::MsgType::Warning);
        } catch (...) {
            restoreViewIndex();
            throw;
        }
    }
}

// Edit needs a number in the current row, right '3' and no open posting.
void TPartyListForm::EditBtnClick()
{
    if (currentRowEmpty())
        return;
    if (!CheckRight(QLatin1Char('3'), QStringLiteral("You are not authorized to edit data.")))
        return;
    TPartyEditDlg *editor = m_def.editor ? m_def.editor() : nullptr;
    qvn::db::Table *t = table();
    if (!editor || postingOpen())
        return;
    editor->setWindowTitle(m_def.editCaption);
    const PartyFields stored = ReadPartyFields(*t, *m_def.party);
    // key is the trimmed stored number, e.g. " 1001A" becomes "1001A". The editor gets it
    // upper-cased and cut to 9 characters as editNo, which CheckPartyEntry compares with the typed
    // number.
    const QString key = stored.number.trimmed().left(10);
    editor->setFields(stored);
    editor->setNumberEnabled(false);
    *editor->editorDef().editNo = stored.number.trimmed().toUpper().left(9);
    ProcessMessages();
    // The index remembered here is reselected on every way out: Cancel, a save, a record no longer
    // found, and an exception.
    const QString remembered = t->indexName().left(10);
    if (qvn::ui::ShowModal(editor) != qvn::ui::mrOk) {
        t->setIndexName(remembered);
        return;
    }
    ProcessMessages();
    bool saved = false;
    try {
        *m_def.gotoNo = key;
        // SaveEditedParty returns false when no record has the key any more. The goto number is
        // set first so that the form still aims at that number.
        saved = SaveEditedParty(*t, key, editor->fields(), *m_def.party);
        ProcessMessages();
    } catch (...) {
        t->setIndexName(remembered);
        throw;
    }
    t->setIndexName(remembered);
    if (!saved)
        qvn::ui::MessageDlg(QStringLiteral("This %1 is no longer on file; it may have been deleted at another "
                                           "workstation. Your changes were not saved.")
                                .arg(m_def.party->nounLower),
                            m_def.editCaption, qvn::ui::MsgType::Warning);
}

// Delete needs a number in the current row, right '4' and no open posting.
void TPartyListForm::Button2Click()
{
    if (currentRowEmpty())
        return;
    if (!CheckRight(QLatin1Char('4'), QStringLiteral("You are not authorized to delete data.")))
        return;
    qvn::db::Table *t = table();
    if (postingOpen())
        return;
    const QString number = fieldOf(*t, "CustNo").trimmed();
    // A party with documents on file is not deleted. The check reads the PartyDef's documents
    // table through the grid table's database.
    if (PartyHasDocuments(*t->database(), number, *m_def.party)) {
        qvn::ui::MessageDlg(m_def.party->hasDocuments.text, m_def.party->hasDocuments.caption,
                            qvn::ui::MsgType::Information);
        return;
    }
    // The caption names the number, e.g. "Delete Customer#: 1001A"; any answer but OK keeps the
    // record.
    if (qvn::ui::MessageDlg(m_def.party->deleteQuestion, m_def.party->deleteCaptionPrefix + number,
                            qvn::ui::MsgType::Confirmation, qvn::ui::MsgButtons::OkCancel) != qvn::ui::mrOk)
        return;
    DeleteCurrentParty(*t);
    countRecords();
    // The deleted number must not be sought on the next show.
    m_def.gotoNo->clear();
    ProcessMessages();
}

// Find needs the FindBox dialog and an open table. FindTable tells the dialog which table
// component to search.
void TPartyListForm::FindBtnClick()
{
    qvn::db::Table *t = table();
    if (!FindBox || !t || !t->isOpen())
        return;
    FindBox->setWindowTitle(QStringLiteral("Find ") + m_def.party->noun);
    FindTable = m_def.findTable;
    // The find dialog walks the table component itself; the grid waits and comes back to its row.
    m_model->disableControls();
    const QString remembered = t->indexName().left(10);
    // The bookmark brings the grid back to its row after the dialog. It is freed whether or not it
    // was valid.
    qvn::db::Bookmark mark = t->bookmark();
    FindBox->move(x() + (width() - FindBox->width()) / 2, y() + (height() - FindBox->height()) / 2);
    try {
        qvn::ui::ShowModal(FindBox);
        t->setIndexName(remembered);
        if (mark.isValid())
            t->gotoBookmark(mark);
        t->freeBookmark(mark);
    } catch (...) {
        // The grid's controls are enabled again on both the exceptional and the normal path.
        m_model->enableControls();
        throw;
    }
    m_model->enableControls();
    // The focused row of the dialog's list carries the number in its second column. With no
    // focused row nothing was chosen, and the grid stays on its restored row.
    const QTreeWidgetItem *row = FindBox->focusedItem();
    if (!row)
        return;
    const QString number = row->text(1).trimmed();
    t->setIndexName(m_def.party->numberIndex);
    t->setKey();
    t->fieldByName(QStringLiteral("CustNo")).setAsString(number);
    *m_def.gotoNo = number.left(10);
    // The remembered index is reselected only when the number is found; otherwise the table stays
    // on the number index.
    if (t->gotoKey()) {
        t->setIndexName(remembered);
        ProcessMessages();
    }
}

// Refresh is refused with a beep while the table is in edit or insert state. Otherwise the data
// and the model are reloaded, and the view returns to the first row with the search box emptied.
void TPartyListForm::RefreshDataBtnClick()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    if (t->state() == qvn::db::Table::State::Edit || t->state() == qvn::db::Table::State::Insert) {
        QApplication::beep();
        return;
    }
    t->refresh();
    m_model->reload();
    t->first();
    clearSearchText();
    Grid->setFocus();
}

// Prints an envelope for the current row. The layout comes from the form settings and the return
// address from the company globals, and the layout's landscape flag sets the printer orientation.
void TPartyListForm::EnvBtnClick()
{
    if (currentRowEmpty())
        return;
    qvn::db::Table *t = table();
    const EnvelopeLayout layout = EnvelopeLayoutFrom(FormSettings);
    const EnvelopeText text = EnvelopeTextOf(*t, layout,
                                             {CompanyName, CompanyAddr1, CompanyAddr2, CompanyAddr3, CompanyAddr4});
    const qvn::print::CanvasFont font = CanvasFontFromRecord(EnvelopeFont);
    PrintOnSharedPrinter(layout.landscape,
                         [&](qvn::print::Canvas &canvas) { DrawEnvelope(canvas, layout, font, text); });
    setStatusPanelText(1, QStringLiteral("Envelope for ") + text.name.trimmed() + QStringLiteral(" sent to printer."));
    ProcessMessages();
}

// Party list: two Yes/No/Cancel questions, one for the addresses and one for the sort. Cancel at
// either stops before any work.
void TPartyListForm::CustListBtnClick()
{
    const PartyDef &party = *m_def.party;
    const int addresses = qvn::ui::MessageDlg(
        QStringLiteral("Do you want to include the %1 addresses on this list?").arg(party.nounLower),
        party.noun + QStringLiteral(" List"), qvn::ui::MsgType::Confirmation, qvn::ui::MsgButtons::YesNoCancel);
    if (addresses == qvn::ui::mrCancel)
        return;
    // With noun "Customer" this reads "Customers will be sorted by name. Would you rather sort by
    // customer number?". No is the default button, and only Yes sorts by number.
    const int sort = qvn::ui::MessageDlg(
        QStringLiteral("%1s will be sorted by name. Would you rather sort by %2 number?")
            .arg(party.noun, party.nounLower),
        party.noun + QStringLiteral(" Sort"), qvn::ui::MsgType::Confirmation, qvn::ui::MsgButtons::YesNoCancel,
        qvn::ui::mrNo);
    if (sort == qvn::ui::mrCancel)
        return;
    qvn::db::Table *t = table();
    if (!t || !ListWindow)
        return;
    const bool byNumber = sort == qvn::ui::mrYes;
    // Its destructor closes the progress box and refocuses the grid however the function leaves, a
    // throw included.
    struct Finish {
        TPartyListForm *form;
        ~Finish()
        {
            if (MyMsgBx)
                MyMsgBx->close();
            form->Grid->setFocus();
        }
    } finish{this};
    if (MyMsgBx) {
        MyMsgBx->setWindowTitle(party.noun + QStringLiteral(" List"));
        MyMsgBx->Lbl1->setText(QStringLiteral("Preparing list..."));
        qvn::ui::Show(MyMsgBx);
    }
    ProcessMessages();
    ListWindow->LView->clear();
    ListWindow->setWindowTitle(PartyListTitle(party, byNumber));
    ListFileName = party.noun;
    // The addresses are included only on Yes to the first question.
    const QStringList lines = PartyListLines(*t->database(), party, byNumber, addresses == qvn::ui::mrYes, CompanyName,
                                             QDateTime::currentDateTime());
    ProcessMessages();
    // The list passes through a work file of this user's own, gone when the list is.
    QTemporaryFile work(QDir::temp().filePath(QStringLiteral("TXTTEMP-XXXXXX.TXT")));
    if (!work.open())
        throw std::runtime_error(QStringLiteral("The work file for the list could not be created: %1")
                                     .arg(work.errorString())
                                     .toStdString());
    // The lines are joined with CR LF, written as UTF-8, then read back from the start into the
    // list view.
    work.write(lines.join(QStringLiteral("\r\n")).toUtf8());
    work.flush();
    work.seek(0);
    ListWindow->LView->setPlainText(QString::fromUtf8(work.readAll()));
    if (MyMsgBx)
        MyMsgBx->close();
    qvn::ui::ShowModal(ListWindow);
}

// Print Record shows an hourglass for the whole job. Balances and word-wrapped notes feed the
// page, which is printed in portrait.
void TPartyListForm::Print1Click()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    WaitCursor wait;
    const QStringList balances = recordBalanceLines();
    // Notes are wrapped to the hidden memo's font and text width, so the printout breaks lines the
    // way that memo would.
    const QStringList notes = qvn::print::wrapText(fieldOf(*t, "CNotes"), Memo1->font(),
                                                   qvn::print::memoTextWidth(Memo1->width()));
    const PartyRecordPage page = PartyRecordPageOf(*t, *m_def.party, balances, notes, CompanyName,
                                                   QDateTime::currentDateTime());
    const RecordMargins margins = RecordMarginsFrom(FormSettings);
    const qvn::print::CanvasFont font = CanvasFontFromRecord(ReportViewerFont());
    PrintOnSharedPrinter(false, [&](qvn::print::Canvas &canvas) { DrawPartyRecord(canvas, page, font, margins); });
    setStatusPanelText(1, m_def.party->noun + QStringLiteral(": ") + fieldOf(*t, "CustName").trimmed() +
                              QStringLiteral(" sent to printer."));
}

// Copies the seven-line clipboard text of the current row and reports it in panel 1.
void TPartyListForm::CCopytoClipClick()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    QGuiApplication::clipboard()->setText(PartyClipboardText(*t, *m_def.party));
    setStatusPanelText(1, m_def.party->noun + QStringLiteral(": ") + fieldOf(*t, "CustName").trimmed() +
                              QStringLiteral(" copied to clipboard."));
}

// Queues the current row for labels; without a label list nothing happens.
void TPartyListForm::AddtoLabelQueue1Click()
{
    qvn::db::Table *t = table();
    // An empty list has no row to queue.
    if (!t || !t->isOpen() || t->isEmpty() || !LabelList)
        return;
    LabelList->append(PartyLabelRow(*t, *m_def.party));
    setStatusPanelText(1, fieldOf(*t, "CustName") + QStringLiteral(" added to label queue."));
    ProcessMessages();
}

void TPartyListForm::SendToDymo1Click()
{
    ShowNotAvailable(QStringLiteral("Dymo Label Printer"));
}

// Import must pass CheckExclusiveUse before the command is reported as not available.
void TPartyListForm::ImportCustomers1Click()
{
    if (!CheckExclusiveUse(m_def.importCaption))
        return;
    ShowNotAvailable(m_def.importCaption);
}

void TPartyListForm::ExportToTextFile1Click()
{
    ShowNotAvailable(m_def.exportCaption);
}

// Switches the grid to the number index and lets RefreshView tick the view item and store the
// index.
void TPartyListForm::ByNumber1Click()
{
    if (qvn::db::Table *t = table(); t && t->isOpen()) {
        t->setIndexName(m_def.party->numberIndex);
        RefreshView();
    }
}

// Same as ByNumber1Click, with the name index.
void TPartyListForm::byName1Click()
{
    if (qvn::db::Table *t = table(); t && t->isOpen()) {
        t->setIndexName(m_def.party->nameIndex);
        RefreshView();
    }
}

// The Close button and both Exit items end the window with a Cancel result.
void TPartyListForm::InvCloseClick()
{
    setModalResult(qvn::ui::mrCancel);
}
