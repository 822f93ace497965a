// One session against the in-process engine: filters, their refusals and their time limit.

#include "TestDefs.h"

#include <QTest>

#include <algorithm>

using namespace qvn::db;
using namespace qvn::db::test;

// Each test builds its own fixture, and every filter is applied to the Items table in byName
// order.
class TestEngineFilters : public QObject {
    Q_OBJECT
private slots:
    void filters_data();
    void filters();
    void filterValuesStayLiterals();
    void badFilters_data();
    void badFilters();
    void filterTimeout();
};

// Each row gives a filter and the names it must select, in byName order, from the seven records
// written in filters().
void TestEngineFilters::filters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("equal") << "Code = '100A'" << QStringList{"n1", "n4"};
    QTest::newRow("case matters") << "Code = '100a'" << QStringList{"n5"};
    QTest::newRow("field name any case") << "cODE='100A'" << QStringList{"n1", "n4"};
    // Values are compared whole: '100' does not match '100A'.
    QTest::newRow("no partial compare") << "Code = '100'" << QStringList{};
    QTest::newRow("not equal") << "Code <> '100A'" << QStringList{"n2", "n3", "n5", "n6", "O'Brien"};
    // Comparison is by text: "0" sorts before "100A", while "9" sorts after it.
    QTest::newRow("less") << "Code < '100A'" << QStringList{"n6"};
    // "200", "300" and O'Brien's "9" are not below "200" as text.
    QTest::newRow("greater or equal") << "Code >= '200'" << QStringList{"n2", "n3", "O'Brien"};
    QTest::newRow("and") << "Code = '100A' and Kind = 'I'" << QStringList{"n1"};
    QTest::newRow("or") << "Kind = 'X' OR Code = '200'" << QStringList{"n2", "n4"};
    // This reads as Code = '300' or (Code = '100A' and Kind = 'X'), which selects n3 and n4.
    QTest::newRow("and binds tighter") << "Code = '300' or Code = '100A' and Kind = 'X'" << QStringList{"n3", "n4"};
    QTest::newRow("parentheses") << "(Code = '300' or Code = '100A') and Kind = 'X'" << QStringList{"n4"};
    // Sixteen levels of parentheses are accepted; seventeen are refused in badFilters.
    QTest::newRow("nested sixteen deep") << QString(16, QLatin1Char('(')) + "Code = '200' or Kind = 'X'" + QString(16, QLatin1Char(')'))
                                         << QStringList{"n2", "n4"};
    QTest::newRow("or inside and") << "Kind = 'I' and (Code = '200' or Code = '300') and (Name = 'n2' or Name = 'n3' or Name = 'n9')"
                                   << QStringList{"n2", "n3"};
    QTest::newRow("doubled quote") << "Name = 'O''Brien'" << QStringList{"O'Brien"};
    // Only n6 has an empty Kind.
    QTest::newRow("empty value") << "Kind = ''" << QStringList{"n6"};
    QTest::newRow("blank filter") << "   " << QStringList{"n1", "n2", "n3", "n4", "n5", "n6", "O'Brien"};
}

void TestEngineFilters::filters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, names);
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    const char *rows[][3] = {{"100A", "n1", "I"}, {"200", "n2", "I"}, {"300", "n3", "I"},   {"100A", "n4", "X"},
                             {"100a", "n5", "I"}, {"0", "n6", ""},    {"9", "O'Brien", "I"}};
    for (const auto &r : rows)
        appendRow(t, {{QStringLiteral("Code"), QString::fromLatin1(r[0])},
                      {QStringLiteral("Name"), QString::fromUtf8(r[1])},
                      {QStringLiteral("Kind"), QString::fromLatin1(r[2])}});
    t.setIndexName(QStringLiteral("byName"));
    t.setFilter(filter);
    t.setFiltered(true);
    QCOMPARE(t.recordCount(), qint64(names.size()));
    // O'Brien comes after n6, so byName does not order by raw character codes, where 'O' would
    // come before 'n'.
    QCOMPARE(column(t, QStringLiteral("Name")), names);
    QStringList backward = names;
    std::reverse(backward.begin(), backward.end());
    // Passing false reads from the end, which must give the same names in reverse.
    QCOMPARE(column(t, QStringLiteral("Name"), false), backward);
    QCOMPARE(t.isEmpty(), names.isEmpty());
    t.setFiltered(false);
    // Turning the filter off shows all seven records again.
    QCOMPARE(t.recordCount(), 7);
}

void TestEngineFilters::filterValuesStayLiterals()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    appendRow(t, {{QStringLiteral("Name"), QStringLiteral("plain")}});
    appendRow(t, {{QStringLiteral("Name"), QStringLiteral("x' OR '1'='1")}});
    appendRow(t, {{QStringLiteral("Name"), QStringLiteral("a\"); DROP")}});
    // Doubled quotes stay inside the value, so the text after them is matched as part of the name,
    // not read as more conditions.
    t.setFilter(QStringLiteral("Name = 'x'' OR ''1''=''1'"));
    t.setFiltered(true);
    QCOMPARE(column(t, QStringLiteral("Name")), QStringList({"x' OR '1'='1"}));
    // Changing the filter while filtering is on takes effect at once.
    t.setFilter(QStringLiteral("Name = 'a\"); DROP'"));
    QCOMPARE(column(t, QStringLiteral("Name")), QStringList({"a\"); DROP"}));
    t.setFiltered(false);
    QCOMPARE(t.recordCount(), 3);
}

// named is text the message must hold; it is empty when only the kind and table are checked.
void TestEngineFilters::badFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("named");
    QTest::newRow("unknown field") << "Colour = 'red'" << "Colour";
    QTest::newRow("no value") << "Name = " << "";
    QTest::newRow("unquoted value") << "Name = red" << "";
    QTest::newRow("open quote") << "Name = 'red" << "";
    QTest::newRow("dangling and") << "Name = 'a' and" << "";
    QTest::newRow("no operator") << "Name 'a'" << "";
    QTest::newRow("unclosed parenthesis") << "(Name = 'a'" << "";
    QTest::newRow("trailing text") << "Name = 'a' Name = 'b'" << "";
    QTest::newRow("sql comment") << "Name = 'a' -- " << "";
    QTest::newRow("too deep") << QString(17, QLatin1Char('(')) + "Name = 'a'" + QString(17, QLatin1Char(')')) << "";
    QStringList many;
    for (int i = 0; i < 501; ++i)
        many << QStringLiteral("Name = '%1'").arg(i);
    // 501 comparisons joined by or are refused, while the 300 in filterTimeout are accepted.
    QTest::newRow("too many comparisons") << many.join(QStringLiteral(" or ")) << "";
}

void TestEngineFilters::badFilters()
{
    QFETCH(QString, filter);
    QFETCH(QString, named);
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    appendRow(t, {{QStringLiteral("Name"), QStringLiteral("a")}});
    // A working filter is set first so the refusal can be seen to keep it; it matches no record,
    // hence the count of 0.
    t.setFilter(QStringLiteral("Name = 'zzz'"));
    t.setFiltered(true);
    const DbError e = expectError([&] { t.setFilter(filter); });
    QCOMPARE(e.kind(), DbError::Kind::BadFilter);
    QVERIFY(e.message().contains(QStringLiteral("Items")));
    if (!named.isEmpty())
        QVERIFY(e.message().contains(named));
    // The filter in force is unchanged.
    QCOMPARE(t.filter(), QStringLiteral("Name = 'zzz'"));
    QCOMPARE(t.recordCount(), 0);
}

void TestEngineFilters::filterTimeout()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    fx.db->startTransaction();
    // The 20000 appends share one transaction.
    for (int i = 0; i < 20000; ++i)
        appendRow(t, {{QStringLiteral("Code"), QString::number(i)}});
    fx.db->commit();
    // A filter that matches nothing must look at every record with 300 comparisons each:
    // far more work than one millisecond allows.
    QStringList terms;
    for (int i = 0; i < 300; ++i)
        terms << QStringLiteral("Name = 'v%1'").arg(i);
    t.setFilterTimeout(1);
    t.setFilter(terms.join(QStringLiteral(" or ")));
    // The limit is enforced when the filter is applied, not when it is set.
    const DbError e = expectError([&] { t.setFiltered(true); });
    QVERIFY2(e.kind() == DbError::Kind::Timeout, qPrintable(e.message()));
    QVERIFY(e.message().contains(QStringLiteral("filter")));
    QVERIFY(e.message().contains(QStringLiteral("Items")));
    // Without the limit it completes.
    t.setFilterTimeout(0);
    t.setFiltered(true);
    // No name matches any of the 300 values, so the filtered table is empty.
    QVERIFY(t.isEmpty());
}

QTEST_GUILESS_MAIN(TestEngineFilters)
#include "tst_engine_filters.moc"
