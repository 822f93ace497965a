#pragma once
// The process-wide short date format, and the program's own date parsing and formatting.
//
// The program switches one short date format between three patterns as it goes (the display
// order of the company, or the sort order for stamps). That state lives here and nowhere else;
// every date conversion that follows "the short date format" goes through these functions. The
// date separator is always "/". Start-up state: "mm/dd/yyyy". Day and month names are English,
// whatever the machine's locale.
//
// What parseShortDate accepts (under the current pattern or the one given):
//   - optional spaces (U+0020 only) before and after;
//   - three numbers in the pattern's order, separated by exactly one "/" each;
//   - day and month of 1 or 2 digits ("3/7/2024" and "03/07/2024" both read under "mm/dd/yyyy");
//   - a year of exactly 4 digits, 0001 to 9999 (a 2-digit year is refused: the program writes
//     and stores four-digit years, and guessing a century would make the result depend on today);
//   - a real calendar day (02/29/2023 and 13/01/2024 under "mm/dd/yyyy" are refused).
// Anything else (other separators, signs, a time part, letters) gives an invalid QDate.
//
// formatShortDate writes two-digit day and month and a four-digit year under the pattern.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

namespace qvn {

enum class ShortDatePattern {
    MonthFirst, // "mm/dd/yyyy"
    DayFirst,   // "dd/mm/yyyy"
    YearFirst,  // "yyyy/mm/dd"
};

// Switches the process-wide short date format. The text form takes the three patterns above
// (case-insensitive); any other text changes nothing and returns false.
void setShortDateFormat(ShortDatePattern pattern);
bool setShortDateFormat(QStringView pattern);
ShortDatePattern shortDatePattern();
QString shortDateFormat(); // "mm/dd/yyyy", "dd/mm/yyyy" or "yyyy/mm/dd"
QString patternText(ShortDatePattern pattern);
inline constexpr QChar DateSeparator = u'/';

// Text to date; an invalid QDate when the text is refused (see above).
QDate parseShortDate(QStringView text);
QDate parseShortDate(QStringView text, ShortDatePattern pattern);

// Date to text ("03/07/2024"); the empty text for an invalid date.
QString formatShortDate(const QDate &date);
QString formatShortDate(const QDate &date, ShortDatePattern pattern);

// Long forms: "Thursday, March 7, 2024" and "Thursday, 7 March, 2024".
QString formatLongDateMonthFirst(const QDate &date); // "dddd, mmmm d, yyyy"
QString formatLongDateDayFirst(const QDate &date);   // "dddd, d mmmm, yyyy"

// Pattern formatting for the other date and time texts of the program ("mmmm dd, yyyy",
// "dd mmmm, yyyy", "dddd, mmmm d, yyyy, hh:mm AM/PM"). Letters are case-insensitive:
//   d dd ddd dddd    day 7, 07, Thu, Thursday (a longer run of d counts as dddd)
//   m mm mmm mmmm    month 3, 03, Mar, March; right after an hour they are the minute instead
//   yy yyyy          year 24, 2024 (a run of 1-2 y is yy, 3 or more is yyyy)
//   h hh             hour 9, 09 (1-12 when the pattern holds am/pm or a/p, else 0-23)
//   n nn             minute;   s ss   second
//   am/pm  a/p       "AM"/"PM" ("A"/"P"), each written in the letter case used in the pattern
//   "..." '...'      quoted text, copied without the quotes
// Every other character is copied as it is. An invalid date or time gives the empty text.
QString formatDate(const QDate &date, QStringView pattern);
QString formatDateTime(const QDateTime &dateTime, QStringView pattern);

// English names: month 1-12, day of week 1-7 (Monday = 1, as QDate::dayOfWeek); empty when out
// of range.
QString englishMonthName(int month);
QString englishShortMonthName(int month);
QString englishDayName(int dayOfWeek);
QString englishShortDayName(int dayOfWeek);

} // namespace qvn
