/*
 * Holds the one short date pattern and implements the program's own date texts with English names.
 * parseShortDate reads three numbers in the pattern's field order, and formatShortDate writes them
 * back with two-digit day and month. The long forms, formatDate and formatDateTime all go through
 * formatPattern, which walks a pattern once, copying quoted and literal text and expanding each
 * letter run by its length. The calls that take no pattern read the current state, so a
 * setShortDateFormat call changes every later parse and format that relies on it.
 */
#include "platform/core/DateFormat.h"

#include <array>

namespace qvn {

namespace {

// The one process-wide state; all of the program's work runs on the main thread.
ShortDatePattern g_shortDatePattern = ShortDatePattern::MonthFirst;

// Indexed by month - 1 and by QDate::dayOfWeek() - 1, Monday first; the short names are the first
// three letters of these.
constexpr std::array<const char *, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                      "May",       "June",     "July",     "August",
                                                      "September", "October",  "November", "December"};
constexpr std::array<const char *, 7> kDayNames = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                   "Friday", "Saturday", "Sunday"};

// Pads to at least two digits; a longer number such as 123 is kept whole.
QString twoDigits(int v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

// Reads 1..maxDigits digits at pos; -1 when there are none or too many.
int readNumber(QStringView text, qsizetype &pos, int minDigits, int maxDigits)
{
    // Advances pos past each digit read and stops at the first non-digit. A run longer than
    // maxDigits fails at once, so "20245" read as a year gives -1; fewer than minDigits fails too,
    // so "24" is refused where four are required.
    int value = 0;
    int count = 0;
    while (pos < text.size() && text[pos] >= QLatin1Char('0') && text[pos] <= QLatin1Char('9')) {
        if (++count > maxDigits)
            return -1;
        value = value * 10 + (text[pos].unicode() - u'0');
        ++pos;
    }
    return count >= minDigits ? value : -1;
}

bool isLetter(QChar c, char lower)
{
    return c.toLower() == QLatin1Char(lower);
}

// Counts the run of one letter from i in either case, so "dDd" is one run of 3.
qsizetype runLength(QStringView p, qsizetype i, char lower)
{
    qsizetype n = 0;
    while (i + n < p.size() && isLetter(p[i + n], lower))
        ++n;
    return n;
}

bool startsWithCi(QStringView p, qsizetype i, QLatin1StringView what)
{
    return p.mid(i).startsWith(what, Qt::CaseInsensitive);
}

// Looked for anywhere in the pattern, quoted text included, and switches every hour token to the
// 12-hour clock.
bool hasAmPm(QStringView p)
{
    return p.contains(QLatin1StringView("am/pm"), Qt::CaseInsensitive) ||
           p.contains(QLatin1StringView("a/p"), Qt::CaseInsensitive);
}

QString formatPattern(const QDate &date, const QTime &time, QStringView p)
{
    const bool twelveHour = hasAmPm(p);
    QString out;
    bool afterHour = false; // an m right after an hour is the minute
    qsizetype i = 0;
    while (i < p.size()) {
        const QChar c = p[i];
        // An unclosed quote copies the rest of the pattern as text; i then moves past the end and
        // the loop stops.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype close = p.indexOf(c, i + 1);
            if (close < 0)
                close = p.size();
            out += p.mid(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        // Tested before the letter tokens, so the m of "am/pm" is never read as a month or minute.
        if (startsWithCi(p, i, QLatin1StringView("am/pm"))) {
            // The case of each half as written: "AM/PM" -> AM, "am/pm" -> am.
            out += time.hour() < 12 ? p.mid(i, 2) : p.mid(i + 3, 2);
            i += 5;
            continue;
        }
        if (startsWithCi(p, i, QLatin1StringView("a/p"))) {
            out += time.hour() < 12 ? p.mid(i, 1) : p.mid(i + 2, 1);
            i += 3;
            continue;
        }
        // The run length picks the form, and i skips the whole run, so "ddddd" is one full day
        // name, not two tokens.
        if (isLetter(c, 'd')) {
            const qsizetype n = runLength(p, i, 'd');
            if (n == 1)
                out += QString::number(date.day());
            else if (n == 2)
                out += twoDigits(date.day());
            else if (n == 3)
                out += englishShortDayName(date.dayOfWeek());
            else
                out += englishDayName(date.dayOfWeek());
            i += n;
            afterHour = false;
            continue;
        }
        // afterHour is set only by an h run and cleared only by d, m, y, n and s runs; literal
        // characters and quoted text leave it alone, so in "hh:mm" the m run after the colon is
        // the minute. Any minute run of two or more m gives two digits.
        if (isLetter(c, 'm')) {
            const qsizetype n = runLength(p, i, 'm');
            if (afterHour)
                out += n == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            else if (n == 1)
                out += QString::number(date.month());
            else if (n == 2)
                out += twoDigits(date.month());
            else if (n == 3)
                out += englishShortMonthName(date.month());
            else
                out += englishMonthName(date.month());
            i += n;
            afterHour = false;
            continue;
        }
        // One or two y both give the two-digit year, 2024 -> "24"; three or more give at least
        // four digits, year 5 -> "0005".
        if (isLetter(c, 'y')) {
            const qsizetype n = runLength(p, i, 'y');
            if (n <= 2)
                out += twoDigits(date.year() % 100);
            else
                out += QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
            i += n;
            afterHour = false;
            continue;
        }
        if (isLetter(c, 'h')) {
            const qsizetype n = runLength(p, i, 'h');
            int hour = time.hour();
            // On the 12-hour clock 0 becomes 12 and 13 to 23 become 1 to 11: 00:30 -> 12, 15:00 ->
            // 3.
            if (twelveHour) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += n == 1 ? QString::number(hour) : twoDigits(hour);
            i += n;
            afterHour = true;
            continue;
        }
        if (isLetter(c, 'n') || isLetter(c, 's')) {
            const char lower = isLetter(c, 'n') ? 'n' : 's';
            const qsizetype n = runLength(p, i, lower);
            const int v = lower == 'n' ? time.minute() : time.second();
            out += n == 1 ? QString::number(v) : twoDigits(v);
            i += n;
            afterHour = false;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace

void setShortDateFormat(ShortDatePattern pattern)
{
    g_shortDatePattern = pattern;
}

// Compares the whole text to each pattern text, ignoring case; a padded or partial text such as "
// mm/dd/yyyy" matches none and leaves the state as it was.
bool setShortDateFormat(QStringView pattern)
{
    for (ShortDatePattern p : {ShortDatePattern::MonthFirst, ShortDatePattern::DayFirst, ShortDatePattern::YearFirst}) {
        if (pattern.compare(patternText(p), Qt::CaseInsensitive) == 0) {
            g_shortDatePattern = p;
            return true;
        }
    }
    return false;
}

ShortDatePattern shortDatePattern()
{
    return g_shortDatePattern;
}

QString shortDateFormat()
{
    return patternText(g_shortDatePattern);
}

QString patternText(ShortDatePattern pattern)
{
    switch (pattern) {
    case ShortDatePattern::MonthFirst: return QStringLiteral("mm/dd/yyyy");
    case ShortDatePattern::DayFirst: return QStringLiteral("dd/mm/yyyy");
    case ShortDatePattern::YearFirst: return QStringLiteral("yyyy/mm/dd");
    }
    return QString();
}

QDate parseShortDate(QStringView text)
{
    return parseShortDate(text, g_shortDatePattern);
}

QDate parseShortDate(QStringView text, ShortDatePattern pattern)
{
    // Cuts U+0020 only, so a tab or newline around the date makes it fail.
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b] == QLatin1Char(' '))
        ++b;
    while (e > b && text[e - 1] == QLatin1Char(' '))
        --e;
    const QStringView t = text.mid(b, e - b);

    // Field order and digit limits of the pattern: 'd', 'm', 'y'.
    const char *order = pattern == ShortDatePattern::MonthFirst ? "mdy"
                        : pattern == ShortDatePattern::DayFirst ? "dmy"
                                                                : "ymd";
    int day = -1, month = -1, year = -1;
    qsizetype pos = 0;
    // Fields are read in the order string's sequence, e.g. "3/7/2024" under "mdy": month 3, day 7,
    // year 2024. From the second field on, exactly one separator must come first.
    for (int f = 0; f < 3; ++f) {
        if (f > 0) {
            if (pos >= t.size() || t[pos] != DateSeparator)
                return QDate();
            ++pos;
        }
        const bool isYear = order[f] == 'y';
        const int v = isYear ? readNumber(t, pos, 4, 4) : readNumber(t, pos, 1, 2);
        if (v < 0)
            return QDate();
        (order[f] == 'd' ? day : order[f] == 'm' ? month : year) = v;
    }
    // Anything left after the last field, such as " 10:00" or a trailing slash, refuses the text;
    // year 0000 is refused too.
    if (pos != t.size() || year < 1)
        return QDate();
    // QDate::isValid checks the real calendar, so 02/29/2023 fails while 02/29/2024 passes.
    if (!QDate::isValid(year, month, day))
        return QDate();
    return QDate(year, month, day);
}

QString formatShortDate(const QDate &date)
{
    return formatShortDate(date, g_shortDatePattern);
}

// E.g. 7 March 2024 gives "07/03/2024" under DayFirst and "2024/03/07" under YearFirst.
QString formatShortDate(const QDate &date, ShortDatePattern pattern)
{
    if (!date.isValid())
        return QString();
    const QString d = twoDigits(date.day());
    const QString m = twoDigits(date.month());
    const QString y = QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
    switch (pattern) {
    case ShortDatePattern::MonthFirst: return m + DateSeparator + d + DateSeparator + y;
    case ShortDatePattern::DayFirst: return d + DateSeparator + m + DateSeparator + y;
    case ShortDatePattern::YearFirst: return y + DateSeparator + m + DateSeparator + d;
    }
    return QString();
}

QString formatLongDateMonthFirst(const QDate &date)
{
    return formatDate(date, u"dddd, mmmm d, yyyy");
}

QString formatLongDateDayFirst(const QDate &date)
{
    return formatDate(date, u"dddd, d mmmm, yyyy");
}

// A date has no time, so formatPattern gets midnight: an hour token gives 0, or 12 with AM when
// the pattern holds am/pm.
QString formatDate(const QDate &date, QStringView pattern)
{
    if (!date.isValid())
        return QString();
    return formatPattern(date, QTime(0, 0), pattern);
}

QString formatDateTime(const QDateTime &dateTime, QStringView pattern)
{
    if (!dateTime.isValid())
        return QString();
    return formatPattern(dateTime.date(), dateTime.time(), pattern);
}

// Out-of-range values give the empty text instead of indexing past the table; the short forms cut
// that to three letters, so they are empty too.
QString englishMonthName(int month)
{
    return month >= 1 && month <= 12 ? QString::fromLatin1(kMonthNames[std::size_t(month - 1)]) : QString();
}

QString englishShortMonthName(int month)
{
    return englishMonthName(month).left(3);
}

QString englishDayName(int dayOfWeek)
{
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? QString::fromLatin1(kDayNames[std::size_t(dayOfWeek - 1)]) : QString();
}

QString englishShortDayName(int dayOfWeek)
{
    return englishDayName(dayOfWeek).left(3);
}

} // namespace qvn
