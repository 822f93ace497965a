/*
 * Data-driven tests for the shared helpers: text padding and comma stripping, the six number
 * checks, leap years and month lengths, date conversions that also set the short date format, grid
 * and list view sorting, and colour scaling. The date helpers read the global DateOrder and may
 * change the short date format, so init() resets both to month first before every test. Tests that
 * set them choose their own values first. Grid tests build a grid with makeGrid and read it back
 * with column; cleanup checks that no top-level window is left open.
 */
#include "platform/core/DateFormat.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Helpers.h"
#include "support/WindowChecks.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

using qvn::ShortDatePattern;

namespace {

// A line grid as the editors keep it: row 0 is the title row, column 0 the line number.
QTableWidget *makeGrid(QWidget *parent, const QStringList &keys, int columns = 3)
{
    // One row more than there are keys, for the title row at index 0.
    auto *grid = new QTableWidget(int(keys.size()) + 1, columns, parent);
    grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("#")));
    grid->setItem(0, 1, new QTableWidgetItem(QStringLiteral("Title")));
    for (int i = 0; i < keys.size(); ++i) {
        grid->setItem(i + 1, 0, new QTableWidgetItem(QString::number(i + 1)));
        // A null key leaves the cell with no item at all, which differs from an empty-string key.
        // The descending sort test needs that case.
        if (!keys[i].isNull())
            grid->setItem(i + 1, 1, new QTableWidgetItem(keys[i]));
        // Cells from column 2 on are tagged with the row's original line number, so a test can see
        // that whole rows moved together.
        for (int c = 2; c < columns; ++c)
            grid->setItem(i + 1, c, new QTableWidgetItem(QStringLiteral("extra%1").arg(i + 1)));
    }
    return grid;
}

// Reads one column from row `from` down; the default of 1 skips the title row. A missing cell
// reads as a null string, which compares equal to an empty one.
QStringList column(const QTableWidget *grid, int col, int from = 1)
{
    QStringList out;
    for (int r = from; r < grid->rowCount(); ++r)
        out << (grid->item(r, col) ? grid->item(r, col)->text() : QString());
    return out;
}

} // namespace

class TestHelpers : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { qvn::test::verifyNoTopLevelWindowsLeft(); }

    void padLeft_data();
    void padLeft();
    void padRight_data();
    void padRight();
    void stripCommas_data();
    void stripCommas();

    void numberChecks_data();
    void numberChecks();

    void leapYears_data();
    void leapYears();
    void daysInMonth_data();
    void daysInMonth();

    void sortDateToDisplayDate_data();
    void sortDateToDisplayDate();
    void sortDateOfWrongLengthLeavesTheFormat();
    void swapDayMonth_data();
    void swapDayMonth();
    void isValidDate_data();
    void isValidDate();
    void isInteger_data();
    void isInteger();

    void sortGridAscendingPutsEmptyFirst();
    void sortGridDescendingPutsEmptyLast();
    void sortGridIsOrdinalAndCaseSensitive();
    void sortGridStopsAtTheLastRowGiven();
    void sortGridLargeRandom();
    void sortGridRestoresCursorAndRedraw();

    void compareListViewColumn();
    void sortListView();

    void scaleColor_data();
    void scaleColor();
};

// Runs before every test, because the date tests change both DateOrder and the short date format.
void TestHelpers::init()
{
    DateOrder = QStringLiteral("M");
    qvn::setShortDateFormat(ShortDatePattern::MonthFirst);
}

void TestHelpers::padLeft_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");

    // The rows expect PadLeft to trim blanks, control characters included, before padding. Longer
    // text is cut from the end, keeping its start. " 12.50" trims to five characters and pads back
    // to six.
    QTest::newRow("empty") << "" << 5 << "     ";
    QTest::newRow("one leading blank") << " 12.50" << 6 << " 12.50";
    QTest::newRow("cut keeps start") << "12.50" << 3 << "12.";
    QTest::newRow("seven into five") << "abcdefg" << 5 << "abcde";
    QTest::newRow("control blanks trimmed") << "\t x \n" << 3 << "  x";
    QTest::newRow("trailing blanks trimmed") << "7   " << 4 << "   7";
    QTest::newRow("width zero") << "abc" << 0 << "";
    QTest::newRow("inner spaces kept") << " a b " << 5 << "  a b";
}

void TestHelpers::padLeft()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(PadLeft(text, width), expected);
}

void TestHelpers::padRight_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");

    // Unlike PadLeft, PadRight trims nothing and never cuts: "abcdefg" at width 5 comes back
    // whole.
    QTest::newRow("filled") << "ab" << "*" << 5 << "ab***";
    QTest::newRow("longer unchanged") << "abcdefg" << "*" << 5 << "abcdefg";
    QTest::newRow("leading space kept") << " ab" << "." << 5 << " ab..";
    QTest::newRow("trailing blanks kept") << "a\t " << " " << 4 << "a\t  ";
    QTest::newRow("exact width") << "abcde" << "*" << 5 << "abcde";
    QTest::newRow("empty") << "" << " " << 3 << "   ";
}

void TestHelpers::padRight()
{
    QFETCH(QString, text);
    QFETCH(QString, fill);
    QFETCH(int, width);
    QFETCH(QString, expected);
    // Only the first character of the fill column is used as the pad character.
    QCOMPARE(PadRight(text, fill.at(0), width), expected);
}

void TestHelpers::stripCommas_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Commas go and outer blanks, control characters included, are trimmed; blanks inside the text
    // stay, as " 1, 000 " gives "1 000".
    QTest::newRow("grouped amount") << "  1,234,567.00 " << "1234567.00";
    QTest::newRow("control blanks") << "\t1,0\r\n" << "10";
    QTest::newRow("inner blanks kept") << " 1, 000 " << "1 000";
    QTest::newRow("empty") << "" << "";
}

void TestHelpers::stripCommas()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(StripCommas(text), expected);
    if (text.startsWith(QLatin1Char(' ')))
        QCOMPARE(StripCommas(text).size(), expected.size());
}

void TestHelpers::numberChecks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::addColumn<bool>("orBlank");
    QTest::addColumn<bool>("orEmpty");
    QTest::addColumn<bool>("trimmed");
    QTest::addColumn<bool>("asIs");
    QTest::addColumn<bool>("orMinus");

    //                                      Number OrBlank OrEmpty Trimmed AsIs  OrMinus
    QTest::newRow("empty") << "" << false << true << true << false << false << true;
    QTest::newRow("two spaces") << "  " << false << true << false << false << false << true;
    QTest::newRow("tab only") << "\t" << false << true << false << false << false << true;
    QTest::newRow("plain") << "12.5" << true << true << true << true << true << true;
    QTest::newRow("spaces around") << " 12.5 " << true << true << true << true << true << true;
    QTest::newRow("tab before") << "\t12.5" << false << false << false << true << false << false;
    QTest::newRow("newline after") << "12.5\n" << false << false << false << true << false << false;
    QTest::newRow("thousands comma") << "1,000" << false << false << false << false << false << false;
    QTest::newRow("minus") << "-" << false << false << false << false << false << true;
    QTest::newRow("minus with blanks") << " - " << false << false << false << false << false << true;
    QTest::newRow("minus with tab") << "\t-" << false << false << false << false << false << true;
    QTest::newRow("double minus") << "--" << false << false << false << false << false << false;
    QTest::newRow("negative") << "-0.50" << true << true << true << true << true << true;
    QTest::newRow("exponent") << "1.5E3" << true << true << true << true << true << true;
    QTest::newRow("leading point") << ".5" << true << true << true << true << true << true;
    QTest::newRow("word") << "abc" << false << false << false << false << false << false;
    QTest::newRow("two points") << "1.2.3" << false << false << false << false << false << false;
    QTest::newRow("currency") << "$5" << false << false << false << false << false << false;
    QTest::newRow("beyond amount range") << "1E18" << false << false << false << false << false << false;
}

void TestHelpers::numberChecks()
{
    QFETCH(QString, text);
    QFETCH(bool, number);
    QFETCH(bool, orBlank);
    QFETCH(bool, orEmpty);
    QFETCH(bool, trimmed);
    QFETCH(bool, asIs);
    QFETCH(bool, orMinus);
    QCOMPARE(IsValidNumber(text), number);
    QCOMPARE(IsValidNumberOrBlank(text), orBlank);
    QCOMPARE(IsValidNumberOrEmpty(text), orEmpty);
    QCOMPARE(IsValidTrimmedNumber(text), trimmed);
    QCOMPARE(IsValidNumberAsIs(text), asIs);
    QCOMPARE(IsValidNumberOrMinus(text), orMinus);
}

void TestHelpers::leapYears_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("leap");
    QTest::newRow("1900") << 1900 << false;
    QTest::newRow("2000") << 2000 << true;
    QTest::newRow("2024") << 2024 << true;
    QTest::newRow("2023") << 2023 << false;
    // The leap rule is applied to year 0 and to negative years too: 0, -4 and -400 are leap, while
    // -100 and -1 are not.
    QTest::newRow("0") << 0 << true;
    QTest::newRow("-4") << -4 << true;
    QTest::newRow("-100") << -100 << false;
    QTest::newRow("-400") << -400 << true;
    QTest::newRow("-1") << -1 << false;
}

void TestHelpers::leapYears()
{
    QFETCH(int, year);
    QFETCH(bool, leap);
    QCOMPARE(IsLeapYear(year), leap);
}

void TestHelpers::daysInMonth_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("days");
    QTest::newRow("Feb 2024") << 2024 << 2 << 29;
    QTest::newRow("Feb 2023") << 2023 << 2 << 28;
    QTest::newRow("Feb 1900") << 1900 << 2 << 28;
    QTest::newRow("Feb 2000") << 2000 << 2 << 29;
    QTest::newRow("Jan") << 2023 << 1 << 31;
    QTest::newRow("Apr") << 2023 << 4 << 30;
    QTest::newRow("Dec") << 2023 << 12 << 31;
    // A month outside 1 to 12 gives 0 days.
    QTest::newRow("month 0") << 2023 << 0 << 0;
    QTest::newRow("month 13") << 2023 << 13 << 0;
}

void TestHelpers::daysInMonth()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, days);
    QCOMPARE(DaysInMonth(year, month), days);
}

void TestHelpers::sortDateToDisplayDate_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("sortDate");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("formatAfter");

    // A yyyy/mm/dd sort date is shown month first only for order "M"; any other order gives day
    // first. The format column is what the call leaves as the short date format.
    QTest::newRow("month first") << "M" << "2024/03/07" << "03/07/2024" << "mm/dd/yyyy";
    QTest::newRow("day first") << "D" << "2024/03/07" << "07/03/2024" << "dd/mm/yyyy";
    QTest::newRow("other order is day first") << "X" << "2024/03/07" << "07/03/2024" << "dd/mm/yyyy";
    QTest::newRow("trimmed") << "M" << " 2024/03/07\t" << "03/07/2024" << "mm/dd/yyyy";
    QTest::newRow("separators not checked") << "M" << "2024-03-07" << "03/07/2024" << "mm/dd/yyyy";
}

void TestHelpers::sortDateToDisplayDate()
{
    QFETCH(QString, order);
    QFETCH(QString, sortDate);
    QFETCH(QString, expected);
    QFETCH(QString, formatAfter);
    DateOrder = order;
    // Set to year first beforehand, so the comparison below shows that the conversion itself
    // switched the format.
    qvn::setShortDateFormat(ShortDatePattern::YearFirst);
    QCOMPARE(SortDateToDisplayDate(sortDate), expected);
    QCOMPARE(qvn::shortDateFormat(), formatAfter);
}

void TestHelpers::sortDateOfWrongLengthLeavesTheFormat()
{
    for (const QString &order : {QStringLiteral("M"), QStringLiteral("D")}) {
        DateOrder = order;
        qvn::setShortDateFormat(ShortDatePattern::YearFirst);
        // "2024/3/7" is shorter than a full sort date. Like the null string, it gives an empty
        // result and leaves the year-first format in place.
        QCOMPARE(SortDateToDisplayDate(QStringLiteral("2024/3/7")), QString());
        QCOMPARE(SortDateToDisplayDate(QString()), QString());
        QCOMPARE(qvn::shortDateFormat(), QStringLiteral("yyyy/mm/dd"));
    }
}

void TestHelpers::swapDayMonth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The first two parts are swapped and always joined with "/", whatever separator came in; a
    // text of the wrong length gives an empty result.
    QTest::newRow("day first to month first") << "07/03/2024" << "03/07/2024";
    QTest::newRow("and back") << "03/07/2024" << "07/03/2024";
    QTest::newRow("trimmed") << " 07/03/2024 " << "03/07/2024";
    QTest::newRow("any separator in") << "07-03-2024" << "03/07/2024";
    QTest::newRow("nine characters") << "7/03/2024" << "";
    QTest::newRow("empty") << "" << "";
}

void TestHelpers::swapDayMonth()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    qvn::setShortDateFormat(ShortDatePattern::YearFirst);
    QCOMPARE(SwapDayMonth(text), expected);
    // SwapDayMonth must not touch the short date format.
    QCOMPARE(qvn::shortDateFormat(), QStringLiteral("yyyy/mm/dd"));
}

void TestHelpers::isValidDate_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("formatAfter");

    // Order "M" reads month first, accepts one-digit parts and checks month range and February 29.
    // Order "D" reads day first. Any other order keeps year first and reads yyyy/mm/dd. Each call
    // leaves the format matching that order.
    QTest::newRow("M valid") << "M" << "03/07/2024" << true << "mm/dd/yyyy";
    QTest::newRow("M one-digit parts") << "M" << "3/7/2024" << true << "mm/dd/yyyy";
    QTest::newRow("M month 13") << "M" << "13/07/2024" << false << "mm/dd/yyyy";
    QTest::newRow("M Feb 29 2023") << "M" << "02/29/2023" << false << "mm/dd/yyyy";
    QTest::newRow("M Feb 29 2024") << "M" << "02/29/2024" << true << "mm/dd/yyyy";
    QTest::newRow("D 13 July") << "D" << "13/07/2024" << true << "dd/mm/yyyy";
    QTest::newRow("D month 13") << "D" << "07/13/2024" << false << "dd/mm/yyyy";
    QTest::newRow("D blank mask") << "D" << "  /  /    " << false << "dd/mm/yyyy";
    QTest::newRow("other order keeps year first") << "X" << "2024/03/07" << true << "yyyy/mm/dd";
    QTest::newRow("words") << "M" << "today" << false << "mm/dd/yyyy";
}

void TestHelpers::isValidDate()
{
    QFETCH(QString, order);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, formatAfter);
    DateOrder = order;
    qvn::setShortDateFormat(ShortDatePattern::YearFirst);
    QCOMPARE(IsValidDate(text), valid);
    QCOMPARE(qvn::shortDateFormat(), formatAfter);
}

void TestHelpers::isInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");

    // The whole int range is accepted, with leading blanks, a plus sign and leading zeros.
    // Trailing blanks, fractions, exponents, hex and out-of-range values are refused.
    QTest::newRow("plain") << "2024" << true << 2024;
    QTest::newRow("leading spaces") << "  12" << true << 12;
    QTest::newRow("plus") << "+5" << true << 5;
    // Written as -2147483647 - 1 because 2147483648 does not fit in int, so negating that literal
    // would not give an int.
    QTest::newRow("min") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("max") << "2147483647" << true << 2147483647;
    QTest::newRow("leading zeros") << "0007" << true << 7;
    QTest::newRow("above max") << "2147483648" << false << 0;
    QTest::newRow("below min") << "-2147483649" << false << 0;
    QTest::newRow("huge") << "99999999999999999999" << false << 0;
    QTest::newRow("fraction") << "12.0" << false << 0;
    QTest::newRow("trailing space") << "12 " << false << 0;
    QTest::newRow("exponent") << "1e3" << false << 0;
    QTest::newRow("hex") << "0x10" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blank") << "   " << false << 0;
}

void TestHelpers::isInteger()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    int got = 0;
    // Called both with and without the out parameter; both must agree, and the value is checked
    // only on success.
    QCOMPARE(IsInteger(text, &got), ok);
    QCOMPARE(IsInteger(text), ok);
    if (ok)
        QCOMPARE(got, value);
}

void TestHelpers::sortGridAscendingPutsEmptyFirst()
{
    QWidget parent;
    // Judging by the calls, the arguments after the key column are ascending or not, the last row
    // to sort and the count of fixed rows at the top. Here the empty-string key sorts first.
    QTableWidget *grid = makeGrid(&parent, {QStringLiteral("b"), QString(""), QStringLiteral("a")});
    // The hidden column must move with its rows all the same.
    grid->setColumnHidden(2, true);
    SortGridByColumn(grid, 1, true, 3, 1);
    QCOMPARE(column(grid, 1), QStringList({"", "a", "b"}));
    // Whole rows move: the line number and the hidden column go with their key.
    QCOMPARE(column(grid, 0), QStringList({"2", "3", "1"}));
    QCOMPARE(column(grid, 2), QStringList({"extra2", "extra3", "extra1"}));
    // The title row stays.
    QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("Title"));
}

void TestHelpers::sortGridDescendingPutsEmptyLast()
{
    QWidget parent;
    // Row 2 has no cell at all in the key column: it counts as empty.
    QTableWidget *grid = makeGrid(&parent, {QStringLiteral("b"), QString(), QStringLiteral("a")});
    // The null cell from makeGrid sorts as empty, so it ends up last when descending.
    SortGridByColumn(grid, 1, false, 3, 1);
    QCOMPARE(column(grid, 1), QStringList({"b", "a", ""}));
    QCOMPARE(column(grid, 0), QStringList({"1", "3", "2"}));
}

void TestHelpers::sortGridIsOrdinalAndCaseSensitive()
{
    QWidget parent;
    QTableWidget *grid = makeGrid(&parent, {QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("10"),
                                            QStringLiteral("9"), QStringLiteral("A")});
    // Order is by character code: "10" before "9" and digits before capitals before small letters.
    // "a" and "A" therefore stay apart.
    SortGridByColumn(grid, 1, true, 5, 1);
    QCOMPARE(column(grid, 1), QStringList({"10", "9", "A", "B", "a"}));
}

void TestHelpers::sortGridStopsAtTheLastRowGiven()
{
    QWidget parent;
    QTableWidget *grid = makeGrid(&parent,
                                  {QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("0")});
    // Last row 3 sorts rows 1 to 3 only; the "0" in row 4 stays where it is.
    SortGridByColumn(grid, 1, true, 3, 1);
    QCOMPARE(column(grid, 1), QStringList({"a", "b", "c", "0"}));

    // Beyond the grid: taken as its last row.
    SortGridByColumn(grid, 1, true, 99, 1);
    QCOMPARE(column(grid, 1), QStringList({"0", "a", "b", "c"}));

    // The editors' two passes: description descending over all lines, then the counted lines
    // ascending by code. Descending always reverses down to the grid's last row.
    SortGridByColumn(grid, 1, false, 4, 1);
    QCOMPARE(column(grid, 1), QStringList({"c", "b", "a", "0"}));

    // With no fixed rows the first row takes part too.
    SortGridByColumn(grid, 1, true, 4, 0);
    QCOMPARE(column(grid, 1, 0), QStringList({"0", "Title", "a", "b", "c"}));

    // Bad column: nothing moves.
    const QStringList before = column(grid, 1, 0);
    // Column 7 lies beyond the grid's three columns.
    SortGridByColumn(grid, 7, true, 4, 0);
    QCOMPARE(column(grid, 1, 0), before);
}

void TestHelpers::sortGridLargeRandom()
{
    QWidget parent;
    // A fixed seed keeps the 300 keys, drawn from 0 to 39, the same on every run.
    QRandomGenerator rng(12345);
    QStringList keys;
    for (int i = 0; i < 300; ++i)
        keys << QString::number(rng.bounded(40)); // many equal keys
    QTableWidget *grid = makeGrid(&parent, keys);
    // rowCount() - 1 is the index of the last row, so every line below the title takes part.
    SortGridByColumn(grid, 1, true, grid->rowCount() - 1, 1);

    QStringList expected = keys;
    // The same case-sensitive compare as the sort. Equal keys are equal strings, so their order
    // among themselves does not affect this comparison; the loop below checks the rest of each
    // row.
    std::sort(expected.begin(), expected.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    QCOMPARE(column(grid, 1), expected);
    // Every row still carries its own line number and extra cell.
    for (int r = 1; r < grid->rowCount(); ++r) {
        // The line number in column 0 indexes the original key list, so each row's key and extra
        // cell must still match that line.
        const int line = grid->item(r, 0)->text().toInt();
        QCOMPARE(grid->item(r, 1)->text(), keys[line - 1]);
        QCOMPARE(grid->item(r, 2)->text(), QStringLiteral("extra%1").arg(line));
    }
}

void TestHelpers::sortGridRestoresCursorAndRedraw()
{
    QWidget parent;
    QTableWidget *grid = makeGrid(&parent, {QStringLiteral("b"), QStringLiteral("a")});
    // Counts cellChanged signals, which moving rows about must not emit.
    QSignalSpy changed(grid, &QTableWidget::cellChanged);
    QVERIFY(grid->updatesEnabled());
    // Afterwards, updates must be on, the override cursor gone and signals unblocked again.
    SortGridByColumn(grid, 1, false, 2, 1);
    QVERIFY(grid->updatesEnabled());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!grid->signalsBlocked());
    // Signals work again afterwards.
    grid->item(1, 1)->setText(QStringLiteral("z"));
    QCOMPARE(changed.count(), 1);
}

void TestHelpers::compareListViewColumn()
{
    // Column 0 compares the captions; higher columns compare the sub-items.
    QTreeWidgetItem a(QStringList({"x", "1", "b"}));
    QTreeWidgetItem b(QStringList({"y", "2", "a"}));
    QVERIFY(CompareListViewColumn(&a, &b, 0) < 0); // captions
    QVERIFY(CompareListViewColumn(&a, &b, 1) < 0); // first sub-item
    QVERIFY(CompareListViewColumn(&a, &b, 2) > 0); // second sub-item, not the caption
    QVERIFY(CompareListViewColumn(&b, &a, 2) < 0);
    QCOMPARE(CompareListViewColumn(&a, &a, 2), 0);
    // A missing sub-item compares as the empty text.
    QTreeWidgetItem shortItem(QStringList({"z"}));
    QVERIFY(CompareListViewColumn(&shortItem, &a, 2) < 0);
    // Case-sensitive: differing only in case is not equal.
    QTreeWidgetItem upper(QStringList({"ABC"}));
    QTreeWidgetItem lower(QStringList({"abc"}));
    QVERIFY(CompareListViewColumn(&upper, &lower, 0) != 0);
}

void TestHelpers::sortListView()
{
    // Three rows: captions c, a, b, money texts in column 1 and a third column x, z, y.
    QTreeWidget list;
    list.setColumnCount(3);
    const QList<QStringList> rows = {{"c", "10.00", "x"}, {"a", "9.00", "z"}, {"b", "100.00", "y"}};
    for (const QStringList &r : rows)
        list.addTopLevelItem(new QTreeWidgetItem(r));
    // Selects row "a"; after the sort the selection must still be on it, now at the top.
    list.topLevelItem(1)->setSelected(true);

    auto captions = [&list] {
        QStringList out;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            out << list.topLevelItem(i)->text(0);
        return out;
    };
    SortListViewByColumn(&list, 0);
    QCOMPARE(captions(), QStringList({"a", "b", "c"}));
    QVERIFY(list.topLevelItem(0)->isSelected());
    SortListViewByColumn(&list, 2);
    // Sorting by column 2 (x, y, z) orders the captions c, b, a.
    QCOMPARE(captions(), QStringList({"c", "b", "a"}));
    // Money columns sort as text.
    SortListViewByColumn(&list, 1);
    // As text, "10.00" comes before "100.00", which comes before "9.00".
    QCOMPARE(list.topLevelItem(0)->text(1), QStringLiteral("10.00"));
    QCOMPARE(list.topLevelItem(2)->text(1), QStringLiteral("9.00"));
    // Clicking again keeps ascending order.
    SortListViewByColumn(&list, 1);
    // A second sort on the same column does not reverse the order.
    QCOMPARE(list.topLevelItem(2)->text(1), QStringLiteral("9.00"));
}

void TestHelpers::scaleColor_data()
{
    QTest::addColumn<uint>("colour");
    QTest::addColumn<int>("percent");
    QTest::addColumn<uint>("expected");

    // Each of the three low bytes is multiplied by percent/100 and rounded half to even; the top
    // byte is dropped. 0xFF at 50 is 127.5, which rounds to 128, giving 0x80. 255 times 255% is
    // 650.25, which rounds to 650; 650 & 0xFF is 0x8A.
    QTest::newRow("white at 50: halves to even") << 0xFFFFFFu << 50 << 0x808080u;
    QTest::newRow("top byte cleared") << 0xFF123456u << 100 << 0x123456u;
    QTest::newRow("red is the low byte") << 0x0000FFu << 10 << 0x00001Au;   // 25.5 -> 26
    QTest::newRow("2.5 rounds to 2") << 0x000005u << 50 << 0x000002u;
    QTest::newRow("1.5 rounds to 2") << 0x000300u << 50 << 0x000200u;
    QTest::newRow("above half rounds up") << 0x070000u << 10 << 0x010000u;  // 0.7 -> 1
    QTest::newRow("over 100 keeps low 8 bits") << 0x0000FFu << 255 << 0x00008Au;   // 650 & 255
    QTest::newRow("zero percent") << 0xABCDEFu << 0 << 0u;
}

void TestHelpers::scaleColor()
{
    QFETCH(uint, colour);
    QFETCH(int, percent);
    QFETCH(uint, expected);
    // The percent goes in as an 8-bit value, so 255 is the largest a row can use.
    QCOMPARE(ScaleColor(colour, quint8(percent)), expected);
}

QTEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
