// The top-ten chart's table: twelve groups down to one (Other 3.00, Grand Total 78.00), negative and zero values,
// a value tying with slot 10, and labels cut to 20 characters.

#include "reports/TopTen.h"

#include <QtTest>

using qvn::Decimal;

namespace {

Decimal d(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

} // namespace

class TestTopTen : public QObject {
    Q_OBJECT

private slots:
    void twelveDownToOne();
    void negativeAndZeroGoToOther();
    void tieWithSlotTen();
    void labelsCut();
};

void TestTopTen::twelveDownToOne()
{
    TopTenTable t;
    for (int v = 1; v <= 12; ++v)
        t.add(QStringLiteral("G%1").arg(v), Decimal::fromInt64(v));
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(t.values[std::size_t(i)], Decimal::fromInt64(12 - i));
        QCOMPARE(t.labels[std::size_t(i)], QStringLiteral("G%1").arg(12 - i));
    }
    QCOMPARE(t.otherTotal, d("3.00"));
    QCOMPARE(t.grandTotal, d("78.00"));
    QCOMPARE(t.sum() + t.otherTotal, t.grandTotal);
    t.clear();
    QVERIFY(t.grandTotal.isZero() && t.labels[0].isEmpty());
}

void TestTopTen::negativeAndZeroGoToOther()
{
    TopTenTable t;
    t.add(QStringLiteral("A"), d("5.00"));
    t.add(QStringLiteral("B"), d("-7.50"));
    t.add(QStringLiteral("C"), d("0"));
    QCOMPARE(t.labels[0], QStringLiteral("A"));
    QVERIFY(t.labels[1].isEmpty());
    QCOMPARE(t.otherTotal, d("-7.50"));
    QCOMPARE(t.grandTotal, d("-2.50"));
    QVERIFY(t.otherTotal.isNegative());
}

void TestTopTen::tieWithSlotTen()
{
    TopTenTable t;
    for (int v = 1; v <= 10; ++v)
        t.add(QStringLiteral("G%1").arg(v), Decimal::fromInt64(v));
    // Equal to the smallest kept value: it goes to Other and slot 10 keeps its group.
    t.add(QStringLiteral("Tie"), Decimal::fromInt64(1));
    QCOMPARE(t.labels[9], QStringLiteral("G1"));
    QCOMPARE(t.otherTotal, d("1"));
    t.add(QStringLiteral("Above"), d("1.01"));
    QCOMPARE(t.labels[9], QStringLiteral("Above"));
    QCOMPARE(t.otherTotal, d("2"));
    QCOMPARE(t.grandTotal, d("57.01"));
}

void TestTopTen::labelsCut()
{
    TopTenTable t;
    t.add(QStringLiteral("A customer with a long name"), d("1"));
    QCOMPARE(t.labels[0], QStringLiteral("A customer with a lo"));
}

QTEST_GUILESS_MAIN(TestTopTen)
#include "tst_topten.moc"
