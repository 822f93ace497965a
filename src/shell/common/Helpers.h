#pragma once
// Small routines every window and report shares: padding of fixed-width texts, the number
// checks, the conversions between stored sort dates and displayed dates, the string-grid row
// sort, the list-view column comparison and colour darkening.
//
// "Blanks" are the characters up to U+0020 (space and control characters).
//
// Number checks. A text "parses" when qvn::Decimal::fromText accepts it: optional spaces, an
// optional sign, digits with at most one ".", an optional exponent ("1.5E3"), optional spaces;
// no thousands separators (callers strip commas first where they allow them). A check that says
// yes therefore guarantees that the same text converts to an exact amount. They differ only in
// how they treat blank text:
//   IsValidNumber          blank or empty -> false; otherwise the text parses
//   IsValidNumberOrBlank   blank or empty -> true;  otherwise the text parses
//   IsValidNumberOrEmpty   only the empty text -> true (blanks only -> false); otherwise parses
//   IsValidTrimmedNumber   blank or empty -> false; otherwise the text with blanks (control
//                          characters included) cut from both ends parses
//   IsValidNumberAsIs      blank or empty -> false; otherwise the text as given parses (spaces
//                          around it allowed, other control characters not)
//   IsValidNumberOrMinus   blank or empty -> true; a lone "-" (blanks around allowed) -> true;
//                          otherwise the text parses

#include <QString>

class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

// Blanks cut, then spaces in front up to `width`, then cut to exactly `width` (keeps the start).
QString PadLeft(const QString &text, int width);
// Unchanged when it has at least `width` characters; else `fill` appended up to `width`.
QString PadRight(const QString &text, QChar fill, int width);
// Blanks cut from both ends, every "," deleted.
QString StripCommas(const QString &text);

bool IsValidNumber(const QString &text);
bool IsValidNumberOrBlank(const QString &text);
bool IsValidNumberOrEmpty(const QString &text);
bool IsValidTrimmedNumber(const QString &text);
bool IsValidNumberAsIs(const QString &text);
bool IsValidNumberOrMinus(const QString &text);

// Gregorian rule, also for negative years.
bool IsLeapYear(int year);
// Length of the month (1-12) in that year; 0 for a month outside 1-12.
int DaysInMonth(int year, int month);

// "yyyy/mm/dd" (trimmed, exactly 10 characters; separators not checked) -> "mm/dd/yyyy" when
// DateOrder is "M", else "dd/mm/yyyy"; the short date format is switched to that pattern.
// Any other length gives "" and leaves the short date format alone.
QString SortDateToDisplayDate(const QString &sortDate);
// Trimmed text of exactly 10 characters: characters 4-5, "/", 1-2, "/", 7-10; else "".
// The short date format is not touched.
QString SwapDayMonth(const QString &text);
// Switches the short date format by DateOrder ("M" month first, "D" day first, anything else
// leaves it) and says whether the text is a date under it (see qvn::parseShortDate).
bool IsValidDate(const QString &text);
// Whether the text is a 32-bit integer: optional leading spaces, an optional sign, decimal
// digits, within -2147483648..2147483647. The number is stored in *value when asked for.
bool IsInteger(const QString &text, int *value = nullptr);

// Sorts rows fixedRows..lastRow of a string grid by the text of `column` (ordinal, case-sensitive
// comparison, quicksort: rows with equal texts may change order), moving every cell of a row
// together. A descending sort then reverses the rows from fixedRows to the grid's last row.
// A missing cell counts as the empty text; lastRow beyond the grid is taken as its last row.
// `fixedRows` stands for the grid's fixed title rows: the program's line grids keep row 0 as a
// title row and pass 1. Shows the wait cursor and stops repainting while it runs; both come back
// however it ends. Cell-change signals of the grid are held back while rows move, as the rows
// only change places.
void SortGridByColumn(QTableWidget *grid, int column, bool ascending, int lastRow, int fixedRows);

// Comparison for sortable list views: column 0 compares the items' texts in column 0 (their
// captions), column n their texts in column n (the n-th sub-item). Locale-aware, case-sensitive;
// negative, zero or positive as item1 sorts before, with or after item2.
int CompareListViewColumn(const QTreeWidgetItem *item1, const QTreeWidgetItem *item2, int column);
// Puts the top-level items of a list view in ascending order of that column, using
// CompareListViewColumn (clicking a heading again sorts ascending again).
void SortListViewByColumn(QTreeWidget *list, int column);

// Each of red, green and blue (red in the lowest byte) times percent / 100, rounded to the
// nearest whole number with halves to the even one, low 8 bits kept; the top byte is 0.
unsigned int ScaleColor(unsigned int colour, quint8 percent);
