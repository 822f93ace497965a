// The purchase order editor's rules: the totals (the tax rate read as the invoice editor reads it), the keys a cell
// takes, insert, delete and sort at the ends of the grid, the saved-lines file (its own, the invoice editor's, a short
// one), and the checks of OK.

#include "purchasing/POEditing.h"

#include "platform/core/DateFormat.h"

#include <QtTest>

namespace {

InvoiceLines linesOf(const QList<QStringList> &rows)
{
    InvoiceLines lines = ClearedPOLines(QStringLiteral("1"));
    int n = 0;
    for (const QStringList &r : rows) {
        InvoiceLine &line = lines[std::size_t(++n)];
        // QStringList::value gives an empty string past the row's end, so a short row such as {"",
        // "", "Text", ""} leaves its taxed cell empty.
        for (int c = 1; c <= 5; ++c)
            line.cell(c) = r.value(c - 1);
        // The extension is worked here from the cells just set, as the editor would hold it. For
        // example, 3 × 1.15 gives 3.45.
        line.cell(kColExtension) = LineExtension(line.cell(kColQuantity), line.cell(kColPrice));
    }
    return lines;
}

} // namespace

// A QtTest fixture; each slot with a matching _data slot runs once per data row, reading that
// row's columns through QFETCH and QTEST.
class TestPOEditing : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls cleanup after each test function. It puts the short date format back to month
    // first, so a test that changes it cannot affect the ones after it.
    void cleanup() { qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst); }
    void totals_data();
    void totals();
    void rateReadAsTheInvoiceEditorReadsIt_data();
    void rateReadAsTheInvoiceEditorReadsIt();
    void keyFilter_data();
    void keyFilter();
    void insertAtLineOneDropsLine99();
    void deleteOfLine99();
    void sort_data();
    void sort();
    void savedLinesRoundTrip();
    void invoiceEditorFileLoads();
    void shortFileIsRefused();
    void okChecks_data();
    void okChecks();
    void dateOrder_data();
    void dateOrder();
};

// Only the first line can be taxed, since the second is "N" and the third has no cells past its
// description. So tax is 10 % of 3.45 at most, and only when the rate reads as a number, the T
// cell is an upper-case "Y" and tax is switched on.
void TestPOEditing::totals_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<bool>("calculate");
    QTest::addColumn<QString>("taxed"); // the T cell of the first line
    QTest::addColumn<QString>("rateBox");
    QTest::addColumn<QStringList>("expected"); // net, tax, total
    // Lines: 3 x 1.15 = 3.45 and 1,000 x 2 = 2,000.00 (not taxed).
    QTest::newRow("blank rate") << "" << true << "Y" << "0" << QStringList{"2,003.45", "0.00", "2,003.45"};
    // An unreadable rate with no earlier rate to fall back on gives no tax, and the box keeps the
    // text as typed so OK can refuse it.
    QTest::newRow("rate no number, none before it") << "x" << true << "Y" << "x" << QStringList{"2,003.45", "0.00", "2,003.45"};
    // Only an upper-case "Y" counts as taxed here. A lower-case "y" leaves tax at 0.00 even at a
    // 10 % rate.
    QTest::newRow("lower-case y not taxed") << "10" << true << "y" << "10" << QStringList{"2,003.45", "0.00", "2,003.45"};
    // 10 % of 3.45 is 0.345, which rounds up to 0.35; the total is then 2,003.45 + 0.35 =
    // 2,003.80.
    QTest::newRow("half cent rounds up") << "10" << true << "Y" << "10" << QStringList{"2,003.45", "0.35", "2,003.80"};
    // With calculate false, no tax is worked even though the rate is 10 and the line is "Y".
    QTest::newRow("tax switched off") << "10" << false << "Y" << "10" << QStringList{"2,003.45", "0.00", "2,003.45"};
}

void TestPOEditing::totals()
{
    QFETCH(QString, rate);
    QFETCH(bool, calculate);
    QFETCH(QString, taxed);
    // The quantity "1,000" is read with its thousands separator as 1000, so 1000 × 2 gives the
    // 2,000.00 in the expected net. The third line is text only.
    InvoiceLines lines = linesOf({{"A", "3", "Apple", "1.15", taxed}, {"B", "1,000", "Bolt", "2", "N"}, {"", "", "Text", ""}});
    // The extension check after this call reads the same grid this call was given.
    const POTotals t = ComputePOTotals(lines, rate, calculate);
    QTEST(t.taxRate.box, "rateBox");
    QTEST((QStringList{t.net, t.tax, t.total}), "expected");
    // A line without a unit cost has no extension.
    QCOMPARE(lines[3].cell(kColExtension), QString());
}

// Tax is taken on one taxed line of 3 × 12.00 = 36.00. A number in the box gives its own rate,
// e.g. 8.5 % → 3.06, and blanks around it are kept in the box (" 8 " → 2.88). Text that is not a
// number falls back to the last rate: "8,5" → 8 % → 2.88, "1,0" → 10 % → 3.60, "x" → 7.5 % → 2.70.
void TestPOEditing::rateReadAsTheInvoiceEditorReadsIt_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("last"); // the rate of the totals before
    QTest::addColumn<QString>("rateBox");
    QTest::addColumn<QString>("tax"); // on 36.00
    QTest::addColumn<bool>("reworks"); // whether typing it reworks the totals at once
    QTest::newRow("a number") << "8.5" << "8" << "8.5" << "3.06" << true;
    QTest::newRow("blanks around it") << " 8 " << "0" << " 8 " << "2.88" << true;
    QTest::newRow("a comma: 8.5 or 85, refused by OK") << "8,5" << "8" << "8,5" << "2.88" << false;
    QTest::newRow("thousands separator") << "1,0" << "10" << "1,0" << "3.60" << false;
    QTest::newRow("no number") << "x" << "7.5" << "x" << "2.70" << false;
    // A blank or emptied box is shown as "0" and gives no tax, whatever the last rate was.
    QTest::newRow("blank is 0") << "  " << "8" << "0" << "0.00" << true;
    QTest::newRow("emptied is 0") << "" << "8" << "0" << "0.00" << true;
}

// Both editors work their totals with the one reading of the rate box, the reading of their OK: a rate OK refuses
// leaves the totals at the last rate that was a number, and stays in the box for OK to refuse; an emptied box works
// them at 0 % as soon as it is emptied, as OK stores it.
void TestPOEditing::rateReadAsTheInvoiceEditorReadsIt()
{
    QFETCH(QString, rate);
    QFETCH(QString, last);
    // Every "last" value in the data is a number, so the optional read here always holds one.
    const qvn::Decimal lastRate = *qvn::Decimal::fromText(last);
    InvoiceLines po = linesOf({{"A", "3", "Apple", "12.00", "Y"}});
    // The invoice editor gets its own copy of the same grid, so both computations start from
    // identical lines.
    InvoiceLines invoice = po;
    const POTotals poTotals = ComputePOTotals(po, rate, true, lastRate);
    // The same rate text and last rate go to the invoice editor's totals, so every field compared
    // below comes from the one reading of the box.
    const InvoiceTotals invoiceTotals = ComputeInvoiceTotals(
        invoice, {rate, true, QStringLiteral("0"), QStringLiteral("$"), lastRate});
    QTEST(poTotals.taxRate.box, "rateBox");
    QTEST(poTotals.tax, "tax");
    QCOMPARE(invoiceTotals.taxRate.box, poTotals.taxRate.box);
    QCOMPARE(invoiceTotals.taxRate.percent, poTotals.taxRate.percent);
    QCOMPARE(invoiceTotals.tax, poTotals.tax);
    QCOMPARE(invoiceTotals.total, poTotals.total);
    // Per the data, only a number or a blank box reworks the totals while typing; text that OK
    // would refuse does not.
    QTEST(RateBoxReworksTotals(rate), "reworks");
}

// The limits checked are 20 characters for a code, 10 for a quantity and 250 for a description.
// Backspace passes even at the limit. The taxable column takes only y or n in either case,
// answering SetUpper, and the extension column takes any key.
void TestPOEditing::keyFilter_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("expected");
    // The enum values are carried as int because the data column is declared int.
    const int pass = int(POKey::Pass), drop = int(POKey::Drop), upper = int(POKey::SetUpper);
    QTest::newRow("code under 20") << 1 << QString(19, 'X') << "a" << pass;
    QTest::newRow("code at 20") << 1 << QString(20, 'X') << "a" << drop;
    QTest::newRow("backspace at 20") << 1 << QString(20, 'X') << "\b" << pass;
    QTest::newRow("quantity digit") << 2 << "12" << "5" << pass;
    QTest::newRow("quantity minus") << 2 << "" << "-" << pass;
    QTest::newRow("quantity letter") << 2 << "12" << "e" << drop;
    QTest::newRow("quantity comma") << 2 << "1" << "," << drop;
    QTest::newRow("quantity at 10") << 2 << "1234567890" << "1" << drop;
    QTest::newRow("description at 250") << 3 << QString(250, 'd') << "x" << drop;
    QTest::newRow("description under 250") << 3 << QString(249, 'd') << "x" << pass;
    QTest::newRow("cost point") << 4 << "1" << "." << pass;
    QTest::newRow("taxable y") << 5 << "N" << "y" << upper;
    QTest::newRow("taxable N") << 5 << "" << "N" << upper;
    QTest::newRow("taxable other") << 5 << "" << "x" << drop;
    QTest::newRow("extension anything") << 6 << "" << "z" << pass;
}

void TestPOEditing::keyFilter()
{
    QFETCH(int, column);
    QFETCH(QString, cell);
    QFETCH(QString, key);
    // Every key in the data is one character long, so at(0) is the whole key.
    QTEST(int(POKeyFilter(column, cell, key.at(0))), "expected");
}

void TestPOEditing::insertAtLineOneDropsLine99()
{
    InvoiceLines lines = ClearedPOLines(QStringLiteral("1"));
    for (int n = 1; n <= kInvoiceLines; ++n)
        lines[std::size_t(n)].cell(kColCode) = QStringLiteral("C%1").arg(n);
    InsertPOLine(lines, 1, QStringLiteral("1"));
    QCOMPARE(lines[1].cell(kColCode), QString());
    QCOMPARE(lines[1].cell(kColTaxed), QStringLiteral("N"));
    QCOMPARE(lines[2].cell(kColCode), QStringLiteral("C1"));
    QCOMPARE(lines[99].cell(kColCode), QStringLiteral("C98"));
    QCOMPARE(lines[99].cell(kColLine), QStringLiteral("99"));
}

void TestPOEditing::deleteOfLine99()
{
    InvoiceLines lines = linesOf({{"A", "1", "Apple", "1"}});
    lines[99].cell(kColCode) = QStringLiteral("LAST");
    DeletePOLine(lines, 99, QStringLiteral("1"));
    QCOMPARE(lines[99].cell(kColCode), QString());
    QCOMPARE(lines[99].cell(kColQuantity), QStringLiteral("1"));
    QCOMPARE(lines[99].cell(kColTaxed), QStringLiteral("N"));
    QCOMPARE(lines[1].cell(kColCode), QStringLiteral("A"));
}

// With no lines used, the sort is refused and the current line stays 1. Otherwise the current line
// is the one after the last used line, capped at 99: 3 used gives 4, and 99 used gives 99.
void TestPOEditing::sort_data()
{
    QTest::addColumn<int>("used");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("refused");
    QTest::newRow("none") << 0 << 1 << true;
    QTest::newRow("three") << 3 << 4 << false;
    QTest::newRow("all 99") << 99 << 99 << false;
}

void TestPOEditing::sort()
{
    QFETCH(int, used);
    InvoiceLines lines = ClearedPOLines(QStringLiteral("1"));
    for (int n = 1; n <= used; ++n) {
        // The codes are zero-padded and descend, so the sort has to reverse them. With n = 1 the
        // code is "C099", and with n = 3 it is "C097".
        lines[std::size_t(n)].cell(kColCode) = QStringLiteral("C%1").arg(100 - n, 3, 10, QLatin1Char('0'));
        lines[std::size_t(n)].cell(kColDescription) = QStringLiteral("D%1").arg(n);
    }
    // A product coded like a sub-total is an ordinary line on a purchase order.
    if (used)
        lines[1].cell(kColCode) = QStringLiteral("SUB-TOTAL");
    const POSortResult r = SortPOLines(lines);
    QTEST(r.refusal.has_value(), "refused");
    QTEST(r.current, "current");
    if (used >= 3) {
        QCOMPARE(lines[1].cell(kColCode), QStringLiteral("C%1").arg(100 - used, 3, 10, QLatin1Char('0')));
        QCOMPARE(lines[std::size_t(used)].cell(kColCode), QStringLiteral("SUB-TOTAL"));
        QCOMPARE(lines[1].cell(kColLine), QStringLiteral("1"));
    }
}

void TestPOEditing::savedLinesRoundTrip()
{
    InvoiceLines lines = linesOf({{"A", "3", "Apple", "1.15", "Y"}, {"", "", "Only text", ""}});
    lines[99] = linesOf({{"Z", "1,000", "Zinc", "2", "N"}})[1];
    lines[99].cell(kColLine) = QStringLiteral("99");
    // As the editor keeps them: no extension on a line without quantity or cost.
    ComputePOTotals(lines, QStringLiteral("0"), false);
    const SavedLines saved = POSavedLines(lines, QStringLiteral("My notes"), QStringLiteral("KEY1"));
    const QStringList text = SavedLinesText(saved);
    // The file has a fixed line count. Its last line carries the key code from offset 115, and the
    // 35 characters before it are blank for a purchase order.
    QCOMPARE(text.size(), kSavedLinesFileLines);
    QCOMPARE(text.last().mid(115), QStringLiteral("KEY1"));
    QCOMPARE(text.last().mid(80, 35), QString(35, ' '));
    const SavedLines back = ParseSavedLines(text);
    InvoiceLines loaded = ClearedPOLines(QStringLiteral("1"));
    TakeSavedLines(loaded, back);
    for (int n : {1, 2, 99})
        QCOMPARE(loaded[std::size_t(n)].cells, lines[std::size_t(n)].cells);
    QCOMPARE(back.notes, QStringLiteral("My notes"));
    QCOMPARE(back.keyCode, QStringLiteral("KEY1"));
}

void TestPOEditing::invoiceEditorFileLoads()
{
    // An invoice editor's file has seven cells on every line.
    SavedLines invoice;
    for (auto &l : invoice.lines)
        l.cells = {QString(), QString(), QString(), QString(), QString(), QString(), QString()};
    // A line whose saved extension is wrong and whose description runs over its width.
    invoice.lines[0].cells = {"1", "CODE", "2", QString(300, 'd'), "1.50", "Y", "999.99"};
    invoice.notes = QStringLiteral("Invoice notes");
    invoice.statementNote = QStringLiteral("Statement note");
    invoice.keyCode = QStringLiteral("K9");
    InvoiceLines loaded = ClearedPOLines(QStringLiteral("1"));
    TakeSavedLines(loaded, ParseSavedLines(SavedLinesText(invoice)));
    // Loading keeps the code and the taxed mark, cuts the 300-character description to the 250 a
    // purchase order line allows, and reworks the extension from the file's quantity and cost: 2 ×
    // 1.50 = 3.00, not the saved 999.99.
    QCOMPARE(loaded[1].cell(kColCode), QStringLiteral("CODE"));
    QCOMPARE(loaded[1].cell(kColDescription), QString(250, 'd'));
    QCOMPARE(loaded[1].cell(kColExtension), QStringLiteral("3.00"));
    QCOMPARE(loaded[1].cell(kColTaxed), QStringLiteral("Y"));
}

void TestPOEditing::shortFileIsRefused()
{
    QStringList text = SavedLinesText(POSavedLines(ClearedPOLines(QStringLiteral("1")), {}, {}));
    // Dropping the file's last line makes it one line short, which ParseSavedLines refuses with
    // SavedLinesError.
    text.removeLast();
    QVERIFY_THROWS_EXCEPTION(SavedLinesError, ParseSavedLines(text));
}

// Each row's expected text only needs to begin the refusal. "  /  /    " is an empty date mask: it
// passes as the received date when the order is not marked received, but is refused when it is
// marked. A received date that is no real date, such as 02/30/2024, is refused even unmarked.
void TestPOEditing::okChecks_data()
{
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QStringList>("line"); // code, quantity, description, cost
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("required");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("text"); // the refusal's beginning; empty: accepted
    QTest::addColumn<int>("focus");
    const QStringList good{"A", "2", "Apple", "1.00"};
    const int none = int(POFocus::None), cell = int(POFocus::Cell);
    QTest::newRow("accepted") << "V1" << good << "03/15/2024" << "03/20/2024" << false << "  /  /    " << "" << none;
    QTest::newRow("no vendor") << " " << good << "03/15/2024" << "03/20/2024" << false << "" << "You have not selected a vendor" << int(POFocus::Vendor);
    // The quantity "1.2.3" is refused before the missing description is reached, with focus on the
    // line's cell.
    QTest::newRow("two points, no description") << "V1" << QStringList{"A", "1.2.3", "", "1"} << "03/15/2024" << "03/20/2024" << false << "" << "Line 1 has an invalid QUANTITY value." << cell;
    QTest::newRow("price without quantity") << "V1" << QStringList{"A", "", "Apple", "1"} << "03/15/2024" << "03/20/2024" << false << "" << "Line 1 has a unit price but no quantity." << cell;
    QTest::newRow("quantity without price") << "V1" << QStringList{"A", "1", "Apple", ""} << "03/15/2024" << "03/20/2024" << false << "" << "Line 1 has a quantity but no unit price." << cell;
    QTest::newRow("bad price") << "V1" << QStringList{"A", "1", "Apple", "1-"} << "03/15/2024" << "03/20/2024" << false << "" << "Line 1 has an invalid UNIT PRICE value." << cell;
    // A line with a code and no description anywhere is refused without focusing any one box.
    QTest::newRow("codes only") << "V1" << QStringList{"A", "1", "", "1"} << "03/15/2024" << "03/20/2024" << false << "" << "You do not have a description" << none;
    QTest::newRow("bad PO date") << "V1" << good << "13/15/2024" << "03/20/2024" << false << "" << "Your PO Date is not a valid date." << int(POFocus::Date);
    QTest::newRow("marked with cleared date") << "V1" << good << "03/15/2024" << "03/20/2024" << true << "  /  /    " << "Your Received Date is not a valid date." << int(POFocus::ReceivedDate);
    QTest::newRow("unmarked bad received date") << "V1" << good << "03/15/2024" << "03/20/2024" << false << "02/30/2024" << "Your Received Date is not a valid date." << int(POFocus::ReceivedDate);
    QTest::newRow("required blank") << "V1" << good << "03/15/2024" << "  /  /    " << false << "" << "Your Required Date is not a valid date." << int(POFocus::RequiredDate);
}

void TestPOEditing::okChecks()
{
    QFETCH(QStringList, line);
    const InvoiceLines lines = linesOf({line});
    POOkInput in;
    QFETCH(QString, vendor);
    in.vendNo = vendor;
    in.lines = &lines;
    QFETCH(QString, date);
    QFETCH(QString, required);
    QFETCH(bool, mark);
    QFETCH(QString, received);
    in.date = date;
    in.dateRequired = required;
    in.markReceived = mark;
    in.receivedDate = received;
    // "M" reads the dates month first, matching the data, so "13/15/2024" has no month 13 and is
    // refused.
    in.dateOrder = QStringLiteral("M");
    const std::optional<POOkRefusal> r = CheckPOBoxes(in);
    QFETCH(QString, text);
    QCOMPARE(r.has_value(), !text.isEmpty());
    if (r) {
        QVERIFY2(r->text.startsWith(text), qPrintable(r->text));
        QTEST(int(r->focus), "focus");
    }
}

// Each row names the caption of the first date found out of order, or is empty when all are in
// order. A blank received date is skipped, so "required before" names the Required Date. In the
// day-first row, 01/04/2024 is 1 April, after the 15 March order date.
void TestPOEditing::dateOrder_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("required");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("caption");
    QTest::newRow("in order") << "M" << "03/15/2024" << "03/15/2024" << "03/16/2024" << "";
    QTest::newRow("received before") << "M" << "03/15/2024" << "03/20/2024" << "03/14/2024" << "Received Date";
    QTest::newRow("required before") << "M" << "03/15/2024" << "03/01/2024" << "  /  /    " << "Required Date";
    QTest::newRow("day first in order") << "D" << "15/03/2024" << "01/04/2024" << "16/03/2024" << "";
}

void TestPOEditing::dateOrder()
{
    QFETCH(QString, order);
    QFETCH(QString, date);
    QFETCH(QString, required);
    QFETCH(QString, received);
    POOkInput in;
    in.date = date;
    in.dateRequired = required;
    in.receivedDate = received;
    in.dateOrder = order;
    const std::optional<POOkRefusal> r = CheckPODateOrder(in);
    QFETCH(QString, caption);
    // With no refusal an empty caption is compared, so rows in order expect "".
    QCOMPARE(r ? r->caption : QString(), caption);
}

QTEST_GUILESS_MAIN(TestPOEditing)
#include "tst_poediting.moc"
