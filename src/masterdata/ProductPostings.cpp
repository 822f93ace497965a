/*
 * Writes products to the database for the Product Manager. AddProduct appends a new or cloned
 * record. SaveEditedProduct finds the stored record again by its original code and rewrites it.
 * DeleteCurrentProduct removes whichever record the table is on. Each of the three runs its table
 * work inside InTransaction. StockToStore decides which stock an edit writes by comparing the
 * typed, read and stored figures as decimals. A duplicate code on add, or a stock figure too long
 * for its field, becomes a ProductPostingRefusal. The helpers in the anonymous namespace compare
 * and parse figures, treating blank text as zero, and position the table on a code through the
 * PCode index.
 */
#include "masterdata/ProductPostings.h"

#include "platform/core/DateFormat.h"
#include "platform/core/Decimal.h"
#include "platform/db/Transaction.h"
#include "shell/common/Helpers.h"

using qvn::db::InTransaction;

namespace {

using qvn::Decimal;

// Equal trimmed texts match without parsing. Otherwise both are parsed as decimals, with blank
// read as "0", so "5" and "5.00" match. Text that does not parse matches nothing but its own
// trimmed text.
bool sameFigure(const QString &a, const QString &b)
{
    if (a.trimmed() == b.trimmed())
        return true;
    const auto x = Decimal::parse(a.trimmed().isEmpty() ? QStringLiteral("0") : a);
    const auto y = Decimal::parse(b.trimmed().isEmpty() ? QStringLiteral("0") : b);
    return x && y && *x == *y;
}

// A blank figure becomes a default Decimal rather than a failed parse, so blank stock can still
// take part in the arithmetic of StockToStore. Any other text gives whatever Decimal::parse gives,
// which is empty when the text is not a number.
std::optional<Decimal> figure(const QString &text)
{
    return text.trimmed().isEmpty() ? Decimal() : Decimal::parse(text);
}

bool goToCode(qvn::db::Table &products, const QString &code)
{
    // setKey and gotoKey search on the current index, so it is switched to PCode unless it already
    // is (compared case-insensitively). The switch is left in place after the call.
    if (products.indexName().compare(QLatin1String("PCode"), Qt::CaseInsensitive) != 0)
        products.setIndexName(QStringLiteral("PCode"));
    products.setKey();
    // The code is trimmed before the search, so a code carried with surrounding spaces still finds
    // its record.
    products.fieldByName(QStringLiteral("ProdCode")).setAsString(code.trimmed());
    // The result tells SaveEditedProduct whether a product with this code is still on file.
    return products.gotoKey();
}

} // namespace

ProductPostingRefusal::ProductPostingRefusal(PartyText message)
    : std::runtime_error(message.text.toStdString()), m_message(std::move(message))
{
}

QString ProductDateToday()
{
    return SortDateToDisplayDate(qvn::formatShortDate(QDate::currentDate(), qvn::ShortDatePattern::YearFirst));
}

void AddProduct(qvn::db::Table &products, const ProductFields &f, const QString &today, bool clone)
{
    try {
        InTransaction(products, [&] {
            products.append();
            products.fieldByName(QStringLiteral("ProdCode")).setAsString(f.code);
            products.fieldByName(QStringLiteral("ProdOnHand")).setAsString(f.onHand);
            WriteProductFields(products, f);
            // Only one of the two date fields is set here: a clone gets today as its last-changed
            // date, a new product gets it as its setup date.
            products.fieldByName(clone ? QStringLiteral("ProdModi") : QStringLiteral("ProdAdded")).setAsString(today);
            products.post();
        });
    } catch (const qvn::db::DbError &e) {
        // Only a duplicate key becomes a refusal the user can mend; every other database error is
        // rethrown as it is.
        if (e.kind() != qvn::db::DbError::Kind::Duplicate)
            throw;
        throw ProductPostingRefusal(
            {QString::fromLatin1(kDuplicateProductCodeText), QString::fromLatin1(kDuplicateProductCodeCaption)});
    }
}

std::optional<QString> StockToStore(const QString &typed, const QString &read, const QString &storedNow)
{
    // Unchanged stock gives nullopt, and SaveEditedProduct then leaves the stored figure
    // untouched.
    if (sameFigure(typed, read))
        return std::nullopt;
    QString stock = typed;
    // If the stored figure still equals what the editor read, the typed text is stored as it is.
    // Otherwise the user's change is applied to the stored figure. Example: read 10, typed 12,
    // stored now 7 gives 7 + (12 - 10) = 9. If any of the three fails to parse, the typed text is
    // kept.
    if (!sameFigure(storedNow, read)) {
        const std::optional<Decimal> t = figure(typed);
        const std::optional<Decimal> r = figure(read);
        const std::optional<Decimal> s = figure(storedNow);
        if (t && r && s)
            stock = (*s + (*t - *r)).toShortest();
    }
    // The length check covers both outcomes, the typed text and the computed figure, and is
    // counted in characters.
    if (stock.size() > kPriceWidth)
        throw ProductPostingRefusal({QStringLiteral("The stock on hand would become %1, longer than the %2 "
                                                    "characters of its field. Nothing was saved.")
                                         .arg(stock)
                                         .arg(kPriceWidth),
                                     QStringLiteral("Stock Balance")});
    return stock;
}

bool SaveEditedProduct(qvn::db::Table &products, const QString &origCode, const QString &onHandRead,
                       const ProductFields &f, const QString &today)
{
    // The lookup, the stock decision and the write run in one transaction, so StockToStore sees
    // the stock as stored after edit() on the found record.
    return InTransaction(products, [&] {
        if (!goToCode(products, origCode))
            return false;
        products.edit();
        // storedNow is read only after edit(), so it is the figure the post will overwrite.
        const std::optional<QString> stock = StockToStore(
            f.onHand, onHandRead, products.fieldByName(QStringLiteral("ProdOnHand")).asString());
        if (stock)
            products.fieldByName(QStringLiteral("ProdOnHand")).setAsString(*stock);
        WriteProductFields(products, f);
        products.fieldByName(QStringLiteral("ProdModi")).setAsString(today);
        products.post();
        return true;
    });
}

void DeleteCurrentProduct(qvn::db::Table &products)
{
    // Deletes whatever record the table is positioned on, so the caller must have moved to the
    // product first.
    InTransaction(products, [&] { products.deleteRecord(); });
}
