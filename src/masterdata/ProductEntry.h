#pragma once
// The product editor's rules: the live sales price with its profit and coloured captions, the number checks while
// typing, and the checks on OK in their order. The editor writes nothing: the Product Manager stores the product
// after the checks passed.
//
// Amounts are exact (qvn::Decimal); shown amounts are rounded half away from zero to two places and written with
// thousands separators (",0.00").

#include "masterdata/Party.h"
#include "masterdata/Product.h"

#include <QString>

#include <optional>

namespace qvn::db {
class Database;
}

// ---- the live price ----

// The boxes the price is worked out from.
struct PriceBoxes {
    QString cost;       // EBPCost
    QString listPrice;  // ListPR
    QString sellPrice;  // PSell
    QString percentage; // PCTMarkup
    QString onHand;     // BalOnHand
    QChar priceType = kFixedPrice;
};

// Which captions are red: the cost's (Label14), the list price's (Label15), the percentage's (Label8) and the
// sales price's (Label9); the others are black.
struct PriceColours {
    bool cost = false;
    bool listPrice = false;
    bool percentage = false;
    bool salesPrice = false;
    friend bool operator==(const PriceColours &, const PriceColours &) = default;
};

// What the dialog shows after a calculation; a part left empty (nullopt) keeps what the dialog showed before.
struct PriceDisplay {
    std::optional<QString> caption; // Label10: "Fixed Sales Price:" or "Calculated Sales Price:"
    std::optional<QString> price;   // SalesLBL; "" when the boxes give no price
    std::optional<QString> profit;  // ProfLBL; "" when the boxes give no profit
    std::optional<PriceColours> colours;
    std::optional<bool> onHandRed; // the stock balance is below 0
};

// The calculation of the price types: Fixed shows the sales price; markup cost + cost x percentage / 100; margin
// cost / (1 - percentage / 100); discount list price - list price x percentage / 100; the profit is the price shown
// less the cost. Blank boxes change as the dialog changes them: a blank percentage, list price, cost and sales
// price become "0". A margin of 100 % or more gives no price (the OK check refuses it).
PriceDisplay RecalcSalesPrice(PriceBoxes &boxes);

// A sales price typed with Fixed chosen: the price shown is the text as typed, the profit the price less the cost
// (when the cost is a number).
PriceDisplay SellPriceTyped(const QString &sellPrice, const QString &cost);

// A cost, list price or percentage typed: nullopt while it is blank, a lone "-" or a number; otherwise the
// message (under the box's caption: "Cost Amount", "List Price Amount", "Percentage Amount").
std::optional<PartyText> TypedNumberProblem(const QString &text, const QString &caption);
inline constexpr char kRequiresANumberText[] =
    "This field requires a number. Example: 0 or 10 or 10.00 or 10.125 or you can leave it blank.";

// ---- OK ----

// A refused entry: the message, its icon (warning, else information) and the control (by name) to focus.
struct ProductRefusal {
    PartyText message;
    QString focus;
    bool warning = false;
    friend bool operator==(const ProductRefusal &, const ProductRefusal &) = default;
};

// The checks in their order; the first that fails is returned. On the way the boxes change as the editor changes
// them: blank list price, cost, stock, weight, quantities and percentage become "0", a batch number that is "0" or
// no number becomes "1", and (once the checks of the numbers passed) a blank purchase description takes the
// description and a blank key code "*NONE*", and the calculated price is worked out afresh from the boxes.
// origCode: the stored code of the edited product, "/" for a new or cloned one. The duplicate test reads the
// products through a table handle of its own.
std::optional<ProductRefusal> CheckProductEntry(ProductFields &fields, const QString &origCode, qvn::db::Database &db);
