// Invoice line arithmetic: the line extension, sub-total and discount lines told by their code or their description,
// tax with its half cent, total and balance, the paid-in-full rule, and what the paid box takes.

#include "invoicing/LineArithmetic.h"

#include <QtTest>

using qvn::Decimal;

namespace {

// Lines written as "code|quantity|description|price|taxed", extensions worked out as the line refresh does.
InvoiceLines linesOf(const QStringList &rows)
{
    // Rows are filled from index 1, which is why the tests read l[1], l[2] and so on.
    InvoiceLines lines = EmptyInvoiceLines();
    int n = 0;
    for (const QString &row : rows) {
        const QStringList p = row.split(QLatin1Char('|'));
        // Pre-increment puts the first row at index 1.
        InvoiceLine &l = lines[std::size_t(++n)];
        l.cell(kColLine) = QString::number(n);
        l.cell(kColCode) = p.value(0);
        l.cell(kColQuantity) = p.value(1);
        l.cell(kColDescription) = p.value(2);
        l.cell(kColPrice) = p.value(3);
        l.cell(kColTaxed) = p.value(4);
        // p.value yields an empty string for a missing field, so a short row still gets an
        // extension, 0.00 for a blank quantity.
        l.cell(kColExtension) = LineExtension(p.value(1), p.value(3));
    }
    return lines;
}

Decimal dec(const char *text)
{
    // Dereferences the optional unchecked, so every text passed in must parse.
    return *Decimal::fromText(QString::fromLatin1(text));
}

} // namespace

class TestLineArithmetic : public QObject {
    Q_OBJECT

private slots:
    void extension_data();
    void extension();
    void totals_data();
    void totals();
    void subTotalAndDiscountLines();
    void byCodeOrDescription_data();
    void byCodeOrDescription();
    void specialLines_data();
    void specialLines();
    void paidInFull_data();
    void paidInFull();
    void paidBox_data();
    void paidBox();
};

void TestLineArithmetic::extension_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("extension");
    QTest::newRow("plain") << "2" << "10.50" << "21.00";
    QTest::newRow("thousands separators") << "1,000" << "1.25" << "1,250.00";
    // 1 × 0.005 is exactly half a cent and rounds away from zero to 0.01; the next row gives -0.01
    // the same way.
    QTest::newRow("half a cent away from zero") << "1" << "0.005" << "0.01";
    QTest::newRow("negative half a cent") << "-1" << "0.005" << "-0.01";
    // 1.005 × 1 is held exactly as a decimal, so the half cent rounds up to 1.01.
    QTest::newRow("a binary double would give 1.00") << "1.005" << "1" << "1.01";
    QTest::newRow("blank quantity counts 0") << "" << "9.99" << "0.00";
    QTest::newRow("no number") << "abc" << "1" << "0.00";
    // 9999999999² = 99999999980000000001, shown with separators and two decimals, with no
    // overflow.
    QTest::newRow("large") << "9999999999" << "9999999999" << "99,999,999,980,000,000,001.00";
}

void TestLineArithmetic::extension()
{
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(QString, extension);
    QCOMPARE(LineExtension(quantity, price), extension);
}

void TestLineArithmetic::totals_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<bool>("calculateTax");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("net");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<bool>("negative");
    // 10.33 × 7.5% = 0.77475, which rounds to 0.77; total 10.33 + 0.77 = 11.10, with nothing paid.
    QTest::newRow("7.5% of 10.33: 0.77475 gives 0.77") << QStringList{"A|1|a|10.33|Y"} << "7.5" << true << "0.00" << "10.33" << "0.77" << "11.10" << "11.10" << false;
    // 10.10 × 5% = 0.505, exactly half a cent, which goes up to 0.51.
    QTest::newRow("exactly half a cent goes up") << QStringList{"A|1|a|10.10|Y"} << "5" << true << "" << "10.10" << "0.51" << "10.61" << "10.61" << false;
    // Only upper-case "Y" is taxed: 10% of the one 100 line gives 10.00, while "y" and "N" are not
    // taxed.
    QTest::newRow("only Y lines are taxed") << QStringList{"A|1|a|100|Y", "B|1|b|100|y", "C|1|c|100|N"} << "10" << true << "0" << "300.00" << "10.00" << "310.00" << "310.00" << false;
    QTest::newRow("tax switch off") << QStringList{"A|1|a|100|Y"} << "10" << false << "0" << "100.00" << "0.00" << "100.00" << "100.00" << false;
    // "x7" has no leading number, so the rate counts as 0.
    QTest::newRow("rate no number, none before it") << QStringList{"A|1|a|100|Y"} << "x7" << true << "0" << "100.00" << "0.00" << "100.00" << "100.00" << false;
    // Balance 100 - 150 = -50.00, and balanceNegative marks it for red display.
    QTest::newRow("paid over the total is red") << QStringList{"A|1|a|100|N"} << "0" << true << "150" << "100.00" << "0.00" << "100.00" << "-50.00" << true;
    QTest::newRow("thousands") << QStringList{"A|2|a|1,000.00|N"} << "0" << true << "1,000.00" << "2,000.00" << "0.00" << "2,000.00" << "1,000.00" << false;
    QTest::newRow("a line without quantity adds nothing") << QStringList{"A||a|100|Y", "B|1|b|5|Y"} << "0" << true << "0" << "5.00" << "0.00" << "5.00" << "5.00" << false;
}

void TestLineArithmetic::totals()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, rate);
    QFETCH(bool, calculateTax);
    QFETCH(QString, paid);
    InvoiceLines l = linesOf(lines);
    // The options are the tax rate, the tax switch, the paid text and the currency sign used in
    // generated descriptions.
    const InvoiceTotals t = ComputeInvoiceTotals(l, {rate, calculateTax, paid, QStringLiteral("$")});
    QVERIFY(t.paidValid);
    QTEST(t.net, "net");
    QTEST(t.tax, "tax");
    QTEST(t.total, "total");
    QTEST(t.balance, "balance");
    QTEST(t.balanceNegative, "negative");
    // A blank paid text is shown back in the paid box as 0.00.
    if (paid.isEmpty())
        QCOMPARE(t.paidBox, QStringLiteral("0.00"));
}

void TestLineArithmetic::subTotalAndDiscountLines()
{
    InvoiceLines l = linesOf({"A|1|a|100.00|Y", "B|1|b|200.00|Y", "SUB-TOTAL|1||0.00|Y", "DISCOUNT10|1||0.00|N",
                              "C|1|c|50.00|Y", "DISCOUNT20|1||0.00|N", "DISCOUNT|1|free text|5|N"});
    const InvoiceTotals t = ComputeInvoiceTotals(
        l, {QStringLiteral("10"), true, QStringLiteral("0"), QStringLiteral(" $ ")});
    const InvoiceLine &sub = l[3];
    QCOMPARE(sub.cell(kColDescription), QStringLiteral("*** Sub-Total SUB-TOTAL $300.00"));
    // A sub-total line keeps only its description; its quantity, price, taxed flag and extension
    // are cleared.
    for (int c : {kColQuantity, kColPrice, kColTaxed, kColExtension})
        QVERIFY(sub.cell(c).isEmpty());
    QCOMPARE(l[4].cell(kColPrice), QStringLiteral("-30.00"));
    QCOMPARE(l[4].cell(kColExtension), QStringLiteral("-30.00"));
    QCOMPARE(l[4].cell(kColDescription), QStringLiteral("10% Discount on $300.00"));
    // A second discount applies only to the lines after the first one.
    QCOMPARE(l[6].cell(kColExtension), QStringLiteral("-10.00"));
    QCOMPARE(l[6].cell(kColDescription), QStringLiteral("20% Discount on $50.00"));
    // DISCOUNT alone carries no percentage.
    QCOMPARE(l[7].cell(kColPrice), QStringLiteral("0.00"));
    QCOMPARE(l[7].cell(kColExtension), QStringLiteral("0.00"));
    QVERIFY(l[7].cell(kColDescription).isEmpty());
    QCOMPARE(t.net, QStringLiteral("310.00"));
    // Taxed lines only: 100 + 200 + 50.
    QCOMPARE(t.tax, QStringLiteral("35.00"));
    QCOMPARE(t.total, QStringLiteral("345.00"));
}

// A 100.00 taxable line, then the line of the case (quantity 1, price 5, so an ordinary line would add 5.00), at a
// tax rate of 10 per cent.
void TestLineArithmetic::byCodeOrDescription_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("net");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("total");
    // Each row follows a taxed 100.00 line at 10%. A sub-total blanks its price and extension, so
    // net stays 100 and tax 10.
    QTest::newRow("sub-total by code") << "SUB-TOTAL-1|1||5|Y" << "*** Sub-Total SUB-TOTAL-1 $100.00" << "" << "" << "100.00" << "10.00" << "110.00";
    // With no code, the description still carries the gap where the code would be, giving a double
    // space.
    QTest::newRow("sub-total by description") << "|1|Sub-total of parts|5|Y" << "*** Sub-Total  $100.00" << "" << "" << "100.00" << "10.00" << "110.00";
    QTest::newRow("sub-total by description, with a code") << "PARTS|1| sub-total of parts |5|Y" << "*** Sub-Total PARTS $100.00" << "" << "" << "100.00" << "10.00" << "110.00";
    // 10% of the 100 before it gives -10: net 90, but tax stays 10 because it is taken on the
    // taxed 100 line, so the total is 100.
    QTest::newRow("discount by code") << "DISCOUNT10|1||5|N" << "10% Discount on $100.00" << "-10.00" << "-10.00" << "90.00" << "10.00" << "100.00";
    // Recognised as a discount by its description but with no percentage in the code, so price and
    // extension become 0.00 and the description is cleared.
    QTest::newRow("discount by description") << "COUPON|1|Discount coupon|5|N" << "" << "0.00" << "0.00" << "100.00" << "10.00" << "110.00";
    QTest::newRow("discount by description, taxable") << "COUPON|1|Discount coupon|5|Y" << "" << "0.00" << "0.00" << "100.00" << "10.00" << "110.00";
    // The code contains DISCOUNT, so it is a discount line, but no percentage is read from it, so
    // it adds 0.00.
    QTest::newRow("the word inside a code: no percentage") << "XDISCOUNT10|1|rug|5|N" << "" << "0.00" << "0.00" << "100.00" << "10.00" << "110.00";
    // 100 + 5 = 105 net, tax 10% of 105 = 10.50, total 115.50, and the user's description is kept.
    QTest::newRow("an ordinary line") << "RUG|1|Rug|5|Y" << "Rug" << "5" << "5.00" << "105.00" << "10.50" << "115.50";
}

void TestLineArithmetic::byCodeOrDescription()
{
    QFETCH(QString, line);
    InvoiceLines l = linesOf({QStringLiteral("A|1|a|100.00|Y"), line});
    const InvoiceTotals t = ComputeInvoiceTotals(l, {QStringLiteral("10"), true, QStringLiteral("0"), QStringLiteral("$")});
    QTEST(l[2].cell(kColDescription), "description");
    QTEST(l[2].cell(kColPrice), "price");
    QTEST(l[2].cell(kColExtension), "extension");
    QTEST(t.net, "net");
    QTEST(t.tax, "tax");
    QTEST(t.total, "total");
    // A second pass over the lines it wrote gives the same amounts.
    const InvoiceTotals again = ComputeInvoiceTotals(l, {QStringLiteral("10"), true, QStringLiteral("0"), QStringLiteral("$")});
    QCOMPARE(again.total, t.total);
}

void TestLineArithmetic::specialLines_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("subTotal");
    QTest::addColumn<bool>("discount");
    // Matching is case-insensitive and ignores surrounding spaces.
    QTest::newRow("sub-total") << " sub-total " << "" << true << false;
    QTest::newRow("discount with percentage") << "discount12.5" << "" << false << true;
    QTest::newRow("discount alone") << "DISCOUNT" << "" << false << true;
    // A code that merely contains DISCOUNT still counts as a discount line.
    QTest::newRow("a code holding DISCOUNT") << "DISCOUNTED-RUG" << "" << false << true;
    QTest::newRow("discount in the description") << "RUG" << "Rug at a DISCOUNT" << false << true;
    QTest::newRow("sub-total in the description") << "" << "see SUB-TOTAL below" << true << false;
    // SUB-TOTAL is also found inside a longer code or in the description.
    QTest::newRow("sub-total inside a code") << "XSUB-TOTAL" << "" << true << false;
    // Neither "SUB-TOT" nor "Sub total" contains SUB-TOTAL, so the line is ordinary.
    QTest::newRow("sub-tot is not sub-total") << "SUB-TOT" << "Sub total" << false << false;
    QTest::newRow("an ordinary line") << "RUG" << "Rug, woven" << false << false;
}

void TestLineArithmetic::specialLines()
{
    QFETCH(QString, code);
    QFETCH(QString, description);
    InvoiceLines l = linesOf({code + "|1|" + description + "|10.00|Y"});
    QTEST(IsSubTotalLine(l[1]), "subTotal");
    QTEST(IsDiscountLine(l[1]), "discount");
    // The currency is empty; the result is ignored, since only the rewritten line matters here.
    ComputeInvoiceTotals(l, {QStringLiteral("0"), true, QStringLiteral("0"), QString()});
    // An ordinary line keeps what the user wrote.
    QFETCH(bool, subTotal);
    QFETCH(bool, discount);
    // Special lines are rewritten by the totals, so only ordinary lines are checked for being left
    // as typed.
    if (!subTotal && !discount) {
        QCOMPARE(l[1].cell(kColDescription), description);
        QCOMPARE(l[1].cell(kColExtension), QStringLiteral("10.00"));
    }
}

void TestLineArithmetic::paidInFull_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<bool>("full");
    QTest::newRow("equal") << "100.00" << "100.00" << true;
    QTest::newRow("a cent short") << "100.00" << "99.99" << false;
    QTest::newRow("no charge") << "0.00" << "0" << true;
    // 100.004 - 100 = 0.004 left, below half a cent, so the invoice counts as paid in full.
    QTest::newRow("below half a cent left") << "100.004" << "100" << true;
    // Exactly half a cent left, 0.005, is not paid in full.
    QTest::newRow("half a cent left") << "100.005" << "100" << false;
    // A credit total of -20 with nothing paid is not paid in full.
    QTest::newRow("credit invoice unpaid") << "-20.00" << "0" << false;
}

void TestLineArithmetic::paidInFull()
{
    QFETCH(QString, total);
    QFETCH(QString, paid);
    QTEST(PaidInFull(dec(total.toLatin1().constData()), dec(paid.toLatin1().constData())), "full");
}

void TestLineArithmetic::paidBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value"); // "-": refused
    // A blank box counts as 0; the values are compared as shortest decimal text, so 12.30 reads
    // back as 12.3.
    QTest::newRow("blank") << "" << "0";
    QTest::newRow("two decimals") << "12.30" << "12.3";
    // Thousands separators are dropped before parsing.
    QTest::newRow("thousands") << "1,000.00" << "1000";
    QTest::newRow("leading point") << ".5" << "0.5";
    // The box refuses a minus sign, more than two decimals, letters and exponents.
    QTest::newRow("negative") << "-5" << "-";
    QTest::newRow("three decimals") << "12.345" << "-";
    QTest::newRow("letters") << "12.3x" << "-";
    QTest::newRow("exponent") << "1E3" << "-";
    // Eleven characters are refused for length.
    QTest::newRow("longer than the box") << "12345678901" << "-";
}

void TestLineArithmetic::paidBox()
{
    QFETCH(QString, text);
    QFETCH(QString, value);
    const std::optional<Decimal> paid = PaidAmountOf(text);
    // "-" in the value column marks a text that must be refused.
    if (value == QLatin1String("-"))
        QVERIFY(!paid);
    else
        QCOMPARE(paid->toShortest(), value);
}

QTEST_GUILESS_MAIN(TestLineArithmetic)
#include "tst_linearithmetic.moc"
