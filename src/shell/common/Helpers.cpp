/*
 * Implements the shared text, number, date, grid-sort, list-view sort and colour helpers. Every
 * number check ends in qvn::Decimal::fromText and differs only in how it treats blank text. The
 * date conversions read the global DateOrder and switch the process-wide short date format as they
 * go, so later date parsing follows the last call. The grid sort runs an in-place quicksort that
 * moves whole rows, under a guard object that restores the cursor, repainting and signals. The
 * list-view sort takes all top-level items out, stable-sorts them, puts them back and restores
 * their hidden, selected and current state.
 */
#include "shell/common/Helpers.h"

#include "platform/core/Blanks.h"
#include "platform/core/DateFormat.h"
#include "platform/core/Decimal.h"
#include "shell/common/CompanyGlobals.h"

#include <QApplication>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>

namespace {

QString trimBlanks(const QString &text)
{
    return qvn::trimmedBlanks(text).toString();
}

// True for the empty text and for text made only of blanks, such as " \t".
bool allBlank(const QString &text)
{
    return trimBlanks(text).isEmpty();
}

// Nothing is trimmed here; whether spaces around the number pass is up to Decimal::fromText.
bool parses(const QString &text)
{
    return qvn::Decimal::fromText(text).has_value();
}

// A missing cell reads as the empty text, so it sorts before any cell with text.
QString cellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

// takeItem empties the cell and hands the item over without deleting it. A missing cell just
// leaves the other row's cell empty: if row a has an item and row b has none, afterwards a is
// empty and b holds a's item.
void exchangeRows(QTableWidget *grid, int a, int b)
{
    for (int c = 0; c < grid->columnCount(); ++c) {
        QTableWidgetItem *ia = grid->takeItem(a, c);
        QTableWidgetItem *ib = grid->takeItem(b, c);
        if (ib)
            grid->setItem(a, c, ib);
        if (ia)
            grid->setItem(b, c, ia);
    }
}

// Quicksort with the middle row's text as pivot: recursion on the left part, loop on the right.
void quickSortRows(QTableWidget *grid, int column, int low, int high)
{
    // Each pass partitions [low, high]. It recurses on the left part [low, right] and continues
    // the loop with the right part [left, high], so only left parts add to the recursion depth.
    while (low < high) {
        int left = low;
        int right = high;
        // The pivot is kept as text, not as a row number, because rows change places while
        // partitioning. For low=1, high=4 it is row 2's text.
        const QString pivot = cellText(grid, (low + high) / 2, column);
        while (left <= right) {
            // Both scans stop on text equal to the pivot, so the pivot's own value keeps them
            // inside the range.
            while (QString::compare(cellText(grid, left, column), pivot, Qt::CaseSensitive) < 0)
                ++left;
            while (QString::compare(cellText(grid, right, column), pivot, Qt::CaseSensitive) > 0)
                --right;
            // When left == right there is nothing to exchange, but both indices still move so the
            // partition loop ends.
            if (left <= right) {
                if (left != right)
                    exchangeRows(grid, left, right);
                ++left;
                --right;
            }
        }
        if (low < right)
            quickSortRows(grid, column, low, right);
        low = left;
    }
}

// Restores repainting, the cursor and the grid's signals on every way out of the sort.
class GridSortGuard {
public:
    // m_blocker holds back the grid's signals from here until the guard is destroyed. Qt's own
    // sorting is switched off so setItem cannot reorder rows mid-sort; the earlier setting is kept
    // in m_sorting.
    explicit GridSortGuard(QTableWidget *grid) : m_grid(grid), m_blocker(grid), m_sorting(grid->isSortingEnabled())
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_grid->setSortingEnabled(false);
        m_grid->setUpdatesEnabled(false);
    }
    // Members are destroyed after this body, so the signal blocker is released last, after sorting
    // and repainting are back.
    ~GridSortGuard()
    {
        m_grid->setSortingEnabled(m_sorting);
        m_grid->setUpdatesEnabled(true);
        m_grid->viewport()->update();
        QApplication::restoreOverrideCursor();
    }
    GridSortGuard(const GridSortGuard &) = delete;
    GridSortGuard &operator=(const GridSortGuard &) = delete;

private:
    QTableWidget *m_grid;
    QSignalBlocker m_blocker;
    bool m_sorting;
};

} // namespace

// For width <= 0 the result is empty. Otherwise blanks are cut, then the text is padded or cut to
// exactly width from the front: "7" with width 3 gives "  7", and " 12345 " with width 3 gives
// "123".
QString PadLeft(const QString &text, int width)
{
    if (width <= 0)
        return QString();
    return trimBlanks(text).rightJustified(width, QLatin1Char(' '), true);
}

// Nothing is trimmed. "AB" with fill '0' and width 4 gives "AB00".
QString PadRight(const QString &text, QChar fill, int width)
{
    if (text.size() >= width)
        return text;
    return text.leftJustified(width, fill);
}

// " 1,200.00 " gives "1200.00".
QString StripCommas(const QString &text)
{
    QString out = trimBlanks(text);
    out.remove(QLatin1Char(','));
    return out;
}

bool IsValidNumber(const QString &text)
{
    return !allBlank(text) && parses(text);
}

bool IsValidNumberOrBlank(const QString &text)
{
    return allBlank(text) || parses(text);
}

// Only a zero-length text counts as empty here; "  " goes on to parses.
bool IsValidNumberOrEmpty(const QString &text)
{
    return text.isEmpty() || parses(text);
}

// Unlike IsValidNumberAsIs, control characters at the ends are cut before parsing.
bool IsValidTrimmedNumber(const QString &text)
{
    const QString t = trimBlanks(text);
    return !t.isEmpty() && parses(t);
}

bool IsValidNumberAsIs(const QString &text)
{
    return !allBlank(text) && parses(text);
}

// The blank and lone-minus tests use the trimmed text, but parsing gets the text as given.
bool IsValidNumberOrMinus(const QString &text)
{
    const QString t = trimBlanks(text);
    return t.isEmpty() || t == QLatin1String("-") || parses(text);
}

// 1900 gives false, 2000 gives true and 2024 gives true.
bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    // February is stored as 28; the leap day is added below, so DaysInMonth(2024, 2) is 29.
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// Reads the year from characters 0-3, the month from 5-6 and the day from 8-9. "2024/03/07" gives
// "03/07/2024" when DateOrder is "M" and "07/03/2024" otherwise. Both branches switch the short
// date format before returning, which affects later date parsing.
QString SortDateToDisplayDate(const QString &sortDate)
{
    const QString t = trimBlanks(sortDate);
    if (t.size() != 10)
        return QString();
    const QString year = t.mid(0, 4);
    const QString month = t.mid(5, 2);
    const QString day = t.mid(8, 2);
    if (DateOrder == QLatin1String("M")) {
        qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst);
        return month + QLatin1Char('/') + day + QLatin1Char('/') + year;
    }
    qvn::setShortDateFormat(qvn::ShortDatePattern::DayFirst);
    return day + QLatin1Char('/') + month + QLatin1Char('/') + year;
}

// "03/07/2024" gives "07/03/2024"; characters 2 and 5 are dropped without being checked.
QString SwapDayMonth(const QString &text)
{
    const QString t = trimBlanks(text);
    if (t.size() != 10)
        return QString();
    return t.mid(3, 2) + QLatin1Char('/') + t.mid(0, 2) + QLatin1Char('/') + t.mid(6, 4);
}

// With a DateOrder other than "M" or "D", the format is whatever an earlier call left, so the
// result can depend on that call.
bool IsValidDate(const QString &text)
{
    if (DateOrder == QLatin1String("M"))
        qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst);
    else if (DateOrder == QLatin1String("D"))
        qvn::setShortDateFormat(qvn::ShortDatePattern::DayFirst);
    return qvn::parseShortDate(text).isValid();
}

// Only spaces are skipped, and only in front; a trailing space, an empty text or a sign with no
// digits gives false. *value is written only on success.
bool IsInteger(const QString &text, int *value)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return false;
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + (c.unicode() - u'0');
        // Stopping as soon as v passes 2^31 keeps long digit strings from overflowing qint64.
        // 2147483648 itself passes here so that "-2147483648" fits; without a minus it is refused
        // by the check after negation.
        if (v > qint64(2147483648LL))
            return false;
    }
    if (negative)
        v = -v;
    if (v > 2147483647LL)
        return false;
    if (value)
        *value = int(v);
    return true;
}

void SortGridByColumn(QTableWidget *grid, int column, bool ascending, int lastRow, int fixedRows)
{
    // These checks come before the guard, so a bad column leaves the cursor and repainting alone.
    if (!grid || column < 0 || column >= grid->columnCount())
        return;
    GridSortGuard guard(grid);
    // A negative fixedRows counts as 0, and lastRow is cut to the grid's last row. With first >=
    // last (one row or none) nothing is sorted.
    const int first = std::max(fixedRows, 0);
    const int last = std::min(lastRow, grid->rowCount() - 1);
    if (first < last)
        quickSortRows(grid, column, first, last);
    // A descending sort reverses the ascending result instead of sorting again. It always runs to
    // the grid's last row, whatever lastRow was.
    if (!ascending) {
        int top = first;
        int bottom = grid->rowCount() - 1;
        while (top < bottom)
            exchangeRows(grid, top++, bottom--);
    }
}

int CompareListViewColumn(const QTreeWidgetItem *item1, const QTreeWidgetItem *item2, int column)
{
    // In a QTreeWidgetItem the caption is column 0 and sub-item n-1 is column n.
    const QString a = item1 ? item1->text(column) : QString();
    const QString b = item2 ? item2->text(column) : QString();
    return QString::localeAwareCompare(a, b);
}

void SortListViewByColumn(QTreeWidget *list, int column)
{
    if (!list)
        return;
    // The current item, the selection and the hidden items are noted before the items leave the
    // tree, so they can be set again once the items are back.
    QTreeWidgetItem *current = list->currentItem();
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    QList<QTreeWidgetItem *> hidden;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->isHidden())
            hidden.append(list->topLevelItem(i));
    }
    // takeChildren removes every top-level item and addTopLevelItems hands them back. The sort is
    // stable, so items with equal texts keep their earlier order.
    QList<QTreeWidgetItem *> items = list->invisibleRootItem()->takeChildren();
    std::stable_sort(items.begin(), items.end(), [column](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        return CompareListViewColumn(a, b, column) < 0;
    });
    list->addTopLevelItems(items);
    for (QTreeWidgetItem *item : hidden)
        item->setHidden(true);
    for (QTreeWidgetItem *item : selected)
        item->setSelected(true);
    // NoUpdate makes the current item come back without changing the selection just restored.
    if (current)
        list->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
}

// Works on bytes 0, 8 and 16 in turn. 128 at 75% gives 9600 / 100 = 96 exactly. For halves, 1 at
// 50% gives q=0, r=50, so it stays 0 (even), while 3 at 50% gives q=1, r=50, so it rounds up to 2.
// Above 100% the result wraps: 200 at 200% gives 400, and 400 & 0xFF is 144.
unsigned int ScaleColor(unsigned int colour, quint8 percent)
{
    unsigned int result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned int product = ((colour >> shift) & 0xFFu) * percent;
        unsigned int q = product / 100;
        const unsigned int r = product % 100;
        if (r > 50 || (r == 50 && (q & 1u)))
            ++q;
        result |= (q & 0xFFu) << shift;
    }
    return result;
}
