// Repeat billing: the due dates of months and days, the set-up of a master through the invoice manager (its
// refusals in order, the dialog's checks, the stock its invoice took returned, Cancel, a failure that leaves
// everything as it was), and the wizard (the masters due, the generated invoice with its lines and stock, the
// last run's date, a failure that leaves the master unadvanced, and the wizard window itself).

#include "support/CustomerRows.h"
#include "support/ManagerFixture.h"
#include "support/DataFolder.h"
#include "support/ForwardingEngine.h"
#include "support/WindowChecks.h"

#include "invoicing/Numbering.h"
#include "invoicing/RepeatBilling.h"
#include "invoicing/windows/InvManager.h"
#include "invoicing/windows/RepeatForm.h"
#include "invoicing/windows/SelectRepeat.h"
#include "masterdata/windows/CustListForm.h"
#include "platform/core/DateFormat.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Postings.h"
#include "shell/common/Session.h"
#include "shell/dialogs/CalForm.h"
#include "shell/dialogs/FindBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace qvn::test;
using qvn::db::DbError;
using qvn::ui::DialogScript;

namespace {

// Posting context passed to every GenerateRepeatInvoices call here. Its login matches the LoginID
// set in init. Its date, 25 Mar 2024, is the date the generated invoice's age in days is counted
// to.
const PostingContext kContext{QStringLiteral("ADMIN"), QStringLiteral("A"), QStringLiteral("M"), QDate(2024, 3, 25)};

// Builds one Invs row from defaults. `more` is taken by value, so prepending IvNum never touches
// the caller's list. Each override first removes any default of the same name, compared
// case-insensitively, and is then appended. For example, {"IvTran", "R"} drops the default "I" and
// adds "R" at the end.
void addInvoice(qvn::db::Database &db, const QString &number, FieldValues more = {})
{
    more.prepend({QStringLiteral("IvNum"), number});
    FieldValues base{{"IvTran", "I"},       {"IvDate", "03/15/2024"}, {"IvMM", "03"},      {"IvDD", "15"},
                     {"IvYY", "2024"},      {"IvCustNo", "C100A"},    {"IvSName", "ACME"}, {"IvTot", "50.00"},
                     {"IvBalDue", "50.00"}, {"IvPaid", "0.00"},       {"iulogin", "ADMIN"}};
    for (const auto &field : more) {
        // Matching ignores case, so an override spelled "ivtran" would still replace the default
        // "IvTran" rather than add a second field of that name.
        base.removeIf([&](const auto &b) { return b.first.compare(field.first, Qt::CaseInsensitive) == 0; });
        base << field;
    }
    addRecord(db, QStringLiteral("Invs"), base);
}

// Adds one product line ("P") to the invoice, keyed by DetailLineKey(number, line). Price,
// extension and customer are fixed; only code and quantity vary. An empty code and quantity give a
// line that names no product.
void addLine(qvn::db::Database &db, const QString &number, int line, const QString &code, const QString &qty)
{
    addRecord(db, QStringLiteral("idetail"),
              FieldValues{{"DtlInvNum", number},
                          {"Dtllineno", DetailLineKey(number, line)},
                          {"DtlType", "P"},
                          {"DtlPCode", code},
                          {"DtlQuan", qty},
                          {"DtlDesc", "Line " + QString::number(line)},
                          {"DtlUnitPr", "10.00"},
                          {"DtlExtend", "30.00"},
                          {"DtlCustNo", "C100A"}});
}

// Reads a product's ProdOnHand as text. value(0) yields an empty string if no field comes back.
QString onHand(qvn::db::Database &db, const QString &code)
{
    return productFields(db, code, {"ProdOnHand"}).value(0);
}

} // namespace

// Each slot runs on a fresh company and fresh global windows made in init. Cleanup deletes them,
// so no test sees another's records, windows or LastRepeatDate.
class TestRepeatBilling : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dueDates_data();
    void dueDates();
    void setupRefusals_data();
    void setupRefusals();
    void setupChecks_data();
    void setupChecks();
    void setupReturnsTheStock();
    void setupCancelledChangesNothing();
    void setupFailureChangesNothing();
    void searchListsTheMastersDue();
    void generatedInvoiceLinesAndStock();
    void generationFailureLeavesTheMasterUnadvanced();
    void wizardSearchesAndCreates();

private:
    // Valid only while m_company is set. The two failure tests reset it and work on their own
    // database, so they must not call this.
    qvn::db::Database &db() { return m_company->db(); }
    // Hands the script and the global InvManager made in init to the support helper, so each test
    // supplies only the work done with the form.
    void inManager(DialogScript &script, const std::function<void(TInvManager *)> &work)
    {
        InManager<TInvManager>(script, InvManager, work);
    }

    // Owns the test company for one test. Cleanup resets it, and the failure tests reset it at
    // their start.
    std::unique_ptr<ManagerTestCompany> m_company;
};

// Globals are set because the code under test reads them. LoginID "ADMIN" matches addInvoice's
// default iulogin, so only rows that set "BOB" are another login's invoice. AuditTrail "N" keeps
// edits allowed unless a row turns it on.
void TestRepeatBilling::init()
{
    m_company = std::make_unique<ManagerTestCompany>();
    LoginID = QStringLiteral("ADMIN");
    AuditTrail = QStringLiteral("N");
    InvIndexName = QStringLiteral("idate");
    // Cleared because the wizard test sets it to its run date; a later test would otherwise start
    // with that date.
    LastRepeatDate.clear();
    CustListForm = new TCustListForm;
    FindBox = new TFindBox;
    CalForm = new TCalForm;
    InvManager = new TInvManager;
    RepeatForm = new TRepeatForm;
    SelectRepeat = new TSelectRepeat;
    addCustomer(db(), "C100A", "Acme Ltd", {{"CShortName", "ACME"}});
    // Starting stock: A at 10 and B at 4, so returns and withdrawals show up as exact sums such as
    // 10 + 3 = 13.
    addProduct(db(), "A", "Apple", {{"ProdOnHand", "10"}});
    addProduct(db(), "B", "Bolt", {{"ProdOnHand", "4"}});
    // A product flagged PNoStock. The tests expect its on-hand to stay 0 whether its line is
    // returned or generated.
    addProduct(db(), "NS", "Service", {{"ProdOnHand", "0"}, {"PNoStock", "y"}});
}

// Deletes the windows in reverse order of creation and nulls each global, so the next init starts
// from none. The short date format is put back to month first even if a test failed after
// switching it. verifyNoTopLevelWindowsLeft then checks that nothing stayed open.
void TestRepeatBilling::cleanup()
{
    for (QWidget *w :
         std::initializer_list<QWidget *>{SelectRepeat, RepeatForm, InvManager, CalForm, FindBox, CustListForm})
        delete w;
    SelectRepeat = nullptr;
    RepeatForm = nullptr;
    InvManager = nullptr;
    CalForm = nullptr;
    FindBox = nullptr;
    CustListForm = nullptr;
    m_company.reset();
    qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst);
    verifyNoTopLevelWindowsLeft();
}

// Months keep the day but clamp it to the last day of the target month. Any other unit counts
// days. Each step counts from the given date: 29 Feb plus one month is 29 Mar. 30 Nov 2023 plus
// three months clamps February's 30th to 29 Feb 2024. 25 Dec 2024 plus 10 days crosses the year to
// 4 Jan 2025.
void TestRepeatBilling::dueDates_data()
{
    QTest::addColumn<QDate>("due");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("count");
    QTest::addColumn<QDate>("next");
    QTest::newRow("31 January, one month: the end of February") << QDate(2024, 1, 31) << "M" << 1 << QDate(2024, 2, 29);
    QTest::newRow("29 February stays on the 29th") << QDate(2024, 2, 29) << "M" << 1 << QDate(2024, 3, 29);
    QTest::newRow("a year without 29 February") << QDate(2023, 1, 31) << "M" << 1 << QDate(2023, 2, 28);
    QTest::newRow("December to January") << QDate(2023, 12, 15) << "M" << 1 << QDate(2024, 1, 15);
    QTest::newRow("three months over the year's end") << QDate(2023, 11, 30) << "M" << 3 << QDate(2024, 2, 29);
    QTest::newRow("14 days from 1 March") << QDate(2024, 3, 1) << "D" << 14 << QDate(2024, 3, 15);
    QTest::newRow("any unit but M is days") << QDate(2024, 12, 25) << "X" << 10 << QDate(2025, 1, 4);
}

void TestRepeatBilling::dueDates()
{
    QFETCH(QDate, due);
    QFETCH(QString, unit);
    QFETCH(int, count);
    // QTEST compares the computed date with the row's "next" column.
    QTEST(NextDueDate(due, unit, count), "next");
}

void TestRepeatBilling::setupRefusals_data()
{
    // `rights` is the SecurityLevel string; a missing character withholds that right. `login` is
    // who entered the invoice; `paid` is IvPaid.
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("audit");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("tran");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    // Each row breaks one rule, and every rule after it too: the first rule decides.
    QTest::newRow("right 1") << "23456789A" << "Y" << "BOB" << "Q" << "5.00" << "A123456" << "You are not authorized to enter data." << "System Security: 1";
    // Has right 1 but not right 3, so the first check passes and the edit check refuses.
    QTest::newRow("right 3, as Edit") << "12456789A" << "Y" << "BOB" << "Q" << "5.00" << "A123456" << "You are not authorized to edit data." << "System Security: 3";
    // Has right A, and the invoice's login BOB differs from LoginID ADMIN, so the own-login rule
    // refuses.
    QTest::newRow("another login under A, as Edit") << "123456789A" << "Y" << "BOB" << "Q" << "5.00" << "A123456" << "You are not authorized to edit data that was not entered by your login ID. See your System Administrator." << "System Security: A";
    // Without right A the login rule no longer applies; audit trail Y refuses next.
    QTest::newRow("audit trail, as Edit") << "123456789" << "Y" << "BOB" << "I" << "5.00" << "A123456" << "The Audit Trail feature is turned on. Unable to edit invoices." << "Audit Trail";
    // Audit is off; the 5.00 paid is the first rule broken.
    QTest::newRow("payments") << "123456789" << "N" << "BOB" << "I" << "5.00" << "A123456" << "This invoice has payment activity. To create a repeat billing, the invoice must not have any payments." << "Payment Acivity";
    QTest::newRow("a quote") << "123456789" << "N" << "BOB" << "Q" << "0.00" << "A123456" << "This record must be Type Code \"I\" or \"R\" in order to change repeat billing information." << "Transaction Type";
    QTest::newRow("a generated invoice") << "123456789" << "N" << "BOB" << "G" << "0.00" << "A12G1" << "This record must be Type Code \"I\" or \"R\" in order to change repeat billing information." << "Transaction Type";
    // No payment and type I, so only the length rule is left: "A12345" has six characters against
    // the limit of 5.
    QTest::newRow("a number of six") << "123456789" << "N" << "ADMIN" << "I" << "0.00" << "A12345" << "The invoice number is too long. A repeat billing invoice number must be 5 or less characters. Please change the invoice number and try again." << "Repeat Billing Setup";
}

// Sets the row's rights and audit flag as globals, then triggers the setup command. autoOk
// dismisses the refusal so the manager returns.
void TestRepeatBilling::setupRefusals()
{
    QFETCH(QString, rights);
    QFETCH(QString, audit);
    QFETCH(QString, login);
    QFETCH(QString, tran);
    QFETCH(QString, paid);
    QFETCH(QString, number);
    SecurityLevel = rights;
    AuditTrail = audit;
    addInvoice(db(), number, {{"IvTran", tran}, {"IvPaid", paid}, {"iulogin", login}});
    DialogScript script;
    script.autoOk();
    inManager(script, [&](TInvManager *form) {
        triggerCommand(form, QStringLiteral("RepeatBillingSetup1"));
        // Nothing keeps the record locked.
        QCOMPARE(m_company->module->InvTbl->state(), qvn::db::Table::State::Browse);
    });
    // Exactly one message: the refusal is shown and the check stops there.
    QCOMPARE(script.messages().size(), 1);
    QTEST(script.messages().at(0).text, "text");
    QTEST(script.messages().at(0).caption, "caption");
    // No TRepeatForm was opened, so the refusal came before the dialog.
    QCOMPARE(script.forms().size(), 1); // the manager only
    // IvTran read back unchanged, so a refusal writes nothing to the invoice.
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", number, {"IvTran"}), QStringList{tran});
}

// Rows give the period and next-due text as typed in the dialog. A refusal gives the message, the
// caption and where focus goes. "0" and "-3" get the missing-number message, not the NUMBER one.
// "1.5" and "1E2" are refused though both parse as numbers. "  /  /    " is the empty date mask.
void TestRepeatBilling::setupChecks_data()
{
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("nextDue");
    QTest::addColumn<QString>("text"); // empty: accepted
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("focus");
    const QString missing = QStringLiteral("You must enter the number of days/months in order to generate invoices.");
    const QString number = QStringLiteral("You must enter a valid NUMBER of days/months.");
    const QString period = QStringLiteral("Number of Days/Months");
    // The focus targets are stored as ints so they fit an int column; setupChecks casts the result
    // back the same way.
    const int box = int(RepeatFocus::Period), date = int(RepeatFocus::NextDue);
    QTest::newRow("blank") << " " << "04/15/2024" << missing << period << box;
    QTest::newRow("letters") << "1x" << "04/15/2024" << number << period << box;
    QTest::newRow("a fraction") << "1.5" << "04/15/2024" << number << period << box;
    QTest::newRow("an exponent") << "1E2" << "04/15/2024" << number << period << box;
    QTest::newRow("zero") << "0" << "04/15/2024" << missing << period << box;
    QTest::newRow("below zero") << "-3" << "04/15/2024" << missing << period << box;
    QTest::newRow("no date") << "1" << "  /  /    " << "You must enter a valid date." << "Start Date" << date;
    QTest::newRow("no such day") << "1" << "02/30/2024" << "You must enter a valid date." << "Start Date" << date;
    QTest::newRow("one") << "1" << "04/15/2024" << "" << "" << box;
    QTest::newRow("999 days") << "999" << "04/15/2024" << "" << "" << box;
}

void TestRepeatBilling::setupChecks()
{
    QFETCH(QString, period);
    QFETCH(QString, nextDue);
    QFETCH(QString, text);
    // An empty optional means accepted. So the row's empty text must match no refusal, and the
    // focus column is only checked when a refusal exists.
    const std::optional<RepeatRefusal> refusal = CheckRepeatSetup({period, true, nextDue, true});
    QCOMPARE(refusal.has_value(), !text.isEmpty());
    if (!refusal)
        return;
    QCOMPARE(refusal->notice.text, text);
    QTEST(refusal->notice.caption, "caption");
    QTEST(int(refusal->focus), "focus");
}

// Invoice A12 takes 3 of A, 2 of "b", 1 of NS and a blank line. Making it a master returns that
// stock: A 10 + 3 = 13 and B 4 + 2 = 6, so lower-case "b" finds product B. NS stays 0, and the
// blank line moves nothing. The balance due is cleared, every line including the blank one becomes
// "R", and the next due is stored as yyyy/MM/dd.
void TestRepeatBilling::setupReturnsTheStock()
{
    addInvoice(db(), "A12");
    addLine(db(), "A12", 1, "A", "3");
    addLine(db(), "A12", 2, "b", "2");
    addLine(db(), "A12", 3, "NS", "1");
    addLine(db(), "A12", 4, "", "");
    DialogScript script;
    script.autoOk();
    QStringList shown;
    inManager(script, [&](TInvManager *form) {
        // Records the dialog as it opens: the period defaults to "1", the next-due box holds the
        // invoice date, and OK starts disabled, so the box must be ticked before OK can be
        // clicked.
        script.onModal<TRepeatForm>([&](TRepeatForm *f) {
            shown << f->windowTitle() << f->Label1->text() << f->Label2->text() << f->Label3->text()
                  << f->NumDays->text() << f->EndDate->text() << f->Label8->text()
                  << (f->OKButton->isEnabled() ? "OK on" : "OK off");
            f->CheckBox1->click();
            // "1.5" is refused by the same check as setupChecks. autoOk dismisses its message, and
            // modalResult 0 is recorded as "0".
            f->NumDays->setText(QStringLiteral("1.5"));
            f->OKButton->click();
            // Refused: the dialog stays open.
            shown << QString::number(f->modalResult());
            // Accepted values: 2 days from 04/01/2024. These are stored as IvRepeatDys 2, Ivrtype
            // D and IvRNextDue 2024/04/01.
            f->NumDays->setText(QStringLiteral("2"));
            f->RBDays->setChecked(true);
            f->EndDate->setText(QStringLiteral("04/01/2024"));
            f->OKButton->click();
            return DialogScript::FormResult;
        });
        triggerCommand(form, QStringLiteral("RepeatBillingSetup1"));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(shown, (QStringList{"Repeat Invoice Setup", "Invoice Number: A12", "03/15/2024",
                                 "Short Name: ACME      Customer#: C100A", "1", "03/15/2024",
                                 "Click checkbox at top to setup a Repeat Billing.", "OK off", "0"}));
    // Only the refusal of "1.5" raised a message; the accepted setup raised none.
    QCOMPARE(script.messageTexts(), QStringList{"You must enter a valid NUMBER of days/months."});
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A12",
                          {"IvTran", "IvRepeatDys", "Ivrtype", "IvRCreated", "IvRNextDue", "IvBalDue"}),
             (QStringList{"R", "2", "D", "0", "2024/04/01", "0.00"}));
    QCOMPARE(columnOf(db(), "idetail", "DtlType"), (QStringList{"R", "R", "R", "R"}));
    QCOMPARE(onHand(db(), "A"), QStringLiteral("13"));
    QCOMPARE(onHand(db(), "B"), QStringLiteral("6"));
    QCOMPARE(onHand(db(), "NS"), QStringLiteral("0"));
    // The posting opened to return the stock is closed again once the setup is stored.
    QVERIFY(!PostingIsOpen());

    // A master's period changed afterwards: its box stays ticked and no stock moves.
    script.clearRecorded();
    // The dialog reads back the stored period, date and unit, and the tick box is disabled for an
    // existing master. Changing to 1 month rewrites only IvRepeatDys and Ivrtype; stock stays at
    // 13 and 6 because it was already returned.
    inManager(script, [&](TInvManager *form) {
        script.onModal<TRepeatForm>([&](TRepeatForm *f) {
            shown = QStringList{f->NumDays->text(), f->EndDate->text(), f->Label8->text(),
                                QString::fromLatin1(f->CheckBox1->isEnabled() ? "box enabled" : "box disabled"),
                                QString::fromLatin1(f->RBDays->isChecked() ? "days" : "months")};
            f->NumDays->setText(QStringLiteral("1"));
            f->RBMonths->setChecked(true);
            f->OKButton->click();
            return DialogScript::FormResult;
        });
        triggerCommand(form, QStringLiteral("RepeatBillingSetup1"));
    });
    QCOMPARE(shown, (QStringList{"2", "04/01/2024", "This is currently a repeat billing.", "box disabled", "days"}));
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A12", {"IvRepeatDys", "Ivrtype"}), (QStringList{"1", "M"}));
    QCOMPARE(onHand(db(), "A"), QStringLiteral("13"));
    QCOMPARE(onHand(db(), "B"), QStringLiteral("6"));
}

// Ticking the box and then pressing Cancel must leave the invoice, its line and the stock as they
// were, and release the record to Browse.
void TestRepeatBilling::setupCancelledChangesNothing()
{
    addInvoice(db(), "A12");
    addLine(db(), "A12", 1, "A", "3");
    DialogScript script;
    inManager(script, [&](TInvManager *form) {
        script.onModal<TRepeatForm>([](TRepeatForm *f) {
            f->CheckBox1->click();
            f->CancelButton->click();
            return DialogScript::FormResult;
        });
        // The slot is called directly here rather than through the command the other tests
        // trigger.
        form->RepeatBillingSetup1Click();
        QCOMPARE(m_company->module->InvTbl->state(), qvn::db::Table::State::Browse);
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A12", {"IvTran", "IvBalDue"}), (QStringList{"I", "50.00"}));
    QCOMPARE(columnOf(db(), "idetail", "DtlType"), QStringList{"P"});
    QCOMPARE(onHand(db(), "A"), QStringLiteral("10"));
}

// Runs PostRepeatSetup on a database whose engine can be told to fail updates of one table.
// m_company is reset first so this database is the only one open. Invs is put in edit first, as
// the manager has it when the dialog is accepted; products is left closed for PostRepeatSetup to
// open.
void TestRepeatBilling::setupFailureChangesNothing()
{
    m_company.reset();
    DataFolder data;
    FailingInsertEngine engine(data.path());
    qvn::db::Database database(&engine);
    database.open();
    addProduct(database, "A", "Apple", {{"ProdOnHand", "10"}});
    addInvoice(database, "A12");
    addLine(database, "A12", 1, "A", "3");
    qvn::db::Table invs(&database, QStringLiteral("Invs"));
    qvn::db::Table lines(&database, QStringLiteral("idetail"));
    qvn::db::Table products(&database, QStringLiteral("Products"));
    invs.open();
    lines.open();
    invs.edit();
    // Armed only after the data is added, so the only update refused is the stock return inside
    // PostRepeatSetup.
    engine.failUpdateOf = QStringLiteral("Products");
    const InvoiceTables tables{&invs, &lines, nullptr, &products};
    const RepeatSetup setup{"1", true, "04/01/2024", true};
    QVERIFY_THROWS_EXCEPTION(DbError, PostRepeatSetup(tables, setup, "M"));
    engine.failUpdateOf.clear();
    // After the thrown DbError: the invoice is out of edit, and its type, balance and next due,
    // the line's type and the stock all read as before, so the partial writes are undone together.
    QCOMPARE(invs.state(), qvn::db::Table::State::Browse);
    QCOMPARE(recordFields(database, "Invs", "ino", "IvNum", "A12", {"IvTran", "IvBalDue", "IvRNextDue"}),
             (QStringList{"I", "50.00", ""}));
    QCOMPARE(columnOf(database, "idetail", "DtlType"), QStringList{"P"});
    QCOMPARE(onHand(database, "A"), QStringLiteral("10"));
    // The products table that PostRepeatSetup opened is closed again even on failure.
    QVERIFY(!products.isOpen());
}

// Only masters (type R) due on or before the date are listed. A12, due on the date itself, is
// included; A13, a day later, is not; A8, an ordinary invoice, is not, though its date is earlier.
void TestRepeatBilling::searchListsTheMastersDue()
{
    addInvoice(db(), "A12", {{"IvTran", "R"}, {"IvRNextDue", "2024/03/31"}, {"IvTot", "1250.5"}, {"IvRCreated", "4"}});
    addInvoice(db(), "A13", {{"IvTran", "R"}, {"IvRNextDue", "2024/04/01"}});
    addInvoice(db(), "A7", {{"IvTran", "R"}, {"IvRNextDue", "2024/01/15"}, {"IvTot", "10"}, {"IvRCreated", "12"}});
    addInvoice(db(), "A8", {{"IvRNextDue", "2024/01/01"}}); // an invoice, not a master
    const QList<DueMaster> due = FindDueMasters(db(), QDate(2024, 3, 31));
    QStringList lines;
    for (const DueMaster &m : due)
        lines << DueMasterLine(m, QStringLiteral("D"));
    QCOMPARE(lines, (QStringList{"A12       ACME           1,250.50 31/03/2024 C100A         4",
                                 "A7        ACME              10.00 15/01/2024 C100A        12"}));
    // The status sums the listed totals: 1,250.50 + 10.00 = 1,260.50.
    QCOMPARE(DueMastersStatus(due), QStringLiteral("There are 2 invoices selected totaling 1,260.50."));
}

// A12 is a monthly master with three lines and 4 invoices made so far; A14 is a 14-day master with
// no lines and none made.
void TestRepeatBilling::generatedInvoiceLinesAndStock()
{
    addInvoice(db(), "A12",
               {{"IvTran", "R"},
                {"IvRNextDue", "2024/01/31"},
                {"IvRepeatDys", "1"},
                {"Ivrtype", "M"},
                {"IvRCreated", "4"},
                {"IvBalDue", "0.00"},
                {"IvNet", "45.00"},
                {"IvTax", "5.00"},
                {"IvTaxRt", "10"},
                {"IvSKey", "KEY"},
                {"IvTerms", "Net 30"},
                {"IvShip1", "1 Main St"}});
    addLine(db(), "A12", 1, "A", "3");
    addLine(db(), "A12", 2, "B", "2");
    addLine(db(), "A12", 10, "NS", "1");
    addInvoice(
        db(), "A14",
        {{"IvTran", "R"}, {"IvRNextDue", "2024/03/01"}, {"IvRepeatDys", "14"}, {"Ivrtype", "D"}, {"IvRCreated", "0"}});
    // Keeps the last progress count reported, which should equal the masters processed.
    int told = 0;
    // Each master moves its next due by its own unit: A12 from 31 Jan to 29 Feb, A14 from 1 Mar to
    // 15 Mar. Its count goes up by one, and the new invoice is numbered master + "G" + new count:
    // A12G5 and A14G1.
    const RepeatRunResult result = GenerateRepeatInvoices(db(), {"A12", "A14"}, {"02/15/2024", "Monthly Service"},
                                                          kContext, [&](int done) { told = done; });
    QCOMPARE(result.generated, 2);
    QCOMPARE(result.monthly, 1);
    QCOMPARE(result.daily, 1);
    QCOMPARE(told, 2);
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A12", {"IvRNextDue", "IvRCreated"}),
             (QStringList{"2024/02/29", "5"}));
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A14", {"IvRNextDue", "IvRCreated"}),
             (QStringList{"2024/03/15", "1"}));
    // The generated invoice copies the master's amounts, tax, key, shipping and customer. Its
    // balance due is the total 50.00 although the master's is 0.00. Notes and statement note take
    // the run's comment. iagedays 39 is 15 Feb to 25 Mar 2024: 14 days to 29 Feb, plus 25.
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A12G5",
                          {"IvTran", "IvDate", "IvSortDt", "IvBalDue", "IvTot", "IvNet", "IvTax", "IvTaxRt", "IvPaid",
                           "IvPostFlg", "IvPrinted", "IvNotes", "IvStmtNote", "iulogin", "iagedays", "IvSKey",
                           "IvShip1", "IvCustNo"}),
             (QStringList{"G", "02/15/2024", "2024/02/15", "50.00", "50.00", "45.00", "5.00", "10", "0.00", " ", "N",
                          "Monthly Service", "Monthly Service", "ADMIN", "39", "KEY", "1 Main St", "C100A"}));
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A14G1", {"IvTran"}), QStringList{"G"});
    QStringList generated;
    qvn::db::Table lines(&db(), QStringLiteral("idetail"));
    lines.open();
    for (lines.first(); !lines.eof(); lines.next())
        if (lines.fieldByName("DtlInvNum").asString() == QLatin1String("A12G5"))
            generated << lines.fieldByName("Dtllineno").asString() + ' ' + lines.fieldByName("DtlType").asString() +
                             ' ' + lines.fieldByName("DtlDate").asString() + ' ' +
                             lines.fieldByName("DtlPCode").asString() + ' ' + lines.fieldByName("DtlQuan").asString();
    QCOMPARE(generated,
             (QStringList{"A12G501 G 2024/02/15 A 3", "A12G502 G 2024/02/15 B 2", "A12G510 G 2024/02/15 NS 1"}));
    // The generated lines take their stock: A 10 - 3 = 7 and B 4 - 2 = 2. NS stays 0, and A14,
    // having no lines, moves nothing.
    QCOMPARE(onHand(db(), "A"), QStringLiteral("7"));
    QCOMPARE(onHand(db(), "B"), QStringLiteral("2"));
    QCOMPARE(onHand(db(), "NS"), QStringLiteral("0"));
    qvn::db::Table global(&db(), QStringLiteral("Global"));
    global.open();
    // The run's invoice date is kept as the last repeat date on the Global record.
    QCOMPARE(global.fieldByName("DcLReoccrD").asString(), QStringLiteral("02/15/2024"));
}

void TestRepeatBilling::generationFailureLeavesTheMasterUnadvanced()
{
    m_company.reset();
    DataFolder data;
    FailingInsertEngine engine(data.path());
    qvn::db::Database database(&engine);
    database.open();
    addProduct(database, "A", "Apple", {{"ProdOnHand", "10"}});
    addInvoice(
        database, "A12",
        {{"IvTran", "R"}, {"IvRNextDue", "2024/01/31"}, {"IvRepeatDys", "1"}, {"Ivrtype", "M"}, {"IvRCreated", "4"}});
    addLine(database, "A12", 1, "A", "3");
    addInvoice(
        database, "A13",
        {{"IvTran", "R"}, {"IvRNextDue", "2024/01/31"}, {"IvRepeatDys", "1"}, {"Ivrtype", "M"}, {"IvRCreated", "0"}});
    // The advance of the second master is written; its invoice's line is refused.
    int done = 0;
    // Wrapped in a lambda because the braced argument lists contain commas, which would split the
    // exception macro's argument. The callback runs after each master; after A13, the first, it
    // arms the failure so A12's first line insert is refused.
    const auto runFailing = [&] {
        GenerateRepeatInvoices(database, {"A13", "A12"}, {"02/15/2024", "Service"}, kContext, [&](int n) {
            done = n;
            engine.failInsertInto = QStringLiteral("idetail");
        });
    };
    QVERIFY_THROWS_EXCEPTION(DbError, runFailing());
    engine.failInsertInto.clear();
    // Only A13 was reported done. A13 has no lines, so its invoice A13G1 and its count of 1 stay
    // written.
    QCOMPARE(done, 1);
    QCOMPARE(recordFields(database, "Invs", "ino", "IvNum", "A13", {"IvRCreated"}), QStringList{"1"});
    // A12's next due and count read as before the run, and no A12G5 invoice or line exists, so
    // whatever the failed master wrote is gone.
    QCOMPARE(recordFields(database, "Invs", "ino", "IvNum", "A12", {"IvRNextDue", "IvRCreated"}),
             (QStringList{"2024/01/31", "4"}));
    QCOMPARE(columnOf(database, "Invs", "IvNum"), (QStringList{"A12", "A13", "A13G1"}));
    QCOMPARE(columnOf(database, "idetail", "DtlInvNum"), QStringList{"A12"});
    // A's stock is untouched because A12's line was never written.
    QCOMPARE(onHand(database, "A"), QStringLiteral("10"));
}

// DateOrder "D" makes the wizard read and show dates day first. LastRepeatDate is what the wizard
// reports as the previous run.
void TestRepeatBilling::wizardSearchesAndCreates()
{
    DateOrder = QStringLiteral("D");
    LastRepeatDate = QStringLiteral("15/01/2024");
    addInvoice(
        db(), "A12",
        {{"IvTran", "R"}, {"IvRNextDue", "2024/01/31"}, {"IvRepeatDys", "1"}, {"Ivrtype", "M"}, {"IvRCreated", "4"}});
    addLine(db(), "A12", 1, "A", "3");
    DialogScript script;
    script.autoOk();
    QStringList seen;
    script.onModal<TSelectRepeat>([&](TSelectRepeat *w) {
        // Create stays disabled until a search finds masters.
        seen << w->Label3->text() << (w->CreateBtn->isEnabled() ? "create on" : "create off");
        // A date that is no date is refused before anything is read.
        w->EndDate->setText(QStringLiteral("31/02/2024"));
        // 31/02 is no date: the first message, and no search runs.
        w->SearchBtn->click();
        // Nothing due yet.
        w->EndDate->setText(QStringLiteral("30/01/2024"));
        // A12 is due 31/01, so a search to 30/01 finds nothing. It raises the second message and
        // leaves Create off.
        w->SearchBtn->click();
        seen << w->Label3->text() << (w->CreateBtn->isEnabled() ? "create on" : "create off");
        w->EndDate->setText(QStringLiteral("31/01/2024"));
        w->SearchBtn->click();
        // A search to 31/01 lists A12, and the new invoice date defaults to the search date.
        seen << w->RichEdit1->toPlainText() << w->Label3->text() << w->NewInvDate->text();
        // Day-first 01/02/2024 is 1 Feb; it is stored month first as 02/01/2024 on A12G5.
        w->NewInvDate->setText(QStringLiteral("01/02/2024"));
        w->InvComm->setText(QStringLiteral("February service"));
        w->CreateBtn->click();
        return DialogScript::FormResult;
    });
    // Runs the wizard modally; the script's handler drives it while it is open.
    qvn::ui::ShowModal(SelectRepeat);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(seen, (QStringList{"Last generated invoices were dated: 15/01/2024", "create off",
                                "There are 0 invoices selected totaling 0.00.", "create off",
                                "A12       ACME              50.00 31/01/2024 C100A         4",
                                "There are 1 invoices selected totaling 50.00.", "31/01/2024"}));
    QCOMPARE(script.messageTexts(),
             (QStringList{"You must enter a valid date.",
                          "There are no repeat billings due through the date you selected. Run the Repeat Billing "
                          "List (Report Wizard) to see when repeat billings are due next.",
                          "1 invoices were generated. 1 Monthly Setups and 0 Daily Setups."}));
    QCOMPARE(script.messages().at(2).caption, QStringLiteral("Operation Complete!"));
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A12G5", {"IvDate", "IvNotes"}),
             (QStringList{"02/01/2024", "February service"}));
    // After a run the wizard stores its invoice date, day first, as the last repeat date.
    QCOMPARE(LastRepeatDate, QStringLiteral("01/02/2024"));
    QCOMPARE(onHand(db(), "A"), QStringLiteral("7"));
    // Closing the wizard leaves the short date format month first.
    QCOMPARE(qvn::shortDatePattern(), qvn::ShortDatePattern::MonthFirst);
}

QTEST_MAIN(TestRepeatBilling)
#include "tst_repeatbilling.moc"
