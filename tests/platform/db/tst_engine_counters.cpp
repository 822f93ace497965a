// One session against the in-process engine: the next number of a counter and counter draws.

#include "TestDefs.h"

#include "platform/db/Counter.h"

#include <QTest>

#include <optional>

using namespace qvn::db;
using namespace qvn::db::test;

// Qt Test runs each private slot as a test case and feeds the rows added by a slot ending in _data
// to the slot of the same name without it.
class TestEngineCounters : public QObject {
    Q_OBJECT
private slots:
    void counterArithmetic_data();
    void counterArithmetic();
    void counterDraws();
};

// Each row pairs a stored counter text with the text nextCounterValue must return, and "-" marks
// input it must reject by returning no value.
void TestEngineCounters::counterArithmetic_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("next");
    QTest::newRow("seed") << "1000" << "1001";
    QTest::newRow("carry") << "1999" << "2000";
    QTest::newRow("all nines") << "999" << "1000";
    QTest::newRow("blanks") << " 41 " << "42";
    // Blanks around the number are skipped, but a leading tab makes the whole text invalid.
    QTest::newRow("a tab is no blank here") << "\t41" << "-";
    QTest::newRow("leading zeros") << "0099" << "100";
    QTest::newRow("zero") << "0" << "1";
    QTest::newRow("minus one") << "-1" << "0";
    QTest::newRow("negative") << "-15" << "-14";
    // Adding one crosses zero here: -0.25 + 1 = 0.75, so the sign goes and the fraction becomes
    // its complement.
    QTest::newRow("negative fraction") << "-0.25" << "0.75";
    // 2.50 + 1 = 3.50, returned without the trailing fraction zero as "3.5".
    QTest::newRow("fraction") << "2.50" << "3.5";
    QTest::newRow("plus sign") << "+7" << "8";
    // Longer than any amount: the digits are carried a piece at a time.
    QTest::newRow("long digit string") << "123456789012345678901234567890.25" << "123456789012345678901234567891.25";
    // A 5 followed by eighteen nines: the carry runs through all eighteen nines and turns the 5
    // into a 6.
    QTest::newRow("carry out of nineteen digits") << "5" + QString(18, u'9') << "6" + QString(18, u'0');
    QTest::newRow("carry through forty nines") << QString(40, u'9') << "1" + QString(40, u'0');
    // -1 followed by thirty zeros, plus one, gives minus thirty nines: the borrow runs across
    // every digit.
    QTest::newRow("long negative borrows") << "-1" + QString(30, u'0') << "-" + QString(30, u'9');
    QTest::newRow("long negative with fraction") << "-1" + QString(20, u'0') + ".5" << "-" + QString(20, u'9') + ".5";
    // Each fraction digit is taken from one, so 0.876543210987654321098766 keeps all 24 digits of
    // the input's fraction.
    QTest::newRow("long negative fraction") << "-0.123456789012345678901234" << "0.876543210987654321098766";
    // The input is minus one in the 21st decimal place, and adding one gives 0 followed by 21
    // nines.
    QTest::newRow("long tiny negative fraction") << "-0." + QString(20, u'0') + "1" << "0." + QString(21, u'9');
    QTest::newRow("empty") << "" << "-";
    QTest::newRow("letters") << "12A" << "-";
    QTest::newRow("exponent") << "1E3" << "-";
    QTest::newRow("separator") << "1,000" << "-";
}

void TestEngineCounters::counterArithmetic()
{
    QFETCH(QString, stored);
    QFETCH(QString, next);
    // value_or gives a placeholder, so a missing result fails the comparison rather than throwing
    // from the optional.
    const std::optional<QString> got = nextCounterValue(stored);
    if (next == QLatin1String("-"))
        QVERIFY(!got);
    else
        QCOMPARE(got.value_or(QStringLiteral("<none>")), next);
}

// Counter is seeded at 1000, Empty has no record, Full holds ten nines and Bad holds letters.
void TestEngineCounters::counterDraws()
{
    Fixture fx({counterDef(), counterDef(QStringLiteral("Empty")), counterDef(QStringLiteral("Full")),
                counterDef(QStringLiteral("Bad"))},
               {{QStringLiteral("Counter"), {{QStringLiteral("nxtnum"), QStringLiteral("1000")}}},
                {QStringLiteral("Full"), {{QStringLiteral("nxtnum"), QStringLiteral("9999999999")}}},
                {QStringLiteral("Bad"), {{QStringLiteral("nxtnum"), QStringLiteral("abc")}}}});
    Table t(fx.db.get(), QStringLiteral("Counter"));
    t.open();
    // Each draw adds one to the last value and stores it, so the second draw goes on from 1001.
    QCOMPARE(t.drawCounter(), QStringLiteral("1001"));
    QCOMPARE(t.drawCounter(), QStringLiteral("1002"));
    QCOMPARE(t.fieldByName(QStringLiteral("nxtnum")).asString(), QStringLiteral("1002"));
    // Each drawn value is kept as a new record after the seed: one seed and two draws give three
    // rows.
    QCOMPARE(column(t, QStringLiteral("nxtnum")), QStringList({"1000", "1001", "1002"}));
    // Inside an open transaction the draw belongs to it.
    fx.db->startTransaction();
    QCOMPARE(t.drawCounter(), QStringLiteral("1003"));
    // The rollback takes back the draw made inside the transaction, so the next draw hands out
    // 1003 again.
    fx.db->rollback();
    QCOMPARE(t.drawCounter(), QStringLiteral("1003"));

    Table empty(fx.db.get(), QStringLiteral("Empty"));
    empty.open();
    // With no record to count from the draw fails as NotFound naming the table, appends nothing
    // and leaves no transaction open.
    DbError e = expectError([&] { empty.drawCounter(); });
    QCOMPARE(e.kind(), DbError::Kind::NotFound);
    QVERIFY(e.message().contains(QStringLiteral("Empty")));
    QCOMPARE(empty.recordCount(), 0);
    QVERIFY(!fx.db->inTransaction());

    Table full(fx.db.get(), QStringLiteral("Full"));
    full.open();
    // 9999999999 + 1 has eleven digits, and only the first ten are stored and returned.
    QCOMPARE(full.drawCounter(), QStringLiteral("1000000000")); // "10000000000" cut to 10

    Table bad(fx.db.get(), QStringLiteral("Bad"));
    bad.open();
    // A seed that is not a number is refused as BadValue, and nothing is appended: the table still
    // holds only its seed.
    QCOMPARE(expectError([&] { bad.drawCounter(); }).kind(), DbError::Kind::BadValue);
    QCOMPARE(bad.recordCount(), 1);
}

QTEST_GUILESS_MAIN(TestEngineCounters)
#include "tst_engine_counters.moc"
