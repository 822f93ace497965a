#pragma once
// The ways the label wizard fills its queue from the tables: every customer, vendor or product, those matching a
// filter text, and the customers with open items in one aging category.

#include "shell/common/LabelQueue.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qvn::db {
class Database;
}

enum class LabelSource { Customers, Vendors, Products };

// Every record whose name (products: description) is not empty, in the order of the index the table opens on
// (customers by name; vendors and products in insertion order): customers and vendors as stored, products with
// code, the first 32 characters of the description, price and key code trimmed.
QList<LabelRow> AllRecordRows(qvn::db::Database &db, LabelSource source);

// The records where the upper-cased filter text (as typed) occurs in the type or else the sort code (products:
// the description or else the key code); product rows untrimmed.
QList<LabelRow> FilteredRecordRows(qvn::db::Database &db, LabelSource source, const QString &filter);

// The open items of `Invs` as the aging-category load sorts them: each "custno(8) category balance(12)", in text
// order without regard to case; or the message that stops the load.
struct AgingOpenItems {
    QStringList lines;
    std::optional<QString> blankLimit; // "Category N has a bad value ...": a plain message box
    bool none = false;                 // no open item at all
};

// Unpaid items (not quotes or repeat masters) and deposits on account not posted, aged from their date (read
// month first) to today by the company's three limits (as stored: blank stops the load, a limit or date that is
// no whole number or date raises qvn::ConversionError).
AgingOpenItems BuildAgingOpenItems(qvn::db::Database &db, const QString &days1, const QString &days2,
                                   const QString &days3, const QDate &today);

// One "C" row per customer with open items in the category ("1" to "4"); numbers no longer on file add nothing.
QList<LabelRow> AgingCategoryRows(qvn::db::Database &db, const QStringList &openItems, const QString &category);

inline constexpr char kNoOpenItemsText[] = "You do not have any open items older than aging category 1. Use the "
                                           "Accounts Receivable Report to see your open items.";
