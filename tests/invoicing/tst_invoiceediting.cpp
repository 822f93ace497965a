// The invoice editor's rules without its window: the OK checks in their order, the stock figures of a line,
// insert, delete, erase and sort with the values kept beside each line.

#include "invoicing/InvoiceEditing.h"

#include <QtTest>

namespace {

InvoiceLines withLines(const QList<QStringList> &rows)
{
    InvoiceLines lines = ClearedInvoiceLines(QStringLiteral("1.00"));
    int n = 0;
    for (const QStringList &r : rows) {
        InvoiceLine &l = lines[std::size_t(++n)];
        l.cell(kColCode) = r.value(0);
        l.cell(kColQuantity) = r.value(1);
        l.cell(kColDescription) = r.value(2);
        l.cell(kColPrice) = r.value(3);
        // Each line's cost names its code, so after an insert, delete or sort a test can tell
        // whether the values kept beside a line moved with it.
        l.values.cost = QStringLiteral("cost ") + r.value(0);
        // QStringList::value gives an empty string past the end, so a four-column row leaves the
        // stored code and quantity empty, as for a line never stored.
        l.values.origCode = r.value(4);
        l.values.origQty = r.value(5);
    }
    return lines;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table, and the slot of
// the same name runs once per row, reading the columns with QFETCH and QTEST.
class TestInvoiceEditing : public QObject {
    Q_OBJECT

private slots:
    void okChecks_data();
    void okChecks();
    void okMendsKeyCodeDateAndPaid();
    void paidAgainstTotal_data();
    void paidAgainstTotal();
    void stockFigures_data();
    void stockFigures();
    void insertAndDelete();
    void insertRefusals();
    void sortKeepsValuesWithTheirLines();
    void sortRefusals_data();
    void sortRefusals();
    void duplicateCode();
};

void TestInvoiceEditing::okChecks_data()
{
    QTest::addColumn<QString>("custNo");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("numberEnabled");
    QTest::addColumn<QString>("origNumber");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("dateOrder");
    QTest::addColumn<QStringList>("line"); // code, qty, description, price of line 2 (line 1 has a description)
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("text"); // empty: accepted
    QTest::addColumn<int>("focus");
    const QStringList ok = {"A", "1", "Apple", "1.00"};
    QTest::newRow("accepted") << "C1" << "*AUTO*" << true << "" << "03/15/2024" << "M" << ok << "0.00" << "" << int(OkFocus::None);
    QTest::newRow("no customer") << "" << "*AUTO*" << true << "" << "03/15/2024" << "M" << ok << "0.00" << "You have not selected a customer. Click on the customer picture button to select a customer." << int(OkFocus::Customer);
    // A lower-case g is refused just like G, so the letter check ignores case.
    QTest::newRow("lower-case g") << "C1" << "12g" << true << "" << "03/15/2024" << "M" << ok << "0.00" << "Please do not use the letter \"G\" in your invoice numbers. This is reserved for " "repeat billings. You must change this invoice number." << int(OkFocus::Number);
    QTest::newRow("I refused") << "C1" << "I12" << true << "" << "03/15/2024" << "M" << ok << "0.00" << "Please do not use the letter \"I\" in your invoice numbers. This is reserved for " "Interest Wizard. You must change this invoice number." << int(OkFocus::Number);
    QTest::newRow("stored number with G and I") << "C1" << "A12G5I" << false << "A12G5I" << "03/15/2024" << "M" << ok << "0.00" << "" << int(OkFocus::None);
    // With month-first order, 13 as the month refuses. The "day first" row passes a date of the
    // same shape with order D, where 25 is the day.
    QTest::newRow("month 13") << "C1" << "*AUTO*" << true << "" << "13/01/2024" << "M" << ok << "0.00" << "Your Invoice Date is not a valid date. I will insert todays date, which you can then change." << int(OkFocus::Date);
    QTest::newRow("day first") << "C1" << "*AUTO*" << true << "" << "25/12/2024" << "D" << ok << "0.00" << "" << int(OkFocus::None);
    // One-digit day and month are refused even though the date is real.
    QTest::newRow("short date") << "C1" << "*AUTO*" << true << "" << "1/2/2024" << "M" << ok << "0.00" << "Your Invoice Date is not a valid date. I will insert todays date, which you can then change." << int(OkFocus::Date);
    // Seven characters is the limit, so eight characters refuse.
    QTest::newRow("8 characters") << "C1" << "12345678" << true << "" << "03/15/2024" << "M" << ok << "0.00" << "Please enter an invoice number that is 7 characters or less in length." << int(OkFocus::Number);
    QTest::newRow("bad quantity") << "C1" << "*AUTO*" << true << "" << "03/15/2024" << "M" << QStringList{"A", "1x", "", "1"} << "0.00" << "Line 2 has an invalid QUANTITY value." << int(OkFocus::Cell);
    QTest::newRow("price without quantity") << "C1" << "*AUTO*" << true << "" << "03/15/2024" << "M" << QStringList{"A", "", "Apple", "1"} << "0.00" << "Line 2 has a unit price but no quantity." << int(OkFocus::Cell);
    QTest::newRow("quantity without price") << "C1" << "*AUTO*" << true << "" << "03/15/2024" << "M" << QStringList{"A", "1", "Apple", ""} << "0.00" << "Line 2 has a quantity but no unit price." << int(OkFocus::Cell);
    QTest::newRow("bad price") << "C1" << "*AUTO*" << true << "" << "03/15/2024" << "M" << QStringList{"A", "1", "", "1..2"} << "0.00" << "Line 2 has an invalid UNIT PRICE value." << int(OkFocus::Cell);
    // A thousands separator in a quantity is accepted.
    QTest::newRow("thousands in quantity") << "C1" << "*AUTO*" << true << "" << "03/15/2024" << "M" << QStringList{"A", "1,000", "Apple", "1"} << "0.00" << "" << int(OkFocus::None);
    // PAID must be a non-negative amount with at most two decimals, and both of these rows break
    // that rule.
    QTest::newRow("paid three decimals") << "C1" << "*AUTO*" << true << "" << "03/15/2024" << "M" << ok << "1.005" << "The PAID amount has an invalid value." << int(OkFocus::Paid);
    QTest::newRow("paid negative") << "C1" << "*AUTO*" << true << "" << "03/15/2024" << "M" << ok << "-1.00" << "The PAID amount has an invalid value." << int(OkFocus::Paid);
}

void TestInvoiceEditing::okChecks()
{
    QFETCH(QStringList, line);
    const InvoiceLines lines = withLines({{"X", "1", "First", "1"}, line});
    OkInput in;
    QFETCH(QString, custNo);
    QFETCH(QString, number);
    QFETCH(bool, numberEnabled);
    QFETCH(QString, origNumber);
    QFETCH(QString, date);
    QFETCH(QString, dateOrder);
    QFETCH(QString, paid);
    QFETCH(QString, text);
    QFETCH(int, focus);
    in.custNo = custNo;
    in.number = number;
    in.numberEnabled = numberEnabled;
    in.origNumber = origNumber;
    in.date = date;
    in.dateOrder = dateOrder;
    // The check reads the lines through this pointer, so lines must live through the call.
    in.lines = &lines;
    in.paid = paid;
    OkMends mends;
    // "KEY" goes in as the key code, and 01/01/2025 as the date put in when the invoice date is
    // bad, as okMendsKeyCodeDateAndPaid shows.
    const std::optional<OkRefusal> r = CheckInvoiceBoxes(in, QStringLiteral("KEY"), QStringLiteral("01/01/2025"),
                                                         mends);
    // An accepted invoice compares as empty text, which matches rows whose text column is empty.
    QCOMPARE(r ? r->text : QString(), text);
    if (r) {
        QCOMPARE(int(r->focus), focus);
        // Only cell refusals carry a line number.
        if (r->focus == OkFocus::Cell)
            QCOMPARE(r->line, 2);
    }
}

// Checks what CheckInvoiceBoxes writes into OkMends: a blank key code becomes *none*, a bad date
// becomes the date given, and an empty PAID becomes 0.00. It also checks that an invoice with no
// used line is refused.
void TestInvoiceEditing::okMendsKeyCodeDateAndPaid()
{
    InvoiceLines none = ClearedInvoiceLines(QStringLiteral("1.00"));
    OkInput in;
    in.custNo = QStringLiteral("C1");
    in.date = QStringLiteral("99/99/9999");
    in.dateOrder = QStringLiteral("M");
    in.lines = &none;
    OkMends mends;
    // The bad date still refuses, but the mends are filled anyway, so the caller gets both the
    // refusal and the values to put in.
    QVERIFY(CheckInvoiceBoxes(in, QStringLiteral("  "), QStringLiteral("01/01/2025"), mends));
    QCOMPARE(mends.keyCode.value_or(QString()), QStringLiteral("*none*"));
    QCOMPARE(mends.date.value_or(QString()), QStringLiteral("01/01/2025"));

    in.date = QStringLiteral("01/01/2025");
    // Reset so that no mend from the last call is taken for one made by this call.
    mends = {};
    const std::optional<OkRefusal> r = CheckInvoiceBoxes(in, QStringLiteral("K"), QString(), mends);
    // With no line in use at all, the invoice is refused under the caption Description Required.
    QCOMPARE(r->caption, QStringLiteral("Description Required"));

    // A line with only a description has no quantity or price to check, so the invoice passes.
    const InvoiceLines lines = withLines({{"", "", "Text only", ""}});
    in.lines = &lines;
    mends = {};
    QVERIFY(!CheckInvoiceBoxes(in, QStringLiteral("K"), QString(), mends));
    // in.paid was never set, so the empty PAID is mended to 0.00.
    QCOMPARE(mends.paid.value_or(QString()), QStringLiteral("0.00"));
}

// A refusal comes only when paid is more than the total. "1,000.00" against itself shows that
// separators are read as numbers, and paying nothing on a negative total is not refused.
void TestInvoiceEditing::paidAgainstTotal_data()
{
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("total");
    QTest::addColumn<bool>("refused");
    QTest::newRow("less") << "10.00" << "10.01" << false;
    QTest::newRow("equal") << "1,000.00" << "1,000.00" << false;
    QTest::newRow("more") << "10.01" << "10.00" << true;
    QTest::newRow("nothing paid on a credit") << "0.00" << "-5.00" << false;
}

void TestInvoiceEditing::paidAgainstTotal()
{
    QFETCH(QString, paid);
    QFETCH(QString, total);
    // QTEST compares whether a refusal came back with the row's refused column.
    QTEST(CheckPaidAgainstTotal(paid, total).has_value(), "refused");
}

// Each row sets a line's code, quantity, stock flag, on-hand figure, and stored code and quantity.
// It gives the four texts shown after RefreshLine: stock data, stock balance, the old-quantity
// note and column 0. The balance is on hand less quantity: 10 − 3 = 7.00, and 2 − 5 = −3.00, which
// also sets column 0 to CS.
void TestInvoiceEditing::stockFigures_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("onHand");
    QTest::addColumn<QString>("origCode");
    QTest::addColumn<QString>("origQty");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QStringList>("shown"); // StockData, StkBal, OldLineQuan, column 0
    QTest::newRow("enough") << "A" << "3" << "S" << "10" << "" << "0" << false << QStringList{"10.00", "7.00", "", "1"};
    QTest::newRow("short") << "A" << "5" << "S" << "2" << "" << "0" << false << QStringList{"2.00", "-3.00", "", "CS"};
    // The stored code "a" matches "A" here, so while editing the stored 5 is added back: 2 + 5 − 6
    // = 1.00.
    QTest::newRow("stored quantity counts as available") << "A" << "6" << "S" << "2" << "a" << "5" << true << QStringList{"2.00", "1.00", " + Old Quan: 5", "1"};
    // A different stored code does not add its quantity back: 4 − 1 = 3.00, noted as a changed
    // item.
    QTest::newRow("changed item") << "B" << "1" << "S" << "4" << "A" << "5" << true << QStringList{"4.00", "3.00", "(Changed Item)", "1"};
    QTest::newRow("new line item") << "B" << "1" << "S" << "4" << "" << "0" << true << QStringList{"4.00", "3.00", "(New Line Item)", "1"};
    // Flags Y, Z and T show their own text in place of the figures and leave the balance empty.
    QTest::newRow("non-stock") << "N" << "9" << "Y" << "0" << "" << "0" << false << QStringList{"Non-Stock", "", "", "1"};
    QTest::newRow("non-depleting") << "N" << "9" << "Z" << "0" << "" << "0" << false << QStringList{"Non-Deplete", "", "", "1"};
    QTest::newRow("not on file") << "Q" << "9" << "T" << "0" << "" << "0" << false << QStringList{"No Code", "", "", "1"};
}

void TestInvoiceEditing::stockFigures()
{
    QFETCH(QString, code);
    QFETCH(QString, qty);
    QFETCH(QString, flag);
    QFETCH(QString, onHand);
    QFETCH(QString, origCode);
    QFETCH(QString, origQty);
    QFETCH(bool, editing);
    InvoiceLine line = FreshLine(1, QStringLiteral("1.00"));
    line.cell(kColCode) = code;
    line.cell(kColQuantity) = qty;
    line.cell(kColPrice) = QStringLiteral("2.50");
    // The preset CS shows that RefreshLine rewrites column 0: back to the line number when stock
    // is enough, and CS when it is short.
    line.cell(kColLine) = QStringLiteral("CS"); // a mark left from before
    line.values.stockFlag = flag;
    line.values.onHand = onHand;
    line.values.origCode = origCode;
    line.values.origQty = origQty;
    const LineStockView v = RefreshLine(line, 1, editing);
    QTEST((QStringList{v.stockData, v.stkBal, v.oldLineQuan, line.cell(kColLine)}), "shown");
    QCOMPARE(v.stkName, QStringLiteral("Product#: ") + code);
    QCOMPARE(v.costCaption, QStringLiteral("Line 1 Cost:"));
    // RefreshLine also recomputes the extension from the quantity and the 2.50 price.
    QCOMPARE(line.cell(kColExtension), LineExtension(qty, QStringLiteral("2.50")));
}

// Inserts, deletes and erases lines, and checks the list of deleted stored lines that each step
// fills.
void TestInvoiceEditing::insertAndDelete()
{
    InvoiceLines lines = withLines(
        {{"A", "1", "Apple", "1", "A", "5"}, {"B", "2", "Bolt", "1"}, {"C", "3", "Cable", "1", "C", "7"}});
    QVERIFY(!InsertLine(lines, 2, QStringLiteral("1.00")));
    QCOMPARE(lines[2], FreshLine(2, QStringLiteral("1.00")));
    QCOMPARE(lines[3].code(), QStringLiteral("B"));
    QCOMPARE(lines[3].values.cost, QStringLiteral("cost B"));
    QCOMPARE(lines[3].cell(kColLine), QStringLiteral("3"));

    std::vector<DeletedLine> deleted;
    // A stored line goes on the list with its stored code and quantity, even with a changed code.
    lines[4].cell(kColCode) = QStringLiteral("CHANGED");
    DeleteLine(lines, 4, deleted, QStringLiteral("1.00"));
    DeleteLine(lines, 2, deleted, QStringLiteral("1.00"));
    QCOMPARE(deleted, (std::vector<DeletedLine>{{"C", "7"}}));
    QCOMPARE(lines[2].code(), QStringLiteral("B"));
    // After two deletions the last line, 99, holds a fresh line, whose Taxed cell is N.
    QCOMPARE(lines[99].cell(kColTaxed), QStringLiteral("N"));
    QVERIFY(lines[3].isBlank());

    EraseAllLines(lines, deleted, QStringLiteral("1.00"));
    // EraseAllLines appends A, the one remaining line with a stored code; B was never stored.
    // Every line goes back to the cleared state.
    QCOMPARE(deleted, (std::vector<DeletedLine>{{"C", "7"}, {"A", "5"}}));
    QCOMPARE(lines, ClearedInvoiceLines(QStringLiteral("1.00")));
}

void TestInvoiceEditing::insertRefusals()
{
    InvoiceLines lines = ClearedInvoiceLines(QStringLiteral("1"));
    lines[99].cell(kColDescription) = QStringLiteral("Last");
    QCOMPARE(InsertLine(lines, 1, QStringLiteral("1")).value_or(QString()), QString::fromLatin1(kLine99InUseText));
    lines[99].cell(kColDescription).clear();
    lines[99].values.origCode = QStringLiteral("A");
    QCOMPARE(InsertLine(lines, 1, QStringLiteral("1")).value_or(QString()), QString::fromLatin1(kEditBufferFullText));
}

// Sorting puts lines with no code first in their own order, then coded lines by code, and the
// empty line last. "Note z" staying ahead of "Note a" shows that description-only lines are not
// sorted by description.
void TestInvoiceEditing::sortKeepsValuesWithTheirLines()
{
    InvoiceLines lines = withLines({{"C", "1", "Cable", "1"},
                                    {"", "", "", ""},
                                    {"A", "2", "Apple", "1"},
                                    {"", "", "Note z", ""},
                                    {"B", "3", "", "1"},
                                    {"", "", "Note a", ""}});
    lines[1].cell(kColLine) = QStringLiteral("CS");
    QVERIFY(!SortLines(lines));
    QStringList order;
    for (int n = 1; n <= 6; ++n)
        order << lines[std::size_t(n)].code() + QLatin1Char('/') + lines[std::size_t(n)].cell(kColDescription);
    QCOMPARE(order, (QStringList{"/Note z", "/Note a", "A/Apple", "B/", "C/Cable", "/"}));
    QCOMPARE(lines[3].values.cost, QStringLiteral("cost A"));
    QCOMPARE(lines[5].cell(kColLine), QStringLiteral("CS"));
    QCOMPARE(lines[3].cell(kColLine), QStringLiteral("3"));
}

// DISCOUNT or SUB-TOTAL in a line's code or description refuses the sort, and "Sub-total" in mixed
// case refuses too. An ordinary used line sorts with no text, and an invoice with no used line
// refuses with a text of its own.
void TestInvoiceEditing::sortRefusals_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("discount") << "DISCOUNT5" << "" << QString::fromLatin1(kSortRefusedText);
    QTest::newRow("sub-total") << "SUB-TOTAL" << "" << QString::fromLatin1(kSortRefusedText);
    QTest::newRow("discount in a description") << "RUG" << "Rug at a DISCOUNT" << QString::fromLatin1(kSortRefusedText);
    QTest::newRow("sub-total in a description") << "" << "Sub-total of parts" << QString::fromLatin1(kSortRefusedText);
    QTest::newRow("an ordinary line") << "RUG" << "Rug, woven" << "";
    QTest::newRow("nothing in use") << "" << "" << QString::fromLatin1(kNothingToSortText);
}

void TestInvoiceEditing::sortRefusals()
{
    QFETCH(QString, code);
    QFETCH(QString, description);
    QFETCH(QString, refusal);
    InvoiceLines lines = ClearedInvoiceLines(QStringLiteral("1"));
    lines[1].cell(kColCode) = code;
    lines[1].cell(kColDescription) = description;
    QCOMPARE(SortLines(lines).value_or(QString()), refusal);
}

void TestInvoiceEditing::duplicateCode()
{
    const InvoiceLines lines = withLines({{"A", "1", "Apple", "1"}, {"B", "1", "Bolt", "1"}});
    QCOMPARE(LineWithCode(lines, 3, QStringLiteral(" B ")), 2);
    QCOMPARE(LineWithCode(lines, 2, QStringLiteral("B")), 0);
    QCOMPARE(LineWithCode(lines, 3, QStringLiteral("b")), 0);
    QCOMPARE(CodeInUseCaption(QStringLiteral("B "), 2), QStringLiteral("Code: B  [Line: 2]"));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, since no widget is needed.
QTEST_GUILESS_MAIN(TestInvoiceEditing)
#include "tst_invoiceediting.moc"
