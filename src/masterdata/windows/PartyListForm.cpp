/*
 * Implements the customer or vendor manager window. It takes its table, counter, editor and
 * pick-list state only through the function pointers and global pointers of its PartyListDef. The
 * constructor builds the buttons, the party, popup, View and Help menus, with each item bound to
 * the same handlers. FormShow binds the grid, opens the table on the remembered view index and
 * moves to the goto number. New and Edit show the editor modally in a loop: a refused or failed
 * store refills the box contents and shows the editor again, until the party is stored or the user
 * cancels. Import, export and Dymo go through global hooks, and any hook left empty shows the
 * not-available notice.
 */
#include "masterdata/windows/PartyListForm.h"

#include "masterdata/PartyPostings.h"
#include "masterdata/PartyPrintouts.h"
#include "masterdata/windows/PartyEditDlg.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/print/Canvas.h"
#include "platform/print/WordWrap.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"
#include "shell/common/LabelQueue.h"
#include "shell/common/PostingErrors.h"
#include "shell/common/Session.h"
#include "shell/common/SharedPrinter.h"
#include "shell/session/Rights.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/FormsOptions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

// The hooks start empty, and each command that uses one checks it first.
std::function<void(const PartyDef &)> ShowPartyImport;
std::function<void(const PartyDef &)> ShowPartyExport;
std::function<void(qvn::db::Table &parties, const QString &kind)> SendToDymoHook;

namespace {

// Reads the named field of the table's current record as a string.
QString fieldOf(qvn::db::Table &t, const char *name)
{
    return t.fieldByName(QString::fromLatin1(name)).asString();
}

} // namespace

TPartyListForm::TPartyListForm(const PartyListDef &def, QWidget *parent) : TManagerForm(def, parent), m_def(def)
{
    // The goto number, the view index and the pick mode start as their variables do (empty, the name index, off),
    // not here: the manager is made when first reached, which may be right after a picker has set them.
    SearchText = SearchBox;
    // Print1Click wraps the printed notes with Memo1's font and width, so this fixed size also
    // sets where the printed lines break.
    Memo1->setFixedSize(kNotesMemoWidth, 89);
    buildButtons();
    buildMenus();
}

void TPartyListForm::buildButtons()
{
    // The first argument is the object name, which is why New is "Button1" and Delete is
    // "Button2".
    NewBtn = addButton("Button1", QStringLiteral("New"), &TPartyListForm::Button1Click);
    EditBtn = addButton("EditBtn", QStringLiteral("Edit"), &TPartyListForm::EditBtnClick);
    DeleteBtn = addButton("Button2", QStringLiteral("Delete"), &TPartyListForm::Button2Click);
    FindBtn = addButton("FindBtn", QStringLiteral("Find"), &TPartyListForm::FindBtnClick);
    RefreshDataBtn = addButton("RefreshDataBtn", QStringLiteral("Refresh"), &TPartyListForm::RefreshDataBtnClick);
    EnvBtn = addButton("EnvBtn", QStringLiteral("Print Envelope"), &TPartyListForm::EnvBtnClick);
    CustListBtn = addButton("CustListBtn", m_def.listButton, &TPartyListForm::CustListBtnClick);
    InvClose = addButton("InvClose", QStringLiteral("Close"), &TPartyListForm::InvCloseClick);
    SpeedButton5 = addButton("SpeedButton5", QStringLiteral("Help"),
                             [this] { qvn::sys::ShowHelpTopic(m_def.helpTopic); });
}

void TPartyListForm::buildMenus()
{
    PartyMenu = MainMenu1->addMenu(m_def.menuCaption);
    // The object name is the caption with '1' added, so the caption "Customer" gives "Customer1".
    PartyMenu->setObjectName(m_def.menuCaption + QLatin1Char('1'));
    View1 = MainMenu1->addMenu(QStringLiteral("&View"));
    View1->setObjectName(QStringLiteral("View1"));
    Help1 = MainMenu1->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));

    using F = TPartyListForm;
    addCommand(PartyMenu, "New1", QStringLiteral("&New..."), &F::Button1Click);
    addCommand(PartyMenu, "Edit2", QStringLiteral("&Edit..."), &F::EditBtnClick);
    addCommand(PartyMenu, "Delete2", QStringLiteral("&Delete"), &F::Button2Click);
    addCommand(PartyMenu, "Find1", QStringLiteral("&Find..."), &F::FindBtnClick);
    PartyMenu->addSeparator();
    addCommand(PartyMenu, "PrintEnvelope2", QStringLiteral("Print En&velope"), &F::EnvBtnClick);
    addCommand(PartyMenu, "CustomerList1", m_def.listCaption, &F::CustListBtnClick);
    addCommand(PartyMenu, "Print1", QStringLiteral("&Print Record"), &F::Print1Click);
    PartyMenu->addSeparator();
    addCommand(PartyMenu, "CCopytoClip", QStringLiteral("&Copy to Clipboard"), &F::CCopytoClipClick);
    addCommand(PartyMenu, "AddtoLabelQueue1", QStringLiteral("&Add to Label Queue"), &F::AddtoLabelQueue1Click);
    addCommand(PartyMenu, "SendToDymo1", m_def.dymoCaption, &F::SendToDymo1Click);
    PartyMenu->addSeparator();
    addCommand(PartyMenu, "ImportCustomers1", m_def.importCaption + QStringLiteral("..."), &F::ImportCustomers1Click);
    addCommand(PartyMenu, "ExportToTextFile1", QStringLiteral("Export To Text File..."), &F::ExportToTextFile1Click);
    PartyMenu->addSeparator();
    addCommand(PartyMenu, "Exit1", QStringLiteral("E&xit"), &F::InvCloseClick);

    // The popup repeats the record commands but has no import or export, and its Dymo caption is
    // fixed rather than taken from the def.
    addCommand(PopupMenu, "New2", QStringLiteral("&New..."), &F::Button1Click);
    addCommand(PopupMenu, "Edit1", QStringLiteral("&Edit..."), &F::EditBtnClick);
    addCommand(PopupMenu, "Delete1", QStringLiteral("&Delete"), &F::Button2Click);
    addCommand(PopupMenu, "Find2", QStringLiteral("&Find..."), &F::FindBtnClick);
    PopupMenu->addSeparator();
    addCommand(PopupMenu, "PrintEnvelope1", QStringLiteral("&Print Envelope"), &F::EnvBtnClick);
    addCommand(PopupMenu, "PrintRecord1", QStringLiteral("Print &Record"), &F::Print1Click);
    addCommand(PopupMenu, "CCopytoClip2", QStringLiteral("&Copy to Clipboard"), &F::CCopytoClipClick);
    addCommand(PopupMenu, "AddtoLabelQueue2", QStringLiteral("&Add to Label Queue"), &F::AddtoLabelQueue1Click);
    addCommand(PopupMenu, "SendtoDymoPrinter1", QStringLiteral("&Send to Dymo Label Printer..."), &F::SendToDymo1Click);
    PopupMenu->addSeparator();
    addCommand(PopupMenu, "Exit2", QStringLiteral("E&xit"), &F::InvCloseClick);

    // Both View items can be ticked, and RefreshView ticks the one whose index is active, so
    // neither is ticked under any other index.
    ByNumber1 = addCommand(View1, "ByNumber1", QStringLiteral("By Number"), [this] { ByNumber1Click(); });
    ByNumber1->setCheckable(true);
    byName1 = addCommand(View1, "byName1", QStringLiteral("By Name"), [this] { byName1Click(); });
    byName1->setCheckable(true);
    addCommand(Help1, "Overview1", QStringLiteral("&Overview"), [this] { qvn::sys::ShowHelpTopic(m_def.helpTopic); });
}

qvn::db::Table *TPartyListForm::table() const
{
    // This returns null when the def supplies no table function, so callers test the result before
    // using it.
    return m_def.table ? m_def.table() : nullptr;
}

// ---- showing and closing ------------------------------------------------------------------------------------

void TPartyListForm::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    // The base show runs first, then FormShow runs inside guarded.
    guarded([this] { FormShow(); });
}

void TPartyListForm::FormShow()
{
    Shape->applyHeaderColors();
    qvn::db::Table *t = table();
    // Without a table, nothing is bound and the grid stays empty.
    if (!t)
        return;
    // The widths follow the column order, so the name gets 230 and the e-mail 200. The e-mail
    // field name comes from the party def.
    bindGrid({{QStringLiteral("CustName"), m_def.party->noun + QStringLiteral(" Name")},
              {QStringLiteral("CustNo"), QStringLiteral("Number")},
              {QStringLiteral("CShortName"), QStringLiteral("Short Name")},
              {QStringLiteral("CustPh1"), QStringLiteral("Phone Number")},
              {m_def.party->emailField, QStringLiteral("E-Mail Address")}},
             {230, 70, 90, 130, 200});
    // The index is set before open, so the list reopens in the view chosen last.
    t->setIndexName(*m_def.viewIndex);
    t->open();
    tableOpened();
    countRecords();
    // In pick mode the caller's hint stays in panel 1.
    if (!*m_def.pickMode)
        setStatusPanelText(1, m_def.hint);
    setGridFont(FontFromRecord(ManagerFont));
    // Emptying the box is no search: the view chosen last (by number) stays.
    clearSearchBox();
    RefreshView();
    Grid->setFocus();
    // This has to come after RefreshView, because RefreshView moves to the first row.
    positionOnGotoNumber();
}

void TPartyListForm::positionOnGotoNumber()
{
    const QString number = m_def.gotoNo->trimmed();
    // With no goto number, the list stays on its first row.
    if (number.isEmpty())
        return;
    qvn::db::Table *t = table();
    // The current index is kept so it can be set back once the key lookup on the number index is
    // done.
    const QString remembered = t->indexName().left(10);
    t->setIndexName(m_def.party->numberIndex);
    t->setKey();
    t->fieldByName(QStringLiteral("CustNo")).setAsString(number);
    t->gotoKey();
    t->setIndexName(remembered);
}

void TPartyListForm::closeTables()
{
    TManagerForm::closeTables();
    // The counter table is closed only when the def provides one.
    if (qvn::db::Table *c = m_def.counter ? m_def.counter() : nullptr)
        c->close();
}

void TPartyListForm::RefreshView()
{
    qvn::db::Table *t = table();
    const QString index = t->indexName();
    // The comparison ignores case.
    ByNumber1->setChecked(index.compare(m_def.party->numberIndex, Qt::CaseInsensitive) == 0);
    byName1->setChecked(index.compare(m_def.party->nameIndex, Qt::CaseInsensitive) == 0);
    *m_def.viewIndex = index.left(6);
    // Every view change leaves the first row current.
    t->first();
}

void TPartyListForm::restoreViewIndex()
{
    qvn::db::Table *t = table();
    // The index is set only when it differs from the kept view index.
    if (t->indexName().compare(*m_def.viewIndex, Qt::CaseInsensitive) != 0)
        t->setIndexName(*m_def.viewIndex);
}

// ---- keys ---------------------------------------------------------------------------------------------------

void TPartyListForm::searchBoxEnter()
{
    // Outside pick mode, Enter in the search box does nothing.
    if (!*m_def.pickMode)
        return;
    Grid->setFocus();
    // When enterInSearchPicks is false, Enter only moves focus to the grid and picks nothing.
    if (m_def.enterInSearchPicks)
        GridDblClick();
}

void TPartyListForm::SearchTextChange()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    // The search key is CustName, so typing switches to the name index first. RefreshView then
    // ticks By Name and moves to the first row.
    if (t->indexName().compare(m_def.party->nameIndex, Qt::CaseInsensitive) != 0) {
        t->setIndexName(m_def.party->nameIndex);
        RefreshView();
    }
    const QString text = SearchText->text().trimmed();
    // An empty box just moves to the first name.
    if (text.isEmpty()) {
        t->first();
        return;
    }
    t->setKey();
    t->fieldByName(QStringLiteral("CustName")).setAsString(text);
    // The nearest match lands on the first name sorting at or after the typed text, so "Smi"
    // reaches the first name from "Smi" on.
    t->gotoNearest();
}

// ---- pick -----------------------------------------------------------------------------------------------------

void TPartyListForm::GridDblClick()
{
    qvn::db::Table *t = table();
    // An empty list has nothing to pick.
    if (!t || !t->isOpen() || t->isEmpty())
        return;
    *m_def.picked = true;
    *m_def.pick = PickOf(*t, *m_def.party);
    if (m_def.pickAndFindSetGotoNo)
        *m_def.gotoNo = m_def.pick->CustNo.left(10);
    if (!*m_def.pickMode) {
        openedOutsidePickMode();
        return;
    }
    // The hook runs before the window closes, and pick mode is cleared afterwards, so the next
    // show opens as a plain manager.
    pickedInPickMode();
    setModalResult(qvn::ui::mrOk);
    *m_def.pickMode = false;
}

// ---- commands -------------------------------------------------------------------------------------------------

void TPartyListForm::Button1Click()
{
    // Right '1' is the right to enter data. Edit checks '3' and Delete checks '4'.
    if (!CheckRight(QLatin1Char('1'), QStringLiteral("You are not authorized to enter data.")))
        return;
    TPartyEditDlg *editor = m_def.editor ? m_def.editor() : nullptr;
    qvn::db::Table *t = table();
    // Nothing is shown when there is no editor or table, or when postingOpen reports true.
    if (!editor || !t || postingOpen())
        return;
    *editor->editorDef().editNo = QStringLiteral("0");
    editor->setWindowTitle(m_def.addCaption);
    editor->setNumberEnabled(true);
    editor->setFields(NewPartyFields(DefaultTerms));
    // A number that cannot be stored, or a posting the lost link kept from being stored, brings the editor back
    // with what was typed.
    while (qvn::ui::ShowModal(editor) == qvn::ui::mrOk) {
        // AddParty takes the fields by reference and may change them. A PartyRefusal refills the
        // editor with the changed fields, while other errors refill it with the copy as typed.
        const PartyFields typed = editor->fields();
        PartyFields fields = typed;
        try {
            const QString number = AddParty(*t, *m_def.counter(), fields, UserID, *m_def.party);
            *m_def.gotoNo = number.trimmed().left(10);
            countRecords();
            // Every way out of an attempt puts the view index back.
            restoreViewIndex();
            ProcessMessages();
            return;
        } catch (const PartyRefusal &refusal) {
            editor->setFields(fields);
            restoreViewIndex();
            qvn::ui::MessageDlg(refusal.message().text, refusal.message().caption, qvn::ui::MsgType::Warning);
        } catch (const std::exception &e) {
            restoreViewIndex();
            // When ShowIfKeepsTyped returns false, the error propagates and ends the loop. When it
            // returns true, the editor comes back with what was typed.
            if (!ShowIfKeepsTyped(e))
                throw;
            editor->setFields(typed);
        }
    }
}

void TPartyListForm::EditBtnClick()
{
    // currentRowEmpty has already shown its message when it returns true.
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
    // One key, the trimmed number cut to 10 characters, serves both as the goto number and as the
    // key SaveEditedParty looks up.
    const QString key = stored.number.trimmed().left(10);
    editor->setFields(stored);
    editor->setNumberEnabled(false);
    *editor->editorDef().editNo = stored.number.trimmed().toUpper().left(9);
    ProcessMessages();
    const QString remembered = t->indexName().left(10);
    bool saved = false;
    // Changes the lost link kept from being stored come back in the editor, as typed.
    for (bool stored = false; !stored;) {
        // Cancel puts the index back and leaves without storing anything.
        if (qvn::ui::ShowModal(editor) != qvn::ui::mrOk) {
            t->setIndexName(remembered);
            return;
        }
        ProcessMessages();
        try {
            *m_def.gotoNo = key;
            // A false result means no party was found under the key. The warning below reports
            // this once the loop has ended.
            saved = SaveEditedParty(*t, key, editor->fields(), *m_def.party);
            // A save that returns false still counts as stored, so the loop ends rather than
            // showing the editor again.
            stored = true;
            ProcessMessages();
        } catch (const std::exception &e) {
            t->setIndexName(remembered);
            if (!ShowIfKeepsTyped(e))
                throw;
        }
    }
    // The index is restored on the success path too, as it is on cancel and on errors.
    t->setIndexName(remembered);
    if (!saved)
        qvn::ui::MessageDlg(QStringLiteral("This %1 is no longer on file; it may have been deleted at another "
                                           "workstation. Your changes were not saved.")
                                .arg(m_def.party->nounLower),
                            m_def.editCaption, qvn::ui::MsgType::Warning);
}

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
    // A party with documents is refused with a notice, before any confirmation is asked.
    if (PartyHasDocuments(*t->database(), number, *m_def.party)) {
        qvn::ui::MessageDlg(m_def.party->hasDocuments.text, m_def.party->hasDocuments.caption,
                            qvn::ui::MsgType::Information);
        return;
    }
    if (qvn::ui::MessageDlg(m_def.party->deleteQuestion, m_def.party->deleteCaptionPrefix + number,
                            qvn::ui::MsgType::Confirmation, qvn::ui::MsgButtons::OkCancel) != qvn::ui::mrOk)
        return;
    DeleteCurrentParty(*t);
    countRecords();
    // The deleted party's number can no longer be positioned on, so the goto number is cleared.
    m_def.gotoNo->clear();
    ProcessMessages();
}

void TPartyListForm::FindBtnClick()
{
    qvn::db::Table *t = table();
    // The index is remembered before the find dialog so the view can return to it.
    const QString remembered = t ? t->indexName().left(10) : QString();
    const QTreeWidgetItem *row = runFindBox(QStringLiteral("Find ") + m_def.party->noun, m_def.findTable);
    if (!row)
        return;
    // Column 1 of the chosen row holds the number.
    const QString number = row->text(1).trimmed();
    t->setIndexName(m_def.party->numberIndex);
    t->setKey();
    t->fieldByName(QStringLiteral("CustNo")).setAsString(number);
    if (m_def.pickAndFindSetGotoNo)
        *m_def.gotoNo = number.left(10);
    // A found party, or a def with findStaysOnNumberWhenMissing false, returns the view to the
    // remembered index. A missing party with the flag true leaves the list on the number index.
    if (t->gotoKey() || !m_def.findStaysOnNumberWhenMissing) {
        t->setIndexName(remembered);
        ProcessMessages();
    }
}

void TPartyListForm::RefreshDataBtnClick()
{
    // When refreshTable fails, the search box and focus are left as they are.
    if (!refreshTable())
        return;
    clearSearchBox();
    Grid->setFocus();
}

void TPartyListForm::EnvBtnClick()
{
    if (currentRowEmpty())
        return;
    qvn::db::Table *t = table();
    const EnvelopeLayout layout = EnvelopeLayoutFrom(FormSettings);
    // The return address is the company name followed by its four address lines.
    const EnvelopeText text = EnvelopeTextOf(*t, layout,
                                             {CompanyName, CompanyAddr1, CompanyAddr2, CompanyAddr3, CompanyAddr4});
    const qvn::print::CanvasFont font = CanvasFontFromRecord(EnvelopeFont);
    // The envelope's orientation comes from the layout.
    PrintOnSharedPrinter(layout.landscape,
                         [&](qvn::print::Canvas &canvas) { DrawEnvelope(canvas, layout, font, text); });
    setStatusPanelText(1, QStringLiteral("Envelope for ") + text.name.trimmed() + QStringLiteral(" sent to ") + PrintDestination(QStringLiteral("printer")) + QLatin1Char('.'));
    ProcessMessages();
}

void TPartyListForm::CustListBtnClick()
{
    const PartyDef &party = *m_def.party;
    // Yes includes addresses, No leaves them out, and Cancel stops before the sort question.
    const int addresses = qvn::ui::MessageDlg(
        QStringLiteral("Do you want to include the %1 addresses on this list?").arg(party.nounLower),
        party.noun + QStringLiteral(" List"), qvn::ui::MsgType::Confirmation, qvn::ui::MsgButtons::YesNoCancel);
    if (addresses == qvn::ui::mrCancel)
        return;
    const int sort = qvn::ui::MessageDlg(
        QStringLiteral("%1s will be sorted by name. Would you rather sort by %2 number?")
            .arg(party.noun, party.nounLower),
        party.noun + QStringLiteral(" Sort"), qvn::ui::MsgType::Confirmation, qvn::ui::MsgButtons::YesNoCancel,
        qvn::ui::mrNo);
    if (sort == qvn::ui::mrCancel)
        return;
    qvn::db::Table *t = table();
    if (!t)
        return;
    // Only Yes sorts by number.
    const bool byNumber = sort == qvn::ui::mrYes;
    showListReport(party.noun + QStringLiteral(" List"), PartyListTitle(party, byNumber), party.noun, [&] {
        return PartyListLines(*t->database(), party, byNumber, addresses == qvn::ui::mrYes, CompanyName,
                              QDateTime::currentDateTime());
    });
}

void TPartyListForm::Print1Click()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    WaitCursor wait;
    // The balance block comes from the virtual method and is empty unless a subclass supplies
    // lines.
    const QStringList balances = recordBalanceLines();
    const QStringList notes = qvn::print::wrapText(fieldOf(*t, "CNotes"), Memo1->font(),
                                                   qvn::print::memoTextWidth(Memo1->width()));
    const PartyRecordPage page = PartyRecordPageOf(*t, *m_def.party, balances, notes, CompanyName,
                                                   QDateTime::currentDateTime());
    const RecordMargins margins = RecordMarginsFrom(FormSettings);
    const qvn::print::CanvasFont font = CanvasFontFromRecord(ReportViewerFont());
    // The record page is printed with false for the orientation flag the envelope takes from its
    // layout.
    PrintOnSharedPrinter(false, [&](qvn::print::Canvas &canvas) { DrawPartyRecord(canvas, page, font, margins); });
    setStatusPanelText(1, m_def.party->noun + QStringLiteral(": ") + fieldOf(*t, "CustName").trimmed() +
                              QStringLiteral(" sent to ") + PrintDestination(QStringLiteral("printer")) + QLatin1Char('.'));
}

void TPartyListForm::CCopytoClipClick()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    // The clipboard text is built from the current record and the party def.
    QGuiApplication::clipboard()->setText(PartyClipboardText(*t, *m_def.party));
    setStatusPanelText(1, m_def.party->noun + QStringLiteral(": ") + fieldOf(*t, "CustName").trimmed() +
                              QStringLiteral(" copied to clipboard."));
}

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
    qvn::db::Table *t = table();
    // The hook is checked before the table, so an empty list without a hook still shows the
    // notice.
    if (!SendToDymoHook) {
        ShowNotAvailable(QStringLiteral("Dymo Label Printer"));
        return;
    }
    // An empty list has no address to print.
    if (!t || !t->isOpen() || t->isEmpty())
        return;
    // The hook receives the party's kind letter.
    SendToDymoHook(*t, m_def.party->kind);
}

void TPartyListForm::ImportCustomers1Click()
{
    // An import adds parties as New does: the same right, before the count of clients.
    if (!CheckRight(QLatin1Char('1'), QStringLiteral("You are not authorized to enter data.")))
        return;
    // Exclusive use is checked only after the right check has passed.
    if (!CheckExclusiveUse(m_def.importCaption))
        return;
    if (!ShowPartyImport) {
        ShowNotAvailable(m_def.importCaption);
        return;
    }
    ShowPartyImport(*m_def.party);
    // After the import hook returns, the manager closes the same way Close does.
    InvCloseClick();
}

void TPartyListForm::ExportToTextFile1Click()
{
    // Export checks no right and leaves the manager open.
    if (!ShowPartyExport) {
        ShowNotAvailable(m_def.exportCaption);
        return;
    }
    ShowPartyExport(*m_def.party);
}

void TPartyListForm::ByNumber1Click()
{
    // A closed table leaves the view unchanged, and the same holds for By Name.
    if (qvn::db::Table *t = table(); t && t->isOpen()) {
        t->setIndexName(m_def.party->numberIndex);
        RefreshView();
    }
}

void TPartyListForm::byName1Click()
{
    if (qvn::db::Table *t = table(); t && t->isOpen()) {
        t->setIndexName(m_def.party->nameIndex);
        RefreshView();
    }
}

void TPartyListForm::InvCloseClick()
{
    // Closing with Cancel leaves the picked flag as it was, so a pick list closed here reports no
    // new pick.
    setModalResult(qvn::ui::mrCancel);
}
