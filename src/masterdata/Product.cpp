/*
 * Maps a `Products` record to and from the editor's ProductFields and the pick list's ProductPick,
 * reading and writing every field as text, by name, in the Table's current record.
 * ReadProductFields and WriteProductFields cover the same editor boxes, except that the code and
 * stock on hand are read but never written. CloneProductFields builds on ReadProductFields, and
 * WriteProductFields stores whichever price StoredSellPrice chooses. Nothing here moves or opens
 * the table: the caller positions the record first.
 */
#include "masterdata/Product.h"

#include "platform/db/Table.h"
#include "shell/common/Helpers.h"
#include "shell/common/StockFlags.h"

namespace {

QString get(qvn::db::Table &t, const char *field)
{
    return t.fieldByName(QString::fromLatin1(field)).asString();
}

void put(qvn::db::Table &t, const char *field, const QString &value)
{
    t.fieldByName(QString::fromLatin1(field)).setAsString(value);
}

// Only an exact "Y" counts, so "y", " Y" or an empty field reads as false.
bool isYes(qvn::db::Table &t, const char *field)
{
    return get(t, field) == QLatin1String("Y");
}

QString yesNo(bool on)
{
    return on ? QStringLiteral("Y") : QStringLiteral("N");
}

// Blank means empty after trimming; a text that is not blank is returned untrimmed.
QString orIfBlank(const QString &text, const QString &instead)
{
    return text.trimmed().isEmpty() ? instead : text;
}

} // namespace

// The tax ticks, Fixed and manualPricing false come from the ProductFields defaults; only the
// texts are filled in here.
ProductFields NewProductFields()
{
    ProductFields f;
    f.sellPrice = f.listPrice = f.cost = QStringLiteral("0.00");
    f.onHand = f.weight = f.maxQuantity = f.minQuantity = f.targetQuantity = f.percentage = QStringLiteral("0");
    f.batch = QStringLiteral("1");
    return f;
}

ProductFields ReadProductFields(qvn::db::Table &t)
{
    ProductFields f;
    f.code = get(t, "ProdCode").trimmed();
    f.description = get(t, "ProdDesc");
    f.poDescription = get(t, "PPODesc");
    f.notes = get(t, "ProdNotes");
    f.location = get(t, "PLoc");
    f.keyCode = get(t, "PKeyCd");
    f.preferredVendor = get(t, "PPrefVend");
    // Commas are removed so the box holds a plain number; CloneProductFields rereads the field to
    // keep them.
    f.sellPrice = get(t, "ProdSell").remove(QLatin1Char(','));
    f.listPrice = get(t, "PListPr");
    f.cost = get(t, "PCost");
    f.onHand = get(t, "ProdOnHand");
    f.weight = get(t, "Pwgt");
    f.maxQuantity = get(t, "PMaxQuan");
    f.minQuantity = get(t, "PMinQuan");
    f.targetQuantity = get(t, "PTarQuan");
    f.percentage = get(t, "PrPct");
    f.batch = get(t, "PBatchNo");
    const QString type = get(t, "PPriceTyp");
    // An empty type reads as Fixed; otherwise only the first character is kept, whatever it is.
    f.priceType = type.isEmpty() ? kFixedPrice : type.at(0);
    // Only a stored method starting with "A" is automatic, so an empty `PUMethod` reads as manual
    // pricing.
    f.manualPricing = get(t, "PUMethod").left(1) != QLatin1String("A");
    f.taxed = isYes(t, "ProdTaxed");
    f.poTaxed = isYes(t, "PPOTaxed");
    f.noStock = isYes(t, "PNoStock");
    f.noDeplete = isYes(t, "PNoDeplet");
    f.holdSale = isYes(t, "PHoldSale");
    return f;
}

// The code is cleared so the clone needs a code of its own, and the price type is reset to Fixed,
// so the sales price box holds the stored price.
ProductFields CloneProductFields(qvn::db::Table &t)
{
    ProductFields f = ReadProductFields(t);
    f.code.clear();
    f.sellPrice = get(t, "ProdSell");
    f.onHand = QStringLiteral("0");
    f.priceType = kFixedPrice;
    return f;
}

// For example, Fixed with "  " gives "0.00", and Markup with calculatedPrice "1,234.50" gives
// "1234.50"; only an empty result from StripCommas falls back to "0.00".
QString StoredSellPrice(const ProductFields &f)
{
    if (f.priceType == kFixedPrice)
        return orIfBlank(f.sellPrice, QStringLiteral("0.00"));
    const QString calculated = StripCommas(f.calculatedPrice);
    return calculated.isEmpty() ? QStringLiteral("0.00") : calculated;
}

// The code and `ProdOnHand` are never written, so this path cannot rename a product or change its
// stock.
void WriteProductFields(qvn::db::Table &t, const ProductFields &f)
{
    put(t, "ProdDesc", f.description);
    put(t, "ProdNotes", f.notes);
    put(t, "PListPr", f.listPrice);
    put(t, "Pwgt", f.weight);
    put(t, "PMaxQuan", f.maxQuantity);
    put(t, "PMinQuan", f.minQuantity);
    put(t, "PTarQuan", f.targetQuantity);
    put(t, "PPrefVend", f.preferredVendor);
    put(t, "PrPct", f.percentage);
    put(t, "PBatchNo", f.batch);
    put(t, "ProdTaxed", yesNo(f.taxed));
    put(t, "PPOTaxed", yesNo(f.poTaxed));
    put(t, "PNoStock", yesNo(f.noStock));
    put(t, "PNoDeplet", yesNo(f.noDeplete));
    put(t, "PHoldSale", yesNo(f.holdSale));
    put(t, "ProdSell", StoredSellPrice(f));
    put(t, "PPriceTyp", QString(f.priceType));
    // "M" or "A" matches the "A" test in ReadProductFields, so a write followed by a read keeps
    // the pricing method.
    put(t, "PUMethod", f.manualPricing ? QStringLiteral("M") : QStringLiteral("A"));
    put(t, "PCost", orIfBlank(f.cost, QStringLiteral("0")));
    // A blank purchase description takes the description exactly as typed.
    put(t, "PPODesc", orIfBlank(f.poDescription, f.description));
    put(t, "PLoc", orIfBlank(f.location, QStringLiteral("*none*")));
    put(t, "PKeyCd", f.keyCode);
}

// Each field is cut with left(), so longer stored text is truncated rather than refused.
ProductPick ProductPickOf(qvn::db::Table &t)
{
    ProductPick p;
    p.ProdCode = get(t, "ProdCode").left(20);
    p.ProdDesc = get(t, "ProdDesc").left(250);
    p.PPODesc = get(t, "PPODesc").left(250);
    p.ProdTaxed = get(t, "ProdTaxed").left(1);
    p.ProdSell = get(t, "ProdSell").left(10);
    p.PCost = get(t, "PCost").left(10);
    p.PLoc = get(t, "PLoc").left(20);
    p.ProdOnHand = get(t, "ProdOnHand").left(10);
    return p;
}

// The raw `PNoStock` and `PNoDeplet` texts go to StockFlagFrom, which alone decides how they read.
QString StockFlagOf(qvn::db::Table &t)
{
    return StockFlagFrom(get(t, "PNoStock"), get(t, "PNoDeplet"));
}
