#pragma once
// The price change wizard's rules: the products of one manual pricing batch and the prices a markup on cost, a
// discount from list or a margin on cost would give them, and writing those prices.
//
// Amounts are exact. A new price is rounded half away from zero to cents; a price that does not fit `ProdSell`
// in "0.00" form is refused at the search, never cut. The prices and the date of the last price change are
// written in one transaction: a failure changes no price and no date.

#include "masterdata/Party.h"
#include "platform/core/Decimal.h"

#include <QChar>
#include <QList>
#include <QString>

#include <optional>

namespace qvn::db {
class Database;
}

enum class PriceMethod { Markup, Discount, Margin };

// The price type letter a method stores in `PPriceTyp`: "M", "D" or "G".
QChar PriceTypeLetter(PriceMethod method);

// The new price of one product (cost and list as stored, commas allowed), rounded to cents.
qvn::Decimal NewPrice(PriceMethod method, const qvn::Decimal &percentage, const qvn::Decimal &cost,
                      const qvn::Decimal &list);

// The percentage box checked for a search: a blank box becomes "0"; nullopt when it may be used, else the refusal.
std::optional<PartyText> CheckPercentage(QString &box, PriceMethod method);

// One row of the wizard's list, as shown.
struct PriceRow {
    QString code;
    QString list;     // ",0.00"
    QString cost;     // ",0.00"
    QString now;      // ",0.00"
    QString newPrice; // ",0.00"
    QString profit;   // ",0.00"
    QString batch;
    QString stored; // the new price as stored: "0.00"
};

struct PriceSearch {
    QList<PriceRow> rows;
    std::optional<PartyText> refusal; // a price that does not fit
};

// The products whose trimmed batch number is the batch and whose update method is "M", in code order.
PriceSearch SearchPrices(qvn::db::Database &db, PriceMethod method, const QString &percentage, const QString &batch);

// Writes the rows' prices (a product no longer on file is passed over) and the date of the last price change.
// today: "yyyy/mm/dd".
void ChangePrices(qvn::db::Database &db, const QList<PriceRow> &rows, PriceMethod method, const QString &percentage,
                  const QString &today);

inline constexpr char kNoPriceRecordsText[] =
    "No records found. Only products setup as MANUAL pricing and match the BATCH# you entered are selected for price "
    "changes.";
