#pragma once
// The purchase order tables: headers in `PORec`, ordered lines ("P") and receipt rows ("L") in `PODetRec`, and
// the counter `POCounter`.
//
// A purchase order's number is the user id letter and the typed or drawn number, upper-cased, at most 10
// characters. Every row of `PODetRec` holds the whole number in `DtlPONum`, so the rows of an order are exactly
// those whose `DtlPONum` equals its number (without regard to case, as the index compares): "U1" takes none of
// "U101", and two numbers that share their first nine characters keep their rows apart. An order is open while
// `PORecDt` is blank and closed once it holds the date it was received.

#include "invoicing/Numbering.h"

#include <QString>

#include <vector>

namespace qvn::db {
class Database;
class Table;
} // namespace qvn::db

// The editor's mode while the manager shows it: 0 a new order, 1 an edit.
extern int POEditMode;

// The table components purchase orders are written through.
struct POTables {
    qvn::db::Table *orders = nullptr;   // PORec (an edit: on the locked record, in edit state)
    qvn::db::Table *lines = nullptr;    // PODetRec
    qvn::db::Table *counter = nullptr;  // POCounter
    qvn::db::Table *products = nullptr; // Products (opened when closed, closed afterwards)
};

inline constexpr char kDuplicatePONumberText[] =
    "This PO number is already on file. Use a different number or leave field blank for auto-invoice number "
    "assignment.";
inline constexpr char kDuplicatePONumberCaption[] = "Duplicate PO Number";

// Whether an order of `PORec` has this number (without regard to case). Read through a table handle of its own.
bool PONumberInUse(qvn::db::Database &db, const QString &ivNum);

// The number of a new order from the editor's number box: blank or holding "UTO" ("*AUTO*") draws from
// `POCounter` (a drawn number an order already holds is passed over); otherwise the trimmed text is taken, and
// refused with NumberInUseError when an order holds it. `PORec` is read on the counter's database.
InvoiceNumber PONumberFromBox(const QString &box, const QString &userId, qvn::db::Table &counter,
                              const NumberDrawn &drawn = {});

// The line key of a line: the number and the line number in two digits.
QString POLineKey(const QString &ivNum, int line);

// Every row of the order (lines and receipt rows), by index "DtlInvNo", in line-key order (receipt rows, which
// have no line key, first).
std::vector<DocumentLine> PORowsOf(qvn::db::Table &lines, const QString &ivNum);
// Only its "P" lines, in line order.
std::vector<DocumentLine> POLinesOf(qvn::db::Table &lines, const QString &ivNum);

// An order whose received date holds a date is closed.
bool POIsClosed(const QString &receivedDate);
