#pragma once
// Storing products: a new or cloned one, a changed one, a deleted one, each in one transaction of the database
// (any failure rolls it back and passes on).
//
// A changed product is found again by its stored code before anything is written, so that the write never lands
// on another product; and its stock on hand is written only when the user changed it, as that change applied to
// what is stored now, so that stock another workstation booked while the editor was open is kept.

#include "masterdata/Party.h"
#include "masterdata/Product.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace qvn::db {
class Table;
}

// A refusal the user can mend (a message box, then the editor again with what was typed).
class ProductPostingRefusal : public std::runtime_error {
public:
    explicit ProductPostingRefusal(PartyText message);
    const PartyText &message() const { return m_message; }

private:
    PartyText m_message;
};

// Today's date as products store it: "mm/dd/yyyy" when the company's date order is "M", else "dd/mm/yyyy" (that
// pattern becomes the process's short date format).
QString ProductDateToday();

// New and Clone: appends the product under its code as typed, with the stock as typed. A new product gets its
// setup date (`ProdAdded`), a clone its last-changed date (`ProdModi`). A code on file (also one stored meanwhile
// at another workstation) raises ProductPostingRefusal with the duplicate-code message.
void AddProduct(qvn::db::Table &products, const ProductFields &fields, const QString &today, bool clone);

// Edit: writes the boxes into the product stored under origCode and its last-changed date; false, with nothing
// written, when no product has that code any more. onHandRead: the stock the editor was filled with.
bool SaveEditedProduct(qvn::db::Table &products, const QString &origCode, const QString &onHandRead,
                       const ProductFields &fields, const QString &today);

// The stock on hand an edit stores: nullopt when the user left it as read (numbers compared as numbers); the
// typed figure when nobody changed the stored one meanwhile; else the stored figure changed by typed - read, in
// the shortest decimal form. A figure longer than its field raises ProductPostingRefusal.
std::optional<QString> StockToStore(const QString &typed, const QString &read, const QString &storedNow);

// Deletes the current product.
void DeleteCurrentProduct(qvn::db::Table &products);

inline constexpr char kDuplicateProductCodeText[] =
    "This product code already exists. You need to use a different product code.";
inline constexpr char kDuplicateProductCodeCaption[] = "Duplicate Product Code";
