// The queue's loads from the tables: every record, a filter, and the customers of one aging category.

#include "support/DataFolder.h"

#include "labels/QueueLoads.h"
#include "platform/core/Conversion.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"

#include <QtTest>

#include <algorithm>

using qvn::db::Database;
using qvn::db::Table;

namespace {

const QDate kToday(2024, 6, 30);

void add(Database &db, const char *table, const QList<QPair<QString, QString>> &fields)
{
    Table t(&db, QString::fromLatin1(table));
    t.open();
    t.append();
    for (const auto &f : fields)
        t.fieldByName(f.first).setAsString(f.second);
    t.post();
}

// Deposits carry a paid date here, so only the deposits' own walk can find them.
void addItem(Database &db, const QString &num, const QString &cust, const QString &tran, int age,
             const QString &post = QString())
{
    const QString paid = tran == QLatin1String("D") ? QStringLiteral("06/01/2024") : QString();
    add(db, "Invs", {{"IvNum", num}, {"IvCustNo", cust}, {"IvTran", tran}, {"IvDate", kToday.addDays(-age).toString("MM/dd/yyyy")}, {"IvBalDue", "10.00"}, {"IvPostFlg", post}, {"IvPdDate", paid}});
}

} // namespace

class TestQueueLoads : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loadAllAndFilter();
    void agingCategory_data();
    void agingCategory();
    void agingCategoryLooksUpOrWalks_data();
    void agingCategoryLooksUpOrWalks();
    void blankOrBadLimit();
    void noOpenItems();

private:
    std::unique_ptr<qvn::test::DataFolder> m_data;
    std::unique_ptr<Database> m_db;
};

void TestQueueLoads::init()
{
    m_data = std::make_unique<qvn::test::DataFolder>();
    m_db = std::make_unique<Database>(m_data->engine());
    m_db->open();
    for (const char *n : {"A1", "B2", "C3", "D4"})
        add(*m_db, "Customer", {{"CustNo", n}, {"CustName", QStringLiteral("Cust %1").arg(n)}, {"CType", n[0] == 'A' ? "Retail" : "Wholesale"}, {"MLSC", n[0] == 'B' ? "RETAILX" : "S"}});
    add(*m_db, "Customer", {{"CustNo", "E5"}}); // no name: never a label
}

void TestQueueLoads::cleanup()
{
    m_db.reset();
    m_data.reset();
}

void TestQueueLoads::loadAllAndFilter()
{
    QCOMPARE(AllRecordRows(*m_db, LabelSource::Customers).size(), 4);
    const QList<LabelRow> retail = FilteredRecordRows(*m_db, LabelSource::Customers, "retail");
    QCOMPARE(retail.size(), 2); // the type of A1, the sort code of B2
    QCOMPARE(retail[0], (LabelRow{"A1", "Cust A1", "S", "Retail", "C"}));
    add(*m_db, "Products", {{"ProdCode", "W1"}, {"ProdDesc", QString(40, 'D')}, {"ProdSell", "5.00"}, {"PKeyCd", "KEY"}});
    const QList<LabelRow> products = AllRecordRows(*m_db, LabelSource::Products);
    QCOMPARE(products.size(), 1);
    QCOMPARE(products[0], (LabelRow{"W1", QString(32, 'D'), "5.00", "KEY", "P"}));
    QCOMPARE(FilteredRecordRows(*m_db, LabelSource::Products, "key").size(), 1);
    QCOMPARE(FilteredRecordRows(*m_db, LabelSource::Vendors, "x").size(), 0);
}

void TestQueueLoads::agingCategory_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("customers");
    QTest::newRow("30 days is category 1") << "1" << QStringList{"A1"};
    QTest::newRow("31 days is category 2, two items one row, the number in either case") << "2" << QStringList{"B2"};
    QTest::newRow("open deposit counts") << "3" << QStringList{"C3"};
    QTest::newRow("91 days is over, the gone customer adds nothing") << "4" << QStringList{"D4"};
}

void TestQueueLoads::agingCategory()
{
    QFETCH(QString, category);
    QFETCH(QStringList, customers);
    addItem(*m_db, "1", "A1", "I", 30);
    addItem(*m_db, "2", "B2", "I", 31);
    addItem(*m_db, "3", "b2", "I", 45);
    addItem(*m_db, "4", "C3", "D", 70);
    addItem(*m_db, "5", "C3", "D", 75, "P"); // a posted deposit is not open
    addItem(*m_db, "6", "D4", "I", 91);
    addItem(*m_db, "7", "GONE", "I", 120);
    addItem(*m_db, "8", "A1", "Q", 100); // quotes never count
    // A deposit without a paid date: both walks meet it, it counts once.
    add(*m_db, "Invs", {{"IvNum", "9"}, {"IvCustNo", "C3"}, {"IvTran", "D"}, {"IvDate", kToday.addDays(-80).toString("MM/dd/yyyy")}, {"IvBalDue", "-5.00"}});
    const AgingOpenItems items = BuildAgingOpenItems(*m_db, "30", " 60", "90 ", kToday);
    QVERIFY(!items.blankLimit && !items.none);
    QCOMPARE(items.lines.size(), 7); // not the quote, not the posted deposit, the deposit without a paid date once
    QCOMPARE(items.lines.filter(QStringLiteral("-5.00")).size(), 1);
    QCOMPARE(items.lines[0], QStringLiteral("A1       1        10.00"));
    QStringList got;
    for (const LabelRow &r : AgingCategoryRows(*m_db, items.lines, category))
        got << r.caption;
    QCOMPARE(got, customers);
}

void TestQueueLoads::agingCategoryLooksUpOrWalks_data()
{
    QTest::addColumn<int>("queued");
    // A few customers of many are looked up one by one, a good part of them found in one walk: the same rows.
    QTest::newRow("2 of 100 customers") << 2;
    QTest::newRow("40 of 100 customers") << 40;
}

void TestQueueLoads::agingCategoryLooksUpOrWalks()
{
    QFETCH(int, queued);
    auto number = [](int i) { return QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')); };
    for (int i = 0; i < 100; ++i)
        add(*m_db, "Customer", {{"CustNo", number(i)}, {"CustName", QStringLiteral("Name %1").arg(i)}});
    // A second record on a number: the number finds the first one.
    add(*m_db, "Customer", {{"CustNo", number(1)}, {"CustName", "Later"}});
    QStringList lines;
    QStringList expected;
    for (int i = 0; i < queued; ++i) {
        if (i == 1) {
            lines << number(i).toLower() + QStringLiteral("     2        10.00"); // keys compare without regard to case
        } else {
            lines << number(i) + QStringLiteral("     2        10.00");
            lines << number(i) + QStringLiteral("     2        12.00"); // one row per customer
        }
        lines << number(i + 50).leftJustified(8, ' ') + QStringLiteral(" 3        10.00");
        expected << QStringLiteral("Name %1").arg(i);
    }
    lines << QStringLiteral("GONE     2        10.00");
    std::stable_sort(lines.begin(), lines.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList got;
    for (const LabelRow &r : AgingCategoryRows(*m_db, lines, "2"))
        got << r.name;
    QCOMPARE(got, expected);
}

void TestQueueLoads::blankOrBadLimit()
{
    const AgingOpenItems items = BuildAgingOpenItems(*m_db, "30", "  ", "90", kToday);
    QCOMPARE(*items.blankLimit,
             QStringLiteral("Category 2 has a bad value in your aging days (Company Setup). Unable to process."));
    QVERIFY_THROWS_EXCEPTION(qvn::ConversionError, BuildAgingOpenItems(*m_db, "30", "6x", "90", kToday));
}

void TestQueueLoads::noOpenItems()
{
    QVERIFY(BuildAgingOpenItems(*m_db, "30", "60", "90", kToday).none);
}

QTEST_GUILESS_MAIN(TestQueueLoads)
#include "tst_queueloads.moc"
