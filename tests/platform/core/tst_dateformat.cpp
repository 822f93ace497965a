/*
 * Tests the short-date setting kept between calls and the functions that read and write dates by
 * it. setShortDateFormat changes the setting from a pattern or from text, and parseShortDate and
 * formatShortDate use it whenever no pattern is passed. The setting outlives each test slot, so
 * slots that change it set MonthFirst back at their end, and startsMonthFirst, declared first,
 * sees the value before any slot has touched it. formatDateTime and the long forms turn pattern
 * letters into fields with English day and month names whatever the default locale.
 */
#include "platform/core/DateFormat.h"

#include <QLocale>
#include <QTest>

using namespace qvn;

Q_DECLARE_METATYPE(qvn::ShortDatePattern)

class TestDateFormat : public QObject {
    Q_OBJECT

private slots:
    void startsMonthFirst();
    void switchingByText_data();
    void switchingByText();

    void parse_data();
    void parse();
    void parseFollowsTheCurrentPattern();

    void formatShort_data();
    void formatShort();
    void roundTripEveryDayOfALeapYear();

    void longForms();
    void patterns_data();
    void patterns();
    void namesIgnoreTheLocale();
};

void TestDateFormat::startsMonthFirst()
{
    // Before any call sets it, the pattern is month first, and the pattern text is reported in
    // lower case.
    QCOMPARE(shortDateFormat(), QStringLiteral("mm/dd/yyyy"));
    QCOMPARE(shortDatePattern(), ShortDatePattern::MonthFirst);
    QCOMPARE(DateSeparator, QChar(u'/'));
}

void TestDateFormat::switchingByText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("after");

    QTest::newRow("day first") << "dd/mm/yyyy" << true << "dd/mm/yyyy";
    QTest::newRow("year first") << "yyyy/mm/dd" << true << "yyyy/mm/dd";
    // Pattern text is taken in any case and reported in lower case.
    QTest::newRow("month first, upper case") << "MM/DD/YYYY" << true << "mm/dd/yyyy";
    // Refused text leaves the setting as it was: here the YearFirst set at the start of the row.
    QTest::newRow("other separator") << "dd-mm-yyyy" << false << "yyyy/mm/dd";
    // Single-letter day and month forms are refused as pattern text.
    QTest::newRow("short form") << "m/d/yyyy" << false << "yyyy/mm/dd";
    QTest::newRow("empty") << "" << false << "yyyy/mm/dd";
}

void TestDateFormat::switchingByText()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QString, after);
    // Each row starts from YearFirst, so a refused text can be seen to change nothing.
    setShortDateFormat(ShortDatePattern::YearFirst);
    QCOMPARE(setShortDateFormat(text), accepted);
    QCOMPARE(shortDateFormat(), after);
}

void TestDateFormat::parse_data()
{
    QTest::addColumn<ShortDatePattern>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected"); // invalid: refused

    const auto M = ShortDatePattern::MonthFirst;
    const auto D = ShortDatePattern::DayFirst;
    const auto Y = ShortDatePattern::YearFirst;
    // The same date, 7 March 2024, is written in each of the three layouts.
    const QDate mar7(2024, 3, 7);

    QTest::newRow("M two digits") << M << "03/07/2024" << mar7;
    // One-digit month and day are read, although formatting always pads them to two.
    QTest::newRow("M one digit") << M << "3/7/2024" << mar7;
    // Spaces around the date are allowed, but a tab is refused, as the "tab around" row shows.
    QTest::newRow("M spaces around") << M << "  03/07/2024 " << mar7;
    QTest::newRow("D two digits") << D << "07/03/2024" << mar7;
    QTest::newRow("D one digit") << D << "7/3/2024" << mar7;
    QTest::newRow("Y") << Y << "2024/03/07" << mar7;
    QTest::newRow("Y one digit") << Y << "2024/3/7" << mar7;
    QTest::newRow("leap day") << M << "02/29/2024" << QDate(2024, 2, 29);
    QTest::newRow("year 2000 leap day") << D << "29/02/2000" << QDate(2000, 2, 29);
    // Year 1 is accepted; year zero is refused further down.
    QTest::newRow("first year") << Y << "0001/01/01" << QDate(1, 1, 1);

    QTest::newRow("no leap day in 2023") << M << "02/29/2023" << QDate();
    // 1900 is divisible by 100 but not by 400, so it has no 29 February, while 2000 does.
    QTest::newRow("no leap day in 1900") << M << "02/29/1900" << QDate();
    QTest::newRow("month 13 month first") << M << "13/01/2024" << QDate();
    // The parser does not fall back to another layout: 31 cannot be a month, so the text is
    // refused rather than read day first.
    QTest::newRow("day-first text under month first") << M << "31/12/2024" << QDate();
    QTest::newRow("month-first text under day first") << D << "12/31/2024" << QDate();
    QTest::newRow("April 31") << D << "31/04/2024" << QDate();
    QTest::newRow("day zero") << M << "03/00/2024" << QDate();
    // The year must have exactly four digits; both two and five digits are refused.
    QTest::newRow("two-digit year") << M << "03/07/24" << QDate();
    QTest::newRow("five-digit year") << M << "03/07/20245" << QDate();
    QTest::newRow("year zero") << M << "03/07/0000" << QDate();
    QTest::newRow("three-digit day") << M << "03/007/2024" << QDate();
    QTest::newRow("dashes") << M << "03-07-2024" << QDate();
    QTest::newRow("dots") << D << "07.03.2024" << QDate();
    QTest::newRow("two numbers") << M << "03/07" << QDate();
    QTest::newRow("time part") << M << "03/07/2024 10:00" << QDate();
    QTest::newRow("double separator") << M << "03//07/2024" << QDate();
    QTest::newRow("sign") << M << "+3/07/2024" << QDate();
    QTest::newRow("tab around") << M << "\t03/07/2024" << QDate();
    // Slashes with only blanks between them are refused like empty text.
    QTest::newRow("mask blanks") << M << "  /  /    " << QDate();
    QTest::newRow("empty") << M << "" << QDate();
    QTest::newRow("year first under month first") << M << "2024/03/07" << QDate();
}

void TestDateFormat::parse()
{
    QFETCH(ShortDatePattern, pattern);
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    const QDate got = parseShortDate(text, pattern);
    // Validity is compared first, so a refused row never compares its dates.
    QCOMPARE(got.isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(got, expected);
}

void TestDateFormat::parseFollowsTheCurrentPattern()
{
    setShortDateFormat(ShortDatePattern::MonthFirst);
    // The same text swaps month and day with the setting: 3 March... read month first it is 7
    // March, read day first it is 3 July.
    QCOMPARE(parseShortDate(u"03/07/2024"), QDate(2024, 3, 7));
    setShortDateFormat(ShortDatePattern::DayFirst);
    QCOMPARE(parseShortDate(u"03/07/2024"), QDate(2024, 7, 3));
    // Year-first text is refused while DayFirst is set.
    QVERIFY(!parseShortDate(u"2024/07/03").isValid());
    setShortDateFormat(ShortDatePattern::YearFirst);
    QCOMPARE(parseShortDate(u"2024/07/03"), QDate(2024, 7, 3));
    // MonthFirst is put back so later slots start from the default.
    setShortDateFormat(ShortDatePattern::MonthFirst);
}

void TestDateFormat::formatShort_data()
{
    QTest::addColumn<ShortDatePattern>("pattern");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("expected");

    QTest::newRow("M") << ShortDatePattern::MonthFirst << QDate(2024, 3, 7) << "03/07/2024";
    QTest::newRow("D") << ShortDatePattern::DayFirst << QDate(2024, 3, 7) << "07/03/2024";
    QTest::newRow("Y") << ShortDatePattern::YearFirst << QDate(2024, 3, 7) << "2024/03/07";
    QTest::newRow("two-digit parts") << ShortDatePattern::MonthFirst << QDate(1999, 12, 31) << "12/31/1999";
    // Year 33 is padded to four digits, which is what lets it parse back.
    QTest::newRow("early year padded") << ShortDatePattern::YearFirst << QDate(33, 1, 2) << "0033/01/02";
    // An invalid date formats as an empty string.
    QTest::newRow("invalid") << ShortDatePattern::MonthFirst << QDate() << "";
}

void TestDateFormat::formatShort()
{
    QFETCH(ShortDatePattern, pattern);
    QFETCH(QDate, date);
    QFETCH(QString, expected);
    QCOMPARE(formatShortDate(date, pattern), expected);
    // The same row is checked again through the current setting, and MonthFirst is restored
    // afterwards.
    setShortDateFormat(pattern);
    QCOMPARE(formatShortDate(date), expected);
    setShortDateFormat(ShortDatePattern::MonthFirst);
}

void TestDateFormat::roundTripEveryDayOfALeapYear()
{
    for (ShortDatePattern p : {ShortDatePattern::MonthFirst, ShortDatePattern::DayFirst, ShortDatePattern::YearFirst}) {
        // The loop walks all 366 days of 2024 and stops when addDays reaches 2025.
        for (QDate d(2024, 1, 1); d.year() == 2024; d = d.addDays(1)) {
            const QString text = formatShortDate(d, p);
            // Every formatted date is 10 characters long: two padded two-digit parts, a four-digit
            // year and two separators.
            QCOMPARE(text.size(), 10);
            QCOMPARE(parseShortDate(text, p), d);
        }
    }
}

void TestDateFormat::longForms()
{
    const QDate d(2024, 3, 7);
    // The long forms spell out the weekday and the month and leave the day unpadded.
    QCOMPARE(formatLongDateMonthFirst(d), QStringLiteral("Thursday, March 7, 2024"));
    QCOMPARE(formatLongDateDayFirst(d), QStringLiteral("Thursday, 7 March, 2024"));
    QCOMPARE(formatLongDateMonthFirst(QDate(2023, 12, 31)), QStringLiteral("Sunday, December 31, 2023"));
    QCOMPARE(formatLongDateDayFirst(QDate(2024, 1, 1)), QStringLiteral("Monday, 1 January, 2024"));
    // An invalid date gives an empty string here as well.
    QCOMPARE(formatLongDateMonthFirst(QDate()), QString());
}

void TestDateFormat::patterns_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    const QDate d(2024, 3, 7);
    const QDateTime pm(d, QTime(13, 5, 9));
    const QDateTime midnight(d, QTime(0, 5));
    const QDateTime noon(d, QTime(12, 0));

    // AM/PM turns hour 13 into 01 with hh keeping the padding, so 13:05 prints as "01:05 PM".
    QTest::newRow("printed stamp pm") << pm << "dddd, mmmm d, yyyy, hh:mm AM/PM"
                                      << "Thursday, March 7, 2024, 01:05 PM";
    // Hour 0 under AM/PM is shown as 12 AM.
    QTest::newRow("printed stamp midnight") << midnight << "dddd, mmmm d, yyyy, hh:mm AM/PM"
                                            << "Thursday, March 7, 2024, 12:05 AM";
    // A lower-case am/pm marker gives lower-case text, and 12:00 counts as pm.
    QTest::newRow("noon is pm") << noon << "h:nn am/pm" << "12:00 pm";
    // a/p gives a single letter with no space: "1:05p".
    QTest::newRow("a/p") << pm << "h:mma/p" << "1:05p";
    QTest::newRow("24 hours") << pm << "hh:mm:ss" << "13:05:09";
    QTest::newRow("minutes with n") << pm << "hh:nn" << "13:05";
    // An m that follows an hour is read as minutes, so "h m" gives "13 5"; elsewhere m is the
    // month.
    QTest::newRow("month after hour is minute") << pm << "h m" << "13 5";
    QTest::newRow("document date month first") << pm << "mmmm dd, yyyy" << "March 07, 2024";
    QTest::newRow("document date day first") << pm << "dd mmmm, yyyy" << "07 March, 2024";
    // yy gives the last two digits of the year, "24", so this row reads like a day of the month.
    QTest::newRow("short names") << pm << "ddd mmm yy" << "Thu Mar 24";
    // Upper-case letters work like lower case; MM follows DD here, not an hour, so it is the
    // month.
    QTest::newRow("upper case letters") << pm << "DD/MM/YYYY" << "07/03/2024";
    QTest::newRow("one-digit parts") << pm << "d/m/yyyy" << "7/3/2024";
    // Double- and single-quoted text is copied without its quotes, and the letters inside it are
    // not read as fields.
    QTest::newRow("quoted text") << pm << "\"Day\" d 'of' mmmm" << "Day 7 of March";
}

void TestDateFormat::patterns()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(formatDateTime(when, pattern), expected);
}

void TestDateFormat::namesIgnoreTheLocale()
{
    // The default locale is saved so that it can be restored after the German run.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Day and month names stay English under a German default locale.
    QCOMPARE(formatDate(QDate(2024, 5, 1), u"dddd, d mmmm, yyyy"), QStringLiteral("Wednesday, 1 May, 2024"));
    QCOMPARE(formatShortDate(QDate(2024, 5, 1), ShortDatePattern::DayFirst), QStringLiteral("01/05/2024"));
    QLocale::setDefault(before);
    // Out-of-range indexes give an empty string: there is no month 13 and no day 0.
    QCOMPARE(englishMonthName(13), QString());
    QCOMPARE(englishDayName(0), QString());
    // Short month names are the first three letters.
    QCOMPARE(englishShortMonthName(9), QStringLiteral("Sep"));
}

QTEST_APPLESS_MAIN(TestDateFormat)
#include "tst_dateformat.moc"
