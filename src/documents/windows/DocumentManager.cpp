/*
 * Runs a list window over one document table: it builds the tool buttons, the document, popup,
 * View and Help menus, shows the table by a chosen index, and runs new, edit, delete, print, PDF,
 * email, clipboard, batch, find and filter from those commands. Everything that differs between
 * document kinds comes from m_traits: tables, columns, views, the editor, hooks and shared flags
 * such as editMode, pdfMode and rememberedIndex. A new document loops through showEditor and
 * postNew until it is stored or given up. An edit first locks the row and takes a snapshot in
 * m_editBegunFrom, which postEdit later hands to postEditUntilStored so it can detect a change
 * made by someone else in the meantime.
 */
#include "documents/windows/DocumentManager.h"

#include "documents/DocumentPage.h"
#include "documents/DocumentRecords.h"
#include "invoicing/DocumentPosting.h"
#include "invoicing/Numbering.h"
#include "masterdata/Party.h"
#include "platform/db/Database.h"
#include "platform/db/Posting.h"
#include "platform/db/Table.h"
#include "platform/print/PainterCanvas.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"
#include "shell/common/LabelQueue.h"
#include "shell/common/PostingErrors.h"
#include "shell/common/Postings.h"
#include "shell/common/Session.h"
#include "shell/common/SharedPrinter.h"
#include "shell/session/DataModule.h"
#include "shell/session/Rights.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/FormsOptions.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using qvn::ui::MsgButtons;
using qvn::ui::MsgType;

// ViewLabel shows the caption of the current view. TextMemo receives the text of ClipBtnClick.
// TempGrid starts hidden with one row of six columns.
TDocumentManager::TDocumentManager(const DocumentManagerTraits &traits, QWidget *parent)
    : TManagerForm(traits.layout, parent), m_traits(traits)
{
    ViewLabel = new QLabel(Panel1);
    ViewLabel->setObjectName(m_traits.viewLabelName);
    // Panel1's layout is used only when it is a vertical box; otherwise ViewLabel stays a child of
    // Panel1 without a place in any layout.
    if (auto *rows = qobject_cast<QVBoxLayout *>(Panel1->layout()))
        rows->addWidget(ViewLabel);

    TextMemo = new QPlainTextEdit(this);
    TextMemo->setObjectName(QStringLiteral("TextMemo"));
    // No wrapping, so each line of a copied document stays one line in the memo.
    TextMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    TextMemo->hide();
    TempGrid = new QTableWidget(1, 6, this);
    TempGrid->setObjectName(QStringLiteral("TempGrid"));
    TempGrid->hide();
}

// Reads a field of the current record as a string; the name is given as a Latin-1 C string.
QString TDocumentManager::field(qvn::db::Table &t, const char *name)
{
    return t.fieldByName(QString::fromLatin1(name)).asString();
}

TDocumentManager::LockRelease::~LockRelease()
{
    // The edit is cancelled only when the table is still open and still in Edit state, so a
    // release after a completed post or a closed table does nothing. Nothing may escape a
    // destructor, which is why exceptions are swallowed.
    try {
        if (t->isOpen() && t->state() == qvn::db::Table::State::Edit)
            t->cancel();
    } catch (const std::exception &) {
        // A lost connection ends the lock anyway.
    }
}

void TDocumentManager::buildCommands()
{
    using F = TDocumentManager;
    // Copied by value so that both Help lambdas capture a QString, not the form.
    const QString help = m_traits.helpTopic;
    // The order of these calls is the order of the buttons; addOwnCommands adds the document
    // kind's extra buttons at each Place, with nullptr meaning the toolbar.
    NewBtn = addButton("Button1", QStringLiteral("New"), &F::Button1Click);
    SpeedButton2 = addButton("SpeedButton2", QStringLiteral("Edit"), &F::EdittnClick);
    SpeedButton3 = addButton("SpeedButton3", QStringLiteral("Delete"), &F::Button2Click);
    BTNVInv = addButton("BTNVInv", QStringLiteral("View"), [this] { gridDoubleClicked(); });
    addOwnCommands(Place::AfterViewButton, nullptr);
    SpeedButton1 = addButton("SpeedButton1", QStringLiteral("Print"), &F::PrnBtnClick);
    BatchPrinButn = addButton("BatchPrinButn", m_traits.batchHint, &F::BatchPrinButnClick);
    SpeedButton4 = addButton("SpeedButton4", QStringLiteral("Copy to Clipboard"), &F::ClipBtnClick);
    PrnPDF = addButton("PrnPDF", QStringLiteral("Send to PDF"), &F::PrnPDFClick);
    EMInv = addButton("EMInv", m_traits.emailHint, &F::EMInvClick);
    addOwnCommands(Place::AfterEmailButton, nullptr);
    FBtn = addButton("FBtn", QStringLiteral("Find"), &F::FBtnClick);
    RefreshDataBtn = addButton("RefreshDataBtn", QStringLiteral("Refresh"), &F::RefreshDataBtnClick);
    addOwnCommands(Place::AfterRefreshButton, nullptr);
    InvClose = addButton("InvClose", QStringLiteral("Close"), &F::InvCloseClick);
    SpeedButton5 = addButton("SpeedButton5", QStringLiteral("Help"), [help] { qvn::sys::ShowHelpTopic(help); });
    FilterButton = addButton(m_traits.filterName.toLatin1().constData(), QStringLiteral("Filter"), &F::filterClick);
    FilterButton->setToolTip(QStringLiteral("Filter OFF"));
    Shape1 = addFilterMark(FilterButton);

    QMenu *m = DocumentMenu = MainMenu1->addMenu(m_traits.documentMenu);
    m->setObjectName(m_traits.documentMenuName);
    View1 = MainMenu1->addMenu(QStringLiteral("&View"));
    View1->setObjectName(QStringLiteral("View1"));
    Help1 = MainMenu1->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));

    // New, Edit and Delete go into both the document menu and the popup; the suffix 1 or 2 keeps
    // each object name unique.
    for (QMenu *menu : {m, PopupMenu}) {
        const bool main = menu == m;
        addCommand(menu, main ? "New1" : "New2", QStringLiteral("&New..."), &F::Button1Click);
        addCommand(menu, main ? "Edit1" : "Edit2", QStringLiteral("&Edit..."), &F::EdittnClick);
        addCommand(menu, main ? "Delete1" : "Delete2", QStringLiteral("&Delete"), &F::Button2Click);
    }
    m->addSeparator();
    addCommand(m, "QuickView1", QStringLiteral("Quick &View"), [this] { gridDoubleClicked(); });
    addOwnCommands(Place::AfterQuickView, m);
    addCommand(m, "Print2", m_traits.printCaption, &F::PrnBtnClick);
    addCommand(m, "PrintFileCopy1", QStringLiteral("Print &File Copy"), &F::PrintFileCopy1Click);
    addOwnCommands(Place::AfterFileCopy, m);
    addCommand(m, m_traits.batchName.toLatin1().constData(), m_traits.batchCaption, &F::BatchPrinButnClick);
    addCommand(m, "PrinterSetup1", QStringLiteral("Printer &Setup..."), &F::PrinterSetup1Click);
    m->addSeparator();
    addCommand(m, m_traits.pdfName.toLatin1().constData(), QStringLiteral("Send t&o PDF"), &F::PrnPDFClick);
    addCommand(m, "EmailInvoice1", m_traits.emailCaption, &F::EMInvClick);
    addCommand(m, "CopyToClipboard1", QStringLiteral("Copy &To Clipboard"), &F::ClipBtnClick);
    addOwnCommands(Place::MenuEnd, m);
    addCommand(m, "Find1", QStringLiteral("F&ind..."), &F::FBtnClick);
    m->addSeparator();
    addCommand(m, "Exit1", QStringLiteral("E&xit"), &F::InvCloseClick);

    addPopupCommands(PopupMenu);
    PopupMenu->addSeparator();
    addCommand(PopupMenu, "Find2", QStringLiteral("&Find..."), &F::FBtnClick);
    addCommand(PopupMenu, "Filter1", QStringLiteral("Filte&r"), &F::filterClick);
    PopupMenu->addSeparator();
    addCommand(PopupMenu, "Exit2", QStringLiteral("E&xit"), &F::InvCloseClick);

    // One checkable item per view. syncView ticks the item whose object name equals view->item, so
    // the name passed here is what links the item to its view.
    for (const ManagerView &v : m_traits.views()) {
        const QString index = v.index;
        QAction *a = addCommand(View1, v.item.toLatin1().constData(), v.caption, [this, index] { showView(index); });
        a->setCheckable(true);
        ViewItems << a;
    }
    addCommand(Help1, "Overview1", QStringLiteral("&Overview"), [help] { qvn::sys::ShowHelpTopic(help); });
}

// ---- showing, views, search -----------------------------------------------------------------------------------

void TDocumentManager::showEvent(QShowEvent *event)
{
    TManagerForm::showEvent(event);
    // FormShow runs only after the base class has done its own showing.
    guarded([this] { FormShow(); });
}

void TDocumentManager::FormShow()
{
    // The header colours and the beforeShow hook run even when there is no table or data module;
    // after that, the early return leaves the grid unbound.
    Shape->applyHeaderColors();
    if (m_traits.beforeShow)
        m_traits.beforeShow();
    qvn::db::Table *t = table();
    if (!t || !DataModule1)
        return;
    bindGrid(m_traits.columns, m_traits.widths);
    if (m_traits.amountColumns)
        m_traits.amountColumns(Grid);
    // Every table of the traits is opened, not just the one the grid shows.
    for (qvn::db::Table *table : m_traits.tables())
        table->open();
    tableOpened();
    // rememberedIndex is what syncView last wrote, so a new showing comes back in the view that
    // was last chosen.
    t->setIndexName(*m_traits.rememberedIndex);
    clearSearchBox();
    ViewLabel->clear();
    syncView();
    // The record count and the status panel are refreshed only after syncView has set the index
    // and the view label.
    countRecords();
    setStatusPanelText(1, QStringLiteral(" "));
    if (m_traits.afterShow)
        m_traits.afterShow();
    setGridFont(FontFromRecord(ManagerFont));
    Grid->setFocus();
    // The cursor ends on the last record.
    t->first();
    t->last();
}

void TDocumentManager::closeTables()
{
    // The filter is turned off before the tables close, and afterClose runs even when there is no
    // data module.
    setFilterOff();
    if (DataModule1)
        for (qvn::db::Table *t : m_traits.tables())
            t->close();
    if (m_traits.afterClose)
        m_traits.afterClose();
}

void TDocumentManager::syncView()
{
    qvn::db::Table *t = table();
    // Changing the view clears a search of two or more non-blank characters: "12" is cleared, "1"
    // is kept.
    if (SearchBox->text().trimmed().size() > 1)
        clearSearchBox();
    const QString index = t ? t->indexName() : QString();
    const ManagerView *view = m_traits.viewOf(index);
    // When no view matches the index, every item is unticked and ViewLabel keeps its last text,
    // but the index is still remembered.
    for (QAction *a : ViewItems)
        a->setChecked(view && a->objectName() == view->item);
    if (view)
        ViewLabel->setText(view->label);
    *m_traits.rememberedIndex = index.left(m_traits.rememberedIndexLength);
    ProcessMessages();
}

void TDocumentManager::showView(const QString &index)
{
    // Does nothing unless the table is open, so a View item clicked before showing has no effect.
    if (qvn::db::Table *t = table(); t && t->isOpen()) {
        t->setIndexName(index);
        syncView();
    }
}

void TDocumentManager::searchTextChanged()
{
    // Every edit of the search box moves to the typed document number through numberIndex, then
    // re-syncs the view.
    goToDocumentNumber(SearchBox->text(), m_traits.numberIndex, m_traits.numberIndexCase, [this] { syncView(); });
}

void TDocumentManager::gridEnterPressed()
{
    // Enter in the grid starts a new document.
    Button1Click();
    // As after any key typed in the grid, the key goes on to the search box.
    SearchBox->setFocus();
    SearchBox->setText(QStringLiteral("\r"));
}

// ---- postings -------------------------------------------------------------------------------------------------

PostingContext TDocumentManager::postingContext() const
{
    // The posting date is today's date when the context is built.
    return {LoginID, UserID, DateOrder, QDate::currentDate()};
}

void TDocumentManager::addToLabelQueue(const QString &partyNo)
{
    // Nothing is queued without a label list or a data module, or when the party number is not
    // found.
    if (!LabelList || !DataModule1)
        return;
    const PartyDef &party = m_traits.party();
    qvn::db::Table parties(DataModule1->ThisDB, party.tableName);
    parties.setIndexName(party.numberIndex);
    parties.open();
    // Looks the party up by its number index; the number is trimmed before the seek.
    parties.setKey();
    parties.fieldByName(QStringLiteral("CustNo")).setAsString(partyNo.trimmed());
    if (parties.gotoKey())
        LabelList->append(PartyLabelRow(parties, party));
}

void TDocumentManager::Button1Click()
{
    // Needs right '1', an editor, an open table and no posting already running. The PostingScope
    // then lasts through every retry of the loop.
    if (!CheckRight(QLatin1Char('1'), QStringLiteral("You are not authorized to enter data.")))
        return;
    qvn::db::Table *t = table();
    if (!m_traits.hasEditor() || !t || !t->isOpen() || postingOpen())
        return;
    const PostingScope posting;
    m_traits.prepareNew();
    // Each Ok of the editor tries to store the document. A continue reopens the editor with what
    // was typed; a return, or Cancel in the editor, ends the loop.
    while (m_traits.showEditor() == qvn::ui::mrOk) {
        takeDraft();
        // Every question of the print is settled before the transaction, so that no dialog waits while the server
        // holds the posting's tables: the printer, the file where there is no printer, whether a file there already
        // is replaced. A cancelled file choice stores the document unprinted. Printed inside the posting, a failing
        // job rolls it back and leaves its drawn number unused; its file gets the pages only once the posting is
        // stored, and what the print has to tell (where it went, a bar code left out) is told after the commit.
        bool printFailed = false;
        // Both values are captured by reference in printNew and are read only within this pass of
        // the loop.
        QString drawn;   // the number a failed print left unused
        QString printed; // the print's own status text
        NewDocumentPrint printNew;
        std::function<QString()> dispatch = newDocumentPrinter();
        if (dispatch && !SettlePrintQuestions())
            dispatch = nullptr;
        if (dispatch)
            printNew = [dispatch, &printFailed, &drawn, &printed](const QString &number) {
                ProcessMessages();
                try {
                    printed = dispatch();
                } catch (...) {
                    printFailed = true;
                    drawn = number;
                    throw;
                }
            };
        // Set up before postNew, and released with keep only after postNew has returned normally.
        SharedPrintRun printRun{SharedPrintRun::HeldUntilKept{}};
        BarCodeNotice printNotice;
        HideAgingChartForPosting();
        try {
            postNew(printNew);
        } catch (const NumberInUseError &e) {
            qvn::ui::MessageDlg(QString::fromStdString(e.what()), e.caption(), MsgType::Warning);
            m_traits.keepTyped();
            continue;
        } catch (const std::exception &e) {
            if (printFailed)
                ShowStandardErrorText(failedPrintText(e, drawn));
            else
                ShowStandardError(e);
            // What was typed comes back in the editor, to be printed or saved again, whenever the document was not
            // stored or may not have been (after a look, when the message says it may have been stored).
            if (printFailed || KeepsTyped(e)) {
                m_traits.keepTyped();
                continue;
            }
            // Any other error ends the command with no editor reopened.
            return;
        }
        // Stored: what the print could not put in its file is told, and the document stays stored; once its file
        // holds it, the status names where it went after what the stored document says.
        bool kept = false;
        // If keep fails, RunGuarded shows the error and kept stays false. The document stays
        // stored, but the print's own status is not added to the panel.
        RunGuarded([&] {
            printRun.keep();
            kept = true;
        });
        printNotice.show();
        newStored();
        if (kept && !printed.isEmpty())
            setStatusPanelText(1, statusPanelText(1) + QLatin1Char(' ') + printed);
        return;
    }
}

QString TDocumentManager::failedPrintText(const std::exception &e, const QString &drawn) const
{
    const auto *paper = dynamic_cast<const PaperTooSmallError *>(&e);
    // A paper-too-small error explains itself with its sizes; any other error uses the standard
    // text.
    QString text = paper ? paper->sizes() : StandardErrorText(e);
    // A broken link's message tells what was stored, and names the number when nothing was.
    if (!drawn.isEmpty() && qvn::db::OutcomeOf(e) == qvn::db::DbError::Outcome::None)
        text += QLatin1Char(' ') + qvn::db::Posting::skippedNumberText(drawn);
    // The editor reaches no Printer Setup: the document is stored unprinted and printed from the manager.
    if (paper)
        text += QStringLiteral(" To store the %1, untick \"%2\" and choose Ok; then print it from the %3 after "
                               "choosing a larger paper in Printer Setup.")
                    .arg(m_traits.noun, m_traits.printWhenComplete, m_traits.layout.caption);
    return text;
}

bool TDocumentManager::mayRewriteStoredDocument()
{
    // Three checks in order: right '3'; under right 'A', only the login that entered the document
    // may edit it, compared trimmed and without case, so "abc " matches "ABC"; and no editing
    // while the audit trail is "Y".
    if (!CheckRight(QLatin1Char('3'), QStringLiteral("You are not authorized to edit data.")))
        return false;
    qvn::db::Table *t = table();
    if (HasRight(QLatin1Char('A')) && field(*t, "iulogin").trimmed().toUpper() != LoginID.trimmed().toUpper()) {
        qvn::ui::MessageDlg(QStringLiteral("You are not authorized to edit data that was not entered by your login "
                                           "ID. See your System Administrator."),
                            QStringLiteral("System Security: A"), MsgType::Error);
        return false;
    }
    if (AuditTrail == QLatin1String("Y")) {
        qvn::ui::MessageDlg(
            QStringLiteral("The Audit Trail feature is turned on. Unable to edit %1.").arg(m_traits.documentWord),
            QStringLiteral("Audit Trail"), MsgType::Information);
        return false;
    }
    return true;
}

void TDocumentManager::EdittnClick()
{
    // The cheap checks come first: an empty row, then rights, then editor and posting, and only
    // after those the lock.
    if (currentRowEmpty(QStringLiteral("IvNum")))
        return;
    if (!mayRewriteStoredDocument())
        return;
    qvn::db::Table *t = table();
    if (!m_traits.hasEditor() || postingOpen())
        return;
    const PostingScope posting;
    *m_traits.editMode = 1;
    // On every exit, lock failure included, editMode goes back to 0 and the snapshot is cleared.
    const auto editEnds = qScopeGuard([this] {
        *m_traits.editMode = 0;
        m_editBegunFrom.clear();
    });
    if (!lockCurrentRecord())
        return;
    // Declared after editEnds, so it is destroyed first: an edit still pending is cancelled before
    // editMode returns to 0.
    const LockRelease release{t};
    // Read before the editor is filled: a change that slipped in between is then seen as one.
    m_editBegunFrom = m_traits.storedDocument();
    editLocked();
}

bool TDocumentManager::confirmEditOfPrinted()
{
    qvn::db::Table *t = table();
    // Asks only when IvPrinted is exactly "Y"; otherwise the edit goes ahead with no question.
    return field(*t, "IvPrinted") != QLatin1String("Y") ||
           qvn::ui::MessageDlg(QStringLiteral("This %1 has been printed or emailed. Are you sure you want to edit this "
                                              "record?")
                                   .arg(m_traits.noun),
                               QStringLiteral("Printed/Emailed ") + m_traits.nounCaption, MsgType::Confirmation,
                               MsgButtons::OkCancel) == qvn::ui::mrOk;
}

bool TDocumentManager::postEdit(const std::function<void()> &post, const QString &document)
{
    RowEdit edit;
    // editMode is 1 only while the editor shows, and the draft is taken only on Ok.
    edit.showEditor = [this] {
        *m_traits.editMode = 1;
        const int result = m_traits.showEditor();
        *m_traits.editMode = 0;
        if (result == qvn::ui::mrOk)
            takeDraft();
        return result;
    };
    // post is captured by reference and is valid only while postEditUntilStored runs inside this
    // call.
    edit.post = [&post] {
        HideAgingChartForPosting();
        post();
    };
    edit.keepTyped = m_traits.keepTyped;
    edit.noun = m_traits.noun;
    edit.stored = m_traits.storedDocument;
    // The snapshot taken in EdittnClick; it is empty outside that command's scope.
    edit.begunFrom = m_editBegunFrom;
    edit.changedText = ChangedMeanwhileText(document);
    edit.changedInDoubtText = ChangedMeanwhileText(document, true);
    return postEditUntilStored(edit);
}

void TDocumentManager::Button2Click()
{
    // Needs right '4' and a non-empty open table with no posting running, and is refused while the
    // audit trail is "Y".
    if (!CheckRight(QLatin1Char('4'), QStringLiteral("You are not authorized to delete data.")))
        return;
    if (AuditTrail == QLatin1String("Y")) {
        qvn::ui::MessageDlg(
            QStringLiteral("The Audit Trail feature is turned on. Unable to delete %1.").arg(m_traits.documentWord),
            QStringLiteral("Audit Trail"), MsgType::Information);
        return;
    }
    qvn::db::Table *t = table();
    if (!t || !t->isOpen() || t->isEmpty() || postingOpen())
        return;
    const PostingScope posting;
    // The document number is trimmed before deleteCurrent receives it.
    deleteCurrent(field(*t, "IvNum").trimmed());
}

bool TDocumentManager::confirmDelete(const QString &caption)
{
    // True only when the user answers Ok.
    return qvn::ui::MessageDlg(QStringLiteral("Are you sure that you want to delete this record?"), caption,
                               MsgType::Confirmation, MsgButtons::OkCancel) == qvn::ui::mrOk;
}

// ---- document commands ----------------------------------------------------------------------------------------

void TDocumentManager::PrnBtnClick()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    // ShowWrittenMarks runs after the dispatch whatever it returned; an empty status leaves panel
    // 1 as it was.
    const QString status = dispatchPrint(true);
    ShowWrittenMarks(*t);
    if (!status.isEmpty())
        setStatusPanelText(1, status);
    ProcessMessages();
}

void TDocumentManager::PrnPDFClick()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    // The file opens in the program's PDF view; the modes go back however the dispatch ends.
    *m_traits.pdfWantShow = *m_traits.pdfMode = true;
    const auto modesBack = qScopeGuard([this] { *m_traits.pdfWantShow = *m_traits.pdfMode = false; });
    // Unlike PrnBtnClick, ShowWrittenMarks is not called after this dispatch.
    const QString status = dispatchPrint(false);
    if (!status.isEmpty())
        setStatusPanelText(1, status);
    ProcessMessages();
}

void TDocumentManager::EMInvClick()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    // The email itself is done by the traits; only a non-empty status is shown.
    const QString status = m_traits.email(*t);
    if (!status.isEmpty())
        setStatusPanelText(1, status);
}

void TDocumentManager::ClipBtnClick()
{
    qvn::db::Table *t = table();
    // An empty table is allowed unless the traits require a row.
    if (!t || !t->isOpen() || (m_traits.clipboardNeedsRow && t->isEmpty()))
        return;
    const std::optional<DocumentText> text = m_traits.clipboardText(*t);
    // The memo is filled whenever a text comes back, complete or not, in the clipboard text font.
    if (text) {
        TextMemo->setFont(qvn::print::PainterCanvas::toQFont(DocumentTextFont(DocumentTextKind::Clipboard)));
        TextMemo->setPlainText(text->lines.join(QLatin1Char('\n')));
    }
    // Only a whole text went to the clipboard.
    if (text && text->complete)
        setStatusPanelText(1, QStringLiteral("Document: ") + *m_traits.clipboardNumber +
                                  QStringLiteral(" was copied to Windows Clipboard."));
    Grid->setFocus();
    ProcessMessages();
}

void TDocumentManager::BatchPrinButnClick()
{
    qvn::db::Table *t = table();
    // Runs only with exclusive use. The callback writes progress to panel 1, and the final status
    // replaces it.
    if (!t || !t->isOpen() || !CheckExclusiveUse(QStringLiteral("Batch Print/Email Invoices")))
        return;
    const BatchRunResult result = m_traits.batch(*t, [this](const QString &text) { setStatusPanelText(1, text); });
    if (!result.status.isEmpty())
        setStatusPanelText(1, result.status);
    // The traits may ask for the manager to close once the batch is done.
    if (result.closeManager)
        InvCloseClick();
}

void TDocumentManager::PrinterSetup1Click()
{
    ShowPrinterSetup();
}

// ---- find, filter, refresh ------------------------------------------------------------------------------------

void TDocumentManager::FBtnClick()
{
    // The find uses its own table and remembered-index length, separate from the view's.
    findDocumentNumber(m_traits.findCaption, m_traits.findTable, m_traits.numberIndex,
                       m_traits.findRememberedIndexLength);
}

void TDocumentManager::setFilterOff()
{
    setPartyFilterOff(FilterButton, Shape1);
}

void TDocumentManager::filterClick()
{
    // Switches the party filter and updates the button and its mark Shape1 to match.
    togglePartyFilter(FilterButton, Shape1, m_traits.partyWord, m_traits.partyFilterText);
}

void TDocumentManager::RefreshDataBtnClick()
{
    // The records are recounted only when the refresh reports success.
    if (refreshTable())
        countRecords();
}

void TDocumentManager::InvCloseClick()
{
    // Ends the form with Cancel as its modal result.
    setModalResult(qvn::ui::mrCancel);
}
