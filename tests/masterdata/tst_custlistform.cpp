// The Customer Manager and its editor driven as a user does: new (drawn and typed numbers, the editor's
// refusals, a number taken meanwhile), edit, delete with its guard, the rights and the empty-row test, the pick
// list with its globals and shipping lines, the incremental search, Find, the views, the clipboard and the label
// queue, the commands whose windows come later, and the printouts on the shared printer.

#include "support/CustomerRows.h"
#include "support/ManagerFixture.h"
#include "support/Tools.h"
#include "support/WindowChecks.h"

#include "masterdata/windows/CustListForm.h"
#include "masterdata/windows/EditDlg.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/LabelQueue.h"
#include "shell/common/Session.h"
#include "shell/common/SharedPrinter.h"
#include "shell/common/StartFolder.h"
#include "shell/dialogs/FindBox.h"
#include "shell/dialogs/ListWindow.h"
#include "shell/dialogs/MyMsgBx.h"
#include "shell/dialogs/SelTerms.h"
#include "shell/dialogs/ShipWin.h"
#include "shell/session/DataModule.h"
#include "shell/session/Rights.h"
#include "shell/settings/FormsOptions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace qvn::test;
using qvn::ui::DialogScript;
using qvn::ui::MsgType;

namespace {

// The refusal the rights table expects for New when right 1 is withdrawn; it is the only refusal
// held in a constant because its row has no empty-row message ahead of it.
const QString kUnauthorizedEnter = QStringLiteral("You are not authorized to enter data.");

// Runs pdftotext with -layout and "-" as the output file, so the printout's text comes back on
// standard output with its columns kept; that is what lets a check like "31-60 Days 1,234.50" find
// a caption and its amount on one line. Both callers skip first when the tool is not installed.
QString pdfText(const QString &path)
{
    return toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

} // namespace

// Each private slot is one Qt test and runs between init and cleanup; a slot with a _data twin
// runs once per row the twin adds, and QFETCH reads that row's columns.
class TestCustListForm : public QObject, public ManagerFixture<TCustListForm> {
    Q_OBJECT

public:
    // Hands the fixture the CustListForm variable, which init fills through windows.make before
    // any test shows it.
    TestCustListForm() : ManagerFixture(CustListForm) {}

private slots:
    // Resets every company global the manager and its dialogs read, so that one test's changes
    // cannot leak into the next.
    void init();
    void cleanup();

    // The new-customer tests cover a number drawn from the counter, a typed number the editor
    // refuses, and a number another connection stores while the editor is open.
    void newWithADrawnNumber();
    void newRefusedByTheEditorStaysOpen();
    void newWhoseNumberWasTakenMeanwhileComesBack();
    void editChangesTheRecordAndKeepsTheView();
    void editOfACustomerDeletedMeanwhile();
    void deleteGuardAndConfirmation_data();
    void deleteGuardAndConfirmation();
    void rightsAndEmptyRow_data();
    void rightsAndEmptyRow();
    void pickHandsBackTheCustomer_data();
    void pickHandsBackTheCustomer();
    void doubleClickOutsidePickMode();
    void incrementalSearch();
    void theViewLastsFromOneShowingToTheNext();
    void showingGoesToTheGotoNumber_data();
    void showingGoesToTheGotoNumber();
    void findGoesToTheFoundCustomer();
    void clipboardAndLabelQueue();
    void laterWindowsSayNotAvailable_data();
    void laterWindowsSayNotAvailable();
    void customerListInTheTextViewer();
    void printRecordShowsBalancesOnlyWithRight5_data();
    void printRecordShowsBalancesOnlyWithRight5();
    void envelopeTurnsThePrinterOnlyForItsJob();
    void editorTypingAids();

private:
    // Reads CustNo from the data module's customer table, i.e. the row the manager currently
    // stands on; the tests call it after each move to check where the manager landed.
    QString currentNumber() const { return module().CustTbl->fieldByName("CustNo").asString(); }
};

void TestCustListForm::init()
{
    // start comes first; the globals below are then set before the windows are made, so each
    // window sees them from its first showing.
    start();
    // The terms a new customer is offered: newWithADrawnNumber and editorTypingAids both expect
    // the editor to start from NewPartyFields("Net 30").
    DefaultTerms = QStringLiteral("Net 30");
    CopyCustAddr = QStringLiteral("N");
    // The aging limits and captions feed the record printout: an invoice dated 45 days back is
    // past 30 and within 60, so its balance is printed under "31-60 Days".
    AgingDays1 = QStringLiteral("30");
    AgingDays2 = QStringLiteral("60");
    AgingDays3 = QStringLiteral("90");
    AgingCaption1 = QStringLiteral("0-30 Days");
    AgingCaption2 = QStringLiteral("31-60 Days");
    AgingCaption3 = QStringLiteral("61-90 Days");
    // With pick mode off, a double-click or Enter fills the pick but leaves the manager open; only
    // pickHandsBackTheCustomer turns it on.
    CustPickMode = false;
    CustPicked = false;
    // The name view is the default; tests that need the number view either set CustViewIndex or
    // click ByNumber1.
    CustViewIndex = QStringLiteral("cname");
    LabelQueueChanged = false;
    windows.make(CustListForm);
    windows.make(EditDlg);
    windows.make(ShipWin);
    windows.make(FindBox);
    windows.make(ListWindow);
    windows.make(MyMsgBx);
    windows.make(SelTerms);
    windows.make(LabelList);
    // With no goto number, showing the manager starts on the first customer by name, as the "none"
    // row of showingGoesToTheGotoNumber checks.
    CustGotoNo.clear();
}

void TestCustListForm::cleanup()
{
    finish();
}

void TestCustListForm::newWithADrawnNumber()
{
    // One customer already on file, so the status panel starts at one record and the new one makes
    // two.
    addCustomer(db(), "77A", "Acme");
    DialogScript script;
    PartyFields offered;
    QString caption;
    bool numberEnabled = false;
    inManager(script, [&](TCustListForm *form) {
        // The status panel shows the record count in part 0 and a usage hint in part 1.
        QCOMPARE(form->statusPanelText(0), QStringLiteral("Records: 1"));
        QCOMPARE(form->statusPanelText(1),
                 QStringLiteral("Right-click mouse on customer list or select from menu bar."));
        // The handler is registered before the click because the editor is modal: it runs inside
        // the click and decides how the editor closes.
        script.onModal<TEditDlg>([&](TEditDlg *d) {
            offered = d->fields();
            caption = d->windowTitle();
            // The number box is left empty, so the manager draws the number: the counter's last
            // value goes from 1000 to 1001, and the suffix A makes 1001A.
            numberEnabled = d->CNo->isEnabled();
            d->CName->setText("Zenith Supply");
            d->CAddEdit[0]->setText("1 Main St");
            d->OKBtn->click();
            return DialogScript::FormResult;
        });
        // Button1 is the New command; clicking the tool button runs it just as a user would.
        form->findChild<QToolButton *>("Button1")->click();
        QCOMPARE(form->statusPanelText(0), QStringLiteral("Records: 2"));
        // After the save the manager is back on the name view and stands on the new row.
        QCOMPARE(currentNumber(), QStringLiteral("1001A"));                // the new customer is the grid's row
        QCOMPARE(module().CustTbl->indexName(), QStringLiteral("cname")); // back on the view
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(caption, QStringLiteral("Add Customer"));
    QVERIFY(numberEnabled);
    QCOMPARE(offered, NewPartyFields("Net 30"));
    // The new number is kept as the goto number, so the next showing starts on it.
    QCOMPARE(CustGotoNo, QStringLiteral("1001A"));
    // Taxed "N" and credit limit "0.00" come from the new-customer defaults; the short name is
    // derived from the typed name, since the test never types one.
    QCOMPARE(customerFields(db(), "1001A", {"CustName", "CShortName", "CTaxed", "CCreditL", "CPayTerms", "CustAdd1"}),
             (QStringList{"Zenith Supply", "ZSupply", "N", "0.00", "Net 30", "1 Main St"}));
    QCOMPARE(columnOf(db(), "ccounter", "Ncnum").constLast(), QStringLiteral("1001"));
    // The customer table is closed once the manager's modal showing ends.
    QVERIFY(!module().CustTbl->isOpen()); // closed with the window
}

void TestCustListForm::newRefusedByTheEditorStaysOpen()
{
    addCustomer(db(), "77A", "Acme");
    DialogScript script;
    script.autoOk();
    bool focusOnNumber = false;
    inManager(script, [&](TCustListForm *form) {
        script.onModal<TEditDlg>([&](TEditDlg *d) {
            // 77 plus the suffix A gives 77A, which is already on file, so the editor must refuse
            // the OK and stay open.
            d->CNo->setText("77");
            d->CName->setText("Baker");
            d->OKBtn->click();
            // If the first OK closed the editor anyway, the handler returns Cancel so the script
            // ends; focusOnNumber then stays false and the test fails on it.
            if (!d->isVisible())
                return int(qvn::ui::mrCancel);
            // After the refusal the focus must be back on the number box for the user to retype
            // it.
            focusOnNumber = d->focusWidget() == d->CNo;
            d->CNo->setText("78");
            d->OKBtn->click();
            return DialogScript::FormResult;
        });
        form->Button1Click();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(),
             QStringList{"That customer number already exists. You will need to use a different number."});
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Customer Number"));
    QCOMPARE(script.messages().at(0).type, MsgType::Warning);
    QVERIFY(focusOnNumber);
    QCOMPARE(customerFields(db(), "78A", {"CustName"}), QStringList{"Baker"});
    // A typed number draws nothing, so the counter still holds 1000.
    QCOMPARE(columnOf(db(), "ccounter", "Ncnum"), QStringList{"1000"});
}

void TestCustListForm::newWhoseNumberWasTakenMeanwhileComesBack()
{
    DialogScript script;
    script.autoOk();
    QString shownAgain;
    inManager(script, [&](TCustListForm *form) {
        script.onModal<TEditDlg>([&](TEditDlg *d) {
            // 78 is typed; the manager tries 78A, and because that is taken, 78AB as well, which
            // is why both are stored behind its back.
            d->CNo->setText("78");
            d->CName->setText("Baker");
            d->OKBtn->click();
            // Another workstation stores both numbers before this one saves.
            qvn::db::Database other(&engine());
            addCustomer(other, "78A", "Other");
            addCustomer(other, "78AB", "Another");
            return DialogScript::FormResult;
        });
        // The second handler answers the editor's second showing, which must bring back the number
        // as typed (78, without suffix) and the name.
        script.onModal<TEditDlg>([&](TEditDlg *d) {
            shownAgain = d->CNo->text() + "|" + d->CName->text();
            return int(qvn::ui::mrCancel);
        });
        form->Button1Click();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList{"The customer numbers 78A and 78AB are both on file already. Enter a "
                                                "different customer number."});
    QCOMPARE(shownAgain, QStringLiteral("78|Baker"));
    QCOMPARE(columnOf(db(), "Customer", "CustNo"), (QStringList{"78A", "78AB"}));
    // The failed save must leave no transaction open on the test's connection.
    QVERIFY(!db().inTransaction());
}

void TestCustListForm::editChangesTheRecordAndKeepsTheView()
{
    // An empty credit limit must show as 0.00 in the editor and be saved as 0.00; the balance of
    // 9.00 is not in the editor and must survive the save.
    addCustomer(db(), "1001A", "Acme", {{"CCreditL", ""}, {"CustBal", "9.00"}, {"CCredHold", "Y"}});
    addCustomer(db(), "1002A", "Baker");
    DialogScript script;
    QString caption;
    QStringList shown;
    inManager(script, [&](TCustListForm *form) {
        // Switches to the number view so the test can check that an edit keeps it.
        form->ByNumber1Click();
        module().CustTbl->last();
        // A cancelled edit of the last row must change nothing; then the cursor moves to the first
        // row, 1001A, for the real edit.
        script.onModal<TEditDlg>([](TEditDlg *) { return int(qvn::ui::mrCancel); });
        form->EditBtnClick(); // cancelled: nothing changes
        module().CustTbl->first();
        script.onModal<TEditDlg>([&](TEditDlg *d) {
            caption = d->windowTitle();
            // When editing, the number and the note label are disabled, and CustEditNo holds the
            // number being edited.
            shown = {d->CNo->isEnabled() ? "number enabled" : "number disabled",
                     d->Label7->isEnabled() ? "note enabled" : "note disabled", d->CLimit->text(),
                     d->CRHold->isChecked() ? "hold" : "no hold", CustEditNo};
            d->CName->setText("Acme Ltd");
            d->CRHold->setChecked(false);
            d->OKBtn->click();
            return DialogScript::FormResult;
        });
        form->EditBtnClick();
        QCOMPARE(module().CustTbl->indexName(), QStringLiteral("custno"));
        QVERIFY(form->ByNumber1->isChecked());
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(caption, QStringLiteral("Edit Customer"));
    QCOMPARE(shown, (QStringList{"number disabled", "note disabled", "0.00", "hold", "1001A"}));
    QCOMPARE(customerFields(db(), "1001A", {"CustName", "CCreditL", "CCredHold", "CustBal"}),
             (QStringList{"Acme Ltd", "0.00", "N", "9.00"}));
    QCOMPARE(customerFields(db(), "1002A", {"CustName"}), QStringList{"Baker"});
    QCOMPARE(CustGotoNo, QStringLiteral("1001A"));
    // The view in use when the window closes is stored in CustViewIndex for the next showing.
    QCOMPARE(CustViewIndex, QStringLiteral("custno"));
}

void TestCustListForm::editOfACustomerDeletedMeanwhile()
{
    addCustomer(db(), "1001A", "Acme");
    DialogScript script;
    script.autoOk();
    inManager(script, [&](TCustListForm *form) {
        script.onModal<TEditDlg>([&](TEditDlg *d) {
            d->CName->setText("Acme Ltd");
            d->OKBtn->click();
            // A second connection deletes the only customer after the editor's OK but before the
            // editor finishes, so the save finds no record.
            qvn::db::Database other(&engine());
            qvn::db::Table t(&other, "Customer");
            t.open();
            t.first();
            t.deleteRecord();
            return DialogScript::FormResult;
        });
        form->EditBtnClick();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList{"This customer is no longer on file; it may have been deleted at "
                                                "another workstation. Your changes were not saved."});
    // Neither the edit nor the row came back: the table is empty and no transaction remains open.
    QVERIFY(columnOf(db(), "Customer", "CustNo").isEmpty());
    QVERIFY(!db().inTransaction());
}

void TestCustListForm::deleteGuardAndConfirmation_data()
{
    QTest::addColumn<QString>("document"); // the customer's row in Invs; empty: none
    QTest::addColumn<int>("answer");       // to the question; 0: not asked
    QTest::addColumn<bool>("deleted");
    // Rows Q and R put a document of that kind on file for 1001A; either one must block the delete
    // with an information message and no question.
    QTest::newRow("quote on file") << "Q" << 0 << false;
    QTest::newRow("repeat master on file") << "R" << 0 << false;
    QTest::newRow("confirmed") << "" << int(qvn::ui::mrOk) << true;
    QTest::newRow("cancelled") << "" << int(qvn::ui::mrCancel) << false;
}

void TestCustListForm::deleteGuardAndConfirmation()
{
    QFETCH(QString, document);
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    addCustomer(db(), "1001A", "Acme");
    addCustomer(db(), "1002A", "Baker");
    if (!document.isEmpty())
        addRecord(db(), "Invs", {{"IvNum", "A5"}, {"IvCustNo", "1001A"}, {"IvTran", document}});
    // The goto number makes the manager start on 1001A, the customer whose delete is tried.
    CustGotoNo = "1001A";
    DialogScript script;
    script.autoOk();
    if (answer)
        script.answer(answer);
    inManager(script, [&](TCustListForm *form) {
        // The Delete key pressed while typing a name to search runs the command.
        form->SearchText->setFocus();
        // The key goes to the search box, not the grid, because the Delete command must still run
        // while a name is being typed.
        QTest::keyClick(form->SearchText, Qt::Key_Delete);
        QCOMPARE(form->statusPanelText(0), deleted ? QStringLiteral("Records: 1") : QStringLiteral("Records: 2"));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    if (answer) {
        QCOMPARE(script.messageTexts(), QStringList{"Are you sure you want to delete this customer?"});
        QCOMPARE(script.messages().at(0).caption, QStringLiteral("Delete Customer#: 1001A"));
        QCOMPARE(script.messages().at(0).type, MsgType::Confirmation);
    } else {
        QCOMPARE(script.messageTexts(), QStringList{"This customer has invoices on file. Unable to delete this "
                                                    "customer. See the FAQ for more on this."});
        QCOMPARE(script.messages().at(0).caption, QStringLiteral("Invoices Found"));
        QCOMPARE(script.messages().at(0).type, MsgType::Information);
    }
    QCOMPARE(columnOf(db(), "Customer", "CustNo").contains("1001A"), !deleted);
    // A deleted customer's number must not stay behind as the goto number.
    QCOMPARE(CustGotoNo.isEmpty(), deleted);
}

void TestCustListForm::rightsAndEmptyRow_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("right");
    // True means that with no customer at all the command first says there is no record; false
    // means the rights check comes first, so the refusal shows on both clicks.
    QTest::addColumn<bool>("rowTest"); // the empty-row test comes first
    QTest::addColumn<QString>("refusal");
    QTest::newRow("new") << "Button1" << "1" << false << kUnauthorizedEnter;
    QTest::newRow("edit") << "EditBtn" << "3" << true << "You are not authorized to edit data.";
    QTest::newRow("delete") << "Button2" << "4" << true << "You are not authorized to delete data.";
    QTest::newRow("statement") << "BtnStment" << "5" << true << "You are not authorized to access the Customer Statements.";
    QTest::newRow("batch statements") << "BatchStatButn" << "5" << false << "You are not authorized to access the Customer Statements.";
}

void TestCustListForm::rightsAndEmptyRow()
{
    QFETCH(QString, command);
    QFETCH(QString, right);
    QFETCH(bool, rowTest);
    QFETCH(QString, refusal);
    // The level string holds the digits of the granted rights; removing one withdraws that right,
    // e.g. "123456789" without "3" is "12456789".
    SecurityLevel = QStringLiteral("123456789").remove(right);
    DialogScript script;
    script.autoOk();
    inManager(script, [&](TCustListForm *form) {
        // The first click comes while the table is empty; then a row is added straight to the
        // database and Refresh makes the manager see it.
        form->findChild<QToolButton *>(command)->click(); // no customer at all
        addCustomer(db(), "1001A", "Acme");
        form->RefreshDataBtnClick();
        form->findChild<QToolButton *>(command)->click();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    const QStringList expected = rowTest ? QStringList{QString::fromLatin1(kNoRecordText), refusal}
                                         : QStringList{refusal, refusal};
    QCOMPARE(script.messageTexts(), expected);
    // The refusal's caption ends with the missing right's digit, e.g. "System Security: 4" for
    // delete.
    QCOMPARE(script.messages().constLast().caption, "System Security: " + right);
    QCOMPARE(script.messages().constLast().type, MsgType::Error);
    // Only the manager was shown: no editor or statement window opened past a refusal.
    QCOMPARE(script.forms().size(), 1); // the manager alone
}

void TestCustListForm::pickHandsBackTheCustomer_data()
{
    QTest::addColumn<bool>("enterInSearch"); // else a double-click
    QTest::newRow("double-click") << false;
    QTest::newRow("Enter in the search box") << true;
}

void TestCustListForm::pickHandsBackTheCustomer()
{
    QFETCH(bool, enterInSearch);
    addCustomer(db(), "1001A", "Acme");
    // CustShp2 is left empty while Ship2 is preset below, to show that picking overwrites every
    // ship line, blanks included.
    addCustomer(db(), "1002A", "Baker",
                {{"CShortName", "Bake"},
                 {"CCreditL", "500.00"},
                 {"CCredHold", "Y"},
                 {"CTaxed", "Y"},
                 {"CPayTerms", "Net 10"},
                 {"CustShp1", "Dock 4"},
                 {"CustShp4", "Shelbyville"}});
    ShipWin->Ship2->setText("left from before");
    CustPickMode = true;
    CustPicked = false;
    CustGotoNo = "1002A";
    DialogScript script;
    QString hint;
    QString shownOn;
    bool closed = false;
    // The manager is shown here with ShowModal directly rather than through inManager, because a
    // pick closes the window by itself with OK.
    script.onModal<TCustListForm>([&](TCustListForm *form) {
        // Sets the hint a calling window would set; FormShow must leave that hint in place instead
        // of writing its usual one.
        form->setStatusPanelText(1, "Double-click on customer or press <enter> to select.");
        form->FormShow(); // the picker's hint stays
        hint = form->statusPanelText(1);
        shownOn = currentNumber();
        if (enterInSearch)
            QTest::keyClick(form->SearchText, Qt::Key_Return);
        else
            form->GridDblClick();
        closed = !form->isVisible();
        return DialogScript::FormResult;
    });
    // The picked row is 1002A because CustGotoNo points at it when the window shows.
    const int result = qvn::ui::ShowModal(CustListForm);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(hint, QStringLiteral("Double-click on customer or press <enter> to select."));
    QCOMPARE(shownOn, QStringLiteral("1002A"));
    QVERIFY(closed);
    QCOMPARE(result, int(qvn::ui::mrOk));
    QVERIFY(CustPicked);
    // A finished pick turns pick mode off, so the next showing of the manager is an ordinary one.
    QVERIFY(!CustPickMode);
    QCOMPARE(CustGotoNo, QStringLiteral("1002A"));
    QCOMPARE(CustPick.CustNo, QStringLiteral("1002A"));
    QCOMPARE((QStringList{CustPick.CShortName, CustPick.CustName, CustPick.CCreditL, CustPick.CPayTerms,
                          CustPick.CreditHold, CustPick.Taxable}),
             (QStringList{"Bake", "Baker", "500.00", "Net 10", "Y", "N"}));
    // Ship1 and Ship4 come from the customer, and Ship2 is blanked because CustShp2 is empty.
    QCOMPARE((QStringList{ShipWin->Ship1->text(), ShipWin->Ship2->text(), ShipWin->Ship4->text()}),
             (QStringList{"Dock 4", "", "Shelbyville"}));
}

void TestCustListForm::doubleClickOutsidePickMode()
{
    addCustomer(db(), "1001A", "Acme");
    DialogScript script;
    script.autoOk();
    inManager(script, [&](TCustListForm *form) {
        // Outside pick mode the manager stays open, still fills CustPick, and then tries to open
        // the customer's statement.
        QTest::keyClick(form->Grid, Qt::Key_Return); // Enter acts as a double-click
        QVERIFY(form->isVisible());
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QVERIFY(CustPicked);
    QCOMPARE(CustPick.CustName, QStringLiteral("Acme"));
    // The statement's window comes with the customer documents.
    QCOMPARE(script.messageTexts(), QStringList{QString::fromLatin1(kNotAvailableText)});
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("View Statement"));
}

void TestCustListForm::incrementalSearch()
{
    // Names are inserted out of alphabetical order; by name the order is Acme, Baker, Smith,
    // Smythe, Zenith.
    for (const auto &[n, name] : QList<QPair<QString, QString>>{
             {"1001A", "Zenith"}, {"1002A", "Acme"}, {"1003A", "Smith"}, {"1004A", "Baker"}, {"1005A", "Smythe"}})
        addCustomer(db(), n, name);
    CustViewIndex = "custno";
    DialogScript script;
    inManager(script, [&](TCustListForm *form) {
        QVERIFY(form->ByNumber1->isChecked());
        QCOMPARE(currentNumber(), QStringLiteral("1001A"));
        // Typing in the grid moves to the search box with that letter and searches by name.
        form->Grid->setFocus();
        // A letter typed in the grid moves the focus to the search box with that letter, leaves
        // the cursor after it, and switches to the name view.
        QTest::keyClick(form->Grid, Qt::Key_S, Qt::NoModifier);
        QCOMPARE(form->SearchText->text(), QStringLiteral("s"));
        QCOMPARE(form->focusWidget(), form->SearchText);
        QCOMPARE(form->SearchText->cursorPosition(), 1);
        QVERIFY(form->byName1->isChecked());
        // "s" lands on Smith, the first name at or after it; "smy" then lands on Smythe.
        QCOMPARE(module().CustTbl->fieldByName("CustName").asString(), QStringLiteral("Smith"));
        QTest::keyClicks(form->SearchText, "my");
        QCOMPARE(module().CustTbl->fieldByName("CustName").asString(), QStringLiteral("Smythe"));
        // No name starts with "Sz", so the search stops at the next name in order, Zenith.
        form->SearchText->setText("Sz"); // nothing there: the nearest name after it
        QCOMPARE(module().CustTbl->fieldByName("CustName").asString(), QStringLiteral("Zenith"));
        // An empty search box goes back to the first name, Acme, and puts the grid on row 0.
        form->SearchText->clear();
        QCOMPARE(module().CustTbl->fieldByName("CustName").asString(), QStringLiteral("Acme"));
        QCOMPARE(form->Grid->currentIndex().row(), 0);
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // The search switched the view to names, and that view is what gets stored on close.
    QCOMPARE(CustViewIndex, QStringLiteral("cname"));
}

void TestCustListForm::theViewLastsFromOneShowingToTheNext()
{
    addCustomer(db(), "1002A", "Acme");
    addCustomer(db(), "1001A", "Zenith");
    DialogScript script;
    inManager(script, [&](TCustListForm *form) {
        // Typing switches to the name view; the number view is then chosen, and Refresh must empty
        // the box without leaving that view.
        QTest::keyClicks(form->SearchText, "z"); // a search views by name
        form->ByNumber1Click();
        form->RefreshDataBtnClick(); // emptying the box leaves the view
        QVERIFY(form->ByNumber1->isChecked());
        QTest::keyClicks(form->SearchText, "a");
        // Typing "a" switches back to names, so ByNumber1 is clicked once more, leaving the number
        // view for the close while the box still holds "a".
        form->ByNumber1Click(); // the box still holds "a" as the window closes
    });
    QString shownFirst;
    QString searchText;
    inManager(script, [&](TCustListForm *form) {
        // 1001A is first by number but last by name, since Zenith comes after Acme, so the row
        // shown tells the two views apart; the box must come back empty.
        shownFirst = currentNumber();
        searchText = form->SearchText->text();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(shownFirst, QStringLiteral("1001A"));
    QCOMPARE(searchText, QString());
    QCOMPARE(CustViewIndex, QStringLiteral("custno"));
}

void TestCustListForm::showingGoesToTheGotoNumber_data()
{
    QTest::addColumn<QString>("gotoNo");
    QTest::addColumn<QString>("current");
    QTest::newRow("on file") << "1003A" << "1003A";
    // By name the order is Acme 1002A, Smith 1003A, Zenith 1001A, so a goto number that is not on
    // file and an empty one both land on 1002A.
    QTest::newRow("not on file: the first by name") << "9999A" << "1002A";
    QTest::newRow("none") << "" << "1002A";
}

void TestCustListForm::showingGoesToTheGotoNumber()
{
    QFETCH(QString, gotoNo);
    QFETCH(QString, current);
    addCustomer(db(), "1001A", "Zenith");
    addCustomer(db(), "1002A", "Acme");
    addCustomer(db(), "1003A", "Smith");
    CustGotoNo = gotoNo;
    DialogScript script;
    inManager(script, [&](TCustListForm *form) {
        QCOMPARE(currentNumber(), current);
        QCOMPARE(module().CustTbl->indexName(), QStringLiteral("cname"));
        // The grid's current row and the table's cursor must agree; column 1 of the grid holds the
        // customer number.
        QCOMPARE(module().CustTbl->fieldByName("CustNo").asString(),
                 form->Grid->model()->index(form->Grid->currentIndex().row(), 1).data().toString());
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestCustListForm::findGoesToTheFoundCustomer()
{
    addCustomer(db(), "1001A", "Zenith");
    addCustomer(db(), "1002A", "Acme", {{"CustPh1", "555-0199"}});
    addCustomer(db(), "1003A", "Smith");
    DialogScript script;
    QString caption;
    inManager(script, [&](TCustListForm *form) {
        // The cursor is moved off the target first, so landing on 1002A can only come from the
        // Find.
        module().CustTbl->last();
        // "0199" matches only Acme's phone number, 555-0199.
        caption = findInManager(script, form, QStringLiteral("0199"));
        QCOMPARE(currentNumber(), QStringLiteral("1002A"));
        QCOMPARE(module().CustTbl->indexName(), QStringLiteral("cname"));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(caption, QStringLiteral("Find Customer"));
    // The Find box is told which table to search through FindTable.
    QCOMPARE(FindTable, QStringLiteral("Cust"));
    QCOMPARE(CustGotoNo, QStringLiteral("1002A"));
}

void TestCustListForm::clipboardAndLabelQueue()
{
    addCustomer(db(), "1001A", "Acme", {{"CustAdd1", "1 Main St"}, {"MLSC", "WEST"}, {"CType", "Retail"}});
    DialogScript script;
    inManager(script, [&](TCustListForm *form) {
        form->findChild<QAction *>("CCopytoClip")->trigger();
        QCOMPARE(form->statusPanelText(1), QStringLiteral("Customer: Acme copied to clipboard."));
        form->findChild<QAction *>("AddtoLabelQueue2")->trigger();
        // The same customer is added twice on purpose: the queue keeps both rows, with no check
        // for duplicates.
        form->AddtoLabelQueue1Click(); // the same customer again
        QCOMPARE(form->statusPanelText(1), QStringLiteral("Acme added to label queue."));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // Six lines, each ended by CR LF: the name, the first address line, and four empty lines for
    // the address lines left blank.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Acme\r\n1 Main St\r\n\r\n\r\n\r\n\r\n"));
    QCOMPARE(LabelList->rows(),
             (QList<LabelRow>{{"1001A", "Acme", "WEST", "Retail", "C"}, {"1001A", "Acme", "WEST", "Retail", "C"}}));
    QVERIFY(LabelQueueChanged);
}

void TestCustListForm::laterWindowsSayNotAvailable_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("exclusive"); // the exclusive-use caption tested first; empty: none
    QTest::newRow("statement") << "ViewStatement1" << "View Statement" << "";
    QTest::newRow("batch statements") << "BatchPrintStatements1" << "Batch Statements" << "Batch Customer Statements";
    QTest::newRow("import") << "ImportCustomers1" << "Import Customers" << "Import Customers";
    QTest::newRow("export") << "ExportToTextFile1" << "Export Customers" << "";
    QTest::newRow("DYMO") << "SendtoDymoPrinter1" << "Dymo Label Printer" << "";
}

void TestCustListForm::laterWindowsSayNotAvailable()
{
    QFETCH(QString, item);
    QFETCH(QString, caption);
    QFETCH(QString, exclusive);
    addCustomer(db(), "1001A", "Acme");
    DialogScript script;
    script.autoOk();
    inManager(script, [&](TCustListForm *form) {
        if (!exclusive.isEmpty()) {
            // With a second client counted on the engine, a command that needs the data to itself
            // refuses with the exclusive-use message; with one client again, the same command gets
            // as far as the not-available message.
            engine().clients = 2;
            form->findChild<QAction *>(item)->trigger();
            engine().clients = 1;
        }
        form->findChild<QAction *>(item)->trigger();
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QStringList expected;
    if (!exclusive.isEmpty())
        expected << QString::fromLatin1(kExclusiveUseText);
    expected << QString::fromLatin1(kNotAvailableText);
    QCOMPARE(script.messageTexts(), expected);
    if (!exclusive.isEmpty())
        QCOMPARE(script.messages().at(0).caption, exclusive);
    QCOMPARE(script.messages().constLast().caption, caption);
}

void TestCustListForm::customerListInTheTextViewer()
{
    addCustomer(db(), "1002A", "Zenith");
    addCustomer(db(), "1001A", "Acme");
    // The temporary folder's TXTTEMP files are listed first, so that only files this test leaves
    // behind would change the list.
    const QStringList tempBefore = QDir::temp().entryList({"TXTTEMP*"});
    DialogScript script;
    QString title;
    QString text;
    // Two answers are queued: No to including addresses, then Yes to the sort question, whose
    // default is No; Yes gives the list by number.
    script.answer(qvn::ui::mrNo).answer(qvn::ui::mrYes);
    inManager(script, [&](TCustListForm *form) {
        script.onModal<TListWindow>([&](TListWindow *w) {
            title = w->windowTitle();
            text = w->LView->toPlainText();
            return int(qvn::ui::mrCancel);
        });
        form->findChild<QToolButton *>("CustListBtn")->click();
        // After the viewer closes, the focus is back on the grid.
        QCOMPARE(form->focusWidget(), form->Grid);
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messages().at(0).text,
             QStringLiteral("Do you want to include the customer addresses on this list?"));
    QCOMPARE(script.messages().at(0).buttons, qvn::ui::MsgButtons::YesNoCancel);
    QCOMPARE(script.messages().at(1).caption, QStringLiteral("Customer Sort"));
    QCOMPARE(script.messages().at(1).defaultButton, int(qvn::ui::mrNo));
    QCOMPARE(title, QStringLiteral("Customer List by Number"));
    QCOMPARE(ListFileName, QStringLiteral("Customer"));
    const QStringList lines = text.split('\n');
    QCOMPARE(lines.at(0), QStringLiteral("Customer List for Test Co"));
    QVERIFY(lines.at(3).startsWith("Acme "));
    QVERIFY(lines.at(9).startsWith("Zenith "));
    QCOMPARE(lines.size(), 3 + 2 * 6);
    QVERIFY(!MyMsgBx->isVisible());
    // No work file stays behind, neither in the current folder nor among the temporary files.
    QVERIFY(!QFile::exists(folder().filePath("TXTTEMP.TXT")));
    QCOMPARE(QDir::temp().entryList({"TXTTEMP*"}), tempBefore);
}

void TestCustListForm::printRecordShowsBalancesOnlyWithRight5_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("balances");
    // The level strings differ only in right 5, which alone decides whether the balance and aging
    // lines are printed.
    QTest::newRow("right 5") << "12345" << true;
    QTest::newRow("without right 5") << "1234" << false;
}

void TestCustListForm::printRecordShowsBalancesOnlyWithRight5()
{
    QFETCH(QString, level);
    QFETCH(bool, balances);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QVN_SKIP_MISSING_TOOL("pdftotext is not installed");
    SecurityLevel = level;
    // The margins come from the form settings and are set so the printout has its layout values
    // before printing.
    FormSettings.leftMargin = "50";
    FormSettings.topMargin = "30";
    addCustomer(db(), "1001A", "Acme", {{"CNotes", "Ring twice"}});
    addRecord(db(), "Invs",
              {{"IvNum", "A5"},
               {"IvCustNo", "1001A"},
               {"IvTran", "I"},
               {"IvDate", QDate::currentDate().addDays(-45).toString("MM/dd/yyyy")},
               {"IvBalDue", "1234.50"}});
    // The shared printer writes to a PDF in the company folder, so the printed text can be read
    // back with pdftotext.
    CreateSharedPrinter(nullptr);
    const QString pdf = folder().filePath("record.pdf");
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(pdf);
    DialogScript script;
    inManager(script, [&](TCustListForm *form) {
        form->findChild<QAction *>("PrintRecord1")->trigger();
        // When the printer writes to a file, the status hint names that file.
        QCOMPARE(form->statusPanelText(1), QStringLiteral("Customer: Acme sent to the file \"%1\".").arg(pdf));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains("Customer: Acme"), qPrintable(text));
    QVERIFY(text.contains("Ring twice"));
    QCOMPARE(text.contains("Account Balance: 1,234.50"), balances);
    QCOMPARE(text.contains("31-60 Days 1,234.50"), balances);
}

void TestCustListForm::envelopeTurnsThePrinterOnlyForItsJob()
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QVN_SKIP_MISSING_TOOL("pdftotext is not installed");
    FormSettings.envelopeLineSpacing = "100";
    FormSettings.envelopeLeftMargin = "100";
    FormSettings.envelopeTopMargin = "300";
    FormSettings.envelopeSendAddressLeft = "1400";
    // Landscape is asked for the envelope only; after the job the shared printer must be back in
    // portrait.
    FormSettings.envelopeLandscape = "L";
    // Ship-to addressing prints the ship line "Dock 4" and not the billing street; the return
    // address puts the company name on the envelope.
    FormSettings.envelopeUseShipTo = "S";
    FormSettings.envelopeReturnAddress = "Y";
    addCustomer(db(), "1001A", "Acme", {{"CustShp1", "Dock 4"}, {"CustAdd1", "Billing Street"}});
    CreateSharedPrinter(nullptr);
    const QString pdf = folder().filePath("envelope.pdf");
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(pdf);
    DialogScript script;
    inManager(script, [&](TCustListForm *form) {
        form->EnvBtnClick();
        QCOMPARE(form->statusPanelText(1), QStringLiteral("Envelope for Acme sent to the file \"%1\".").arg(pdf));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(SharedPrinter()->pageLayout().orientation(), QPageLayout::Portrait);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains("Test Co") && text.contains("Dock 4"), qPrintable(text));
    QVERIFY(!text.contains("Billing Street"));
}

void TestCustListForm::editorTypingAids()
{
    // With address copying on, the editor opens with CheckBox1 ticked.
    CopyCustAddr = QStringLiteral("Y");
    SelTerms->TermsLB->addItems({"Net 10", "Net 30", "COD"});
    DialogScript script;
    QStringList seen;
    script.onModal<TEditDlg>([&](TEditDlg *d) {
        seen << (d->CheckBox1->isChecked() ? "auto-copy" : "no auto-copy");
        // While the box is ticked, typing a billing line copies it to the matching ship line;
        // Button2 then clears the ship lines.
        d->CAddEdit[1]->setText("2 Side St"); // typed while auto-copy is ticked
        seen << d->CShip[1]->text();
        d->Button2->click();
        seen << d->CShip[1]->text();
        d->CheckBox1->setChecked(false);
        // With the box unticked, a typed billing line is no longer copied; Button1 copies all
        // billing lines at once, giving "1 Main St|2 Side St".
        d->CAddEdit[0]->setText("1 Main St");
        seen << d->CShip[0]->text();
        d->Button1->click();
        seen << d->CShip[0]->text() + "|" + d->CShip[1]->text();
        d->CName->setFocus();
        d->CName->setText("Acme Tool Supply");
        // Leaving the name box derives the short name "ATool Supp" from "Acme Tool Supply".
        d->CNameExit();
        seen << d->ShortName->text();
        script.onModal<TSelTerms>([](TSelTerms *t) {
            // Row 2 of the terms list is COD, which the Terms button writes into the editor's
            // terms box.
            t->TermsLB->setCurrentRow(2);
            return int(qvn::ui::mrOk);
        });
        d->TermsBtn->click();
        seen << d->CTerms->text();
        return int(qvn::ui::mrCancel);
    });
    // The editor is shown on its own, set up as for a new customer, so its typing aids can be
    // tested without the manager.
    EditDlg->setNumberEnabled(true);
    EditDlg->setFields(NewPartyFields("Net 30"));
    qvn::ui::ShowModal(EditDlg);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(seen, (QStringList{"auto-copy", "2 Side St", "", "", "1 Main St|2 Side St", "ATool Supp", "COD"}));
}

QTEST_MAIN(TestCustListForm)
#include "tst_custlistform.moc"
