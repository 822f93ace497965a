// The report viewer's sort and sub-total pass as a pure function: one record, two months and one, swapping twice,
// sub-totals off, keys that differ only in case (forty such records keeping their order), a record with a blank sort
// cell, exact sums of wide amounts, the chart's offers; IsNumericCell; and the viewer's font file saved and read back.

#include "reports/ReportFixtures.h"

#include "reports/ReportFont.h"
#include "reports/ReportPass.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qvn::test;

namespace {

// The cells of one row joined with "|", blanks trimmed off each cell.
QString rowText(const ReportSheet &s, int row)
{
    // Each cell is trimmed before joining, so a blank cell becomes an empty segment; "|||**
    // Totals" means three empty cells and then the label in the fourth.
    QStringList cells;
    for (const QString &c : s.rows.at(row).cells.toList())
        cells << c.trimmed();
    return cells.join(QLatin1Char('|'));
}

// Row 0 is the header, and the total and blank separator rows are included too. One QCOMPARE
// against this list therefore checks the whole layout of a sheet.
QStringList allRows(const ReportSheet &s)
{
    QStringList out;
    for (int r = 0; r < s.rows.size(); ++r)
        out << rowText(s, r);
    return out;
}

} // namespace

// Every slot builds a fresh sheet from the fixtures and calls RunReportPass with the sheet, the
// key column counted in the sheet's current layout, whether sub-totals are wanted, and a chart
// table the pass fills.
class TestReportPass : public QObject {
    Q_OBJECT

private slots:
    void oneRecord();
    void twoMonthsOnTheDateColumn();
    void oneMonthHasNoMonthTotal();
    void swappingTwiceRestoresTheColumns();
    void subTotalsOff();
    void keysDifferingOnlyInCase();
    void caseOnlyDifferencesKeepTheirOrder_data();
    void caseOnlyDifferencesKeepTheirOrder();
    void blankSortCellSurvives();
    void beyondTheLastKeyColumnIsRefused();
    void wideAmountsSumExactly();
    void detailsTotalQuantitiesWithThreeDecimals();
    void unreadableNumberLeavesTheSheet();
    void numericCells_data();
    void numericCells();
    void fontFileSavedAndRead();
};

// A single record sorted on Customer# (column 0) gets its own "** Totals" row, then a blank row,
// then the Grand Total. The caption gains " by " plus the key column's header.
void TestReportPass::oneRecord()
{
    ReportSheet s = ReportSheet::fromData(
        registerReport({registerRow("C1", "2024/03/05", "A1", "10.00", "0.50", "10.50")}), "Invoice Register");
    TopTenTable chart;
    QCOMPARE(RunReportPass(s, 0, true, chart), ReportPassOutcome::Done);
    QCOMPARE(allRows(s), QStringList({"Customer#|Invoice#|Short Name|Year/Mo/Dy|Net Amount|Tax Amount|Grand Total|C",
                                      "C1|A1|SHORT|2024/03/05|10.00|0.50|10.50|I", "|||** Totals|10.00|0.50|10.50|",
                                      "|||||||", "|||Grand Total|10.00|0.50|10.50|"}));
    QCOMPARE(s.caption, QStringLiteral("Invoice Register by Customer#"));
    // The chart takes the net amount, 10.00, not the grand total of 10.50.
    QCOMPARE(chart.labels[0], QStringLiteral("C1"));
    QCOMPARE(chart.values[0], *qvn::Decimal::parse(u"10.00"));
    // The record flag marks data rows; generated total rows, like row 2, do not carry it.
    QVERIFY(s.rows.at(1).record);
    QVERIFY(!s.rows.at(2).record);
}

// Passing column 3 moves Year/Mo/Dy to the front and Customer# into column 3, as the header shows.
// The input order is A3, A1, A2. Both 2024/03/05 records share one date key and keep their input
// order (A1 before A2); their "** Totals" is 1.00+2.00=3.00. A "Month Total" row, marked
// "(MM/YYYY)", closes each month, and the Grand Total is 1+2+5=8.00.
void TestReportPass::twoMonthsOnTheDateColumn()
{
    ReportSheet s = ReportSheet::fromData(
        registerReport({registerRow("C1", "2024/04/02", "A3", "5.00", "0.00", "5.00"),
                        registerRow("C2", "2024/03/05", "A1", "1.00", "0.00", "1.00"),
                        registerRow("C1", "2024/03/05", "A2", "2.00", "0.00", "2.00")}),
        "Invoice Register");
    TopTenTable chart;
    QCOMPARE(RunReportPass(s, 3, true, chart), ReportPassOutcome::Done);
    QCOMPARE(allRows(s), QStringList({
                             "Year/Mo/Dy|Invoice#|Short Name|Customer#|Net Amount|Tax Amount|Grand Total|C",
                             "2024/03/05|A1|SHORT|C2|1.00|0.00|1.00|I",
                             "2024/03/05|A2|SHORT|C1|2.00|0.00|2.00|I",
                             "|||** Totals|3.00|0.00|3.00|",
                             "|||||||",
                             "||(03/2024)|Month Total|3.00|0.00|3.00|",
                             "|||||||",
                             "2024/04/02|A3|SHORT|C1|5.00|0.00|5.00|I",
                             "|||** Totals|5.00|0.00|5.00|",
                             "|||||||",
                             "||(04/2024)|Month Total|5.00|0.00|5.00|",
                             "|||||||",
                             "|||Grand Total|8.00|0.00|8.00|",
                         }));
    // The caption reads "by Date" rather than repeating the column's header text.
    QCOMPARE(s.caption, QStringLiteral("Invoice Register by Date"));
}

// Both dates fall in March 2024, so each date still gets its own "** Totals" row, but no month
// total row appears at all.
void TestReportPass::oneMonthHasNoMonthTotal()
{
    ReportSheet s = ReportSheet::fromData(
        registerReport({registerRow("C1", "2024/03/06", "A3", "5.00", "0.00", "5.00"),
                        registerRow("C2", "2024/03/05", "A1", "1.00", "0.00", "1.00")}),
        "Invoice Register");
    TopTenTable chart;
    RunReportPass(s, 3, true, chart);
    for (const QString &row : allRows(s))
        QVERIFY2(!row.contains("Month Total"), qPrintable(row));
    QCOMPARE(allRows(s).filter("** Totals").size(), 2);
}

// The column index refers to the current layout. After the pass on 3, Customer# sits in column 3,
// so a second pass on 3 swaps it back and restores the first sheet exactly.
void TestReportPass::swappingTwiceRestoresTheColumns()
{
    const ReportData data = registerReport({registerRow("C2", "2024/03/05", "A1", "1.00", "0.00", "1.00"),
                                            registerRow("C1", "2024/03/06", "A2", "2.00", "0.00", "2.00")});
    ReportSheet s = ReportSheet::fromData(data, "Invoice Register");
    TopTenTable chart;
    RunReportPass(s, 0, true, chart);
    const QStringList first = allRows(s);
    RunReportPass(s, 3, true, chart);
    QCOMPARE(rowText(s, 0),
             QStringLiteral("Year/Mo/Dy|Invoice#|Short Name|Customer#|Net Amount|Tax Amount|Grand Total|C"));
    QCOMPARE(s.caption, QStringLiteral("Invoice Register by Date"));
    RunReportPass(s, 3, true, chart);
    QCOMPARE(allRows(s), first);
    // The same pass twice gives the same sheet.
    RunReportPass(s, 0, true, chart);
    QCOMPARE(allRows(s), first);
}

// The first pass leaves the date in column 0 and fills the chart with a grand total of 1+2=3.
void TestReportPass::subTotalsOff()
{
    ReportSheet s = ReportSheet::fromData(
        registerReport({registerRow("C2", "2024/03/05", "A1", "1.00", "0.00", "1.00"),
                        registerRow("C1", "2024/04/06", "A2", "2.00", "0.00", "2.00")}),
        "Invoice Register");
    TopTenTable chart;
    RunReportPass(s, 3, true, chart);
    QVERIFY(chart.grandTotal == *qvn::Decimal::parse(u"3"));
    // With sub-totals off, only the records, a blank row and the Grand Total remain. There are no
    // "** Totals" or month rows, even across two months.
    RunReportPass(s, 0, false, chart); // the date column is column 0 now
    QCOMPARE(allRows(s),
             QStringList({"Year/Mo/Dy|Invoice#|Short Name|Customer#|Net Amount|Tax Amount|Grand Total|C",
                          "2024/03/05|A1|SHORT|C2|1.00|0.00|1.00|I", "2024/04/06|A2|SHORT|C1|2.00|0.00|2.00|I",
                          "|||||||", "|||Grand Total|3.00|0.00|3.00|"}));
    // A pass without sub-totals also empties the chart: its total becomes zero and its first label
    // blank.
    QVERIFY(chart.grandTotal.isZero());
    QVERIFY(chart.labels[0].isEmpty());
}

// Sorting ignores case, so abc and ABC end up next to each other before ABD. Totals are still
// grouped on the exact text, which gives three groups of record, "** Totals" and blank row. That
// puts the records at rows 1, 4 and 7.
void TestReportPass::keysDifferingOnlyInCase()
{
    ReportSheet s = ReportSheet::fromData(
        registerReport({registerRow("abc", "2024/03/05", "A1", "1.00", "0.00", "1.00"),
                        registerRow("ABD", "2024/03/05", "A2", "2.00", "0.00", "2.00"),
                        registerRow("ABC", "2024/03/05", "A3", "4.00", "0.00", "4.00")}),
        "Invoice Register");
    TopTenTable chart;
    RunReportPass(s, 0, true, chart);
    const QStringList rows = allRows(s);
    // abc and ABC sort next to each other, before ABD, and are totalled apart.
    QVERIFY(rows.at(1).startsWith("ABC|") || rows.at(1).startsWith("abc|"));
    QVERIFY(rows.at(2).startsWith("|||** Totals|"));
    QVERIFY(rows.at(4).startsWith("ABC|") || rows.at(4).startsWith("abc|"));
    QVERIFY(rows.at(7).startsWith("ABD|"));
    QCOMPARE(rows.filter("** Totals").size(), 3);
}

// The second row repeats the three spellings with a letter outside ASCII, so case folding beyond
// ASCII is exercised as well.
void TestReportPass::caseOnlyDifferencesKeepTheirOrder_data()
{
    QTest::addColumn<QStringList>("spellings");
    QTest::newRow("ASCII") << QStringList{"ACME", "acme", "Acme"};
    QTest::newRow("beyond ASCII") << QStringList{"\u00c4CME", "\u00e4cme", "\u00c4cme"};
}

// Forty records whose texts differ only in the case of their key: the sort keeps them in the order they came in, on
// their key and on a column they share. (A sort of sixteen or fewer would keep them so by chance.)
void TestReportPass::caseOnlyDifferencesKeepTheirOrder()
{
    QFETCH(QStringList, spellings);
    QList<QStringList> records;
    QStringList entered;
    for (int i = 0; i < 40; ++i) {
        // The index (i*i + i/3) % 3 mixes the spellings unevenly. For i = 0 to 5 it gives 0, 1, 1,
        // 1, 2, 2, so equal keys are scattered through the input.
        entered << spellings.at((i * i + i / 3) % 3);
        records << registerRow(entered.last(), "2024/03/05", "A1", "1.00", "0.00", "1.00");
    }
    ReportSheet s = ReportSheet::fromData(registerReport(records), "Invoice Register");
    // Only rows flagged as records are read, so the total and blank rows between groups do not
    // show up in the compared list.
    auto keysInOrder = [&s](int column) {
        QStringList keys;
        for (const ReportRow &row : std::as_const(s.rows))
            if (row.record)
                keys << row.cells.at(column).trimmed().toString();
        return keys;
    };
    TopTenTable chart;
    QCOMPARE(RunReportPass(s, 0, true, chart), ReportPassOutcome::Done);
    // All forty keys compare equal when case is ignored, so they form one group. Their entered
    // order shows the sort is stable.
    QCOMPARE(keysInOrder(0), entered);
    // Passing column 2 sorts on Short Name, which is "SHORT" in every record, and moves Customer#
    // into column 2. That is why the keys are then read from column 2.
    QCOMPARE(RunReportPass(s, 2, true, chart), ReportPassOutcome::Done); // every short name the same
    QCOMPARE(keysInOrder(2), entered);
}

void TestReportPass::blankSortCellSurvives()
{
    // The record's short name is five spaces, so once Short Name becomes the key, this record's
    // first cell is blank.
    QStringList blankName = registerRow("C1", "2024/03/05", "A1", "1.00", "0.00", "1.00");
    blankName[2] = QStringLiteral("     "); // no short name
    ReportData data = registerReport({blankName, registerRow("C2", "2024/03/06", "A2", "2.00", "0.00", "2.00")});
    ReportSheet s = ReportSheet::fromData(data, "Invoice Register");
    TopTenTable chart;
    // Across these three passes Invoice# stays in column 1. The final order follows the dates,
    // 03/05 then 03/06, so the records read A1, A2.
    RunReportPass(s, 2, true, chart); // its first cell is blank now
    RunReportPass(s, 3, true, chart);
    RunReportPass(s, 0, true, chart);
    QStringList records;
    for (const ReportRow &r : s.rows)
        if (r.record)
            records << r.cells.value(1).trimmed();
    QCOMPARE(records, QStringList({"A1", "A2"}));
    // The blank-keyed record is still counted: 1.00+2.00 gives the 3.00 Grand Total.
    QVERIFY(allRows(s).last().endsWith("Grand Total|3.00|0.00|3.00|"));
}

// Only columns 0 to 3 can be keys in this layout. Column 4, the first amount, is refused and the
// sheet is left as it was.
void TestReportPass::beyondTheLastKeyColumnIsRefused()
{
    ReportSheet s = ReportSheet::fromData(
        registerReport({registerRow("C1", "2024/03/05", "A1", "1.00", "0.00", "1.00")}), "Invoice Register");
    TopTenTable chart;
    const QStringList before = allRows(s);
    QCOMPARE(RunReportPass(s, 4, true, chart), ReportPassOutcome::Refused);
    QCOMPARE(allRows(s), before);
    ReportSheet empty = ReportSheet::fromData(registerReport({}), "Invoice Register");
    // A report with no records gives Unchanged rather than Done.
    QCOMPARE(RunReportPass(empty, 0, true, chart), ReportPassOutcome::Unchanged);
}

void TestReportPass::wideAmountsSumExactly()
{
    // Read as binary floating point and cut to a 12-character field these lose their cents or their point.
    ReportSheet s = ReportSheet::fromData(
        registerReport({registerRow("C1", "2024/03/05", "A1", "12,345,678.90", "0.10", "12,345,679.00"),
                        registerRow("C1", "2024/03/05", "A2", "1,234,567,890.00", "0.01", "1,234,567,890.01")}),
        "Invoice Register");
    TopTenTable chart;
    RunReportPass(s, 0, true, chart);
    // Both records share key C1, so row 3 is their total:
    // 12,345,678.90+1,234,567,890.00=1,246,913,568.90, 0.10+0.01=0.11 and
    // 12,345,679.00+1,234,567,890.01=1,246,913,569.01. Grouping commas are kept in the output.
    QCOMPARE(rowText(s, 3), QStringLiteral("|||** Totals|1,246,913,568.90|0.11|1,246,913,569.01|"));
    QCOMPARE(rowText(s, 5), QStringLiteral("|||Grand Total|1,246,913,568.90|0.11|1,246,913,569.01|"));
    // The chart value is the same net sum with the commas stripped.
    QCOMPARE(chart.values[0], *qvn::Decimal::parse(u"1246913568.90"));
}

// The P1 totals row carries just two sums: quantities 1.500+2.000=3.500, kept at three decimals,
// and amounts 1.88+2.50=4.38. The Grand Total adds P2's 10.000 and 1.00, giving 13.500 and 5.38.
void TestReportPass::detailsTotalQuantitiesWithThreeDecimals()
{
    ReportSheet s = ReportSheet::fromData(salesReport({salesRow("P1", "Bolt", "2024/03/05", "1.250", "1.500", "1.88"),
                                                       salesRow("P1", "Bolt", "2024/03/06", "1.250", "2.000", "2.50"),
                                                       salesRow("P2", "Nut", "2024/03/06", "0.100", "10.000", "1.00")}),
                                          "Sales Report");
    TopTenTable chart;
    RunReportPass(s, 0, true, chart);
    QCOMPARE(rowText(s, 3), QStringLiteral("||||||** Totals|3.500|4.38"));
    QCOMPARE(allRows(s).last(), QStringLiteral("||||||Grand Total|13.500|5.38"));
    QCOMPARE(chart.labels[0], QStringLiteral("P1"));
    QCOMPARE(chart.values[0], *qvn::Decimal::parse(u"4.38"));
    QCOMPARE(s.caption, QStringLiteral("Sales Report by Product#"));
}

// "1.2.3" cannot be read as a number, so the pass throws ReportNumberError. The sheet compares
// equal to its state before the call.
void TestReportPass::unreadableNumberLeavesTheSheet()
{
    ReportSheet s = ReportSheet::fromData(
        registerReport({registerRow("C1", "2024/03/05", "A1", "1.2.3", "0.00", "1.00")}), "Invoice Register");
    const QStringList before = allRows(s);
    TopTenTable chart;
    QVERIFY_THROWS_EXCEPTION(ReportNumberError, RunReportPass(s, 0, true, chart));
    QCOMPARE(allRows(s), before);
}

// These rows show that a cell counts as numeric only when it has a decimal point and digits.
// Leading blanks, a minus sign, grouping commas and a missing whole part are all accepted. The
// caption can rule a column out even when its text looks numeric: a product code, a tax rate whose
// caption has surrounding blanks, a description and a date.
void TestReportPass::numericCells_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("numeric");
    QTest::newRow("grouped") << "1,234.50" << "Total" << true;
    QTest::newRow("negative") << "  -12.5" << "Total" << true;
    QTest::newRow("no whole part") << ".75" << "Total" << true;
    QTest::newRow("letter first") << "A.1" << "Total" << false;
    QTest::newRow("no point") << "12" << "Total" << false;
    QTest::newRow("point alone") << " . " << "Total" << false;
    QTest::newRow("product code") << "12.5" << "Product#" << false;
    QTest::newRow("tax rate") << "7.50" << " Tax Rate " << false;
    QTest::newRow("description") << "2.5 inch" << "Product Description (32 chars.)" << false;
    QTest::newRow("date") << "2024/03/05" << "Year/Mo/Dy" << false;
}

void TestReportPass::numericCells()
{
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QFETCH(bool, numeric);
    QCOMPARE(IsNumericCell(text, caption), numeric);
}

// An empty directory yields the defaults Arial, 10 and bold. The name saved here is longer than 32
// characters, so the file stays 48 bytes and only the first 32 characters come back.
void TestReportPass::fontFileSavedAndRead()
{
    QTemporaryDir dir;
    const qvn::FontRecord defaults = LoadReportFont(dir.path());
    QCOMPARE(defaults.name, QStringLiteral("Arial"));
    QCOMPARE(defaults.size, 10);
    QCOMPARE(defaults.style, std::uint8_t(qvn::FontBold));
    qvn::FontRecord f;
    f.name = QStringLiteral("Courier New but with a name longer than thirty-two");
    f.size = 12;
    f.color = 0x000000FF;
    f.style = qvn::FontItalic | qvn::FontUnderline;
    QVERIFY(SaveReportFont(dir.path(), f));
    QFile file(dir.filePath("RptFont.qvs"));
    QCOMPARE(file.size(), 48);
    const qvn::FontRecord back = LoadReportFont(dir.path());
    QCOMPARE(back.name, f.name.left(32));
    QCOMPARE(back.size, 12);
    // Color and style bits survive the round trip unchanged.
    QCOMPARE(back.color, 0x000000FFu);
    QCOMPARE(back.style, std::uint8_t(qvn::FontItalic | qvn::FontUnderline));
    // A file cut short is not taken.
    QVERIFY(file.resize(20));
    // After the file is cut to 20 bytes, loading falls back to the defaults instead of reading a
    // partial record.
    QCOMPARE(LoadReportFont(dir.path()).name, QStringLiteral("Arial"));
}

// Runs the tests without a GUI application. The moc include below is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestReportPass)
#include "tst_reportpass.moc"
