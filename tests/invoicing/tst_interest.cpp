// The interest wizard: the age category of an item, the open items collected, each customer's sum and charge
// (7.50 on 500.00, sums of 0 and below, 0.08 under a minimum of .10, the flat fee; the minimum weighed against
// the charge before it is rounded: 0.096 charges nothing, .10 and 0.1049 charge .10), the invoices of a run numbered
// A1001I and A1002I with one counter record 1002 and the run's settings, a failed run that leaves nothing written, the
// customers a run reads (next to each other, far apart, out of order, one no longer on file), a customer not on file
// named by Scan File, and the report's pages drawn on the recording canvas.

#include "support/CustomerRows.h"
#include "support/ManagerFixture.h"
#include "support/DataFolder.h"
#include "support/ForwardingEngine.h"
#include "support/WindowChecks.h"

#include "invoicing/Interest.h"
#include "invoicing/windows/InterestWiz.h"
#include "platform/core/DateFormat.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/print/RecordingCanvas.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Session.h"
#include "shell/dialogs/ServerWait.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace qvn::test;
using qvn::Decimal;
using qvn::db::DbError;
using qvn::print::CanvasOp;
using qvn::print::RecordingCanvas;
using qvn::ui::DialogScript;

namespace {

// Tests the interest functions and the interest wizard, each test on its own fresh database.
// ScanOpenItems collects aged open items, and ComputeInterestCharges turns them into one sum and
// charge per customer. GenerateInterestInvoices writes the invoices, their detail lines, a counter
// record and the run's settings, and DrawInterestReport lays the report's pages out on a
// RecordingCanvas. init builds a DataFolder, a FailingInsertEngine on its path and a Database on
// that engine, and cleanup frees them in reverse order. The fixed kToday and limits make every age
// deterministic, while the two wizard tests swap in a ManagerTestCompany aged against the current
// date.
const QDate kToday(2024, 6, 30);
// Day limits of the aging categories: as ageCategory checks, up to 30 days is category 1, 31 to 60
// is 2, 61 to 90 is 3 and above 90 is 4, each limit inclusive.
const AgingLimits kLimits{30, 60, 90};
// Run context for GenerateInterestInvoices: "ADMIN" comes back as the invoice's iulogin, and the
// third field gives the order of the run's invoice date, month first here to match run();
// dayFirstInvoiceDate passes "D" instead.
const PostingContext kContext{QStringLiteral("ADMIN"), QStringLiteral("A"), QStringLiteral("M"), kToday};

// Dereferences the parsed optional with no check, so callers pass only well-formed decimal
// literals.
Decimal amount(const QString &text)
{
    return *Decimal::parse(text);
}

// An open item of the customer, days old on kToday (or on today for the window).
void addItem(qvn::db::Database &db, const QString &number, const QString &cust, int days, const QString &balance,
             const QString &tran = QStringLiteral("I"), const QDate &today = kToday)
{
    // Negative days give a future date. The date is stored twice, month first in IvDate and year
    // first in IvSortDt, and IvTot equals the balance.
    const QDate date = today.addDays(-days);
    // Deposits ("D") get their own date as paid date and every other transaction a blank paid
    // date; openItemsCollected adds one deposit by hand to cover a deposit with a blank paid date.
    addRecord(db, QStringLiteral("Invs"),
              FieldValues{{"IvNum", number},
                          {"IvTran", tran},
                          {"IvCustNo", cust},
                          {"IvDate", date.toString(QStringLiteral("MM/dd/yyyy"))},
                          {"IvSortDt", date.toString(QStringLiteral("yyyy/MM/dd"))},
                          {"IvBalDue", balance},
                          {"IvTot", balance},
                          {"IvPostFlg", " "},
                          {"IvPdDate", tran == "D" ? date.toString(QStringLiteral("yyyy/MM/dd")) : " "}});
}

void addCustomerRecord(qvn::db::Database &db, const QString &number, const QString &name)
{
    // The short name is the first ten characters upper-cased, which the invoice tests expect back
    // as IvSName ("ACME LTD"), and the name doubles as CustShp1 for IvShip1.
    addCustomer(db, number, name,
                {{"CShortName", name.left(10).toUpper()},
                 {"CustShp1", name},
                 {"CustShp2", "1 Main St"},
                 {"CustShp3", "Springfield"},
                 {"CustShp4", ""}});
}

// The over value is the age category that items must exceed: with 45, 75 and 120 day items,
// percent(1) counts 600.00, percent(2) 500.00 and percent(3) only 300.00.
InterestOptions percent(int over, const QString &rate = QStringLiteral("1.50"),
                        const QString &minimum = QStringLiteral(".10"))
{
    InterestOptions o;
    o.over = over;
    o.rate = rate;
    o.minimum = minimum;
    return o;
}

InterestOptions flat(const QString &fee, const QString &minimum = QStringLiteral(".10"))
{
    // Built on percent(1), so the fee applies to every customer with items older than category 1,
    // and the minimum still applies.
    InterestOptions o = percent(1, QStringLiteral("1.50"), minimum);
    o.flat = true;
    o.flatFee = fee;
    return o;
}

// Each charge as "customer name sum charge".
QStringList charges(const InterestScan &scan)
{
    QStringList out;
    for (const InterestCharge &c : scan.charges)
        out << QStringList{c.custNo, c.name, c.sum.toFixed(2), c.charge.toFixed(2)}.join(QLatin1Char('|'));
    return out;
}

// A run with fixed settings. The test expects the comment back as IvNotes, statementNote as
// IvStmtNote, terms as IvTerms and TCDfIntTrm, and markPrinted as IvPrinted "Y" and TCMrkIvPrn
// "Y".
InterestRun run(const InterestOptions &options)
{
    InterestRun r;
    r.invoiceDate = QStringLiteral("06/30/2024");
    r.comment = QStringLiteral("Interest Charges");
    r.statementNote = QStringLiteral("Late fee");
    r.terms = QStringLiteral("Net 30");
    r.markPrinted = true;
    r.options = options;
    return r;
}

// Every record of a table, its fields joined, in insertion order.
QStringList table(qvn::db::Database &db, const QString &name)
{
    QStringList out;
    // Reads through index 0, turning each field to a string, so before/after snapshots of a table
    // can be compared as plain string lists.
    qvn::db::Table t(&db, name);
    t.setIndexNumber(0);
    t.open();
    for (t.first(); !t.eof(); t.next()) {
        QStringList f;
        for (int i = 0; i < t.fieldCount(); ++i)
            f << t.field(i).asString();
        out << f.join(QLatin1Char('|'));
    }
    return out;
}

// Report fixture: a header row, one row per customer and a totals row. The totals are fixed
// strings whatever the count, since drawing only lays out the text it is given.
InterestReport reportOf(int customers)
{
    InterestReport report;
    report.company = QStringLiteral("Test Co");
    // Built from percent(2); reportOnOnePage expects it to read "Created Invoices Dated:
    // 06/30/2024 and charged 1.50 percent interest."
    report.createdLine = InterestCreatedLine(QStringLiteral("06/30/2024"), percent(2));
    report.grid << QStringList{"Customer Name", "Customer#", "Over 60 Days", "Interest Chg.", "Invoice#"};
    for (int i = 1; i <= customers; ++i)
        report.grid << QStringList{QStringLiteral("Customer %1").arg(i), QStringLiteral("C%1").arg(i), "500.00", "7.50",
                                   QStringLiteral("%1I").arg(1000 + i)};
    report.grid << QStringList{"", "Totals:", "1,000.00", "15.00", ""};
    return report;
}

} // namespace

// Qt Test runs each private slot as a test, wrapped in init and cleanup, and feeds every slot
// ending in _data to its same-named test row by row.
class TestInterest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ageCategory_data();
    void ageCategory();
    void openItemsCollected();
    void chargeOnTheItemsOverTheLimit();
    void sumsOfZeroAndBelowAreNotCharged();
    void chargeBelowTheMinimum();
    void minimumWeighedBeforeRounding_data();
    void minimumWeighedBeforeRounding();
    void flatFee();
    void flatFeeBox_data();
    void flatFeeBox();
    void customerNotOnFileIsLeftOutAndNamed();
    void invoicesCounterAndSettingsOfARun();
    void dayFirstInvoiceDate();
    void failedRunWritesNothing_data();
    void failedRunWritesNothing();
    void customersOfARun_data();
    void customersOfARun();
    void rowsPerPage_data();
    void rowsPerPage();
    void reportOnOnePage();
    void reportOverSeveralPages();
    void scanFileInTheWizard();

    void lostCommitReplyInTheWizard_data();
    void lostCommitReplyInTheWizard();

private:
    // Declared data, engine, database: the database holds the engine's raw pointer and the engine
    // the folder's path, so destruction in reverse order frees the database first, as cleanup does
    // explicitly.
    std::unique_ptr<DataFolder> m_data;
    std::unique_ptr<FailingInsertEngine> m_engine;
    std::unique_ptr<qvn::db::Database> m_db;
};

void TestInterest::init()
{
    m_data = std::make_unique<DataFolder>();
    m_engine = std::make_unique<FailingInsertEngine>(m_data->path());
    m_db = std::make_unique<qvn::db::Database>(m_engine.get());
    m_db->open();
    // Global month-first date order, to match the MM/dd/yyyy strings written by addItem and run().
    DateOrder = QStringLiteral("M");
}

void TestInterest::cleanup()
{
    m_db.reset();
    m_engine.reset();
    m_data.reset();
    // Puts the short date format back to month first so no test's format setting reaches the next
    // test.
    qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst);
}

void TestInterest::ageCategory_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("category");
    // The limits are inclusive: 30 stays in category 1 and 31 moves to 2, and the same holds at 60
    // and 90.
    QTest::newRow("today") << 0 << 1;
    QTest::newRow("30") << 30 << 1;
    QTest::newRow("31") << 31 << 2;
    QTest::newRow("60") << 60 << 2;
    QTest::newRow("61") << 61 << 3;
    QTest::newRow("90") << 90 << 3;
    QTest::newRow("91") << 91 << 4;
    // A future date, -5 days old, falls in category 1 like today.
    QTest::newRow("a future date") << -5 << 1;
}

void TestInterest::ageCategory()
{
    QFETCH(int, days);
    QTEST(InterestAgeCategory(days, kLimits), "category");
    // The one rule of customer aging: the category is the last of its four tests that holds.
    const std::array<bool, 4> in = AgingCategories(days, kLimits);
    QFETCH(int, category);
    QVERIFY(in[std::size_t(category - 1)]);
}

void TestInterest::openItemsCollected()
{
    // Only four items should be collected. A3 is in category 1, Q1 is a quote, R1 is a repeat
    // master, A4 is paid and posted, and DP52 is set applied below, which leaves A1, A2, DP51 and
    // DP53.
    addItem(*m_db, "A1", "C2", 45, "100.00");
    addItem(*m_db, "A2", "C1", 120, "300.00");
    addItem(*m_db, "A3", "C1", 10, "50.00");                      // category 1
    addItem(*m_db, "Q1", "C1", 120, "70.00", QStringLiteral("Q")); // a quote
    addItem(*m_db, "R1", "C1", 120, "0.00", QStringLiteral("R"));  // a repeat master
    // Deposits carry negative balances and, from addItem, a paid date; DP51 and DP52 are alike
    // until DP52 is edited below.
    addItem(*m_db, "DP51", "C1", 75, "-20.00", QStringLiteral("D"));
    addItem(*m_db, "DP52", "C1", 75, "-30.00", QStringLiteral("D"));
    addRecord(*m_db, "Invs", {{"IvNum", "A4"}, {"IvTran", "I"}, {"IvCustNo", "C1"}, {"IvDate", "01/01/2024"},
                              {"IvBalDue", "0.00"}, {"IvPostFlg", "P"}, {"IvPdDate", "2024/02/01"}}); // paid
    // A deposit without a paid date is met by both walks and counted once.
    addRecord(*m_db, "Invs", {{"IvNum", "DP53"}, {"IvTran", "D"}, {"IvCustNo", "C3"},
                              {"IvDate", kToday.addDays(-50).toString(QStringLiteral("MM/dd/yyyy"))},
                              {"IvBalDue", "-5.00"}, {"IvPdDate", " "}});
    // Finds DP52 through the "ino" index: setKey starts a key search, the field sets the IvNum
    // sought, and gotoKey moves to it before edit and post change its post flag.
    qvn::db::Table t(m_db.get(), QStringLiteral("Invs"));
    t.setIndexName(QStringLiteral("ino"));
    t.open();
    t.setKey();
    t.fieldByName("IvNum").setAsString("DP52");
    QVERIFY(t.gotoKey());
    t.edit();
    t.fieldByName("IvPostFlg").setAsString("P"); // an applied deposit
    t.post();
    const QList<InterestItem> items = ScanOpenItems(*m_db, kLimits, kToday);
    // Each item is customer, category and balance. The expected order groups by customer, and
    // within C1 puts category 3 before 4, unlike insertion order.
    QCOMPARE(items, (QList<InterestItem>{{"C1", 3, "-20.00"}, {"C1", 4, "300.00"}, {"C2", 2, "100.00"},
                                         {"C3", 2, "-5.00"}}));
}

void TestInterest::chargeOnTheItemsOverTheLimit()
{
    // One customer with items of 45, 75 and 120 days, in categories 2, 3 and 4.
    addCustomerRecord(*m_db, "C1", "Acme Ltd");
    addItem(*m_db, "A1", "C1", 45, "100.00");
    addItem(*m_db, "A2", "C1", 75, "200.00");
    addItem(*m_db, "A3", "C1", 120, "300.00");
    const QList<InterestItem> items = ScanOpenItems(*m_db, kLimits, kToday);
    // Over 2 counts 200.00 + 300.00 = 500.00, and 1.5 % of it is 7.50; over 1 adds the 100.00 for
    // 600.00 and 9.00.
    QCOMPARE(charges(ComputeInterestCharges(*m_db, items, percent(2))), QStringList{"C1|Acme Ltd|500.00|7.50"});
    QCOMPARE(charges(ComputeInterestCharges(*m_db, items, percent(1))), QStringList{"C1|Acme Ltd|600.00|9.00"});
    const InterestScan over90 = ComputeInterestCharges(*m_db, items, percent(3));
    // Over 3 counts only the 300.00 item, giving 4.50, and the scan's totals equal this customer's
    // sum and charge.
    QCOMPARE(charges(over90), QStringList{"C1|Acme Ltd|300.00|4.50"});
    QCOMPARE(over90.totalSum, amount("300.00"));
    QCOMPARE(over90.totalCharge, amount("4.50"));
}

void TestInterest::sumsOfZeroAndBelowAreNotCharged()
{
    // C1's sum comes to 100.00 - 100.00 = 0.00 and C2's to 100.00 - 150.00 = -50.00, so only C3
    // owes anything.
    addCustomerRecord(*m_db, "C1", "Even");
    addCustomerRecord(*m_db, "C2", "In Credit");
    addCustomerRecord(*m_db, "C3", "Owing");
    addItem(*m_db, "A1", "C1", 45, "100.00");
    addItem(*m_db, "DP1", "C1", 45, "-100.00", QStringLiteral("D"));
    addItem(*m_db, "A2", "C2", 45, "100.00");
    addItem(*m_db, "DP2", "C2", 45, "-150.00", QStringLiteral("D"));
    addItem(*m_db, "A3", "C3", 45, "100.00");
    const InterestScan scan = ComputeInterestCharges(*m_db, ScanOpenItems(*m_db, kLimits, kToday), percent(1));
    QCOMPARE(charges(scan), QStringList{"C3|Owing|100.00|1.50"});
    // Nor with the flat fee.
    QCOMPARE(charges(ComputeInterestCharges(*m_db, ScanOpenItems(*m_db, kLimits, kToday), flat("5.00"))),
             QStringList{"C3|Owing|100.00|5.00"});
}

void TestInterest::chargeBelowTheMinimum()
{
    // Both items are 45 days old, category 2, so percent(1) counts them.
    addCustomerRecord(*m_db, "C1", "Small");
    addCustomerRecord(*m_db, "C2", "Enough");
    addItem(*m_db, "A1", "C1", 45, "5.33"); // 1.5 % is 0.07995: 0.08
    addItem(*m_db, "A2", "C2", 45, "6.67"); // 0.10005: 0.10
    const InterestScan scan = ComputeInterestCharges(*m_db, ScanOpenItems(*m_db, kLimits, kToday), percent(1));
    // The minimum is a threshold, not a floor.
    QCOMPARE(charges(scan), QStringList{"C2|Enough|6.67|0.10"});
}

void TestInterest::minimumWeighedBeforeRounding_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("charged");
    // On 100.00 the rate is the charge itself: rounded first, 0.096 would pass as 0.10.
    QTest::newRow("0.096 under .10") << "0.096" << "";
    QTest::newRow(".10 itself") << "0.10" << "0.10";
    QTest::newRow("0.1049 rounds down") << "0.1049" << "0.10";
}

void TestInterest::minimumWeighedBeforeRounding()
{
    QFETCH(QString, rate);
    QFETCH(QString, charged);
    // Seeds the counter so this run's single invoice is numbered A1001I.
    addRecord(*m_db, "icounter", {{"nxtnum", "1000"}});
    addCustomerRecord(*m_db, "C1", "Acme Ltd");
    addItem(*m_db, "A1", "C1", 45, "100.00");
    const InterestScan scan = ComputeInterestCharges(*m_db, ScanOpenItems(*m_db, kLimits, kToday), percent(1, rate));
    // An empty expectation means the charge fell below the minimum, so no charge row exists and no
    // invoice is generated.
    if (charged.isEmpty()) {
        QVERIFY(scan.charges.isEmpty());
        return;
    }
    QCOMPARE(charges(scan), QStringList{"C1|Acme Ltd|100.00|" + charged});
    // The invoice is written for what the grid shows.
    GenerateInterestInvoices(*m_db, scan.charges, run(percent(1, rate)), kContext);
    // Reads the named fields of the Invs record found through the "ino" index where IvNum is
    // A1001I; net, total and balance due must all match the grid's charge.
    QCOMPARE(recordFields(*m_db, "Invs", "ino", "IvNum", "A1001I", {"IvNet", "IvTot", "IvBalDue"}),
             (QStringList{charged, charged, charged}));
}

void TestInterest::flatFee()
{
    addCustomerRecord(*m_db, "C1", "Small");
    addCustomerRecord(*m_db, "C2", "Large");
    // A 1.00 sum in category 2 and a 10000.00 sum in category 4 each pay the same 5.00 fee.
    addItem(*m_db, "A1", "C1", 45, "1.00");
    addItem(*m_db, "A2", "C2", 200, "10000.00");
    const QList<InterestItem> items = ScanOpenItems(*m_db, kLimits, kToday);
    const InterestScan scan = ComputeInterestCharges(*m_db, items, flat("5.00"));
    QCOMPARE(charges(scan), (QStringList{"C1|Small|1.00|5.00", "C2|Large|10000.00|5.00"}));
    // Two customers at 5.00 each total 10.00; the flat fee ignores the sums.
    QCOMPARE(scan.totalCharge, amount("10.00"));
    // A fee below the minimum charges nobody.
    QVERIFY(ComputeInterestCharges(*m_db, items, flat("0.05")).charges.isEmpty());
}

void TestInterest::flatFeeBox_data()
{
    // Two checks on one text: FlatRateRefusal runs on the text as typed, and FlatFeeRefusal runs
    // on the options when scanning.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typing");   // FlatRateRefusal's caption, or ""
    QTest::addColumn<QString>("scanning"); // FlatFeeRefusal's caption, or ""
    QTest::newRow("fee") << "5.00" << "" << "";
    QTest::newRow("whole") << "5" << "" << "";
    QTest::newRow("negative") << "-5" << "Flat Rate Amount" << "Flat Rate Amount";
    QTest::newRow("letters") << "5.0x" << "Invalid Flat Rate Amount" << "Invalid Flat Rate Amount";
    QTest::newRow("three decimals") << "5.005" << "Invalid Flat Rate Amount" << "Invalid Flat Rate Amount";
    // Zero passes the typing check but is refused at scan time with the caption "Flat Rate Fee".
    QTest::newRow("zero") << "0.00" << "" << "Flat Rate Fee";
    QTest::newRow("blank") << "0.00" << "" << "Flat Rate Fee";
}

void TestInterest::flatFeeBox()
{
    QFETCH(QString, text);
    QFETCH(QString, typing);
    QFETCH(QString, scanning);
    // value_or(Notice{}) turns "no refusal" into an empty caption, matching the "" columns.
    QCOMPARE(FlatRateRefusal(text).value_or(Notice{}).caption, typing);
    QCOMPARE(FlatFeeRefusal(flat(text)).value_or(Notice{}).caption, scanning);
    // Percent options are never refused by FlatFeeRefusal, whatever fee they carry.
    QVERIFY(!FlatFeeRefusal(percent(1)));
    QCOMPARE(FlatFeeRefusal(flat("0")).value_or(Notice{}).text, QStringLiteral("No flat rate is specified."));
}

void TestInterest::customerNotOnFileIsLeftOutAndNamed()
{
    addCustomerRecord(*m_db, "C1", "Acme Ltd");
    addItem(*m_db, "A1", "C1", 45, "100.00");
    // GONE's 100.00 at 45 days would charge 1.50, but it has no customer record, so it is listed
    // in missing and kept out of the charges and of totalSum.
    addItem(*m_db, "A2", "GONE", 45, "100.00");
    addItem(*m_db, "A3", "LOST", 45, "0.01"); // charged nothing: not named
    const InterestScan scan = ComputeInterestCharges(*m_db, ScanOpenItems(*m_db, kLimits, kToday), percent(1));
    QCOMPARE(charges(scan), QStringList{"C1|Acme Ltd|100.00|1.50"});
    QCOMPARE(scan.missing, QStringList{"GONE"});
    QCOMPARE(scan.totalSum, amount("100.00"));
    // The notice's text names each missing customer under the wizard's caption; an empty list
    // gives no notice at all.
    const std::optional<Notice> notice = MissingCustomersNotice(scan.missing);
    QVERIFY(notice);
    QVERIFY2(notice->text.contains(QStringLiteral("GONE")), qPrintable(notice->text));
    QCOMPARE(notice->caption, QStringLiteral("Interest Wizard"));
    QVERIFY(!MissingCustomersNotice({}));
}

void TestInterest::invoicesCounterAndSettingsOfARun()
{
    addRecord(*m_db, "icounter", {{"nxtnum", "1000"}});
    // Counts the counter records before the run, to show the run adds exactly one.
    const int counters = int(columnOf(*m_db, "icounter", "nxtnum").size());
    addCustomerRecord(*m_db, "C1", "Acme Ltd");
    addCustomerRecord(*m_db, "C2", "Best Co");
    addItem(*m_db, "A1", "C1", 45, "100.00");
    addItem(*m_db, "A2", "C2", 75, "200.00");
    const InterestScan scan = ComputeInterestCharges(*m_db, ScanOpenItems(*m_db, kLimits, kToday), percent(1));
    QCOMPARE(scan.charges.size(), 2);
    // C1's 100.00 charges 1.50 and C2's 200.00 charges 3.00. The numbers come back without the
    // leading "A" the Invs records carry.
    const QStringList numbers = GenerateInterestInvoices(*m_db, scan.charges, run(percent(1)), kContext);
    QCOMPARE(numbers, (QStringList{"1001I", "1002I"}));
    const QStringList counter = columnOf(*m_db, "icounter", "nxtnum");
    // One record per run, holding the last number used (1002), not one per invoice.
    QCOMPARE(counter.size(), counters + 1);
    QCOMPARE(counter.last(), QStringLiteral("1002"));

    const QStringList invoiceFields{"IvTran",   "IvType",    "iulogin",  "IvDate",   "IvMM",     "IvDD",
                                    "IvYY",     "IvSortDt",  "IvNotes",  "IvTerms",  "IvStmtNote", "IvCustNo",
                                    "IvSName",  "IvSKey",    "IvNet",    "IvTot",    "IvBalDue", "IvTax",
                                    "IvPaid",   "IvTaxRt",   "IvCompNum", "iagedays", "IvShip1", "IvShip2",
                                    "IvPrinted", "IvPostFlg"};
    // The date is split into IvMM, IvDD and IvYY, the short name comes from the customer file, tax
    // and paid are 0.00, the ship lines are the customer's, and the post flag is left empty.
    QCOMPARE(recordFields(*m_db, "Invs", "ino", "IvNum", "A1001I", invoiceFields),
             (QStringList{"I", "P", "ADMIN", "06/30/2024", "06", "30", "2024", "2024/06/30", "Interest Charges",
                          "Net 30", "Late fee", "C1", "ACME LTD", "Interest", "1.50", "1.50", "1.50", "0.00", "0.00",
                          "0.00", "0", "0", "Acme Ltd", "1 Main St", "Y", ""}));
    QCOMPARE(recordFields(*m_db, "Invs", "ino", "IvNum", "A1002I", {"IvCustNo", "IvSName", "IvBalDue"}),
             (QStringList{"C2", "BEST CO", "3.00"}));
    const QStringList lineFields{"DtlInvNum", "Dtllineno", "DtlDate",   "DtlType",   "DtlCustNo",
                                 "DtlSName",  "DtlPCode",  "DtlQuan",   "DtlDesc",   "DtlUnitPr",
                                 "DtlExtend", "DtlTaxed",  "DtlPCost",  "DtlCoNum"};
    // The single detail line numbers itself as the invoice number plus "01" and repeats the charge
    // as unit price and extension for a quantity of 1.
    QCOMPARE(recordFields(*m_db, "idetail", "dtlinvno", "DtlInvNum", "A1002I", lineFields),
             (QStringList{"A1002I", "A1002I01", "2024/06/30", "P", "C2", "BEST CO", "Interest", "1", "Interest Charges",
                          "3.00", "3.00", "N", "0", "0"}));
    QCOMPARE(columnOf(*m_db, "idetail", "DtlInvNum"), (QStringList{"A1001I", "A1002I"}));

    // The run's options and date are saved to the Global record, which each run overwrites, so the
    // table keeps one value per field.
    QCOMPARE(columnOf(*m_db, "Global", "TCIntrAge"), QStringList{"3"});
    QCOMPARE(columnOf(*m_db, "Global", "TCIntMRate"), QStringList{"1.50"});
    QCOMPARE(columnOf(*m_db, "Global", "TCMinIntCg"), QStringList{".10"});
    QCOMPARE(columnOf(*m_db, "Global", "TCMrkIvPrn"), QStringList{"Y"});
    QCOMPARE(columnOf(*m_db, "Global", "TCDfIntTrm"), QStringList{"Net 30"});
    QCOMPARE(columnOf(*m_db, "Global", "TCLstIntRun"), QStringList{"06/30/2024"});

    // The next run numbers on from the counter's new last record.
    InterestRun second = run(percent(3));
    second.markPrinted = false;
    // scan.charges.first() is C1, so this run writes one invoice; the counter's new last record
    // makes it 1003I.
    QCOMPARE(GenerateInterestInvoices(*m_db, {scan.charges.first()}, second, kContext), QStringList{"1003I"});
    QCOMPARE(columnOf(*m_db, "icounter", "nxtnum").last(), QStringLiteral("1003"));
    // markPrinted false leaves IvPrinted empty and saves TCMrkIvPrn as "N".
    QCOMPARE(recordFields(*m_db, "Invs", "ino", "IvNum", "A1003I", {"IvPrinted"}), QStringList{""});
    QCOMPARE(columnOf(*m_db, "Global", "TCIntrAge"), QStringList{"9"});
    QCOMPARE(columnOf(*m_db, "Global", "TCMrkIvPrn"), QStringList{"N"});
}

void TestInterest::dayFirstInvoiceDate()
{
    addRecord(*m_db, "icounter", {{"nxtnum", "1000"}});
    addCustomerRecord(*m_db, "C1", "Acme Ltd");
    InterestRun r = run(percent(1));
    r.invoiceDate = QStringLiteral("15/06/2024");
    // The context's "D" makes "15/06/2024" read day first, so the charge is written on June 15.
    GenerateInterestInvoices(*m_db, {{"C1", "Acme Ltd", amount("100.00"), amount("1.50")}}, r,
                             {QStringLiteral("ADMIN"), QStringLiteral("A"), QStringLiteral("D"), kToday});
    // Stored month first and year first like any other run; the expected iagedays of 15 equals the
    // days from June 15 to kToday, as a June 30 date gives 0 above.
    QCOMPARE(recordFields(*m_db, "Invs", "ino", "IvNum", "A1001I", {"IvDate", "IvSortDt", "iagedays"}),
             (QStringList{"06/15/2024", "2024/06/15", "15"}));
    // The last run's date is stored month first.
    QCOMPARE(columnOf(*m_db, "Global", "TCLstIntRun"), QStringList{"06/15/2024"});
}

void TestInterest::failedRunWritesNothing_data()
{
    QTest::addColumn<QString>("insertFails");
    QTest::addColumn<QString>("updateFails");
    // Each row makes exactly one write fail: the insert of a detail line, the insert of the
    // counter record, or the update of the Global settings.
    QTest::newRow("an invoice's line") << "idetail" << "";
    QTest::newRow("the counter record") << "icounter" << "";
    QTest::newRow("the settings") << "" << "Global";
}

void TestInterest::failedRunWritesNothing()
{
    QFETCH(QString, insertFails);
    QFETCH(QString, updateFails);
    addRecord(*m_db, "icounter", {{"nxtnum", "1000"}});
    addCustomerRecord(*m_db, "C1", "Acme Ltd");
    addCustomerRecord(*m_db, "C2", "Best Co");
    const QList<InterestCharge> charged{{"C1", "Acme Ltd", amount("100.00"), amount("1.50")},
                                        {"C2", "Best Co", amount("200.00"), amount("3.00")}};
    QStringList before;
    for (const char *name : {"Invs", "idetail", "icounter", "Global"})
        before << table(*m_db, QString::fromLatin1(name));
    // The engine's failure settings are cleared right after the throw so that the snapshot and the
    // second run below succeed.
    m_engine->failInsertInto = insertFails;
    m_engine->failUpdateOf = updateFails;
    QVERIFY_THROWS_EXCEPTION(DbError, GenerateInterestInvoices(*m_db, charged, run(percent(1)), kContext));
    m_engine->failInsertInto.clear();
    m_engine->failUpdateOf.clear();
    // After the failure no transaction may be left open, and all four tables must read as before.
    QVERIFY(!m_db->inTransaction());
    QStringList after;
    for (const char *name : {"Invs", "idetail", "icounter", "Global"})
        after << table(*m_db, QString::fromLatin1(name));
    QCOMPARE(after, before);
    // Run again, the numbers are the ones the failed run would have used.
    QCOMPARE(GenerateInterestInvoices(*m_db, charged, run(percent(1)), kContext), (QStringList{"1001I", "1002I"}));
}

void TestInterest::customersOfARun_data()
{
    QTest::addColumn<QStringList>("onFile");
    QTest::addColumn<QStringList>("charged");
    // The charges' names are the bare numbers, so IvSName ("C1 NAME") and IvShip1 ("C1 Name") show
    // whether a run takes them from the customer file rather than from the charge.
    QTest::addColumn<QStringList>("invoiced"); // IvCustNo|IvSName|IvShip1 of each invoice, in number order
    QTest::addColumn<QString>("error");
    QTest::newRow("next to each other") << QStringList{"C1", "C2", "C3", "C4"} << QStringList{"C1", "C2", "C3", "C4"} << QStringList{"C1|C1 NAME|C1 Name", "C2|C2 NAME|C2 Name", "C3|C3 NAME|C3 Name", "C4|C4 NAME|C4 Name"} << "";
    QTest::newRow("far apart") << QStringList{"C1", "C2", "C3", "C4", "C5", "C6"} << QStringList{"C2", "C6"} << QStringList{"C2|C2 NAME|C2 Name", "C6|C6 NAME|C6 Name"} << "";
    QTest::newRow("out of order") << QStringList{"C1", "C2", "C3"} << QStringList{"C3", "C1", "C2"} << QStringList{"C3|C3 NAME|C3 Name", "C1|C1 NAME|C1 Name", "C2|C2 NAME|C2 Name"} << "";
    // C2 is on file twice; the second record is named "C2 Again", so "C2 Name" shows the first
    // record was used.
    QTest::newRow("the first of a number") << QStringList{"C1", "C2", "C2"} << QStringList{"C1", "C2"} << QStringList{"C1|C1 NAME|C1 Name", "C2|C2 NAME|C2 Name"} << "";
    // C5 sorts after every customer on file and C35 between C3 and C4; either way the whole run is
    // refused with the named message and nothing is written.
    QTest::newRow("gone past the rows read") << QStringList{"C1", "C2"} << QStringList{"C1", "C2", "C5"} << QStringList{} << "The customer C5 is no longer on file. No interest invoice was created.";
    QTest::newRow("gone among the rows read") << QStringList{"C1", "C3", "C4"} << QStringList{"C1", "C3", "C35"} << QStringList{} << "The customer C35 is no longer on file. No interest invoice was created.";
}

void TestInterest::customersOfARun()
{
    QFETCH(QStringList, onFile);
    QFETCH(QStringList, charged);
    QFETCH(QStringList, invoiced);
    QFETCH(QString, error);
    addRecord(*m_db, "icounter", {{"nxtnum", "1000"}});
    QStringList named;
    for (const QString &number : onFile) {
        // A number on file twice: the first record is the customer.
        addCustomerRecord(*m_db, number, number + (named.contains(number) ? " Again" : " Name"));
        named << number;
    }
    QList<InterestCharge> charges;
    for (const QString &number : charged)
        charges << InterestCharge{number, number, amount("100.00"), amount("1.50")};
    QStringList before;
    for (const char *name : {"Invs", "idetail", "icounter", "Global"})
        before << table(*m_db, QString::fromLatin1(name));
    QString refused;
    // A refused run is caught so its message can be compared; refused stays empty when the run
    // succeeds.
    try {
        GenerateInterestInvoices(*m_db, charges, run(percent(1)), kContext);
    } catch (const DbError &e) {
        refused = e.message();
    }
    QCOMPARE(refused, error);
    if (!error.isEmpty()) {
        QStringList after;
        for (const char *name : {"Invs", "idetail", "icounter", "Global"})
            after << table(*m_db, QString::fromLatin1(name));
        QCOMPARE(after, before);
        return;
    }
    QStringList invoices;
    // Invoices are numbered from A1001I in the order of the charges, so "out of order" expects
    // C3's invoice first.
    for (qsizetype i = 0; i < charged.size(); ++i)
        invoices << recordFields(*m_db, "Invs", "ino", "IvNum", QStringLiteral("A%1I").arg(1001 + i),
                                 {"IvCustNo", "IvSName", "IvShip1"})
                        .join(QLatin1Char('|'));
    QCOMPARE(invoices, invoiced);
}

void TestInterest::rowsPerPage_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QList<int>>("pages");
    // No rows still give one page holding zero rows.
    QTest::newRow("nothing") << 0 << 100 << 10 << 8 << 1000 << QList<int>{0};
    QTest::newRow("one page") << 3 << 100 << 10 << 8 << 1000 << QList<int>{3};
    // Rows start at 100, 110, 120 and 130 and end 8 later; the fourth ends at 138, which is not
    // past the limit of 138.
    QTest::newRow("the last row just fits") << 4 << 100 << 10 << 8 << 138 << QList<int>{4};
    // The fifth row would start at 140 and end at 148, past 138, so it opens a second page.
    QTest::newRow("one row too many") << 5 << 100 << 10 << 8 << 138 << QList<int>{4, 1};
    // With a limit of 130 the fourth row's end of 138 is too far, so each page takes 3 rows and
    // restarts at the first position.
    QTest::newRow("three pages") << 9 << 100 << 10 << 8 << 130 << QList<int>{3, 3, 3};
    // A row of height 50 ends at 150, past 120 even when it is first, yet each page still takes
    // one row, so every row gets placed.
    QTest::newRow("a row taller than the page") << 2 << 100 << 10 << 50 << 120 << QList<int>{1, 1};
}

void TestInterest::rowsPerPage()
{
    QFETCH(int, rows);
    QFETCH(int, first);
    QFETCH(int, step);
    QFETCH(int, height);
    QFETCH(int, limit);
    QTEST(RowsPerPage(rows, first, step, height, limit), "pages");
}

void TestInterest::reportOnOnePage()
{
    RecordingCanvas canvas;
    const QDateTime now(QDate(2024, 6, 30), QTime(14, 5));
    qvn::print::CanvasFont font;
    font.size = 10; // the fake metric: 10 a character, 20 a line
    // Left margin 50 and top margin 60: the company name is drawn at (50, 60).
    DrawInterestReport(canvas, reportOf(2), font, 50, 60, now);
    QCOMPARE(canvas.ops(CanvasOp::BeginDoc).size(), 1);
    QCOMPARE(canvas.ops(CanvasOp::BeginDoc).first().text, QStringLiteral("Interest Charges"));
    QCOMPARE(canvas.ops(CanvasOp::NewPage).size(), 0);
    QCOMPARE(canvas.ops(CanvasOp::EndDoc).size(), 1);
    const QStringList texts = canvas.texts();
    QCOMPARE(texts.mid(0, 3), (QStringList{"Test Co", "Interest Charges Report", "Page 1"}));
    QVERIFY2(texts.at(3).startsWith(QStringLiteral("Date: Sunday, June 30, 2024, ")), qPrintable(texts.at(3)));
    QCOMPARE(texts.at(4), QStringLiteral("Created Invoices Dated: 06/30/2024 and charged 1.50 percent interest."));
    QCOMPARE(texts.last(), QStringLiteral("Report Complete. 2 records printed."));
    // The closing line sits 100 above the page's bottom, at the left margin.
    QCOMPARE(canvas.findText(texts.last())->to, QPoint(50, canvas.pageHeight() - 100));
    const CanvasOp *company = canvas.findText(QStringLiteral("Test Co"));
    QCOMPARE(company->to, QPoint(50, 60));
    QCOMPARE(canvas.findText(QStringLiteral("Page 1"))->to.x(), canvas.pageWidth() - 500);
    // Columns: the first 33 "X" wide, the others 11; amounts right-aligned within 10 "X" of their column.
    const CanvasOp *name = canvas.findText(QStringLiteral("Customer 1"));
    const CanvasOp *cust = canvas.findText(QStringLiteral("C1"));
    const CanvasOp *charge = canvas.findText(QStringLiteral("7.50"));
    const CanvasOp *invoice = canvas.findText(QStringLiteral("1001I"));
    QCOMPARE(name->to.x(), 50);
    QCOMPARE(cust->to.x(), 50 + 330);
    // The charge's column begins after 33 + 11 + 11 characters (550); "7.50" is 4 characters (40)
    // wide, so its right-aligned x is 50 + 330 + 220 + 100 - 40.
    QCOMPARE(charge->to.x(), 50 + 330 + 220 + 100 - 40);
    QCOMPARE(invoice->to.x(), 50 + 330 + 330);
    // "1,000.00" is 8 characters (80) wide and right-aligned in the third column, which starts 440
    // from the margin.
    QCOMPARE(canvas.findText(QStringLiteral("1,000.00"))->to.x(), 50 + 330 + 110 + 100 - 80);
    // Rows stand H + 3 apart; a rule under the header and one over the totals.
    const CanvasOp *second = canvas.findText(QStringLiteral("Customer 2"));
    // 23 is the font's line height of 20 plus 3.
    QCOMPARE(second->to.y() - name->to.y(), 23);
    const QList<CanvasOp> rules = canvas.ops(CanvasOp::LineTo);
    QCOMPARE(rules.size(), 3);
    const int header = canvas.findText(QStringLiteral("Customer Name"))->to.y();
    const int totals = canvas.findText(QStringLiteral("Totals:"))->to.y();
    // Only the second and third rules are placed against the text: one between the header and the
    // first row, one between the last row and the totals.
    QVERIFY(rules.at(1).to.y() > header && rules.at(1).to.y() < name->to.y());
    QVERIFY(rules.at(2).to.y() > second->to.y() && rules.at(2).to.y() < totals);
    for (const CanvasOp &rule : rules) {
        QCOMPARE(rule.from.x(), 50);
        QCOMPARE(rule.to.x(), canvas.pageWidth() - 50);
        QCOMPARE(rule.pen.width, 3);
    }
}

void TestInterest::reportOverSeveralPages()
{
    RecordingCanvas canvas;
    qvn::print::CanvasFont font;
    font.size = 10;
    const int customers = 300;
    DrawInterestReport(canvas, reportOf(customers), font, 50, 50, QDateTime(QDate(2024, 6, 30), QTime(9, 0)));
    // The header block ends at 173; rows of 20 stand 23 apart and a page takes them while they end above 3100.
    const QList<int> pages = RowsPerPage(customers + 1, 173, 23, 20, canvas.pageHeight() - 200);
    QCOMPARE(pages, (QList<int>{127, 127, 47}));
    QCOMPARE(canvas.ops(CanvasOp::NewPage).size(), 2);
    int row = 1;
    for (int p = 1; p <= 3; ++p) {
        // Each page repeats the full header block, so its first row again starts at 173.
        const QStringList texts = canvas.texts(p);
        QCOMPARE(texts.mid(0, 3), (QStringList{"Test Co", "Interest Charges Report", QStringLiteral("Page %1").arg(p)}));
        QVERIFY(texts.contains(QStringLiteral("Customer Name")));
        QVERIFY(texts.at(4).startsWith(QStringLiteral("Created Invoices Dated: ")));
        const QString firstName = QStringLiteral("Customer %1").arg(row);
        QVERIFY2(texts.contains(firstName), qPrintable(firstName));
        QCOMPARE(canvas.findText(firstName)->to.y(), 173);
        row += pages.at(p - 1);
        if (p < 3) {
            QCOMPARE(texts.last(), QStringLiteral("Continued on page %1 ...").arg(p + 1));
            // The first name of the next page must not appear on this one, so no row is drawn
            // twice or skipped.
            QVERIFY(!texts.contains(QStringLiteral("Customer %1").arg(row)));
        } else {
            QCOMPARE(texts.last(), QStringLiteral("Report Complete. 300 records printed."));
            QVERIFY(texts.contains(QStringLiteral("Totals:")));
        }
    }
    // No row is drawn below the limit.
    for (const CanvasOp &op : canvas.ops(CanvasOp::TextOut))
        if (op.text.startsWith(QStringLiteral("Customer ")) && op.text != QStringLiteral("Customer Name"))
            QVERIFY(op.to.y() + 20 <= canvas.pageHeight() - 200);
}

void TestInterest::scanFileInTheWizard()
{
    // Frees the fixture's database and engine first; this test works on the company's own database
    // and aging settings.
    m_db.reset();
    m_engine.reset();
    ManagerTestCompany company;
    AgingDays1 = QStringLiteral("30");
    AgingDays2 = QStringLiteral("60");
    AgingDays3 = QStringLiteral("90");
    // The wizard ages items against the current date, so the items are dated from today rather
    // than from kToday.
    const QDate today = QDate::currentDate();
    addCustomerRecord(company.db(), "C1", "Acme Ltd");
    addItem(company.db(), "A1", "C1", 45, "100.00", QStringLiteral("I"), today);
    addItem(company.db(), "A2", "C1", 75, "200.00", QStringLiteral("I"), today);
    addItem(company.db(), "A3", "C1", 120, "300.00", QStringLiteral("I"), today);
    addItem(company.db(), "A4", "GONE", 120, "80.00", QStringLiteral("I"), today);
    // The wizard is created as the global instance; autoOk answers each message box with OK, and
    // onModal runs the lambda once the wizard is shown modal.
    InterestWiz = new TInterestWiz;
    DialogScript script;
    script.autoOk();
    QStringList seen;
    script.onModal<TInterestWiz>([&](TInterestWiz *wiz) {
        // Before any scan the defaults read "Over 60 Days", 1.50 and .10, and all four items are
        // already collected, GONE's included.
        seen << wiz->days60->text() << wiz->IPct->text().trimmed() << wiz->MinChg->text().trimmed()
             << QString::number(wiz->openItems().size());
        wiz->days60->click();
        // Over 60 counts the 200.00 and 300.00 items for 500.00 and 7.50; GONE's item raises the
        // first message, and the grid holds the customer row plus a totals row.
        wiz->Button1Click();
        seen << wiz->Label3->text() << QString::number(wiz->CustGrid->rowCount());
        for (int c = 0; c < 4; ++c)
            seen << (wiz->CustGrid->item(0, c) ? wiz->CustGrid->item(0, c)->text() : QString());
        // A scan that charges nobody leaves no row behind, not even totals of 0.00.
        wiz->MinChg->setText(QStringLiteral("999.00"));
        wiz->Button1Click();
        seen << wiz->Label3->text() << QString::number(wiz->CustGrid->rowCount());
        // Cancel closes the wizard so ShowModal returns; exactly two messages should have been
        // shown by then.
        return int(qvn::ui::mrCancel);
    });
    qvn::ui::ShowModal(InterestWiz);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(seen, (QStringList{"Over 60 Days", "1.50", ".10", "4",
                                "1 found. Complete data below then select generate button...", "2", "Acme Ltd", "C1",
                                "500.00", "7.50", "No records found.", "0"}));
    QCOMPARE(script.messages().size(), 2);
    QVERIFY2(script.messages().at(0).text.contains(QStringLiteral("GONE")), qPrintable(script.messageTexts().join('|')));
    QCOMPARE(script.messages().at(1).text, QStringLiteral("No records were found."));
    // The global is deleted and cleared so no window survives into the next test.
    delete InterestWiz;
    InterestWiz = nullptr;
    verifyNoTopLevelWindowsLeft();
}

void TestInterest::lostCommitReplyInTheWizard_data()
{
    QTest::addColumn<int>("lose");
    QTest::addColumn<QString>("told");
    QTest::addColumn<bool>("generateAgain");
    QTest::addColumn<int>("invoices");
    // The commit was stored but its reply was lost: the user is told it was stored, and Generate
    // stays disabled over one written invoice.
    QTest::newRow("stored") << int(LostCommitReply::AfterCommit) << qvn::db::Database::lostCommitStoredText() << false << 1;
    // Lost before the commit: nothing was stored, so Generate is enabled again and no invoice
    // exists.
    QTest::newRow("not stored") << int(LostCommitReply::BeforeCommit) << qvn::db::Database::lostCommitText(qvn::db::DbError::Outcome::NotStored) << true << 0;
    // A second run could charge the same interest twice.
    QTest::newRow("server gone") << int(LostCommitReply::ServerGone) << qvn::db::Database::lostCommitText(qvn::db::DbError::Outcome::Unknown) << false << 1;
}

void TestInterest::lostCommitReplyInTheWizard()
{
    QFETCH(int, lose);
    QFETCH(QString, told);
    QFETCH(bool, generateAgain);
    QFETCH(int, invoices);
    m_db.reset();
    m_engine.reset();
    ManagerTestCompany company;
    AgingDays1 = QStringLiteral("30");
    AgingDays2 = QStringLiteral("60");
    AgingDays3 = QStringLiteral("90");
    addCustomerRecord(company.db(), "C1", "Acme Ltd");
    addItem(company.db(), "A1", "C1", 120, "100.00", QStringLiteral("I"), QDate::currentDate());
    InterestWiz = new TInterestWiz;
    DialogScript script;
    script.autoOk();
    if (lose == int(LostCommitReply::AfterCommit))
        script.answer(qvn::ui::mrOk).answer(qvn::ui::mrNo); // told it was stored; no report printed
    bool enabled = false;
    script.onModal<TInterestWiz>([&](TInterestWiz *wiz) {
        wiz->Button1Click();
        // Set only after the scan, so only the commit of Generate loses its reply.
        company.engine->loseCommitReply = LostCommitReply(lose);
        wiz->GenInvClick();
        enabled = wiz->GenInv->isEnabled();
        // If generating closed the wizard, the form's own result is kept; otherwise Cancel closes
        // it.
        return wiz->isVisible() ? int(qvn::ui::mrCancel) : DialogScript::FormResult;
    });
    if (lose == int(LostCommitReply::ServerGone)) // the wait for the server is given up at once
        script.onModal<TServerWait>([](TServerWait *) { return int(qvn::ui::mrCancel); });
    qvn::ui::ShowModal(InterestWiz);
    // Clears the unreachable flag before the database is read below.
    company.engine->unreachable = false;
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts().value(0), told);
    QCOMPARE(enabled, generateAgain);
    // Counts only IvNum values containing "I", which leaves out the seeded item A1 and counts
    // interest invoices alone.
    QCOMPARE(columnOf(company.db(), "Invs", "IvNum").filter(QStringLiteral("I")).size(), invoices);
    delete InterestWiz;
    InterestWiz = nullptr;
    verifyNoTopLevelWindowsLeft();
}

// QTEST_MAIN builds the application object and runs the slots; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestInterest)
#include "tst_interest.moc"
