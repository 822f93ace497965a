// The age categories every aging shares: the limits as the company settings hold them, and the four tests.

#include "shell/common/AgingCategory.h"

#include <QtTest>

class TestAgingCategory : public QObject {
    Q_OBJECT

private slots:
    void limits_data();
    void limits();
    void categories_data();
    void categories();
};

void TestAgingCategory::limits_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QList<int>>("days");
    QTest::newRow("as the options store them") << QStringList{"30 ", "60 ", "90 "} << true << QList<int>{30, 60, 90};
    QTest::newRow("blanks around") << QStringList{" 7", "14", " 21 "} << true << QList<int>{7, 14, 21};
    QTest::newRow("one empty") << QStringList{"30", "", "90"} << false << QList<int>{};
    QTest::newRow("one blank") << QStringList{"30", "60", "   "} << false << QList<int>{};
    QTest::newRow("no number") << QStringList{"3O", "60", "90"} << false << QList<int>{};
    QTest::newRow("a fraction") << QStringList{"30", "60.5", "90"} << false << QList<int>{};
}

void TestAgingCategory::limits()
{
    QFETCH(QStringList, stored);
    QFETCH(bool, read);
    QFETCH(QList<int>, days);
    const std::optional<AgingLimits> limits = ReadAgingLimits(stored[0], stored[1], stored[2]);
    QCOMPARE(limits.has_value(), read);
    if (read)
        QCOMPARE((QList<int>{limits->days1, limits->days2, limits->days3}), days);
}

void TestAgingCategory::categories_data()
{
    QTest::addColumn<QList<int>>("limits");
    QTest::addColumn<int>("days");
    QTest::addColumn<QList<bool>>("in");
    const QList<int> usual{30, 60, 90};
    QTest::newRow("today") << usual << 0 << QList<bool>{true, false, false, false};
    QTest::newRow("dated in the future") << usual << -3 << QList<bool>{true, false, false, false};
    QTest::newRow("on the first limit") << usual << 30 << QList<bool>{true, false, false, false};
    QTest::newRow("a day over it") << usual << 31 << QList<bool>{false, true, false, false};
    QTest::newRow("45 days") << usual << 45 << QList<bool>{false, true, false, false};
    QTest::newRow("on the third limit") << usual << 90 << QList<bool>{false, false, true, false};
    QTest::newRow("a day over the last") << usual << 91 << QList<bool>{false, false, false, true};
    // Limits out of order: each test stands on its own.
    QTest::newRow("out of order, two categories")
        << QList<int>{30, 20, 90} << 25 << QList<bool>{true, false, true, false};
    QTest::newRow("out of order, first and last")
        << QList<int>{60, 20, 10} << 15 << QList<bool>{true, false, false, true};
}

void TestAgingCategory::categories()
{
    QFETCH(QList<int>, limits);
    QFETCH(int, days);
    QFETCH(QList<bool>, in);
    const std::array<bool, 4> got = AgingCategories(days, AgingLimits{limits[0], limits[1], limits[2]});
    QCOMPARE(QList<bool>(got.begin(), got.end()), in);
}

QTEST_APPLESS_MAIN(TestAgingCategory)
#include "tst_agingcategory.moc"
