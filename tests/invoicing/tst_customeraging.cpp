// Customer aging: the age buckets of the company's limits, one customer's rows of every transaction type summed
// into them with the last payment and the most recent row, the date orders, and the caller's `Invs` component
// left as it was.

#include "support/DataFolder.h"

#include "invoicing/CustomerAging.h"
#include "platform/core/Conversion.h"
#include "platform/core/DateFormat.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "shell/common/AgingCategory.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/session/DataModule.h"

#include <QtTest>

// QFETCH can only read a ShortDatePattern column once the type is registered as a metatype.
Q_DECLARE_METATYPE(qvn::ShortDatePattern)

using qvn::Decimal;
using qvn::db::Database;
using qvn::db::Table;

namespace {

// A fixed date, so every age in days gives an exact, repeatable date.
const QDate kToday(2024, 6, 30);

struct Row {
    QString cust;
    QString tran;
    int age; // days before kToday
    QString balance;
    // Written to IvPdDate as given; left empty, the row has no paid date.
    QString paid = QString();
};

// Numbers restart at A1 on each call, and each row is dated today minus its age, so a negative age
// gives a future date. Dates are written month first.
void addRows(Database &db, const QList<Row> &rows, const QDate &today = kToday)
{
    Table t(&db, QStringLiteral("Invs"));
    t.open();
    int n = 0;
    for (const Row &r : rows) {
        t.append();
        t.fieldByName("IvNum").setAsString(QStringLiteral("A%1").arg(++n));
        t.fieldByName("IvCustNo").setAsString(r.cust);
        t.fieldByName("IvTran").setAsString(r.tran);
        t.fieldByName("IvDate").setAsString(today.addDays(-r.age).toString("MM/dd/yyyy"));
        t.fieldByName("IvBalDue").setAsString(r.balance);
        t.fieldByName("IvPdDate").setAsString(r.paid);
        t.post();
    }
}

// Dereferences the parse result, so the text must be a valid amount.
Decimal amount(const char *text)
{
    return *Decimal::fromText(QString::fromLatin1(text));
}

} // namespace

class TestCustomerAging : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void buckets_data();
    void buckets();
    void everyTransactionType_data();
    void everyTransactionType();
    void noRowsOrQuotesOnly_data();
    void noRowsOrQuotesOnly();
    void aRowDatedTomorrowIsTheMostRecent();
    void callerKeepsItsIndexAndRow();
    void badLimitOrDateStopsWithAConversionError();

private:
    std::unique_ptr<qvn::test::DataFolder> m_data;
    std::unique_ptr<Database> m_db;
};

void TestCustomerAging::init()
{
    m_data = std::make_unique<qvn::test::DataFolder>();
    m_db = std::make_unique<Database>(m_data->engine());
    m_db->open();
    DateOrder = QStringLiteral("M");
}

void TestCustomerAging::cleanup()
{
    // The database goes before the folder because it was opened on the folder's engine.
    m_db.reset();
    m_data.reset();
}

void TestCustomerAging::buckets_data()
{
    QTest::addColumn<int>("age");
    QTest::addColumn<QString>("limits");
    // A row is counted in bucket 1 when age ≤ L1, in bucket 2 when L1 < age ≤ L2, in bucket 3 when
    // L2 < age ≤ L3, and in bucket 4 when age > L3. Each bucket is tested on its own, so
    // out-of-order limits can count a row twice or only in bucket 4. For example, age 25 with
    // limits 30 20 90 passes 25 ≤ 30 and 20 < 25 ≤ 90, giving "13".
    QTest::addColumn<QString>("in"); // the buckets it counts in, "1".."4"
    QTest::newRow("30 days") << 30 << "30 60 90" << "1";
    QTest::newRow("31 days") << 31 << "30 60 90" << "2";
    QTest::newRow("60 days") << 60 << "30 60 90" << "2";
    QTest::newRow("90 days") << 90 << "30 60 90" << "3";
    QTest::newRow("91 days") << 91 << "30 60 90" << "4";
    QTest::newRow("dated today") << 0 << "30 60 90" << "1";
    QTest::newRow("not yet due") << -1 << "30 60 90" << "1";
    QTest::newRow("limits out of order: two buckets") << 25 << "30 20 90" << "13";
    QTest::newRow("limits out of order: second and over") << 95 << "30 100 90" << "24";
    QTest::newRow("limits out of order: first and over") << 50 << "60 40 45" << "14";
    QTest::newRow("limits out of order: over only") << 50 << "30 40 45" << "4";
}

void TestCustomerAging::buckets()
{
    QFETCH(int, age);
    QFETCH(QString, limits);
    QFETCH(QString, in);
    const QStringList l = limits.split(' ');
    // The spaces around the third limit show that the reader accepts padded text.
    const std::optional<AgingLimits> read = ReadAgingLimits(l[0], l[1], " " + l[2] + " ");
    QVERIFY(read);
    const std::array<bool, 4> got = AgingCategories(age, *read);
    QString counted;
    for (int b = 0; b < 4; ++b)
        if (got[std::size_t(b)])
            counted += QString::number(b + 1);
    QCOMPARE(counted, in);
}

void TestCustomerAging::everyTransactionType_data()
{
    QTest::addColumn<QString>("dateOrder");
    QTest::addColumn<qvn::ShortDatePattern>("formatAfter");
    QTest::newRow("month first") << "M" << qvn::ShortDatePattern::MonthFirst;
    QTest::newRow("day first") << "D" << qvn::ShortDatePattern::DayFirst;
}

void TestCustomerAging::everyTransactionType()
{
    QFETCH(QString, dateOrder);
    QFETCH(qvn::ShortDatePattern, formatAfter);
    // Bucket 1 is 100 - 40 + 10 = 70. Bucket 4 is 1,250 plus the lower-case "1001a" row, so the
    // customer number is compared without regard to case. The balance is 70 + 50 + 25 + 1251 =
    // 1396.
    addRows(*m_db, {
                       {"1001A", "I", 30, "100.00"},
                       {"1001A", "I", 31, "50.00"},
                       {"1001A", "G", 90, "25.00"},
                       {"1001A", "Z", 91, "1,250.00"}, // a thousands separator still counts
                       {"1001A", "Q", 1, "999.00"},    // quotes never count, nor decide a date
                       {"1001A", "R", 5, "10.00"},
                       {"1001A", "X", 45, "0.00", "2023/05/01"}, // paid rows add nothing but decide the dates
                       {"1001A", "D", 20, "-40.00", " "},        // a deposit lowers its bucket
                       {"1001A", "T", 60, "0.00", "2024/01/15"},
                       {"1002A", "I", 3, "7.00", "2024/06/01"}, // another customer
                       {"1001a", "I", 200, "1.00"},             // the number in another letter case
                   });
    // The format is set to year first here, so the check at the end shows that the call switches
    // it to follow dateOrder.
    qvn::setShortDateFormat(qvn::ShortDatePattern::YearFirst);
    // The spaces around the number are trimmed before matching.
    const CustomerAging aging = AgeCustomer(*m_db, " 1001A ", {30, 60, 90}, dateOrder, kToday);
    QCOMPARE(aging.buckets[0], amount("70"));
    QCOMPARE(aging.buckets[1], amount("50"));
    QCOMPARE(aging.buckets[2], amount("25"));
    QCOMPARE(aging.buckets[3], amount("1251"));
    QCOMPARE(aging.balance(), amount("1396"));
    // The latest paid date among the counted rows is the "T" row's; the other customer's June date
    // is ignored.
    QCOMPARE(aging.lastPaymentDate, QStringLiteral("01/15/2024"));
    // The "R" row, five days old, is the newest row that counts, because the quote at one day is
    // skipped.
    QCOMPARE(aging.lastInvoiceDate, kToday.addDays(-5).toString("MM/dd/yyyy"));
    QCOMPARE(qvn::shortDatePattern(), formatAfter);
}

void TestCustomerAging::noRowsOrQuotesOnly_data()
{
    QTest::addColumn<bool>("quotes");
    QTest::newRow("no rows") << false;
    QTest::newRow("quotes only") << true;
}

void TestCustomerAging::noRowsOrQuotesOnly()
{
    QFETCH(bool, quotes);
    // The quote's paid date must not become the last payment date, and neither row gives a last
    // invoice date.
    if (quotes)
        addRows(*m_db, {{"1001A", "Q", 10, "80.00", "2024/01/01"}, {"1001A", "Q", 100, "20.00"}});
    const CustomerAging aging = AgeCustomer(*m_db, "1001A", {30, 60, 90}, "M", kToday);
    for (const Decimal &b : aging.buckets)
        QVERIFY(b.isZero());
    QCOMPARE(aging.lastPaymentDate, QString());
    QCOMPARE(aging.lastInvoiceDate, QString());
}

void TestCustomerAging::aRowDatedTomorrowIsTheMostRecent()
{
    // All three rows land in bucket 1 (5 + 6 + 7 = 18), and the row dated tomorrow is taken as the
    // most recent.
    addRows(*m_db, {{"1001A", "I", 0, "5.00"}, {"1001A", "I", -1, "6.00"}, {"1001A", "I", 0, "7.00"}});
    const CustomerAging aging = AgeCustomer(*m_db, "1001A", {30, 60, 90}, "M", kToday);
    QCOMPARE(aging.buckets[0], amount("18"));
    QCOMPARE(aging.lastInvoiceDate, kToday.addDays(1).toString("MM/dd/yyyy"));
}

void TestCustomerAging::callerKeepsItsIndexAndRow()
{
    // The routine ages as of today.
    addRows(*m_db, {{"1002A", "I", 3, "7.00"}, {"1001A", "I", 40, "12.50", ""}, {"1003A", "I", 9, "1.00"}},
            QDate::currentDate());
    TDataModule1 module(m_data->engine());
    DataModule1 = &module;
    // The routine reads its limits, customer and table from globals. The "60 " shows that a
    // trailing space is accepted.
    AgingDays1 = QStringLiteral("30");
    AgingDays2 = QStringLiteral("60 ");
    AgingDays3 = QStringLiteral("90");
    Table *inv = module.InvTbl;
    inv->setIndexName(QStringLiteral("idate"));
    inv->open();
    inv->last();
    const QString number = inv->fieldByName("IvNum").asString();

    AgingCustNo = QStringLiteral("1001A");
    // The old value must be overwritten with empty, since the only 1001A row has no paid date.
    LastPaymentDate = QStringLiteral("stale");
    ComputeCustomerAging();
    // At 40 days the row falls between 30 and 60, so it lands in the second bucket.
    QCOMPARE(AgingBuckets[1], amount("12.5"));
    QCOMPARE(LastPaymentDate, QString());
    QVERIFY(!LastInvoiceDate.isEmpty());
    QCOMPARE(inv->indexName(), QStringLiteral("idate"));
    QCOMPARE(inv->fieldByName("IvNum").asString(), number);
    QVERIFY(inv->isOpen());
    // The module is local, so the global must not go on pointing at it after the test.
    DataModule1 = nullptr;
}

void TestCustomerAging::badLimitOrDateStopsWithAConversionError()
{
    addRows(*m_db, {{"1001A", "I", 3, "7.00"}});
    // A limit with a letter in it, or an empty limit, cannot be read.
    QVERIFY(!ReadAgingLimits("30", "6O", "90"));
    QVERIFY(!ReadAgingLimits("30", "", "90"));
    Table t(m_db.get(), QStringLiteral("Invs"));
    t.open();
    t.first();
    t.edit();
    // Month 13 is not a valid date when dates are month first, so aging this row must throw a
    // ConversionError.
    t.fieldByName("IvDate").setAsString("13/45/2024");
    t.post();
    QVERIFY_THROWS_EXCEPTION(qvn::ConversionError, AgeCustomer(*m_db, "1001A", {30, 60, 90}, "M", kToday));
}

// No windows are needed here, so the test runs without a GUI.
QTEST_GUILESS_MAIN(TestCustomerAging)
#include "tst_customeraging.moc"
