// The product editor's rules: the live sales price of the four price types with its profit and coloured
// captions, the number checks while typing, and the checks on OK in their order with the boxes they fill.

#include "support/CustomerRows.h"
#include "support/DataFolder.h"

#include "masterdata/ProductEntry.h"

#include <QtTest>

using namespace qvn::test;

namespace {

// "=": the dialog keeps what it showed.
QString orKept(const std::optional<QString> &text)
{
    // Maps an absent value to "=" so a data row can expect "left as shown" in the same text column
    // that holds real values.
    return text ? *text : QStringLiteral("=");
}

// Lists the boxes whose colour flag is set, always in the order cost, list, percentage, sales,
// joined by commas. An absent colour set gives "=", and a set with no flag on gives an empty
// string, so cost and percentage set give "cost,percentage".
QString redOnes(const std::optional<PriceColours> &c)
{
    if (!c)
        return QStringLiteral("=");
    QStringList red;
    if (c->cost)
        red << "cost";
    if (c->listPrice)
        red << "list";
    if (c->percentage)
        red << "percentage";
    if (c->salesPrice)
        red << "sales";
    return red.join(',');
}

// A product that passes every check; rows change one box.
ProductFields validProduct()
{
    // Starts from NewProductFields, so every box not set here keeps that function's starting
    // value.
    ProductFields f = NewProductFields();
    f.code = QStringLiteral("BOLT-10");
    f.description = QStringLiteral("Hex bolt, 10 mm");
    f.cost = QStringLiteral("10");
    f.listPrice = QStringLiteral("20");
    return f;
}

// Applies a "Name=value;Name=value" spec. Each name is looked up in names, and its index picks the
// member pointer at the same place in boxes, so the two lists must stay in step. section('=', 1)
// keeps everything after the first '=', blanks included, so "PNum=  " stores two spaces. Empty
// pairs are skipped, so an empty spec changes nothing.
void setBox(ProductFields &f, const QString &box, const QString &value)
{
    QString ProductFields::*const boxes[] = {
        &ProductFields::code,           &ProductFields::description, &ProductFields::sellPrice,
        &ProductFields::listPrice,      &ProductFields::cost,        &ProductFields::onHand,
        &ProductFields::weight,         &ProductFields::maxQuantity, &ProductFields::minQuantity,
        &ProductFields::targetQuantity, &ProductFields::percentage,  &ProductFields::batch};
    const QStringList names{"PNum",     "PDesc",   "PSell",   "ListPR",  "EBPCost",   "BalOnHand",
                            "EBWeight", "MaxQuan", "MinQuan", "TargetQ", "PCTMarkup", "CBManNum"};
    for (const QString &pair : box.split(';'))
        if (!pair.isEmpty())
            f.*boxes[names.indexOf(pair.section('=', 0, 0))] = pair.section('=', 1);
    // Only the first character of value becomes the price type; an empty value leaves the type
    // NewProductFields gave.
    if (!value.isEmpty())
        f.priceType = value.at(0);
}

} // namespace

class TestProductEntry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void recalc_data();
    void recalc();
    void blankBoxesBecomeZero();
    void sellPriceTyped_data();
    void sellPriceTyped();
    void typedNumbers_data();
    void typedNumbers();
    void checks_data();
    void checks();
    void checksFillTheBoxes();

private:
    // Created in initTestCase, which runs once before the first test, so all tests share this
    // folder, its database and the single WIDGET product stored there.
    std::unique_ptr<DataFolder> m_data;
    std::unique_ptr<qvn::db::Database> m_db;
};

void TestProductEntry::initTestCase()
{
    m_data = std::make_unique<DataFolder>();
    m_db = std::make_unique<qvn::db::Database>(m_data->engine());
    m_db->open();
    // WIDGET is the code that the duplicate-code rows in checks_data collide with or, as an edit,
    // keep.
    addRecord(*m_db, "Products", {{"ProdCode", "WIDGET"}, {"ProdDesc", "Widget"}});
}

void TestProductEntry::recalc_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("sell");
    QTest::addColumn<QString>("percentage");
    QTest::addColumn<QString>("onHand");
    QTest::addColumn<QString>("caption"); // "=": kept
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("profit");
    QTest::addColumn<QString>("red");
    QTest::addColumn<QString>("onHandRed"); // "red", "black" or "=" (kept)

    // Markup adds the percentage to cost: 10 × 1.25 = 12.50, and profit is 12.50 − 10 = 2.50.
    // Margin divides cost by what is left after the percentage: 10 / (1 − 0.20) = 12.50. Discount
    // takes the percentage off list: 20 × 0.90 = 18.00, and profit against cost 15 is 3.00.
    QTest::newRow("markup 25 on cost 10") << "M" << "10" << "0" << "0" << "25" << "5" << "Calculated Sales Price:" << "12.50" << "2.50" << "cost,percentage" << "black";
    QTest::newRow("margin 20 on cost 10") << "G" << "10" << "0" << "0" << "20" << "5" << "Calculated Sales Price:" << "12.50" << "2.50" << "cost,percentage" << "black";
    QTest::newRow("discount 10 on list 20") << "D" << "15" << "20" << "0" << "10" << "5" << "Calculated Sales Price:" << "18.00" << "3.00" << "cost,list,percentage" << "black";
    QTest::newRow("fixed as typed") << "F" << "10" << "0" << "12.5" << "0" << "5" << "Fixed Sales Price:" << "12.50" << "2.50" << "cost,sales" << "black";
    // A fixed price with a thousands separator is reformatted to 1,250.00 but leaves profit blank,
    // while a cost with a separator gives no price at all.
    QTest::newRow("fixed with a thousands separator") << "F" << "10" << "0" << "1,250" << "0" << "5" << "Fixed Sales Price:" << "1,250.00" << "" << "cost,sales" << "black";
    // 10.10 × 1.05 = 10.605, which rounds up to 10.61; profit is 10.61 − 10.10 = 0.51.
    QTest::newRow("markup rounds half away from zero") << "M" << "10.10" << "0" << "0" << "5" << "5" << "Calculated Sales Price:" << "10.61" << "0.51" << "cost,percentage" << "black";
    // 1234567 × 1.10 = 1358023.70, shown with separators; profit is 123456.70.
    QTest::newRow("markup in thousands") << "M" << "1234567" << "0" << "0" << "10" << "5" << "Calculated Sales Price:" << "1,358,023.70" << "123,456.70" << "cost,percentage" << "black";
    // A margin of 100 would divide by zero, and one over 100 by a negative, so price and profit
    // come back empty.
    QTest::newRow("margin of 100 gives no price") << "G" << "10" << "0" << "0" << "100" << "5" << "Calculated Sales Price:" << "" << "" << "cost,percentage" << "black";
    QTest::newRow("margin over 100 gives no price") << "G" << "10" << "0" << "0" << "150" << "5" << "Calculated Sales Price:" << "" << "" << "cost,percentage" << "black";
    // A discount over 100 is not refused: 20 × (1 − 1.5) = −10.00, and profit is −10 − 10 =
    // −20.00.
    QTest::newRow("discount over 100") << "D" << "10" << "20" << "0" << "150" << "5" << "Calculated Sales Price:" << "-10.00" << "-20.00" << "cost,list,percentage" << "black";
    // A percentage that is no number shows a price of 0.00 and leaves caption, profit, colours and
    // stock colour as they were. A cost that is no number instead keeps caption and price but
    // returns colours with none red.
    QTest::newRow("percentage no number") << "M" << "10" << "0" << "0" << "abc" << "5" << "=" << "0.00" << "=" << "=" << "=";
    QTest::newRow("cost no number") << "M" << "abc" << "0" << "0" << "10" << "5" << "=" << "=" << "=" << "" << "black";
    QTest::newRow("cost with a separator: no price") << "M" << "1,000" << "0" << "0" << "10" << "5" << "Calculated Sales Price:" << "" << "" << "cost,percentage" << "black";
    // Stock below zero turns red. A lone minus still being typed stays black, and text that is no
    // number leaves the stock colour unchanged.
    QTest::newRow("negative stock in red") << "F" << "10" << "0" << "12" << "0" << "-5" << "Fixed Sales Price:" << "12.00" << "2.00" << "cost,sales" << "red";
    QTest::newRow("stock being typed") << "F" << "10" << "0" << "12" << "0" << "-" << "Fixed Sales Price:" << "12.00" << "2.00" << "cost,sales" << "black";
    QTest::newRow("stock no number") << "F" << "10" << "0" << "12" << "0" << "x" << "Fixed Sales Price:" << "12.00" << "2.00" << "cost,sales" << "=";
}

void TestProductEntry::recalc()
{
    QFETCH(QString, type);
    QFETCH(QString, cost);
    QFETCH(QString, list);
    QFETCH(QString, sell);
    QFETCH(QString, percentage);
    QFETCH(QString, onHand);
    QFETCH(QString, caption);
    QFETCH(QString, price);
    QFETCH(QString, profit);
    QFETCH(QString, red);
    QFETCH(QString, onHandRed);

    // Boxes go in the order cost, list, sell, percentage, on hand, then the price type taken from
    // the row's first character.
    PriceBoxes boxes{cost, list, sell, percentage, onHand, type.at(0)};
    const PriceDisplay d = RecalcSalesPrice(boxes);
    QCOMPARE(orKept(d.caption), caption);
    QCOMPARE(orKept(d.price), price);
    QCOMPARE(orKept(d.profit), profit);
    QCOMPARE(redOnes(d.colours), red);
    // onHandRed is an optional flag, folded here to "red", "black", or "=" when unset.
    QCOMPARE(d.onHandRed ? (*d.onHandRed ? QStringLiteral("red") : QStringLiteral("black")) : QStringLiteral("="),
             onHandRed);
}

// RecalcSalesPrice takes the boxes by reference and writes "0" back into each blank or
// whitespace-only price box, so a markup on cost 0 gives a price and profit of 0.00.
void TestProductEntry::blankBoxesBecomeZero()
{
    PriceBoxes boxes{" ", "", "", " ", "", kMarkupPrice};
    const PriceDisplay d = RecalcSalesPrice(boxes);
    QCOMPARE((QStringList{boxes.cost, boxes.listPrice, boxes.sellPrice, boxes.percentage}),
             (QStringList{"0", "0", "0", "0"}));
    QCOMPARE(d.price, QStringLiteral("0.00"));
    QCOMPARE(d.profit, QStringLiteral("0.00"));
}

// SellPriceTyped echoes the typed price unformatted ("12.5" stays "12.5"), while profit gets two
// places: 12.5 − 10 = 2.50. A blank price or a lone minus clears the price and keeps the profit,
// and so does a cost that is blank or no number.
void TestProductEntry::sellPriceTyped_data()
{
    QTest::addColumn<QString>("sell");
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("profit"); // "=": kept
    QTest::newRow("price and cost") << "12.5" << "10" << "12.5" << "2.50";
    QTest::newRow("blank price") << " " << "10" << "" << "=";
    QTest::newRow("a minus being typed") << "-" << "10" << "" << "=";
    QTest::newRow("no cost yet") << "12.5" << "" << "12.5" << "=";
    QTest::newRow("cost no number") << "12.5" << "x" << "12.5" << "=";
}

void TestProductEntry::sellPriceTyped()
{
    QFETCH(QString, sell);
    QFETCH(QString, cost);
    QFETCH(QString, price);
    QFETCH(QString, profit);
    const PriceDisplay d = SellPriceTyped(sell, cost);
    QCOMPARE(orKept(d.price), price);
    QCOMPARE(orKept(d.profit), profit);
}

// Blank text and a lone minus pass so the user can go on typing; a thousands separator or a
// letter, like the O in "1O", is refused.
void TestProductEntry::typedNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::newRow("blank") << " " << false;
    QTest::newRow("a minus being typed") << "-" << false;
    QTest::newRow("number") << "10.125" << false;
    QTest::newRow("negative") << "-4" << false;
    QTest::newRow("thousands separator") << "1,000" << true;
    QTest::newRow("letters") << "1O" << true;
}

void TestProductEntry::typedNumbers()
{
    QFETCH(QString, text);
    QFETCH(bool, refused);
    const std::optional<PartyText> problem = TypedNumberProblem(text, "Cost Amount");
    QCOMPARE(problem.has_value(), refused);
    // The refusal carries the shared requires-a-number text, with the box's name as its caption.
    if (problem)
        QCOMPARE(*problem, (PartyText{QString::fromLatin1(kRequiresANumberText), "Cost Amount"}));
}

// Each row changes a valid product in a few boxes and expects the first refusal CheckProductEntry
// finds, so rows that break two rules show which check runs first. Every row but the last passes
// "/" as the original code; the last passes widget, so the stored WIDGET counts as the product's
// own code. Only the code, description and sales price refusals are warnings.
void TestProductEntry::checks_data()
{
    QTest::addColumn<QString>("boxes"); // "PNum=x;EBPCost=y": boxes changed from a valid product
    QTest::addColumn<QString>("type");  // the price type; empty: fixed
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QString>("origCode");
    QTest::addColumn<QString>("caption"); // of the refusal; empty: accepted
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("warning");

    QTest::newRow("valid") << "" << "" << false << "/" << "" << "" << false;
    QTest::newRow("no code") << "PNum=  " << "" << false << "/" << "Product Code" << "PNum" << true;
    QTest::newRow("no description") << "PDesc= " << "" << false << "/" << "Product Description" << "PDesc" << true;
    QTest::newRow("bad sales price") << "PSell=12a" << "" << false << "/" << "Product Price" << "PSell" << true;
    QTest::newRow("sales price with a separator") << "PSell=1,250" << "" << false << "/" << "Product Price" << "PSell" << true;
    // A blank sales price is accepted here, but a lone minus is refused, unlike in the
    // while-typing check.
    QTest::newRow("blank sales price") << "PSell= " << "" << false << "/" << "" << "" << false;
    QTest::newRow("a lone minus is no price") << "PSell=-" << "" << false << "/" << "Product Price" << "PSell" << true;
    QTest::newRow("list price") << "ListPR=x" << "" << false << "/" << "List Price" << "ListPR" << false;
    QTest::newRow("cost") << "EBPCost=1,000" << "" << false << "/" << "Your Cost" << "EBPCost" << false;
    QTest::newRow("stock") << "BalOnHand=-" << "" << false << "/" << "Stock Balance" << "BalOnHand" << false;
    QTest::newRow("weight") << "EBWeight=heavy" << "" << false << "/" << "Product Weight" << "EBWeight" << false;
    QTest::newRow("maximum") << "MaxQuan=x" << "" << false << "/" << "Maximum Quantity" << "MaxQuan" << false;
    QTest::newRow("minimum") << "MinQuan=x" << "" << false << "/" << "Minimum Quantity" << "MinQuan" << false;
    QTest::newRow("target") << "TargetQ=x" << "" << false << "/" << "Target Quantity" << "TargetQ" << false;
    // Minimum 5, target 3 and maximum 1 break two rules, and the refusal names the target, so
    // target against minimum is checked before maximum against target.
    QTest::newRow("target below minimum") << "MinQuan=5;TargetQ=3;MaxQuan=1" << "" << false << "/" << "Target Quantity" << "TargetQ" << false;
    // A maximum of 0 is still compared, so it is refused below a target of 5. A target equal to
    // the maximum, as in the next row, passes.
    QTest::newRow("maximum 0 is below target 5") << "MaxQuan=0;TargetQ=5" << "" << false << "/" << "Maximum Quantity" << "MaxQuan" << false;
    QTest::newRow("quantities in order") << "MinQuan=2;TargetQ=5;MaxQuan=5" << "" << false << "/" << "" << "" << false;
    QTest::newRow("percentage") << "PCTMarkup=ten" << "M" << false << "/" << "Percentage Amount" << "PCTMarkup" << false;
    // A margin of 100 is refused because it gives no price; 99.5 passes.
    QTest::newRow("margin of 100") << "PCTMarkup=100" << "G" << false << "/" << "Margin from COST" << "PCTMarkup" << false;
    QTest::newRow("margin of 99.5") << "PCTMarkup=99.5" << "G" << false << "/" << "" << "" << false;
    // With manual pricing, list price and cost must be non-zero, and "0.00" counts as zero;
    // without manual pricing the same zeros pass.
    QTest::newRow("manual with list price 0") << "ListPR=0" << "" << true << "/" << "Manual Pricing - List Price" << "ListPR" << false;
    QTest::newRow("manual with cost 0") << "EBPCost=0.00" << "D" << true << "/" << "Manual Pricing - Your Cost" << "EBPCost" << false;
    QTest::newRow("automatic with zeros") << "EBPCost=0;ListPR=0" << "" << false << "/" << "" << "" << false;
    // Markup 100 on 999999999 gives 1999999998.00, which is 13 characters against the 10 the price
    // field holds, so it is refused with the focus on the percentage.
    QTest::newRow("price too long for its field") << "EBPCost=999999999;PCTMarkup=100" << "M" << false << "/" << "Product Price" << "PCTMarkup" << false;
    // The duplicate test ignores case and surrounding blanks, so " widget " matches WIDGET.
    QTest::newRow("code on file, other case and blanks") << "PNum= widget " << "" << false << "/" << "Duplicate Product Code" << "PNum" << false;
    QTest::newRow("edit keeps its own code") << "PNum=WIDGET" << "" << false << "widget" << "" << "" << false;
}

void TestProductEntry::checks()
{
    QFETCH(QString, boxes);
    QFETCH(QString, type);
    QFETCH(bool, manual);
    QFETCH(QString, origCode);
    QFETCH(QString, caption);
    QFETCH(QString, focus);
    QFETCH(bool, warning);

    ProductFields f = validProduct();
    setBox(f, boxes, type);
    f.manualPricing = manual;
    // The fields go in by reference; on acceptance the check also fills boxes, as
    // checksFillTheBoxes shows.
    const std::optional<ProductRefusal> refusal = CheckProductEntry(f, origCode, *m_db);
    // An accepted product compares as an empty caption, an empty focus and no warning.
    QCOMPARE(refusal ? refusal->message.caption : QString(), caption);
    QCOMPARE(refusal ? refusal->focus : QString(), focus);
    QCOMPARE(refusal && refusal->warning, warning);
    // Only the price-length refusal is matched by caption and focus together, because "Product
    // Price" also appears with focus PSell for a bad typed price.
    if (caption == QLatin1String("Product Price") && focus == QLatin1String("PCTMarkup"))
        QCOMPARE(refusal->message.text, QStringLiteral("The sales price 1999999998.00 is longer than the 10 "
                                                       "characters of the price field. Change the cost, list price "
                                                       "or percentage."));
}

// On acceptance CheckProductEntry writes back into the fields. Blank number boxes become "0", a
// batch of "0" becomes "1", the purchase description copies the description, and the key code
// becomes *NONE*. The calculated price is worked out again from the boxes: markup 25 on cost 0
// gives 0.00.
void TestProductEntry::checksFillTheBoxes()
{
    ProductFields f = validProduct();
    setBox(f, "ListPR= ;EBPCost=;BalOnHand= ;EBWeight=;MaxQuan=;MinQuan=;TargetQ=;PCTMarkup=25;CBManNum=0", "M");
    f.calculatedPrice = QStringLiteral("stale");
    QVERIFY(!CheckProductEntry(f, "/", *m_db));
    QCOMPARE((QStringList{f.listPrice, f.cost, f.onHand, f.weight, f.maxQuantity, f.minQuantity, f.targetQuantity}),
             QStringList(7, "0"));
    QCOMPARE(f.batch, QStringLiteral("1"));
    QCOMPARE(f.poDescription, f.description);
    QCOMPARE(f.keyCode, QStringLiteral("*NONE*"));
    QCOMPARE(f.calculatedPrice, QStringLiteral("0.00")); // worked out afresh from the boxes

    // Batch text that is no number becomes "1", an empty batch stays empty, and a number is kept.
    const QList<QPair<QString, QString>> batches{{"x", "1"}, {"", ""}, {"7", "7"}};
    for (const auto &[typed, stored] : batches) {
        ProductFields g = validProduct();
        g.batch = typed;
        QVERIFY(!CheckProductEntry(g, "/", *m_db));
        QCOMPARE(g.batch, stored);
    }
    // Refused before the fills: the purchase description stays empty.
    ProductFields h = validProduct();
    // A cost that is no number makes the check refuse.
    h.cost = QStringLiteral("x");
    QVERIFY(CheckProductEntry(h, "/", *m_db));
    QVERIFY(h.poDescription.isEmpty());
}

// Runs the slots under a core application with no GUI.
QTEST_GUILESS_MAIN(TestProductEntry)
#include "tst_productentry.moc"
