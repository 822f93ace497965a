#pragma once
// Products (table `Products`, one record per product code): the record as the product editor shows it, how the
// editor's boxes are stored, and the pick record the product pick list hands to its callers.
//
// Codes are unique without regard to case and surrounding blanks (the engine's index `PCode` compares them so and
// refuses a second one); a code is stored as typed.

#include <QString>

namespace qvn::db {
class Table;
}

// The price types of `PPriceTyp`.
inline constexpr QChar kFixedPrice = u'F';
inline constexpr QChar kMarkupPrice = u'M';   // % markup from cost
inline constexpr QChar kMarginPrice = u'G';   // margin from cost
inline constexpr QChar kDiscountPrice = u'D'; // % discount from list price

// The editor's boxes as typed, and its ticks and choices.
struct ProductFields {
    QString code;            // PNum
    QString description;     // PDesc
    QString poDescription;   // PODesc
    QString notes;           // PNote
    QString location;        // EBLocation
    QString keyCode;         // EBKeyCode
    QString preferredVendor; // PrefVndor
    QString sellPrice;       // PSell: the fixed price
    QString listPrice;       // ListPR
    QString cost;            // EBPCost
    QString onHand;          // BalOnHand
    QString weight;          // EBWeight
    QString maxQuantity;     // MaxQuan
    QString minQuantity;     // MinQuan
    QString targetQuantity;  // TargetQ
    QString percentage;      // PCTMarkup
    QString batch;           // CBManNum
    QChar priceType = kFixedPrice;
    bool manualPricing = false; // RBManualPr, else RBAutoPrice
    bool taxed = true;          // CheckBox1 "&Tax on Invoice"
    bool poTaxed = true;        // POTaxed
    bool noStock = false;       // CBNoStock
    bool noDeplete = false;     // CBNoDeplete
    bool holdSale = false;      // HoldSale
    QString calculatedPrice;    // SalesLBL: the price of the other price types, as shown
    friend bool operator==(const ProductFields &, const ProductFields &) = default;
};

// The boxes of a new product: "0.00" in the three prices, "0" in the stock, weight, quantities and percentage,
// both tax boxes ticked, Fixed and Automatic, batch "1".
ProductFields NewProductFields();
// The current record into the boxes, as stored (the sales price without its commas).
ProductFields ReadProductFields(qvn::db::Table &products);
// The boxes of a product cloned from the current record: the record's boxes with an empty code, the sales price as
// stored, no stock and a fixed price.
ProductFields CloneProductFields(qvn::db::Table &products);

// The price the product is stored with: the fixed price as typed ("0.00" when blank), or for the other types the
// calculated price without its commas ("0.00" when blank).
QString StoredSellPrice(const ProductFields &fields);

// Writes the boxes into the record being appended or edited: every field but the code, the stock on hand and the
// dates (the postings write those). Texts as typed; a blank cost is stored "0", a blank location "*none*", a blank
// purchase description as a copy of the description; the ticks as "Y" or "N".
void WriteProductFields(qvn::db::Table &products, const ProductFields &fields);

// The picked product (each part cut to its width), and its stock flag.
struct ProductPick {
    QString ProdCode;   // 20
    QString ProdDesc;   // 250
    QString PPODesc;    // 250
    QString ProdTaxed;  // 1
    QString ProdSell;   // 10
    QString PCost;      // 10
    QString PLoc;       // 20
    QString ProdOnHand; // 10
    friend bool operator==(const ProductPick &, const ProductPick &) = default;
};
ProductPick ProductPickOf(qvn::db::Table &products);
// "S" stocked; "Y" when `PNoStock` reads as true; "Z" when `PNoDeplet` does (it wins when both do). See StockFlags.h.
QString StockFlagOf(qvn::db::Table &products);

// The width of a price field (`ProdSell`, `PListPr`, `PCost`) and of the stock on hand.
inline constexpr int kPriceWidth = 10;
