/*
 * Checks Decimal, an exact decimal value, and the ways text gets into and out of it. fromText
 * takes strict numeric text, while parse first drops blanks and commas; both refuse values of
 * 10^18 or more and fractions finer than 10^-18. Arithmetic keeps every digit, and rounded,
 * divided, toFixed and format round half away from zero at the places asked. toShortest prints at
 * most fifteen significant digits and switches to E notation once the whole part needs more.
 * Division by zero, overflow and refused format patterns raise DecimalError. The dec helper lets
 * rows be written as plain text.
 */
#include "platform/core/Decimal.h"

#include <QTest>

using qvn::Decimal;
using qvn::DecimalError;

namespace {

// Every test literal must parse; qFatal ends the run otherwise, so a mistyped literal can never
// quietly become some default value.
Decimal dec(const char *text)
{
    const auto d = Decimal::fromText(QString::fromLatin1(text));
    if (!d)
        qFatal("test value does not parse: %s", text);
    return *d;
}

} // namespace

class TestDecimal : public QObject {
    Q_OBJECT

private slots:
    void fromText_data();
    void fromText();
    void parseStripsBlanksAndCommas_data();
    void parseStripsBlanksAndCommas();

    void roundHalfAwayFromZero_data();
    void roundHalfAwayFromZero();
    void percentOfAmountIsExactBeforeRounding();
    void largeAmountsStayExact();
    void sumsAreExact();
    void truncation();

    void division_data();
    void division();
    void divisionByZeroIsAnError();
    void overflowIsAnError();

    void ordering_data();
    void ordering();

    void formats_data();
    void formats();
    void unknownPatternIsAnError();
    void shortest_data();
    void shortest();

    void integers();
};

void TestDecimal::fromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    // shortest is the value printed back through toShortest.
    QTest::addColumn<QString>("shortest");

    QTest::newRow("plain") << "12.50" << true << "12.5";
    QTest::newRow("spaces around") << "  12.50  " << true << "12.5";
    QTest::newRow("plus sign") << "+3" << true << "3";
    QTest::newRow("minus") << "-0.505" << true << "-0.505";
    QTest::newRow("leading point") << ".5" << true << "0.5";
    // A trailing point is accepted, but a point alone is refused.
    QTest::newRow("trailing point") << "5." << true << "5";
    QTest::newRow("leading zeros") << "00012.3400" << true << "12.34";
    QTest::newRow("exponent") << "1.5E3" << true << "1500";
    QTest::newRow("small exponent") << "1.5e-3" << true << "0.0015";
    QTest::newRow("exponent plus") << "25e+1" << true << "250";
    // Negative zero prints without a sign.
    QTest::newRow("negative zero") << "-0" << true << "0";
    // A zero with a huge exponent is still zero and is accepted, whereas 1E999999999999 is
    // refused.
    QTest::newRow("zero with huge exponent") << "0E99" << true << "0";
    // Eighteen nines is the largest value accepted; toShortest rounds it to fifteen digits, which
    // carries to 1E18.
    QTest::newRow("largest whole") << "999999999999999999" << true << "1E18";
    QTest::newRow("finest fraction") << "0.000000000000000001" << true << "0.000000000000000001";
    // Trailing zeros past eighteen places are accepted because they add nothing to the value.
    QTest::newRow("many trailing zeros") << "1.000000000000000000000000" << true << "1";

    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("blank") << "   " << false << "";
    QTest::newRow("sign only") << "-" << false << "";
    QTest::newRow("point only") << "." << false << "";
    QTest::newRow("two points") << "1.2.3" << false << "";
    // fromText refuses commas; parse, tested below, drops them.
    QTest::newRow("thousands separator") << "1,000" << false << "";
    QTest::newRow("exponent without digits") << "1E" << false << "";
    QTest::newRow("exponent sign only") << "1e+" << false << "";
    QTest::newRow("letters after") << "12a" << false << "";
    QTest::newRow("space inside") << "1 2" << false << "";
    QTest::newRow("space after sign") << "- 5" << false << "";
    // fromText refuses tabs and newlines; parse strips them from the ends.
    QTest::newRow("tab before") << "\t5" << false << "";
    QTest::newRow("newline after") << "5\n" << false << "";
    QTest::newRow("infinity") << "INF" << false << "";
    QTest::newRow("not a number") << "NaN" << false << "";
    QTest::newRow("currency sign") << "$5" << false << "";
    // 1E18 is one step past the largest accepted value.
    QTest::newRow("too large") << "1E18" << false << "";
    QTest::newRow("too large digits") << "1000000000000000000" << false << "";
    QTest::newRow("too fine") << "0.0000000000000000001" << false << "";
    QTest::newRow("absurd exponent") << "1E999999999999" << false << "";
}

void TestDecimal::fromText()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, shortest);
    const auto d = Decimal::fromText(text);
    QCOMPARE(d.has_value(), ok);
    if (ok)
        QCOMPARE(d->toShortest(), shortest);
}

void TestDecimal::parseStripsBlanksAndCommas_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("fixed2");

    QTest::newRow("grouped amount") << " 1,234,567.00 " << true << "1234567.00";
    QTest::newRow("control blanks") << "\t12.5\r\n" << true << "12.50";
    // Commas are simply dropped and not checked as grouping, so "1,2,3" reads as 123.
    QTest::newRow("commas anywhere") << "1,2,3" << true << "123.00";
    QTest::newRow("negative grouped") << "-1,000.5" << true << "-1000.50";
    // With the commas gone nothing is left, so the text is refused.
    QTest::newRow("only commas") << ",,," << false << "";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("words") << "ten" << false << "";
}

void TestDecimal::parseStripsBlanksAndCommas()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, fixed2);
    const auto d = Decimal::parse(text);
    QCOMPARE(d.has_value(), ok);
    if (ok)
        QCOMPARE(d->toFixed(2), fixed2);
}

void TestDecimal::roundHalfAwayFromZero_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");

    // 0.505 is exact here, so the half rounds away from zero to 0.51.
    QTest::newRow("0.505") << "0.505" << 2 << "0.51";
    QTest::newRow("1.005") << "1.005" << 2 << "1.01";
    QTest::newRow("-0.505") << "-0.505" << 2 << "-0.51";
    // 1.0049999 rounds down to 1.00, which compares equal to 1 because equality ignores trailing
    // zeros.
    QTest::newRow("1.0049999") << "1.0049999" << 2 << "1";
    QTest::newRow("2.5 to whole") << "2.5" << 0 << "3";
    QTest::newRow("-2.5 to whole") << "-2.5" << 0 << "-3";
    // Rounding carries through every place: 999.995 becomes 1000.00.
    QTest::newRow("carry") << "999.995" << 2 << "1000";
    QTest::newRow("small negative to zero") << "-0.004" << 2 << "0";
    QTest::newRow("already short") << "1.5" << 2 << "1.5";
}

void TestDecimal::roundHalfAwayFromZero()
{
    QFETCH(QString, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    // Rows compare Decimal values, not text, so "1" matches a result held as 1.00.
    QCOMPARE(dec(value.toLatin1().constData()).rounded(decimals), dec(expected.toLatin1().constData()));
}

void TestDecimal::percentOfAmountIsExactBeforeRounding()
{
    // 10.10 x 5 % is exactly 0.505; a binary double would hold 0.50499999... and round down.
    const Decimal tax = dec("10.10") * dec("5").divided(Decimal(100), 2);
    // 5 divided by 100 to two places is exactly 0.05, so the product 10.10 × 0.05 keeps all of
    // 0.505.
    QCOMPARE(tax.toShortest(), QStringLiteral("0.505"));
    QCOMPARE(tax.rounded(2).toFixed(2), QStringLiteral("0.51"));
    // toFixed rounds the same way as rounded.
    QCOMPARE(tax.toFixed(2), QStringLiteral("0.51"));

    const Decimal rate = Decimal::fromScaled(825, 4); // 8.25 %
    // 19.99 × 0.0825 keeps six places: 1.649175.
    QCOMPARE((dec("19.99") * rate).toShortest(), QStringLiteral("1.649175"));
}

void TestDecimal::largeAmountsStayExact()
{
    const Decimal amount = dec("9999999999999.99");
    // 9999999999999.99 × 0.0825 is held exactly as 824999999999.999175.
    QCOMPARE(amount * dec("0.0825"), dec("824999999999.999175"));
    // toShortest keeps fifteen significant digits, twelve whole and three fractional.
    QCOMPARE((amount * dec("0.0825")).toShortest(), QStringLiteral("824999999999.999"));
    // Rounded to two places, .999175 carries all the way up to 825,000,000,000.00.
    QCOMPARE((amount * dec("0.0825")).toGrouped(2), QStringLiteral("825,000,000,000.00"));
    const Decimal qty = dec("123456.123456");
    const Decimal extension = qty * dec("1234.5678");
    // The product has ten decimal places, and all of them are kept.
    QCOMPARE(extension, dec("152414954.7316023168"));
    QCOMPARE(extension.toShortest(), QStringLiteral("152414954.731602"));
    QCOMPARE(extension.toGrouped(2), QStringLiteral("152,414,954.73"));
}

void TestDecimal::sumsAreExact()
{
    QCOMPARE((dec("0.3") - dec("0.1")).toShortest(), QStringLiteral("0.2"));
    // A default Decimal is zero, so adding 0.1 ten times gives exactly 1.
    Decimal sum;
    for (int i = 0; i < 10; ++i)
        sum += dec("0.1");
    QCOMPARE(sum, Decimal(1));
    QCOMPARE((dec("5.000") - dec("5")).toShortest(), QStringLiteral("0"));
    QVERIFY((dec("5.000") - dec("5")).isZero());
    QCOMPARE((-dec("0")).toShortest(), QStringLiteral("0"));
    QCOMPARE(dec("5.000"), dec("5"));
    // The scale counts the places held once trailing zeros are gone: 1.10 holds one.
    QCOMPARE(dec("1.10").scale(), 1);
}

void TestDecimal::truncation()
{
    // Truncation cuts toward zero: -1.99 becomes -1.
    QCOMPARE(dec("-1.99").truncated(), Decimal(-1));
    QCOMPARE(dec("1.999").truncated(2), dec("1.99"));
    // Truncating to more places than are held leaves the value unchanged.
    QCOMPARE(dec("1.5").truncated(2), dec("1.5"));
}

void TestDecimal::division_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");

    QTest::newRow("10/3") << "10" << "3" << 2 << "3.33";
    QTest::newRow("2/3") << "2" << "3" << 2 << "0.67";
    QTest::newRow("-2/3") << "-2" << "3" << 2 << "-0.67";
    QTest::newRow("2/-3") << "2" << "-3" << 2 << "-0.67";
    // 1/8 is 0.125, and the half rounds away to 0.13.
    QTest::newRow("half rounds away") << "1" << "8" << 2 << "0.13";
    QTest::newRow("negative half") << "-1" << "8" << 2 << "-0.13";
    // 1/0.03 is 33.333..., cut at four places and rounded.
    QTest::newRow("fractional divisor") << "1" << "0.03" << 4 << "33.3333";
    QTest::newRow("more places in dividend") << "1.23456" << "2" << 2 << "0.62";
    // The quotient 40.2 is exact, and toShortest prints it without the six places asked.
    QTest::newRow("exact") << "100.50" << "2.5" << 6 << "40.2";
    // 7/2 is 3.5, which rounds to 4 at zero places.
    QTest::newRow("whole places") << "7" << "2" << 0 << "4";
}

void TestDecimal::division()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(dec(a.toLatin1().constData()).divided(dec(b.toLatin1().constData()), decimals).toShortest(), expected);
}

void TestDecimal::divisionByZeroIsAnError()
{
    // Zero at any scale counts as a zero divisor, whether a default Decimal or 0.000.
    QVERIFY_THROWS_EXCEPTION(DecimalError, dec("5").divided(Decimal(), 2));
    QVERIFY_THROWS_EXCEPTION(DecimalError, dec("0").divided(dec("0.000"), 2));
    try {
        (void)Decimal(1).divided(Decimal(0), 2);
        QFAIL("no error");
    } catch (const DecimalError &e) {
        // The message comes through what() as "Division by zero".
        QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("Division by zero"));
    }
}

void TestDecimal::overflowIsAnError()
{
    const Decimal big = dec("999999999999999999");
    Decimal x = big;
    // The triple product, near 10^54, is past what Decimal holds.
    QVERIFY_THROWS_EXCEPTION(DecimalError, x = big * big * big);
    // A scale of 39 places is refused.
    QVERIFY_THROWS_EXCEPTION(DecimalError, (void)Decimal::fromScaled(1, 39));
    // A negative number of places is refused.
    QVERIFY_THROWS_EXCEPTION(DecimalError, (void)big.rounded(-1));
    // big × big × 1000, near 10^39, is held without error; only converting it to a 64-bit integer
    // fails.
    QVERIFY_THROWS_EXCEPTION(DecimalError, (void)(big * big * Decimal(1000)).toInt64());
}

void TestDecimal::ordering_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");

    // Scale makes no difference to order or equality.
    QTest::newRow("equal scales differ") << "1.5" << "1.50" << 0;
    QTest::newRow("negatives") << "-1.5" << "-1.2" << -1;
    QTest::newRow("mixed signs below one") << "-0.5" << "0.3" << -1;
    QTest::newRow("fraction decides") << "1.05" << "1.005" << 1;
    QTest::newRow("whole decides") << "-1.5" << "-2" << 1;
    // Zero and negative zero are equal.
    QTest::newRow("zero and negative zero") << "0" << "-0.00" << 0;
    // The two values differ by 10^-18, the finest step, and are still ordered correctly.
    QTest::newRow("large") << "999999999999999999" << "999999999999999998.999999999999999999" << 1;
}

void TestDecimal::ordering()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    const Decimal x = dec(a.toLatin1().constData());
    const Decimal y = dec(b.toLatin1().constData());
    // Each ordering is reduced to -1, 0 or 1, and the reversed comparison must give the opposite.
    const auto c = x <=> y;
    QCOMPARE(c < 0 ? -1 : (c > 0 ? 1 : 0), expected);
    const auto r = y <=> x;
    QCOMPARE(r < 0 ? -1 : (r > 0 ? 1 : 0), -expected);
    QCOMPARE(x == y, expected == 0);
}

void TestDecimal::formats_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    // "0.00" gives two places with no grouping, and a leading comma adds thousands separators.
    QTest::newRow("plain 2") << "1234567.891" << "0.00" << "1234567.89";
    QTest::newRow("grouped 2") << "1234567.891" << ",0.00" << "1,234,567.89";
    QTest::newRow("grouped 3") << "1234567.891" << ",0.000" << "1,234,567.891";
    // ",0" rounds to a whole number: 1234567.891 becomes 1,234,568.
    QTest::newRow("grouped whole") << "1234567.891" << ",0" << "1,234,568";
    QTest::newRow("plain whole") << "2.5" << "0" << "3";
    QTest::newRow("negative grouped") << "-1234.5" << ",0.00" << "-1,234.50";
    QTest::newRow("zero") << "0" << ",0.00" << "0.00";
    // -0.004 rounds to zero, which prints without a minus sign.
    QTest::newRow("tiny negative is zero") << "-0.004" << "0.00" << "0.00";
    QTest::newRow("half rounds away") << "0.505" << ",0.00" << "0.51";
    QTest::newRow("negative half") << "-0.505" << "0.00" << "-0.51";
    // The carry from rounding adds a new group: 999.995 becomes 1,000.00.
    QTest::newRow("carry into group") << "999.995" << ",0.00" << "1,000.00";
    QTest::newRow("three digits") << "100" << ",0" << "100";
    QTest::newRow("six digits") << "123456" << ",0" << "123,456";
    QTest::newRow("seven digits") << "-1234567" << ",0" << "-1,234,567";
    QTest::newRow("below one") << "0.5" << ",0.000" << "0.500";
    // Fourteen whole digits with cents still print exactly.
    QTest::newRow("1e13 amount") << "12345678901234.56" << ",0.00" << "12,345,678,901,234.56";
}

void TestDecimal::formats()
{
    QFETCH(QString, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(dec(value.toLatin1().constData()).format(pattern), expected);
}

void TestDecimal::unknownPatternIsAnError()
{
    // Each pattern differs from the forms accepted in formats: # signs, a point with no places,
    // nothing at all, a lone comma, a # after the places, and two leading zeros.
    for (const char *p : {"#,##0.00", "0.", "", ",", "0.0#", "00"})
        QVERIFY_THROWS_EXCEPTION(DecimalError, (void)Decimal(1).format(QString::fromLatin1(p)));
}

void TestDecimal::shortest_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole") << "5.000" << "5";
    QTest::newRow("hundred") << "100" << "100";
    QTest::newRow("negative fraction") << "-0.000001" << "-0.000001";
    QTest::newRow("fifteen digits kept") << "123456789.123456" << "123456789.123456";
    // Sixteen significant digits are rounded to fifteen: 1234567.123456789 becomes
    // 1234567.12345679.
    QTest::newRow("sixteen digits rounded") << "1234567.123456789" << "1234567.12345679";
    // A tie at the sixteenth digit rounds away from zero, for negatives too.
    QTest::newRow("rounded away from zero") << "-1234567.123456785" << "-1234567.12345679";
    QTest::newRow("below one") << "0.1234567890123456" << "0.123456789012346";
    // Rounding to fifteen digits leaves 0.100000000000000, and the trailing zeros are dropped.
    QTest::newRow("rounding strips zeros") << "0.1000000000000004" << "0.1";
    // Rounding 9.9999999999999999 to fifteen digits carries up to 10.
    QTest::newRow("all nines carry") << "9.9999999999999999" << "10";
    QTest::newRow("whole part of fifteen") << "999999999999999.4" << "999999999999999";
    // 999999999999999.5 rounds to 10^15, whose whole part needs sixteen digits, so it prints in E
    // form.
    QTest::newRow("carry into sixteen") << "999999999999999.5" << "1E15";
    // In E form the mantissa also keeps fifteen significant digits.
    QTest::newRow("big") << "123456789012345678" << "1.23456789012346E17";
    QTest::newRow("round big") << "100000000000000000" << "1E17";
}

void TestDecimal::shortest()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(dec(value.toLatin1().constData()).toShortest(), expected);
}

// Binary floating point must never slip into an amount unnoticed.
static_assert(!std::is_constructible_v<Decimal, double>);
// There is no implicit conversion from float or bool either.
static_assert(!std::is_convertible_v<float, Decimal>);
static_assert(!std::is_convertible_v<bool, Decimal>);

void TestDecimal::integers()
{
    // Constructing from a qint64 gives the same value as fromInt64.
    QCOMPARE(Decimal(qint64(-9000000000000LL)), Decimal::fromInt64(-9000000000000LL));
    // The largest unsigned 64-bit value is taken although it is past the parse range; toShortest
    // rounds its twenty digits to fifteen, giving 1.84467440737096E19.
    QCOMPARE(Decimal(18446744073709551615ULL).toShortest(), QStringLiteral("1.84467440737096E19"));
    // A Decimal can be multiplied by a plain integer: 2.5 × 4 is 10.
    QCOMPARE((dec("2.5") * 4).toShortest(), QStringLiteral("10"));
    QCOMPARE(Decimal(7).toShortest(), QStringLiteral("7"));
    QCOMPARE(Decimal::fromInt64(-9000000000000LL).toGrouped(0), QStringLiteral("-9,000,000,000,000"));
    QCOMPARE(Decimal::fromScaled(505, 3), dec("0.505"));
    // toInt64 truncates toward zero: -1.99 becomes -1.
    QCOMPARE(dec("-1.99").toInt64(), qint64(-1));
    QCOMPARE(dec("1.5").rounded(0).toInt64(), qint64(2));
    // The largest parseable value still fits in a qint64.
    QCOMPARE(dec("999999999999999999").toInt64(), qint64(999999999999999999LL));
    // 0.25 is exact in binary, so the double compares equal.
    QCOMPARE(dec("0.25").toDouble(), 0.25);
    QVERIFY(dec("3").isInteger());
    QVERIFY(!dec("3.1").isInteger());
    QCOMPARE(dec("-3.1").sign(), -1);
    QCOMPARE(dec("-3.1").abs(), dec("3.1"));
}

QTEST_APPLESS_MAIN(TestDecimal)
#include "tst_decimal.moc"
