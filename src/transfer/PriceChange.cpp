/*
 * Holds the price change wizard's calculations and its reads and writes of the Products table.
 * CheckPercentage vets the typed percentage before anything else uses it. SearchPrices then walks
 * the products in PCode order and keeps those of the chosen batch with update method "M". For each
 * it prices the product with NewPrice and formats a display row, and it keeps the first new price
 * too wide for the field as the search's refusal. ChangePrices takes those rows back, finds each
 * product by its code and writes its new price, and stamps Global's last price change date, all in
 * one transaction.
 */
#include "transfer/PriceChange.h"

#include "masterdata/Product.h"
#include "platform/db/Database.h"
#include "platform/db/Stamp.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "shell/common/Helpers.h"

using qvn::Decimal;
using qvn::db::Table;

namespace {

const QString kPercentageCaption = QStringLiteral("New Percentage");

// Text that does not parse counts as zero, so a blank or malformed stored amount prices as 0
// instead of failing.
Decimal amountOf(const QString &text)
{
    return Decimal::parse(text).value_or(Decimal());
}

// A parsable stored amount is shown grouped with two decimals; anything else is shown trimmed as
// stored, so odd contents stay visible in the list.
QString shown(const QString &stored)
{
    const std::optional<Decimal> d = Decimal::parse(stored);
    return d ? d->toGrouped(2) : stored.trimmed();
}

} // namespace

QChar PriceTypeLetter(PriceMethod method)
{
    switch (method) {
    case PriceMethod::Markup: return kMarkupPrice;
    case PriceMethod::Discount: return kDiscountPrice;
    case PriceMethod::Margin: return kMarginPrice;
    }
    // Reached only for a value outside the three enumerators.
    return kFixedPrice;
}

Decimal NewPrice(PriceMethod method, const Decimal &percentage, const Decimal &cost, const Decimal &list)
{
    const Decimal hundred(100);
    switch (method) {
    // The percentage of cost is divided at 10 places and the sum is then rounded to cents: cost
    // 12.50 at 20 gives 250 / 100 = 2.5, so the price is 15.00.
    case PriceMethod::Markup: return (cost + (cost * percentage).divided(hundred, 10)).rounded(2);
    // The list price less the percentage of it: list 40.00 at 25 gives 40 - 10 = 30.00.
    case PriceMethod::Discount: return (list - (list * percentage).divided(hundred, 10)).rounded(2);
    // The price of which the cost is (100 - percentage) percent, divided straight to cents: cost
    // 60 at 40 gives 6000 / 60 = 100.00. CheckPercentage refuses a margin of 100 or more before
    // this is used, so the divisor stays positive.
    case PriceMethod::Margin: return (cost * hundred).divided(hundred - percentage, 2);
    }
    return cost;
}

std::optional<PartyText> CheckPercentage(QString &box, PriceMethod method)
{
    // The caller's box is rewritten, so a blank box then shows 0 and is refused below as not
    // specified.
    if (box.trimmed().isEmpty())
        box = QStringLiteral("0");
    if (!IsValidNumberOrBlank(box.trimmed()))
        return PartyText{QStringLiteral("The Percentage must be a valid number. Example: 10.00"), kPercentageCaption};
    const Decimal p = amountOf(box);
    if (p.isZero())
        return PartyText{QStringLiteral("The Percentage is not specified. Example: 8.125"), kPercentageCaption};
    // A margin is a share of the price: 100 % or more has no price, and a discount above 100 % a negative one.
    if (method == PriceMethod::Margin && p >= Decimal(100))
        return PartyText{QStringLiteral("A margin must be less than 100 percent."), kPercentageCaption};
    // A discount of exactly 100 is let through and gives a price of 0.00.
    if (method == PriceMethod::Discount && p > Decimal(100))
        return PartyText{QStringLiteral("A discount cannot be more than 100 percent."), kPercentageCaption};
    return std::nullopt;
}

PriceSearch SearchPrices(qvn::db::Database &db, PriceMethod method, const QString &percentage, const QString &batch)
{
    // Relies on CheckPercentage having passed the same text; unparsable text would price at a zero
    // percentage.
    const Decimal p = amountOf(percentage);
    Table products(&db, QStringLiteral("Products"));
    products.setIndexName(QStringLiteral("PCode"));
    products.open();
    PriceSearch search;
    auto get = [&](const char *field) { return products.fieldByName(QString::fromLatin1(field)).asString(); };
    for (products.first(); !products.eof(); products.next()) {
        // The batch numbers are compared trimmed on both sides, but the update method must be
        // exactly "M".
        if (get("PBatchNo").trimmed() != batch.trimmed() || get("PUMethod") != QLatin1String("M"))
            continue;
        const Decimal cost = amountOf(get("PCost"));
        const Decimal price = NewPrice(method, p, cost, amountOf(get("PListPr")));
        PriceRow row;
        row.code = get("ProdCode").trimmed();
        row.list = shown(get("PListPr"));
        row.cost = shown(get("PCost"));
        row.now = shown(get("ProdSell"));
        row.newPrice = price.toGrouped(2);
        row.profit = (price - cost).toGrouped(2);
        row.batch = get("PBatchNo").trimmed();
        // The stored form has no grouping, so its length is what must fit kPriceWidth. Only the
        // first row that is too wide becomes the refusal, and every matching row is still listed.
        row.stored = price.toFixed(2);
        if (row.stored.size() > kPriceWidth && !search.refusal)
            search.refusal = PartyText{QStringLiteral("The new price %1 of product %2 does not fit the price field. "
                                                      "Enter a smaller percentage.")
                                           .arg(row.newPrice, row.code),
                                       QStringLiteral("New Price")};
        search.rows << row;
    }
    return search;
}

void ChangePrices(qvn::db::Database &db, const QList<PriceRow> &rows, PriceMethod method, const QString &percentage,
                  const QString &today)
{
    Table products(&db, QStringLiteral("Products"));
    products.setIndexName(QStringLiteral("PCode"));
    products.open();
    Table global(&db, QStringLiteral("Global"));
    global.open();
    qvn::db::InTransaction({&products, &global}, [&] {
        for (const PriceRow &row : rows) {
            products.setKey();
            // The key is cut to 20 characters, the width an imported code is cut to.
            products.fieldByName(QStringLiteral("ProdCode")).setAsString(row.code.left(20));
            // A product deleted since the search is passed over without notice.
            if (!products.gotoKey())
                continue;
            products.edit();
            auto field = [&](const char *name) { return products.fieldByName(QString::fromLatin1(name)); };
            // The current sell price is copied to LastOldPrc before ProdSell is overwritten; the
            // other order would save the new price as the old one.
            field("LastOldPrc").setAsString(field("ProdSell").asString());
            field("ProdSell").setAsString(row.stored);
            field("PrPct").setAsString(percentage.trimmed());
            field("PriceChg").setAsString(today);
            field("PPriceTyp").setAsString(QString(PriceTypeLetter(method)));
            products.post();
        }
        // Only Global's first record is stamped with the date, inside the same transaction as the
        // prices.
        global.first();
        qvn::db::stampCurrentRecord(global, {QStringLiteral("TcLstPriceChg")}, {today});
    });
}
