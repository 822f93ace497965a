// The nineteen report generators over one small company: what each selects and in which order, the filter, the
// date range with its end included, the empty-report messages, the cell layout (nothing cut, columns widened),
// the headings and markers the viewer relies on, and the aging of the Accounts Receivable report.

#include "reports/ReportFixtures.h"
#include "support/DataFolder.h"
#include "support/PrintedPages.h"

#include "platform/core/DateFormat.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "reports/ReportGenerators.h"
#include "shell/common/CompanyGlobals.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using qvn::db::Database;
using qvn::db::Table;

namespace {

using Fields = QList<QPair<const char *, QString>>;

// Every request gets this fixed moment as its clock. The aging invoices are dated back from its
// date, and the second heading is expected to read "Sunday, June 30, 2024, 10:00 AM", so no case
// depends on the real time.
const QDateTime kNow(QDate(2024, 6, 30), QTime(10, 0));

// An invoice header: number, type, sort date, customer, short name, key code, net, tax, total, paid, balance, paid
// date, tax rate; more fields after them.
Fields invoice(const char *num, const char *tran, const QDate &date, const char *cust, const char *sname,
               const char *key, const char *net, const char *tax, const char *tot, const char *paid,
               const char *balance, const QString &paidDate = QString(), const char *rate = "")
{
    // The one QDate fills both the yyyy/MM/dd sort date and the MM/dd/yyyy shown date, so the two
    // always agree; march(5) gives "2024/03/05" and "03/05/2024". Amounts stay text, so a value
    // that is no number ("1.OO") can still be stored. With no paid date and no rate the fields are
    // written empty.
    return {{"IvNum", QString::fromLatin1(num)},
            {"IvTran", QString::fromLatin1(tran)},
            {"IvSortDt", date.toString(QStringLiteral("yyyy/MM/dd"))},
            {"IvDate", date.toString(QStringLiteral("MM/dd/yyyy"))},
            {"IvCustNo", QString::fromLatin1(cust)},
            {"IvSName", QString::fromLatin1(sname)},
            {"IvSKey", QString::fromLatin1(key)},
            {"IvNet", QString::fromLatin1(net)},
            {"IvTax", QString::fromLatin1(tax)},
            {"IvTot", QString::fromLatin1(tot)},
            {"IvPaid", QString::fromLatin1(paid)},
            {"IvBalDue", QString::fromLatin1(balance)},
            {"IvPdDate", paidDate},
            {"IvTaxRt", QString::fromLatin1(rate)}};
}

// Gives a day of March 2024; most of the March invoices are dated this way.
QDate march(int day)
{
    return QDate(2024, 3, day);
}

Fields line(const char *num, const char *date, const char *type, const char *cust, const char *sname, const char *code,
            const char *desc, const char *quan, const char *price, const char *extend, const char *cost)
{
    // The date comes in already in yyyy/MM/dd form. Empty strings are stored as they are, which is
    // how a line gets no product code and no figures.
    return {{"DtlInvNum", QString::fromLatin1(num)},   {"DtlDate", QString::fromLatin1(date)},
            {"DtlType", QString::fromLatin1(type)},    {"DtlCustNo", QString::fromLatin1(cust)},
            {"DtlSName", QString::fromLatin1(sname)},  {"DtlPCode", QString::fromLatin1(code)},
            {"DtlDesc", QString::fromLatin1(desc)},    {"DtlQuan", QString::fromLatin1(quan)},
            {"DtlUnitPr", QString::fromLatin1(price)}, {"DtlExtend", QString::fromLatin1(extend)},
            {"DtlPCost", QString::fromLatin1(cost)}};
}

Fields order(const char *num, const char *date, const char *vend, const char *sname, const char *key, const char *tot,
             const char *required, const char *received)
{
    // The type is always "O", the net equals the total, and the tax is 0.00. An empty required or
    // received date is stored empty, which the commitment and unreceived cases count on.
    return {{"IvNum", QString::fromLatin1(num)},       {"IvTran", QStringLiteral("O")},
            {"IvSortDt", QString::fromLatin1(date)},   {"IvCustNo", QString::fromLatin1(vend)},
            {"IvSName", QString::fromLatin1(sname)},   {"IvSKey", QString::fromLatin1(key)},
            {"IvNet", QString::fromLatin1(tot)},       {"IvTax", QStringLiteral("0.00")},
            {"IvTot", QString::fromLatin1(tot)},       {"PODateReq", QString::fromLatin1(required)},
            {"PORecDt", QString::fromLatin1(received)}};
}

Fields poLine(const char *type, const char *num, const char *date, const char *code, const char *desc, const char *quan,
              const char *price, const char *extend, const char *recQuan, const char *recDate, const char *recNum)
{
    // The vendor follows from the order number alone: "PO2" goes to V2/Bolts and every other
    // number, the later POMANY and "pomany" included, goes to V1/Acme.
    const bool acme = QByteArray(num) != "PO2";
    return {{"DtlType", QString::fromLatin1(type)},
            {"DtlPONum", QString::fromLatin1(num)},
            {"DtlDate", QString::fromLatin1(date)},
            {"DtlPCode", QString::fromLatin1(code)},
            {"DtlVendNo", acme ? "V1" : "V2"},
            {"DTLSName", acme ? "Acme" : "Bolts"},
            {"DtlDesc2", QString::fromLatin1(desc)},
            {"DtlQuan", QString::fromLatin1(quan)},
            {"DtlUnitPr", QString::fromLatin1(price)},
            {"DtlExtend", QString::fromLatin1(extend)},
            {"DtlRecQuan", QString::fromLatin1(recQuan)},
            {"DtlRecDate", QString::fromLatin1(recDate)},
            {"DtlRecNum", QString::fromLatin1(recNum)}};
}

Fields product(const char *code, const char *noStock, const char *noDeplete, const char *onHand, const char *most,
               const char *least, const char *target, const char *cost = "1.00", const char *sell = "2.00",
               const char *loc = "Shelf A")
{
    // The description is "Item " plus the code, unless the caller appends a later ProdDesc. Cost,
    // sell price and location default to 1.00, 2.00 and "Shelf A", and the price type is always
    // "L".
    return {
        {"ProdCode", QString::fromLatin1(code)},     {"ProdDesc", QStringLiteral("Item ") + QString::fromLatin1(code)},
        {"PNoStock", QString::fromLatin1(noStock)},  {"PNoDeplet", QString::fromLatin1(noDeplete)},
        {"ProdOnHand", QString::fromLatin1(onHand)}, {"PMaxQuan", QString::fromLatin1(most)},
        {"PMinQuan", QString::fromLatin1(least)},    {"PTarQuan", QString::fromLatin1(target)},
        {"PCost", QString::fromLatin1(cost)},        {"ProdSell", QString::fromLatin1(sell)},
        {"PLoc", QString::fromLatin1(loc)},          {"PPriceTyp", QStringLiteral("L")}};
}

// Row 0 holds the captions (see cellsKeepEveryCharacter), so the walk starts at row 1. value(c)
// yields an empty cell on a row shorter than c, and trimming drops the padding the generators add
// for width, so the expected lists hold bare values in walk order.
QStringList cellsOf(const ReportData &data, int c)
{
    QStringList out;
    for (qsizetype r = 1; r < data.rows.size(); ++r)
        out << data.rows[r].value(c).trimmed();
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. The stored texts and the
// data-driven cases therefore see only the fixture from initTestCase, and the cases that add
// records come after them.
class TestGenerators : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void dispatch();
    // Before the cases that add records.
    void textOutput_data();
    void textOutput();
    void sales_data();
    void sales();
    void purchasing_data();
    void purchasing();
    void headingsAndMarkers_data();
    void headingsAndMarkers();
    void cellsKeepEveryCharacter();
    void receivablesAging_data();
    void receivablesAging();
    void badAmountStops();
    void depositWithoutPaidDateOnce();
    // Last: it adds a product.
    void everyReportPrinted_data();
    void everyReportPrinted();
    void unreceivedOrderOfManyLines();
    // Last: it adds several hundred documents and lines of 2026.
    void walkCrossesPageEdges_data();
    void walkCrossesPageEdges();

private:
    // Appends one record to the named table and posts it; the lambda in walkCrossesPageEdges does
    // the same on tables it keeps open.
    void add(const char *table, const Fields &fields);
    // Looks up the generator by its exact name and hands it one request carrying the fixed company
    // name and clock. The defaults are month-first dates, no filter and all products.
    ReportOutcome run(const QString &report, const QString &from, const QString &to, const QString &filter = {},
                      const QString &dateOrder = QStringLiteral("M"), bool stockOnly = false);
    // Shared body of sales() and purchasing(); it reads the columns declared by addCaseColumns.
    void runCases();
    void addCaseColumns();

    // Holds the folder whose engine the database is opened on; it must outlive m_db.
    std::unique_ptr<qvn::test::DataFolder> m_data;
    std::unique_ptr<Database> m_db;
};

// Each call opens its own Table, so a record is posted before the next add begins. A field is
// found by its name as written in Fields.
void TestGenerators::add(const char *table, const Fields &fields)
{
    Table t(m_db.get(), QString::fromLatin1(table));
    t.open();
    t.append();
    for (const auto &[name, value] : fields)
        t.fieldByName(QString::fromLatin1(name)).setAsString(value);
    t.post();
}

// Builds the one company that every case reads. The aging globals carry stray blanks (" 30", "90
// "), and the aging cases still expect the Current, 31-60, 61-90 and Over 90 bands. "Over 90" is
// not set here.
void TestGenerators::initTestCase()
{
    m_data = std::make_unique<qvn::test::DataFolder>();
    m_db = std::make_unique<Database>(m_data->engine());
    AgingDays1 = QStringLiteral(" 30");
    AgingDays2 = QStringLiteral("60");
    AgingDays3 = QStringLiteral("90 ");
    AgingCaption1 = QStringLiteral("Current");
    AgingCaption2 = QStringLiteral("31-60");
    AgingCaption3 = QStringLiteral("61-90");

    // Invoice lines: the day before the range, a sub-total written in mixed case, a quote and a repeat master on
    // the first day, a line without product code or figures under a number that holds "AB", a line of a billion.
    add("idetail", line("A100", "2024/03/04", "I", "C1", "Abbott", "WIDGET", "Widget", "1", "5.00", "5.00", "2.00"));
    // A101 holds a product line and, on the same day, a "Sub-Total" line with no code and no cost.
    // The sales case for 03/05 expects A101 once, and the profit sums leave the sub-total out.
    add("idetail",
        line("A101", "2024/03/05", "I", "C1", "Abbott", "WIDGET", "Widget blue", "2", "10.00", "20.00", "4.00"));
    add("idetail", line("A101", "2024/03/05", "I", "C1", "Abbott", "", "Sub-Total", "1", "20.00", "20.00", ""));
    // The quote line Q1 and the repeat master line R1 share 03/05 with A101. The sales report
    // skips both, and the quote detail list shows only Q1.
    add("idetail", line("Q1", "2024/03/05", "Q", "C2", "Zed", "BOLT", "Bolt quoted", "3", "1.50", "4.50", "1.00"));
    add("idetail", line("R1", "2024/03/05", "R", "C2", "Zed", "BOLT", "Repeat bolt", "1", "1.00", "1.00", "1.00"));
    // No product code and empty figures: the sales report is expected to show "*None*" and a
    // quantity of "0.000". The number holds "AB", which a filter of "ab" must find.
    add("idetail", line("CAB12", "2024/03/06", "G", "C2", "Zed", "", "Service", "", "", "", ""));
    // 100 × 12345678.9 = 1234567890, so the extended amount matches the quantity and unit price.
    // The cases check that it prints whole as "1,234,567,890.00".
    add("idetail",
        line("BIGNUMBER1", "2024/03/07", "I", "C3", "Rich", "GOLD", "Gold bar", "100", "12345678.9", "1234567890", ""));
    // A102 on 03/08 lies the day after a 03/05–03/07 range, so it shows that the end date is
    // included and the next day is not.
    add("idetail", line("A102", "2024/03/08", "I", "C1", "Abbott", "WIDGET", "Widget", "1", "5.00", "5.00", "2.00"));

    // Documents of March; the aging invoices lie after the 25th (they are dated back from kNow).
    add("Invs", invoice("PAID1", "I", march(1), "C1", "Abbott", "", "180.00", "20.00", "200.00", "200.00", "0.00",
                        "2024/03/10", "10"));
    add("Invs", invoice("INV1", "I", march(5), "C1", "Abbott", "NORTH", "100.00", "10.00", "110.00", "0.00", "110.00"));
    // ZERO1 (type I) and GEN0 (type G) both total 0.00. The register expects ZERO1 and not GEN0,
    // while the key code inquiry drops both.
    add("Invs", invoice("ZERO1", "I", march(6), "C2", "Zed", "", "0.00", "0.00", "0.00", "0.00", "0.00"));
    add("Invs", invoice("GEN0", "G", march(6), "C2", "Zed", "", "0.00", "0.00", "0.00", "0.00", "0.00"));
    add("Invs", invoice("QT1", "Q", march(6), "C2", "Zed", "", "30.00", "0.00", "30.00", "0.00", "30.00"));
    // A deposit whose balance is negative. DEP1 stays unposted and is expected among the
    // receivables at 115 days (March 7 to June 30: 24 + 30 + 31 + 30).
    add("Invs",
        invoice("DEP1", "D", march(7), "C1", "Abbott", "", "50.00", "0.00", "50.00", "50.00", "-50.00", "2024/03/07"));
    // The same deposit marked posted with IvPostFlg "P"; the aging cases expect it not to be
    // listed.
    Fields posted = invoice("DEP2", "D", march(7), "C2", "Zed", "", "60.00", "0.00", "60.00", "60.00", "-60.00",
                            "2024/03/07");
    posted.append({"IvPostFlg", QStringLiteral("P")});
    add("Invs", posted);
    // Part paid, with a paid date of 03/09 and a rate of 5. The payment and tax cases expect it
    // once, and the receivable report leaves it out.
    add("Invs", invoice("PART1", "I", march(8), "C1", "Abbott", "SOUTH", "95.00", "5.00", "100.00", "40.00", "60.00",
                        "2024/03/09", "5"));
    // Part paid but with no paid date. The Payment Register is expected to date it 2024/03/12, its
    // own document date.
    add("Invs", invoice("PART2", "I", march(12), "C2", "Zed", "", "80.00", "0.00", "80.00", "30.00", "50.00"));
    add("Invs", invoice("BIGNUMBER1", "I", march(20), "C3", "Rich", "", "1234567890", "0.00", "1234567890", "0.00",
                        "1234567890"));
    add("Invs",
        invoice("TWELVE", "I", march(21), "C3", "Rich", "", "12345678.9", "0.00", "12345678.9", "0.00", "12345678.9"));
    // A repeat master with a monthly kind and a next due date. RPT2 below stores no kind, and the
    // repeat case expects "M" and "D" for the two.
    Fields monthly = invoice("RPT1", "R", march(1), "C1", "Abbott", "", "25.00", "0.00", "25.00", "0.00", "0.00");
    monthly += Fields{{"Ivrtype", QStringLiteral("M")},
                      {"IvRNextDue", QStringLiteral("04/01/2024")},
                      {"IvRCreated", QStringLiteral("3")}};
    add("Invs", monthly);
    add("Invs", invoice("RPT2", "R", march(2), "C2", "Zed", "", "26.00", "0.00", "26.00", "0.00", "0.00"));
    // Dates taken back from June 30: AGE30 → May 31, AGE31 → May 30, AGE90 → April 1, AGE91 →
    // March 31 and FUT2 → July 2. Each one sits on one side of a band edge, and all lie after
    // March 25, outside the register ranges.
    const QDate today = kNow.date();
    for (const auto &[num, days] :
         QList<QPair<const char *, int>>{{"AGE30", 30}, {"AGE31", 31}, {"AGE90", 90}, {"AGE91", 91}, {"FUT2", -2}})
        add("Invs", invoice(num, "I", today.addDays(-days), "C4", "Aged", "", "1.00", "0.00", "1.00", "0.00", "1.00"));

    // Purchase orders: PO2 without a total, PO3 received, PO4 without a required date, and two ten-character
    // numbers that share their first nine characters (the second received).
    add("PORec", order("PO1", "2024/03/05", "V1", "Acme", "K1", "11.00", "2024/03/10", ""));
    add("PORec", order("PO2", "2024/03/06", "V2", "Bolts", "", "0.00", "2024/03/11", ""));
    add("PORec", order("PO3", "2024/03/07", "V1", "Acme", "", "30.00", "2024/03/12", "2024/03/09"));
    add("PORec", order("PO4", "2024/03/08", "V2", "Bolts", "", "40.00", "", ""));
    add("PORec", order("POLONG0001", "2024/03/09", "V1", "Acme", "", "50.00", "2024/03/13", ""));
    add("PORec", order("POLONG0002", "2024/03/10", "V1", "Acme", "", "5.00", "2024/03/14", "2024/03/15"));
    // PO1 ordered 10 and received 6 on 03/06 under AR1. The "L" row below receives 4 more on 03/07
    // under AR2, and the unreceived case expects open figures of 4.00 (10 − 6) and −4.00 for that
    // receipt row.
    add("PODetRec",
        poLine("P", "PO1", "2024/03/05", "WIDGET", "Widget", "10", "1.00", "10.00", "6", "2024/03/06", "AR1"));
    add("PODetRec", poLine("P", "PO2", "2024/03/06", "BOLT", "Bolt", "5", "0.00", "0.00", "0", "", ""));
    // PO3's only line is fully received (3 of 3), so PO3 never shows among the unreceived items.
    add("PODetRec",
        poLine("P", "PO3", "2024/03/07", "NUT", "Nut", "3", "10.00", "30.00", "3", "2024/03/09", "Auto-Rec"));
    add("PODetRec", poLine("P", "POLONG0001", "2024/03/09", "GEAR", "Gear", "2", "25.00", "50.00", "0", "", ""));
    add("PODetRec",
        poLine("P", "POLONG0002", "2024/03/10", "CHAIN", "Chain", "1", "5.00", "5.00", "1", "2024/03/15", "AR3"));
    // A receipt row with no date and no order figures. The unreceived case expects it to take its
    // order's date (2024/03/05) from PO1's first line, and the receiving case shows its quantity
    // as 0.000.
    add("PODetRec", poLine("L", "PO1", "", "WIDGET", "Widget", "", "", "", "4", "2024/03/07", "AR2"));

    // Products, read in code order.
    add("Products", product("OVER", "N", "N", "15", "10", "2", "8"));
    add("Products", product("NOMAX", "N", "N", "15", "0", "2", "8"));
    add("Products", product("X", "N", "N", "3", "1", "5", "20"));
    add("Products", product("EQUAL", "N", "N", "5", "0", "5", "20"));
    add("Products", product("LOWY", "y", "N", "1", "0", "5", "10"));
    add("Products", product("BLANKFLAG", "", "", "1", "0", "3", "4"));
    add("Products", product("NODEP", "N", "T", "-2", "0", "0", "0", "1.50", "1,200.00", " "));
}

// The database is released before the folder whose engine it was opened on.
void TestGenerators::cleanupTestCase()
{
    m_db.reset();
    m_data.reset();
}

// An unknown name aborts the whole run through qFatal rather than failing one row, since every
// later step needs a generator.
ReportOutcome TestGenerators::run(const QString &report, const QString &from, const QString &to, const QString &filter,
                                  const QString &dateOrder, bool stockOnly)
{
    const ReportGenerator generator = FindReportGenerator(report);
    if (!generator)
        qFatal("no generator for %s", qPrintable(report));
    ReportRequest request;
    request.fromText = from;
    request.toText = to;
    request.filterText = filter;
    request.dateOrder = dateOrder;
    request.stockOnly = stockOnly;
    request.companyName = QStringLiteral("Test Company");
    request.now = kNow;
    return generator(*m_db, request);
}

// All 19 names must map to different, non-null generators. The lookup is exact: changed case or a
// trailing blank finds nothing.
void TestGenerators::dispatch()
{
    const QStringList names{"Accounts Receivable", "Invoice Register",    "Invoice Key Code Inquiry",
                            "Sales Report",        "Payment Register",    "Tax Report",
                            "Profit Report",       "Repeat Billing List", "Quote List",
                            "Quote Detail List",   "PO Register",         "Purchase Detail",
                            "Receiving Report",    "Inventory Report",    "PO Key Code Inquiry",
                            "Overstock Report",    "Commitment Report",   "Reorder Report",
                            "Unreceived PO Items"};
    QSet<ReportGenerator> distinct;
    for (const QString &name : names)
        distinct.insert(FindReportGenerator(name));
    QCOMPARE(distinct.size(), 19);
    QVERIFY(!distinct.contains(nullptr));
    QVERIFY(!FindReportGenerator(QStringLiteral("sales report")));
    QVERIFY(!FindReportGenerator(QStringLiteral("Sales Report ")));
}

namespace {

const char *const kReports[] = {
    "Accounts Receivable", "Invoice Register", "Invoice Key Code Inquiry", "Sales Report",       "Payment Register",
    "Tax Report",          "Profit Report",    "Repeat Billing List",      "Quote List",         "Quote Detail List",
    "PO Register",         "Purchase Detail",  "Receiving Report",         "Inventory Report",   "PO Key Code Inquiry",
    "Overstock Report",    "Commitment Report", "Reorder Report",          "Unreceived PO Items"};

// The text files of every report as they were written before the generators were reshaped; a change to any cell,
// heading, width or total shows here.
const QString kTextsFile = QStringLiteral(QVN_FIXTURES "/reports/report-texts.txt");

// Gathers the lines under each "=== name" heading, dropping anything before the first heading. A
// missing file gives an empty map, so every row then fails with "no stored text".
QMap<QString, QStringList> storedTexts()
{
    QMap<QString, QStringList> out;
    QFile f(kTextsFile);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QString name;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("=== ")))
            name = line.mid(4);
        else if (!name.isEmpty())
            out[name].append(line);
    }
    // The writer ends the file with a newline, and the split turns that into an empty last
    // element; it is dropped here.
    for (QStringList &lines : out)
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    return out;
}

} // namespace

// Five rows per report, 95 in all. The data tag is the key under which the texts file stores each
// row's lines.
void TestGenerators::textOutput_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("dateOrder");
    QTest::addColumn<int>("sortColumn"); // -1: as the generator hands it over, else after the viewer's pass
    for (const char *report : kReports) {
        QTest::addRow("%s", report) << QString::fromLatin1(report) << QString() << QStringLiteral("M") << -1;
        QTest::addRow("%s, filtered", report) << QString::fromLatin1(report) << QStringLiteral("a")
                                              << QStringLiteral("M") << -1;
        QTest::addRow("%s, day first", report) << QString::fromLatin1(report) << QString() << QStringLiteral("D")
                                               << -1;
        QTest::addRow("%s, by column 0", report) << QString::fromLatin1(report) << QString() << QStringLiteral("M")
                                                 << 0;
        QTest::addRow("%s, by column 2", report) << QString::fromLatin1(report) << QString() << QStringLiteral("M")
                                                 << 2;
    }
}

// Every report's text file, compared line by line with the stored one. QVN_STORE_REPORT_TEXTS=1 writes the file
// anew from what the generators make now (only ever from a tree whose reports are known to be right).
void TestGenerators::textOutput()
{
    QFETCH(QString, report);
    QFETCH(QString, filter);
    QFETCH(QString, dateOrder);
    QFETCH(int, sortColumn);
    const bool dayFirst = dateOrder == QLatin1String("D");
    const ReportOutcome outcome = run(report, QStringLiteral("01/01/2000"), dayFirst ? QStringLiteral("31/12/2024") : QStringLiteral("12/31/2024"), filter,
                                      dateOrder);
    QStringList lines;
    // An empty report is stored as two lines, its caption and its text.
    if (!outcome.data) {
        lines << outcome.emptyCaption << outcome.emptyText;
    } else {
        ReportSheet sheet = ReportSheet::fromData(*outcome.data, report);
        // The viewer's pass sorts the sheet on the given column. The chart it fills is not
        // checked.
        if (sortColumn >= 0) {
            TopTenTable chart;
            RunReportPass(sheet, sortColumn, true, chart);
        }
        lines = ReportTextLines(sheet);
        // The cells as the grid holds them, every blank kept, and the markers the viewer goes by.
        const ReportData &d = *outcome.data;
        // Example: "--- markers 9 5 8 [2,3,4]" for the Sales Report. "none" stands for sort
        // columns that were never set, and " red" marks a filtered third heading.
        lines << QStringLiteral("--- markers %1 %2 %3 [%4]%5")
                     .arg(d.columnCount)
                     .arg(d.lastKeyColumn)
                     .arg(d.lastNumericColumn)
                     .arg(d.sortColumns.value_or(QStringList{QStringLiteral("none")}).join(QLatin1Char(',')))
                     .arg(d.head3Filtered ? QStringLiteral(" red") : QString());
        // Raw rows are recorded only on unsorted rows, because the pass changes the sheet and not
        // the data.
        if (sortColumn < 0)
            for (const RowCells &row : d.rows)
                lines << row.toList().join(QLatin1Char('|'));
    }
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    // Collects every row written so far in this run, so each rewrite of the file holds all tags
    // seen; after the last row the file is complete.
    static QMap<QString, QStringList> written;
    if (qEnvironmentVariableIsSet("QVN_STORE_REPORT_TEXTS")) {
        written[name] = lines;
        QDir().mkpath(QFileInfo(kTextsFile).path());
        QFile f(kTextsFile);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (auto it = written.cbegin(); it != written.cend(); ++it)
            f.write((QStringLiteral("=== ") + it.key() + QLatin1Char('\n') + it.value().join(QLatin1Char('\n')) +
                     QLatin1Char('\n'))
                        .toUtf8());
        return;
    }
    // Read once and shared by every row.
    static const QMap<QString, QStringList> stored = storedTexts();
    QVERIFY2(stored.contains(name), qPrintable(QStringLiteral("no stored text for ") + name));
    QCOMPARE(lines, stored.value(name));
}

// The columns shared by the sales and purchasing cases. An empty message means the report is
// expected to have data.
void TestGenerators::addCaseColumns()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("dateOrder");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("stockOnly");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("cells"); // the column's trimmed cells in walk order
    QTest::addColumn<QString>("message");   // an empty report: "<caption>: <text>", " [From]" when it focuses From
}

void TestGenerators::runCases()
{
    QFETCH(QString, report);
    QFETCH(QString, dateOrder);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, filter);
    QFETCH(bool, stockOnly);
    QFETCH(int, column);
    QFETCH(QStringList, cells);
    QFETCH(QString, message);
    const ReportOutcome outcome = run(report, from, to, filter, dateOrder, stockOnly);
    // An empty report is checked by its caption, its text and whether it puts focus on the From
    // date; an unexpected row fails QVERIFY.
    if (!message.isEmpty()) {
        QVERIFY(!outcome.data);
        QCOMPARE(outcome.emptyCaption + QStringLiteral(": ") + outcome.emptyText +
                     (outcome.focusFromDate ? QStringLiteral(" [From]") : QString()),
                 message);
        return;
    }
    QVERIFY(outcome.data);
    QCOMPARE(cellsOf(*outcome.data, column), cells);
}

void TestGenerators::sales_data()
{
    addCaseColumns();
    const QString none = QStringLiteral("No matching records found for the dates entered.");
    const QString noneFiltered = QStringLiteral(
        "No matching FILTERED records found for the dates entered. Clear the filter and try again.");

    // On 03/05 only A101's product line is left: the sub-total, Q1 and R1 are expected out.
    QTest::newRow("sales: one day, sub-total, quote and master left out") << "Sales Report" << "M" << "03/05/2024" << "03/05/2024" << "" << false << 3 << QStringList{"A101"} << "";
    QTest::newRow("sales: end date included, day after not") << "Sales Report" << "M" << "03/05/2024" << "03/07/2024" << "" << false << 3 << QStringList{"A101", "CAB12", "BIGNUMBER1"} << "";
    QTest::newRow("sales: day-first dates") << "Sales Report" << "D" << "05/03/2024" << "05/03/2024" << "" << false << 3 << QStringList{"A101"} << "";
    // The filter " ab " is trimmed and matched in any case inside the short name (Abbott) and the
    // number (CAB12). The unpadded dates 3/4 and 3/8 are read too.
    QTest::newRow("sales: filter as substring in any case") << "Sales Report" << "M" << "3/4/2024" << "3/8/2024" << " ab " << false << 3 << QStringList{"A100", "A101", "CAB12", "A102"} << "";
    QTest::newRow("sales: no product code") << "Sales Report" << "M" << "03/06/2024" << "03/06/2024" << "" << false << 0 << QStringList{"*None*"} << "";
    QTest::newRow("sales: empty figures") << "Sales Report" << "M" << "03/06/2024" << "03/06/2024" << "" << false << 7 << QStringList{"0.000"} << "";
    QTest::newRow("sales: a billion kept whole") << "Sales Report" << "M" << "03/07/2024" << "03/07/2024" << "" << false << 8 << QStringList{"1,234,567,890.00"} << "";
    QTest::newRow("sales: unit price of three decimals") << "Sales Report" << "M" << "03/07/2024" << "03/07/2024" << "" << false << 6 << QStringList{"12,345,678.900"} << "";
    // The empty-range message of the sales report also asks for focus on From.
    QTest::newRow("sales: nothing in range") << "Sales Report" << "M" << "04/01/2024" << "04/30/2024" << "" << false << 0 << QStringList{} << "Sales Report: " + none + " [From]";
    QTest::newRow("sales: filter finds nothing") << "Sales Report" << "M" << "03/01/2024" << "03/31/2024" << "zzz" << false << 0 << QStringList{} << "Sales Report: " + noneFiltered + " [From]";
    QTest::newRow("quote detail: quote lines only") << "Quote Detail List" << "M" << "03/01/2024" << "03/31/2024" << "" << false << 3 << QStringList{"Q1"} << "";
    QTest::newRow("quote detail: empty") << "Quote Detail List" << "M" << "03/06/2024" << "03/31/2024" << "" << false << 0 << QStringList{} << "Quote Detail List: " + none + " [From]";
    QTest::newRow("profit: sub-total left out of the sums") << "Profit Report" << "M" << "03/05/2024" << "03/07/2024" << "" << false << 2 << QStringList{"A101", "CAB12", "BIGNUMBER1"} << "";
    QTest::newRow("profit: net profit") << "Profit Report" << "M" << "03/05/2024" << "03/07/2024" << "" << false << 8 << QStringList{"12.00", "0.00", "1,234,567,890.00"} << "";
    QTest::newRow("profit: cost") << "Profit Report" << "M" << "03/05/2024" << "03/07/2024" << "" << false << 6 << QStringList{"8.00", "0.00", "0.00"} << "";
    // The profit report has its own empty message and does not ask for focus on From.
    QTest::newRow("profit: empty") << "Profit Report" << "M" << "04/01/2024" << "04/02/2024" << "" << false << 0 << QStringList{} << "Profit Report: No product sales found for the specified period.";
    QTest::newRow("quote list") << "Quote List" << "M" << "03/01/2024" << "03/25/2024" << "" << false << 1 << QStringList{"QT1"} << "";
    // Between 03/01 and 03/25 the register lists invoices and deposits in date order. GEN0 is left
    // out for its zero total, and QT1, RPT1 and RPT2 are not listed.
    QTest::newRow("register: zero total only for I") << "Invoice Register" << "M" << "03/01/2024" << "03/25/2024" << "" << false << 1 << QStringList{"PAID1", "INV1", "ZERO1", "DEP1", "DEP2", "PART1", "PART2", "BIGNUMBER1", "TWELVE"} << "";
    QTest::newRow("register: filter on short name") << "Invoice Register" << "M" << "03/01/2024" << "03/25/2024" << "RIC" << false << 6 << QStringList{"1,234,567,890.00", "12,345,678.90"} << "";
    // From 03/01 to 03/08 the documents without a key code show "*none*"; ZERO1 and GEN0 are
    // dropped for their zero totals.
    QTest::newRow("key code: no zero totals") << "Invoice Key Code Inquiry" << "M" << "03/01/2024" << "03/08/2024" << "" << false << 0 << QStringList{"*none*", "NORTH", "*none*", "*none*", "SOUTH"} << "";
    QTest::newRow("key code: empty") << "Invoice Key Code Inquiry" << "M" << "03/06/2024" << "03/06/2024" << "" << false << 0 << QStringList{} << "Invoice Key Code Report: " + none + " [From]";
    // The rows run in payment-date order: DEP1 and DEP2 (03/07), PART1 (03/09), PAID1 (03/10),
    // PART2 (03/12 by its document date).
    QTest::newRow("payments: part payment once, one without paid date") << "Payment Register" << "M" << "03/01/2024" << "03/25/2024" << "" << false << 1 << QStringList{"DEP1", "DEP2", "PART1", "PAID1", "PART2"} << "";
    QTest::newRow("payments: dates") << "Payment Register" << "M" << "03/01/2024" << "03/25/2024" << "" << false << 0 << QStringList{"2024/03/07", "2024/03/07", "2024/03/09", "2024/03/10", "2024/03/12"} << "";
    QTest::newRow("tax: taxed part payment once") << "Tax Report" << "M" << "03/01/2024" << "03/25/2024" << "" << false << 2 << QStringList{"5 %", "10 %"} << "";
    QTest::newRow("tax: filter on the rate") << "Tax Report" << "M" << "03/01/2024" << "03/25/2024" << "10" << false << 1 << QStringList{"PAID1"} << "";
    QTest::newRow("repeat: masters and their kind") << "Repeat Billing List" << "M" << "" << "" << "" << false << 7 << QStringList{"M", "D"} << "";
    QTest::newRow("repeat: filtered empty") << "Repeat Billing List" << "M" << "" << "" << "nobody" << false << 0 << QStringList{} << "Repeat Billing List: No FILTERED repeat billing master invoices were " "found. Clear the filter and try again.";
    QTest::newRow("receivable: filtered empty") << "Accounts Receivable" << "M" << "" << "" << "nobody" << false << 0 << QStringList{} << "Accounts Receivable Report: No FILTERED open items were found. Clear the filter and try again.";
    // "31-6" is expected to match the "31-60" category caption, and only AGE31 falls in that band.
    QTest::newRow("receivable: filter on the category") << "Accounts Receivable" << "M" << "" << "" << "31-6" << false << 1 << QStringList{"AGE31"} << "";
}

void TestGenerators::sales()
{
    runCases();
}

void TestGenerators::purchasing_data()
{
    addCaseColumns();
    const QString none = QStringLiteral("No matching records found.");

    // PO1 is listed twice, once for its ordered line and once for its receipt row. POLONG0002 is
    // received while POLONG0001 is not, so the orders are told apart by the whole ten-character
    // number.
    QTest::newRow("unreceived: rows of open orders by their whole number") << "Unreceived PO Items" << "M" << "" << "" << "" << false << 0 << QStringList{"PO1", "PO1", "PO2", "POLONG0001"} << "";
    QTest::newRow("unreceived: open amounts, receipt row negative") << "Unreceived PO Items" << "M" << "" << "" << "" << false << 6 << QStringList{"4.00", "-4.00", "5.00", "2.00"} << "";
    QTest::newRow("unreceived: order date from its first line") << "Unreceived PO Items" << "M" << "" << "" << "" << false << 1 << QStringList{"2024/03/05", "2024/03/05", "2024/03/06", "2024/03/09"} << "";
    QTest::newRow("unreceived: filtered empty") << "Unreceived PO Items" << "M" << "" << "" << "nothing" << false << 0 << QStringList{} << "Unreceived PO Items: No matching FILTERED records found. Clear the filter and try again.";
    // 03/05–03/09 takes in PO1 through PO4 and POLONG0001. PO2 is listed despite its zero total,
    // and POLONG0002 on 03/10 is outside the range.
    QTest::newRow("po register: zero total of an order listed") << "PO Register" << "M" << "03/05/2024" << "03/09/2024" << "" << false << 1 << QStringList{"PO1", "PO2", "PO3", "PO4", "POLONG0001"} << "";
    QTest::newRow("po register: filter does not search the number") << "PO Register" << "M" << "03/05/2024" << "03/09/2024" << "po1" << false << 0 << QStringList{} << "PO Register: " + none + " [From]";
    // Over the same range PO2 is dropped for its zero total, leaving K1 and three "*none*".
    QTest::newRow("po key code: no zero totals") << "PO Key Code Inquiry" << "M" << "03/05/2024" << "03/09/2024" << "" << false << 0 << QStringList{"K1", "*none*", "*none*", "*none*"} << "";
    QTest::newRow("po key code: empty") << "PO Key Code Inquiry" << "M" << "03/06/2024" << "03/06/2024" << "" << false << 0 << QStringList{} << "PO Key Code Report: No matching records found for the dates entered. [From]";
    // Required dates from 03/10 to 03/14. PO3 and POLONG0002 are received and PO4 has no required
    // date, so PO1, PO2 and POLONG0001 remain.
    QTest::newRow("commitment: received and undated orders left out") << "Commitment Report" << "M" << "03/10/2024" << "03/14/2024" << "" << false << 1 << QStringList{"PO1", "PO2", "POLONG0001"} << "";
    QTest::newRow("commitment: required date in column 0") << "Commitment Report" << "M" << "03/10/2024" << "03/10/2024" << "" << false << 0 << QStringList{"2024/03/10"} << "";
    // Ordered lines dated 03/05–03/07. PO1's receipt row has no date and is not expected here.
    QTest::newRow("purchase detail: ordered lines") << "Purchase Detail" << "M" << "03/05/2024" << "03/07/2024" << "" << false << 3 << QStringList{"PO1", "PO2", "PO3"} << "";
    QTest::newRow("purchase detail: filter on vendor") << "Purchase Detail" << "M" << "03/05/2024" << "03/10/2024" << "bolts" << false << 0 << QStringList{"Bolt"} << "";
    // PO1's line received on 03/06, the dateless "L" row (0.000) and PO3's line received on 03/09.
    QTest::newRow("receiving: first receipt and receipt rows") << "Receiving Report" << "M" << "03/06/2024" << "03/09/2024" << "" << false << 7 << QStringList{"10.000", "0.000", "3.000"} << "";
    QTest::newRow("receiving: receivers") << "Receiving Report" << "M" << "03/06/2024" << "03/09/2024" << "" << false << 6 << QStringList{"AR1", "AR2", "Auto-Rec"} << "";
    QTest::newRow("receiving: empty") << "Receiving Report" << "M" << "04/01/2024" << "04/09/2024" << "" << false << 0 << QStringList{} << "Receiving Report: " + none + " [From]";
    QTest::newRow("overstock: over the maximum only") << "Overstock Report" << "M" << "" << "" << "" << false << 8 << QStringList{"5.00"} << "";
    QTest::newRow("overstock: no preferred vendor") << "Overstock Report" << "M" << "" << "" << "" << false << 0 << QStringList{"*None*"} << "";
    // EQUAL sits at its minimum and LOWY's lowercase "y" counts as no stock, so neither is
    // expected. The blank flags of BLANKFLAG and NODEP's "T" still count, and the rows come in
    // code order.
    QTest::newRow("reorder: below the minimum, flags read as postings do") << "Reorder Report" << "M" << "" << "" << "" << false << 2 << QStringList{"BLANKFLAG", "NODEP", "X"} << "";
    // Each amount is target minus on hand: 4 − 1 = 3, 0 − (−2) = 2, 20 − 3 = 17.
    QTest::newRow("reorder: amounts") << "Reorder Report" << "M" << "" << "" << "" << false << 8 << QStringList{"3.00", "2.00", "17.00"} << "";
    QTest::newRow("reorder: filtered empty") << "Reorder Report" << "M" << "" << "" << "nothing" << false << 0 << QStringList{} << "Reorder Report: No products found.";
    QTest::newRow("inventory: every product") << "Inventory Report" << "M" << "" << "" << "" << false << 2 << QStringList{"BLANKFLAG", "EQUAL", "LOWY", "NODEP", "NOMAX", "OVER", "X"} << "";
    // Only LOWY and NODEP drop out when stockOnly is set.
    QTest::newRow("inventory: stock items only") << "Inventory Report" << "M" << "" << "" << "" << true << 2 << QStringList{"BLANKFLAG", "EQUAL", "NOMAX", "OVER", "X"} << "";
    // NODEP's location is a single blank, which is expected to show as "*none*".
    QTest::newRow("inventory: no location") << "Inventory Report" << "M" << "" << "" << "nodep" << false << 0 << QStringList{"*none*"} << "";
    QTest::newRow("inventory: sell price with commas") << "Inventory Report" << "M" << "" << "" << "nodep" << false << 7 << QStringList{"1,200.00"} << "";
    // Cost 1.50 × −2 on hand gives −3.00.
    QTest::newRow("inventory: negative stock valued") << "Inventory Report" << "M" << "" << "" << "nodep" << false << 8 << QStringList{"-3.00"} << "";
}

void TestGenerators::purchasing()
{
    runCases();
}

// An empty sortColumns is compared against a sort list that was never set, through value_or.
void TestGenerators::headingsAndMarkers_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("head3");
    QTest::addColumn<bool>("red");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("lastKey");
    QTest::addColumn<int>("lastNumeric");
    QTest::addColumn<QStringList>("sortColumns"); // empty: left as the viewer has them

    // The sales report has 9 columns, its keys end at column 5 and its numbers at column 8.
    QTest::newRow("sales") << "Sales Report" << "" << "Selected records from 03/01/2024 to 03/31/2024" << false << 9 << 5 << 8 << QStringList{"2", "3", "4"};
    // The filter is expected trimmed and uppercased in the third heading, with the red flag set.
    QTest::newRow("filtered") << "Sales Report" << "   widget blue   " << "*** Filtered records selected for: WIDGET BLUE" << true << 9 << 5 << 8 << QStringList{"2", "3", "4"};
    QTest::newRow("profit") << "Profit Report" << "" << "Selected records from 03/01/2024 to 03/31/2024" << false << 9 << 4 << 8 << QStringList{"2", "3", "4", "5"};
    QTest::newRow("tax") << "Tax Report" << "" << "Selected records from 03/01/2024 to 03/31/2024" << false << 8 << 4 << 6 << QStringList{};
    QTest::newRow("receivable") << "Accounts Receivable" << "" << "All unpaid records selected." << false << 8 << 5 << 6 << QStringList{};
    QTest::newRow("repeat") << "Repeat Billing List" << "" << "Master Repeat Billing List" << false << 8 << 5 << 6 << QStringList{};
    QTest::newRow("unreceived") << "Unreceived PO Items" << "" << "All unreceived records selected." << false << 8 << 3 << 6 << QStringList{};
    QTest::newRow("receiving") << "Receiving Report" << "" << "Selected records from 03/01/2024 to 03/31/2024" << false << 9 << 6 << 8 << QStringList{"2", "3", "4", "5", "6", "7"};
    QTest::newRow("purchase detail") << "Purchase Detail" << "" << "Selected records from 03/01/2024 to 03/31/2024" << false << 9 << 5 << 8 << QStringList{"2", "3", "4", "5", "6"};
    QTest::newRow("overstock") << "Overstock Report" << "" << "All Inventory Records Searched." << false << 9 << 3 << 8 << QStringList{"2", "3", "4"};
    QTest::newRow("inventory") << "Inventory Report" << "" << "All Inventory Records Selected." << false << 9 << 4 << 8 << QStringList{"2", "3", "4", "5"};
}

// Runs each report over March 2024. head2 comes from kNow and head1 from the request's company
// name.
void TestGenerators::headingsAndMarkers()
{
    QFETCH(QString, report);
    QFETCH(QString, filter);
    QFETCH(QString, head3);
    QFETCH(bool, red);
    QFETCH(int, columns);
    QFETCH(int, lastKey);
    QFETCH(int, lastNumeric);
    QFETCH(QStringList, sortColumns);
    const ReportOutcome outcome = run(report, QStringLiteral("03/01/2024"), QStringLiteral("03/31/2024"), filter);
    QVERIFY(outcome.data);
    const ReportData &d = *outcome.data;
    QCOMPARE(d.head1, QStringLiteral("Test Company"));
    QCOMPARE(d.head2, QStringLiteral("Date: Sunday, June 30, 2024, 10:00 AM"));
    QCOMPARE(d.head3, head3);
    QCOMPARE(d.head3Filtered, red);
    QCOMPARE(d.columnCount, columns);
    // Every row, the caption row included, must carry exactly columnCount cells.
    for (const RowCells &row : d.rows)
        QCOMPARE(row.size(), columns);
    QCOMPARE(d.lastKeyColumn, lastKey);
    QCOMPARE(d.lastNumericColumn, lastNumeric);
    QCOMPARE(d.sortColumns.value_or(QStringList{}), sortColumns);
}

void TestGenerators::cellsKeepEveryCharacter()
{
    // A ten-character number widens its column and every cell of it; the amounts keep all their digits.
    const ReportOutcome reg = run(QStringLiteral("Invoice Register"), QStringLiteral("03/20/2024"),
                                  QStringLiteral("03/21/2024"));
    // The range 03/20–03/21 takes in BIGNUMBER1 and TWELVE, so three rows come back with the
    // captions.
    QVERIFY(reg.data);
    const QList<RowCells> &rows = reg.data->rows;
    QCOMPARE(rows.size(), 3);
    // The captions are padded to their columns' widths: "Invoice#  " grows to ten characters for
    // BIGNUMBER1.
    QCOMPARE(rows[0].toList(), (QStringList{"Year/Mo/Dy", "Invoice#  ", "Short Name", "Customer", "Net Amount",
                                            "Tax Amount", "Grand Total", "C"}));
    QCOMPARE(rows[1].toList(), (QStringList{"2024/03/20", "BIGNUMBER1", "Rich      ", "C3      ", "1,234,567,890.00",
                                            "0.00", "1,234,567,890.00", "I"}));
    QCOMPARE(rows[2].toList(), (QStringList{"2024/03/21", "TWELVE    ", "Rich      ", "C3      ", "12,345,678.90",
                                            "0.00", "12,345,678.90", "I"}));

    // The profit report's quantity keeps its blanks in front, its caption its blank behind.
    const ReportOutcome profit = run(QStringLiteral("Profit Report"), QStringLiteral("03/05/2024"),
                                     QStringLiteral("03/05/2024"));
    QVERIFY(profit.data);
    // Both cells of column 5 are twelve characters, the figure set to the right. The description
    // column is 32 wide.
    QCOMPARE(profit.data->rows[0].value(5), QStringLiteral("   Quantity "));
    QCOMPARE(profit.data->rows[1].value(5), QStringLiteral("        2.00"));
    QCOMPARE(profit.data->rows[0].value(1), QStringLiteral("Product Description").leftJustified(32));
    QCOMPARE(profit.data->rows[1].value(1), QStringLiteral("Widget blue").leftJustified(32));

    // The stock reports' untrimmed columns.
    const ReportOutcome over = run(QStringLiteral("Overstock Report"), QString(), QString());
    QVERIFY(over.data);
    // Row 1 is the only product over its maximum, OVER, and its column 5 shows its maximum of 10.
    QCOMPARE(over.data->rows[0].value(4), QStringLiteral("Min. Quan.  "));
    QCOMPARE(over.data->rows[1].value(5), QStringLiteral("       10.00"));
}

void TestGenerators::receivablesAging_data()
{
    // An empty category means the number must not appear at all.
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("category"); // empty: not listed
    QTest::addColumn<QString>("age");

    QTest::newRow("30 days") << "AGE30" << "Current" << "30 Days";
    QTest::newRow("31 days") << "AGE31" << "31-60" << "31 Days";
    QTest::newRow("90 days") << "AGE90" << "61-90" << "90 Days";
    QTest::newRow("91 days") << "AGE91" << "Over 90" << "91 Days";
    QTest::newRow("two days ahead") << "FUT2" << "Current" << "-2 Days";
    // From March 7 to June 30 is 115 days, which lands in the Over 90 band.
    QTest::newRow("unposted deposit") << "DEP1" << "Over 90" << "115 Days";
    QTest::newRow("posted deposit") << "DEP2" << "" << "";
    // March 6 is 116 days back, and the invoice is listed although its balance is 0.00.
    QTest::newRow("open without balance") << "ZERO1" << "Over 90" << "116 Days";
    QTest::newRow("paid") << "PAID1" << "" << "";
    QTest::newRow("part paid with a paid date") << "PART1" << "" << "";
    QTest::newRow("quote") << "QT1" << "" << "";
    QTest::newRow("repeat master") << "RPT1" << "" << "";
}

// Each number is looked for in column 1 and reported as its band (column 0) and age (column 4); it
// must appear exactly once or not at all.
void TestGenerators::receivablesAging()
{
    QFETCH(QString, number);
    QFETCH(QString, category);
    QFETCH(QString, age);
    // The shared short date pattern is set to day first before the run. The check after it
    // requires month first, even though the request asked for "D".
    qvn::setShortDateFormat(qvn::ShortDatePattern::DayFirst);
    const ReportOutcome outcome = run(QStringLiteral("Accounts Receivable"), QString(), QString(), QString(),
                                      QStringLiteral("D"));
    QVERIFY(outcome.data);
    QCOMPARE(qvn::shortDatePattern(), qvn::ShortDatePattern::MonthFirst);
    QStringList found;
    for (const RowCells &row : outcome.data->rows)
        if (row.at(1).trimmed() == number)
            found << row.at(0).trimmed().toString() + QLatin1Char('|') + row.value(4);
    QCOMPARE(found, category.isEmpty() ? QStringList{} : QStringList{category + QLatin1Char('|') + age});
}

// The table is left holding BAD1 for every later case. It is dated 2025 so that the 2024 ranges of
// later cases do not reach it.
void TestGenerators::badAmountStops()
{
    // A stored total that is no number stops the report with the conversion's message, and leaves the table
    // readable for the next run.
    add("Invs", invoice("BAD1", "I", QDate(2025, 1, 2), "C1", "Abbott", "", "1.00", "0.00", "1.OO", "0.00", "1.00"));
    // The letter O in "1.OO" makes the total unreadable. Any std::exception thrown by the run
    // satisfies the check.
    QVERIFY_THROWS_EXCEPTION(std::exception, run(QStringLiteral("Invoice Register"), QStringLiteral("01/01/2025"),
                                                 QStringLiteral("01/31/2025")));
    // A second report on the same tables must still return data after the failed run.
    QVERIFY(run(QStringLiteral("Quote List"), QStringLiteral("03/01/2024"), QStringLiteral("03/31/2024")).data);
}

// DEP3 has no paid date, and both passes of the receivable report meet it.
void TestGenerators::depositWithoutPaidDateOnce()
{
    // Both passes of the report meet a deposit whose paid date is empty; it is listed once.
    add("Invs", invoice("DEP3", "D", QDate(2024, 1, 10), "C1", "Abbott", "", "5.00", "0.00", "5.00", "5.00", "-5.00"));
    const ReportOutcome outcome = run(QStringLiteral("Accounts Receivable"), QString(), QString());
    QVERIFY(outcome.data);
    int listed = 0;
    for (const RowCells &row : outcome.data->rows)
        listed += row.at(1).trimmed() == QLatin1String("DEP3") ? 1 : 0;
    QCOMPARE(listed, 1);
}

void TestGenerators::everyReportPrinted_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<bool>("printer"); // the shared printer printing to a file, else the viewer's PDF
    // Every report is printed through the shared printer to a file and through the viewer's PDF,
    // 38 rows in all.
    for (const char *report :
         {"Accounts Receivable", "Invoice Register", "Invoice Key Code Inquiry", "Sales Report", "Payment Register",
          "Tax Report", "Profit Report", "Repeat Billing List", "Quote List", "Quote Detail List", "PO Register",
          "Purchase Detail", "Receiving Report", "Inventory Report", "PO Key Code Inquiry", "Overstock Report",
          "Commitment Report", "Reorder Report", "Unreceived PO Items"})
        for (const bool printer : {true, false})
            QTest::addRow("%s, %s", report, printer ? "printer to a file" : "PDF") << QString::fromLatin1(report)
                                                                                   << printer;
}

// Every report over the whole company, a product of the longest description among it, printed both ways: every word
// a quarter inch inside the paper and no column's text in the next column.
void TestGenerators::everyReportPrinted()
{
    QFETCH(QString, report);
    QFETCH(bool, printer);
    // The product is added on the first row only; every later row reads it from the same table.
    static bool added = false;
    if (!added) {
        // The ProdDesc appended after product()'s own is written later in add, so the record keeps
        // the 32 W description. The location is 20 W and the amounts have seven integer digits.
        Fields longest = product("WIDEST", "N", "N", "12345678", "0", "0", "0", "1234567.89", "1234567.89",
                                 "WWWWWWWWWWWWWWWWWWWW");
        longest.append({"ProdDesc", QStringLiteral("W").repeated(32)});
        add("Products", longest);
        added = true;
    }
    // The year 2024 holds the whole company but the bad amount another case adds in 2025.
    const ReportOutcome outcome = run(report, QStringLiteral("01/01/2000"), QStringLiteral("12/31/2024"));
    // On an empty report the failure shows the report's empty text.
    QVERIFY2(outcome.data, qPrintable(outcome.emptyText));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    qvn::test::printSheet(qvn::test::sorted(*outcome.data, report), path, printer);
    QVN_VERIFY_PRINTED_PAGES(path);
}

// An order of more lines than the report asks for at once with the lines of other orders: every line listed, in
// their order, between the orders around it.
void TestGenerators::unreceivedOrderOfManyLines()
{
    // POMANY is dated April 2024, after every other order, and has 40 lines of 1 each.
    add("PORec", order("POMANY", "2024/04/01", "V1", "Acme", "", "40.00", "2024/04/10", ""));
    for (int i = 1; i <= 40; ++i)
        add("PODetRec", poLine("P", "POMANY", "2024/04/01", qPrintable(QStringLiteral("PART%1").arg(i, 2, 10, QLatin1Char('0'))),
                               "Part", "1", "1.00", "1.00", "0", "", ""));
    // The order's number as the index matches it: another case is the same order.
    add("PODetRec", poLine("P", "pomany", "2024/04/01", "PART41", "Part", "1", "1.00", "1.00", "0", "", ""));
    const ReportOutcome outcome = run(QStringLiteral("Unreceived PO Items"), QString(), QString());
    QVERIFY(outcome.data);
    QStringList many;
    for (const RowCells &row : outcome.data->rows)
        if (row.at(0).trimmed().compare(QLatin1String("POMANY"), Qt::CaseInsensitive) == 0)
            many << row.value(2).trimmed();
    // 40 lines plus PART41. The last row of the report is expected to keep the lowercase number as
    // stored.
    QCOMPARE(many.size(), 41);
    QCOMPARE(many.first(), QStringLiteral("PART01"));
    QCOMPARE(many.last(), QStringLiteral("PART41"));
    QCOMPARE(outcome.data->rows.last().value(0).trimmed(), QStringLiteral("pomany"));

    // With few open orders among many lines the report searches each order's lines instead of walking them all:
    // the same rows.
    for (int i = 0; i < 300; ++i)
        add("PODetRec", poLine("P", "PO3", "2024/03/07", "BULK", "Bulk", "1", "1.00", "1.00", "1", "2024/03/09", "AR9"));
    const ReportOutcome searched = run(QStringLiteral("Unreceived PO Items"), QString(), QString());
    QVERIFY(searched.data);
    // The searched run must give row for row what the first run gave.
    QCOMPARE(searched.data->rows, outcome.data->rows);
}

void TestGenerators::walkCrossesPageEdges_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("column"); // the document number's
    // Column 1 is the invoice number in the register, and column 3 the line's number in the sales
    // report.
    QTest::newRow("documents by date") << "Invoice Register" << 1;
    QTest::newRow("lines by date") << "Sales Report" << 3;
}

// More records in range than the walk's first two pages hold (256 and 512 rows), their dates out of their order of
// entry, many sharing a date across a page's edge, with records of the days just outside the range: every record of
// the range listed once, in date order and within a date in the order of entry, so a page that repeats the row at
// its edge or passes one over shows.
void TestGenerators::walkCrossesPageEdges()
{
    QFETCH(QString, report);
    QFETCH(int, column);
    // 900 records fall in 2026, more than the first two pages' 256 + 512 = 768 rows.
    constexpr int kRecords = 900;
    static QStringList expected;
    if (expected.isEmpty()) {
        Table invs(m_db.get(), QStringLiteral("Invs"));
        Table lines(m_db.get(), QStringLiteral("idetail"));
        invs.open();
        lines.open();
        auto append = [](Table &t, const Fields &fields) {
            t.append();
            for (const auto &[name, value] : fields)
                t.fieldByName(QString::fromLatin1(name)).setAsString(value);
            t.post();
        };
        QList<QPair<QDate, QString>> listed;
        m_db->startTransaction(); // one commit for them all
        // i runs from −1 to 900, so 902 documents are written, each with one line under the same
        // number.
        for (int i = -1; i <= kRecords; ++i) {
            // The first and the last fall on the days around the year.
            const QDate date = i < 0           ? QDate(2025, 12, 31)
                               : i == kRecords ? QDate(2027, 1, 1)
                                               : QDate(2026, 1, 1).addDays(i * 7 % 120);
            // The numbers run from E0000 for i = −1 to E0901 for i = 900; the 2026 records are
            // E0001 to E0900.
            const QByteArray num = QStringLiteral("E%1").arg(i + 1, 4, 10, QLatin1Char('0')).toLatin1();
            const QByteArray day = date.toString(QStringLiteral("yyyy/MM/dd")).toLatin1();
            // Every invoice is fully paid with a 2027 paid date and a total of 1.00, which keeps
            // it off the zero-total rules.
            append(invs, invoice(num.constData(), "I", date, "C9", "Edge", "", "1.00", "0.00", "1.00", "1.00", "0.00",
                                 QStringLiteral("2027/02/01")));
            append(lines, line(num.constData(), day.constData(), "I", "C9", "Edge", "EDGE", "Edge part", "1", "1.00",
                               "1.00", "0.50"));
            if (date.year() == 2026)
                listed.append({date, QString::fromLatin1(num)});
        }
        m_db->commit();
        // A stable sort keeps the order of entry within a date, which is the order the report is
        // expected to give.
        std::stable_sort(listed.begin(), listed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[date, num] : std::as_const(listed))
            expected << num;
    }
    const ReportOutcome outcome = run(report, QStringLiteral("01/01/2026"), QStringLiteral("12/31/2026"));
    QVERIFY(outcome.data);
    // Only i from 0 to 899 fall in 2026, so exactly 900 numbers are expected.
    QCOMPARE(expected.size(), kRecords);
    QCOMPARE(cellsOf(*outcome.data, column), expected);
}

// Printing needs the fonts of a GUI application.
QTEST_MAIN(TestGenerators)
#include "tst_generators.moc"
