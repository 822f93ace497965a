// The conversions whose failure ends the work at hand: what they take, and the message that names the text.

#include "platform/core/Conversion.h"

#include <QtTest>

class TestConversion : public QObject {
    Q_OBJECT

private slots:
    void integers_data();
    void integers();
    void amounts_data();
    void amounts();
    void dates();
};

void TestConversion::integers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value"); // "-": refused
    QTest::newRow("plain") << "30" << "30";
    QTest::newRow("spaces around") << " 90 " << "90";
    QTest::newRow("negative") << "-5" << "-5";
    // A letter O where a zero is meant is refused, not read as 30.
    QTest::newRow("letter O for zero") << "3O" << "-";
    QTest::newRow("empty") << "" << "-";
    QTest::newRow("fraction") << "2.5" << "-";
    // An inner space is refused, although spaces around the number are allowed.
    QTest::newRow("space inside") << "1 0" << "-";
}

void TestConversion::integers()
{
    QFETCH(QString, text);
    QFETCH(QString, value);
    // Accepted rows print the integer back through QString::number, so " 90 " must come out as
    // plain "90".
    if (value != QLatin1String("-")) {
        QCOMPARE(QString::number(qvn::toInteger(text)), value);
        return;
    }
    try {
        qvn::toInteger(text);
        QFAIL("converted");
    } catch (const qvn::ConversionError &e) {
        // The message quotes the text exactly as given; for the empty row it reads "'' is not a
        // valid integer value."
        QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid integer value.").arg(text));
    }
}

void TestConversion::amounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value"); // "-": refused
    QTest::newRow("amount") << "12.50" << "12.50";
    // The comma is dropped as a thousands separator, and every accepted amount is compared as text
    // with two decimals through toFixed.
    QTest::newRow("thousands separator") << "1,250.00" << "1250.00";
    // A whole negative amount still prints with two decimals: "-40.00".
    QTest::newRow("negative") << "-40" << "-40.00";
    QTest::newRow("blank") << " " << "-";
    QTest::newRow("letters") << "12A" << "-";
}

void TestConversion::amounts()
{
    QFETCH(QString, text);
    QFETCH(QString, value);
    if (value != QLatin1String("-")) {
        QCOMPARE(qvn::toAmount(text).toFixed(2), value);
        return;
    }
    // Only the exception type is checked for amounts, not its message.
    QVERIFY_THROWS_EXCEPTION(qvn::ConversionError, qvn::toAmount(text));
}

void TestConversion::dates()
{
    QCOMPARE(qvn::toDate("06/30/2024", qvn::ShortDatePattern::MonthFirst), QDate(2024, 6, 30));
    QCOMPARE(qvn::toDate("30/06/2024", qvn::ShortDatePattern::DayFirst), QDate(2024, 6, 30));
    try {
        // The text read as 30 June under DayFirst is refused under MonthFirst, since there is no
        // month 30.
        qvn::toDate("30/06/2024", qvn::ShortDatePattern::MonthFirst);
        QFAIL("converted");
    } catch (const qvn::ConversionError &e) {
        QCOMPARE(e.message(), QStringLiteral("'30/06/2024' is not a valid date."));
    }
}

QTEST_APPLESS_MAIN(TestConversion)
#include "tst_conversion.moc"
