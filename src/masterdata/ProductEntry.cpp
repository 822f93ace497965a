/*
 * Works out the product editor's live sales price, profit and caption colours, checks numbers as
 * they are typed, and runs the OK checks. RecalcSalesPrice does the calculation through
 * calculatedPrice, whose percentOf keeps 20 places until shown() rounds the result. SellPriceTyped
 * handles a Fixed price typed directly. CheckProductEntry changes the boxes in place while it
 * checks them, reuses RecalcSalesPrice to refresh the calculated price, measures the result with
 * StoredSellPrice, and ends with a lookup on the `PCode` index, so the number checks come before
 * the price and duplicate steps.
 */
#include "masterdata/ProductEntry.h"

#include "platform/core/Decimal.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "shell/common/Helpers.h"
#include "shell/common/NumberBoxes.h"

namespace {

using qvn::Decimal;

const QString kCalculatedCaption = QStringLiteral("Calculated Sales Price:");
const QString kFixedCaption = QStringLiteral("Fixed Sales Price:");

// Every amount the dialog shows uses this format; readBack turns it back into a number, which is
// how the calculated profit comes from the rounded price.
QString shown(const Decimal &amount)
{
    return amount.format(u",0.00");
}

// A box's text converted as typed (no thousands separators).
std::optional<Decimal> asTyped(const QString &text)
{
    return Decimal::fromText(text);
}

// The price shown read back as a number (its thousands separators removed).
std::optional<Decimal> readBack(const QString &text)
{
    return Decimal::parse(text);
}

// Kept at 20 places so a markup or discount is not rounded before shown() rounds the final price;
// for example, 33.333 % of 10 is 3.3333.
Decimal percentOf(const Decimal &amount, const Decimal &percentage)
{
    return (amount * percentage).divided(Decimal(100), 20);
}

// A number as the OK checks take it: blank, or a number once trimmed. A lone "-" is no number here: it could
// not be stored or compared.
bool isNumber(const QString &text)
{
    // The text is trimmed before conversion, so surrounding blanks never make a box fail.
    const QString t = text.trimmed();
    return t.isEmpty() || Decimal::fromText(t).has_value();
}

Decimal valueOf(const QString &text)
{
    // Called after isNumber or CheckNumberBoxes has passed the text; a text that still fails gives
    // a default Decimal rather than an error.
    return Decimal::fromText(text.trimmed()).value_or(Decimal());
}

void blankToZero(QString &text)
{
    if (text.trimmed().isEmpty())
        text = QStringLiteral("0");
}

// The price of a calculated type, or nullopt when the boxes give none.
std::optional<Decimal> calculatedPrice(QChar type, const QString &cost, const QString &listPrice,
                                       const Decimal &percentage)
{
    // Discount works from the list price alone: list 50 at 10 % gives 50 - 5 = 45, and the cost is
    // not needed.
    if (type == kDiscountPrice) {
        const std::optional<Decimal> list = asTyped(listPrice);
        if (!list)
            return std::nullopt;
        return *list - percentOf(*list, percentage);
    }
    const std::optional<Decimal> c = asTyped(cost);
    if (!c)
        return std::nullopt;
    // Markup: cost 80 at 25 % gives 80 + 20 = 100.
    if (type == kMarkupPrice)
        return *c + percentOf(*c, percentage);
    // A margin of 100 % or more leaves nothing to divide by, or turns the price negative.
    if (percentage >= Decimal(100))
        return std::nullopt;
    // Margin: cost 80 at 20 % gives 8000 / 80 = 100.00, divided to two places.
    return (*c * Decimal(100)).divided(Decimal(100) - percentage, 2);
}

} // namespace

// Fills only the parts of PriceDisplay it decides. When the base box of a price type fails,
// caption, price and profit stay nullopt, but all the colours are still set to black. The boxes
// change in place so the dialog can show the zeros.
PriceDisplay RecalcSalesPrice(PriceBoxes &b)
{
    PriceDisplay d;
    // A blank percentage becomes "0" before the check, so a blank box never takes the early
    // return.
    if (b.percentage.trimmed().isEmpty())
        b.percentage = QStringLiteral("0");
    // An invalid percentage shows "0.00" and returns before the colours, stock or other boxes are
    // touched.
    if (!IsValidNumberOrMinus(b.percentage)) {
        d.price = QStringLiteral("0.00");
        return d;
    }
    blankToZero(b.listPrice);
    blankToZero(b.cost);
    blankToZero(b.sellPrice);
    PriceColours colours;
    // The cost is tested with commas stripped, while the conversions below use the text as typed.
    const bool costPasses = IsValidNumberOrMinus(StripCommas(b.cost));
    try {
        if (b.priceType == kFixedPrice && costPasses) {
            d.caption = kFixedCaption;
            const std::optional<Decimal> sell = asTyped(b.sellPrice);
            const std::optional<Decimal> cost = asTyped(b.cost);
            // The profit appears only when both boxes convert as typed; otherwise it is cleared to
            // "" rather than left as it was.
            d.profit = sell && cost ? shown(*sell - *cost) : QString();
            const std::optional<Decimal> price = readBack(b.sellPrice);
            d.price = price ? shown(*price) : QString();
            colours.cost = colours.salesPrice = true;
        } else if ((b.priceType == kMarkupPrice || b.priceType == kMarginPrice) && costPasses) {
            d.caption = kCalculatedCaption;
            colours.cost = colours.percentage = true;
        } else if (b.priceType == kDiscountPrice && IsValidNumberOrMinus(StripCommas(b.listPrice))) {
            d.caption = kCalculatedCaption;
            colours.cost = colours.percentage = colours.listPrice = true;
        }
        // Shared by the markup, margin and discount branches; if readBack still rejects the
        // percentage, the price shows empty.
        if (d.caption == kCalculatedCaption) {
            const std::optional<Decimal> percentage = readBack(b.percentage);
            const std::optional<Decimal> price = percentage
                                                     ? calculatedPrice(b.priceType, b.cost, b.listPrice, *percentage)
                                                     : std::nullopt;
            d.price = price ? shown(*price) : QString();
            const std::optional<Decimal> cost = asTyped(b.cost);
            // The profit uses the price as shown. For example, cost 10 at a 33.333 % markup gives
            // a price of 13.3333, shown as 13.33, so the profit is 3.33.
            d.profit = price && cost ? shown(*readBack(*d.price) - *cost) : QString();
        }
    } catch (const qvn::DecimalError &) {
        // Far beyond any price: no price rather than a wrong one.
        d.price = d.profit = QString();
    }
    // The colours are set even when no branch matched, which turns every caption black.
    d.colours = colours;
    // An invalid stock balance leaves onHandRed nullopt, so its caption keeps its colour.
    if (IsValidNumberOrMinus(b.onHand))
        d.onHandRed = Decimal::parse(b.onHand).value_or(Decimal()).isNegative();
    return d;
}

PriceDisplay SellPriceTyped(const QString &sellPrice, const QString &cost)
{
    // Caption and colours stay nullopt. A blank price, or a lone "-", clears the price but keeps
    // the profit shown before.
    PriceDisplay d;
    d.price = QString();
    const QString sell = sellPrice.trimmed();
    if (sell.isEmpty() || sell == QLatin1String("-"))
        return d;
    // The typed text is shown unchanged, not reformatted.
    d.price = sellPrice;
    // A blank or invalid cost leaves the profit nullopt, so it keeps what was shown; a sales price
    // that does not convert as typed clears it to "".
    if (!cost.trimmed().isEmpty() && IsValidNumberOrMinus(cost)) {
        const std::optional<Decimal> s = asTyped(sellPrice);
        const std::optional<Decimal> c = asTyped(cost);
        d.profit = s && c ? shown(*s - *c) : QString();
    }
    return d;
}

std::optional<PartyText> TypedNumberProblem(const QString &text, const QString &caption)
{
    const QString t = text.trimmed();
    // Blank and a lone "-" pass, so typing the start of a negative number raises no message.
    if (t.isEmpty() || t == QLatin1String("-") || IsValidNumberOrMinus(text))
        return std::nullopt;
    return PartyText{QString::fromLatin1(kRequiresANumberText), caption};
}

std::optional<ProductRefusal> CheckProductEntry(ProductFields &f, const QString &origCode, qvn::db::Database &db)
{
    // Builds a refusal from literal texts, with the information icon unless warning is passed.
    const auto refused = [](const char *text, const char *caption, const char *focus, bool warning = false) {
        return ProductRefusal{
            {QString::fromLatin1(text), QString::fromLatin1(caption)}, QString::fromLatin1(focus), warning};
    };
    // The code, description and sales price are checked first, and only these three refusals use
    // the warning icon.
    if (f.code.trimmed().isEmpty())
        return refused("You must enter a product code.", "Product Code", "PNum", true);
    if (f.description.trimmed().isEmpty())
        return refused("You must enter a product description to appear on your invoices.", "Product Description",
                       "PDesc", true);
    if (!isNumber(f.sellPrice))
        return refused("You have a bad value in your sales price.", "Product Price", "PSell", true);

    struct Box {
        QString *text;
        const char *message;
        const char *caption;
        const char *focus;
    };
    const Box boxes[] = {
        {&f.listPrice, "The List Price must be a NUMBER.", "List Price", "ListPR"},
        {&f.cost, "Your Cost must be a NUMBER.", "Your Cost", "EBPCost"},
        {&f.onHand, "The Stock balance on hand must be a NUMBER.", "Stock Balance", "BalOnHand"},
        {&f.weight, "The Weight must be a NUMBER.", "Product Weight", "EBWeight"},
        {&f.maxQuantity, "The MAX Quantity must be a NUMBER.", "Maximum Quantity", "MaxQuan"},
        {&f.minQuantity, "The MIN Quantity must be a NUMBER.", "Minimum Quantity", "MinQuan"},
        {&f.targetQuantity, "The TARGET Quantity must be a NUMBER.", "Target Quantity", "TargetQ"},
    };
    // Each box is set to "0" when blank before it is wrapped, so the zero stays in the fields even
    // when a later check refuses the entry.
    QList<NumberBox> numbers;
    for (const Box &box : boxes) {
        blankToZero(*box.text);
        NumberBox number(*box.text, QString(), QString::fromLatin1(box.focus), NumberKind::Plain);
        number.message = QString::fromLatin1(box.message);
        number.caption = QString::fromLatin1(box.caption);
        numbers.append(number);
    }
    // CheckNumberBoxes picks the failing box; the refusal carries that box's message, caption and
    // focus name.
    if (const std::optional<NumberRefusal> bad = CheckNumberBoxes(numbers))
        return ProductRefusal{{bad->text, bad->caption}, bad->focus, false};
    const Decimal maximum = valueOf(f.maxQuantity);
    const Decimal minimum = valueOf(f.minQuantity);
    const Decimal target = valueOf(f.targetQuantity);
    // Quantities compare as values: min 5 with target 3 is refused at the target box, and then max
    // is checked against target.
    if (target < minimum)
        return refused("The TARGET Quantity must not be less than the MINIMUM quantity.", "Target Quantity", "TargetQ");
    if (maximum < target)
        return refused("The MAXIMUM Quantity must not be less than the TARGET quantity.", "Maximum Quantity",
                       "MaxQuan");
    if (maximum < minimum)
        return refused("The MAXIMUM Quantity must not be less than the MINIMUM quantity.", "Maximum Quantity",
                       "MaxQuan");
    blankToZero(f.percentage);
    if (!isNumber(f.percentage))
        return refused(kRequiresANumberText, "Percentage Amount", "PCTMarkup");
    if (f.priceType == kMarginPrice && valueOf(f.percentage) >= Decimal(100))
        return refused("A margin from cost must be less than 100 percent: a margin of 100 percent or more gives no "
                       "sales price.",
                       "Margin from COST", "PCTMarkup");
    // A batch that is not a number, or exactly "0", becomes "1" without a refusal.
    if (!IsValidNumberOrMinus(f.batch) || f.batch == QLatin1String("0"))
        f.batch = QStringLiteral("1");
    // Manual batch pricing needs a list price and a cost that are not zero; blanks have already
    // become "0" by this point.
    if (f.manualPricing && valueOf(f.listPrice).isZero())
        return refused("The List Price must not be zero to make this a manual batch pricing method.",
                       "Manual Pricing - List Price", "ListPR");
    if (f.manualPricing && valueOf(f.cost).isZero())
        return refused("Your cost must not be zero to make this a manual batch pricing method.",
                       "Manual Pricing - Your Cost", "EBPCost");

    // Reached only after every number check has passed, so a refused entry leaves these boxes
    // blank.
    if (f.poDescription.trimmed().isEmpty())
        f.poDescription = f.description;
    if (f.keyCode.trimmed().isEmpty())
        f.keyCode = QStringLiteral("*NONE*");
    // Fixed keeps the typed price. Other types take the shown price, with its commas, from
    // RecalcSalesPrice working on copies of the boxes. For example, "12,345,678.90" is stored as
    // "12345678.90", which is 11 characters and is refused below.
    if (f.priceType != kFixedPrice) {
        PriceBoxes boxes{f.cost, f.listPrice, f.sellPrice, f.percentage, f.onHand, f.priceType};
        f.calculatedPrice = RecalcSalesPrice(boxes).price.value_or(QString());
    }
    // A price longer than its field would be cut to another price.
    if (StoredSellPrice(f).size() > kPriceWidth)
        return ProductRefusal{{QStringLiteral("The sales price %1 is longer than the %2 characters of the price "
                                              "field. Change the cost, list price or percentage.")
                                   .arg(StoredSellPrice(f))
                                   .arg(kPriceWidth),
                               QStringLiteral("Product Price")},
                              QStringLiteral("PCTMarkup"),
                              false};

    // The trimmed, upper-cased code allows a comparison that ignores case and blanks.
    const QString code = f.code.trimmed().toUpper();
    qvn::db::Table products(&db, QStringLiteral("Products"));
    products.setIndexName(QStringLiteral("PCode"));
    products.open();
    products.setKey();
    // The key is the trimmed code; after gotoKey, the trimmed upper-case comparison confirms that
    // the record found holds the same code.
    products.fieldByName(QStringLiteral("ProdCode")).setAsString(f.code.trimmed());
    // A match with the product's own stored code passes, so editing a product without changing its
    // code is allowed.
    if (products.gotoKey() && products.fieldByName(QStringLiteral("ProdCode")).asString().trimmed().toUpper() == code &&
        origCode.trimmed().toUpper() != code)
        return refused("This product code already exists. You need to use a different product code.",
                       "Duplicate Product Code", "PNum");
    return std::nullopt;
}
