#pragma once
// Storing purchase orders: a new one with its number and lines, a changed one under the lock its edit holds, a
// deleted one with its received stock taken back out; each on the posting pattern it shares with invoices
// (invoicing/DocumentPosting.h). Each posting is one transaction of the database, stock changes included: stored
// whole or, on any failure, not at all. A number drawn from the counter stays used when the posting fails.
//
// Receiving: an order marked received books every line as received and adds its quantity to the stock on hand
// of its product (a product not on file, or one whose stock does not move, is passed over). A line already
// partly received through the receiving wizard keeps its receipt fields and receipt rows; marking its order
// received books only what is still outstanding, as one more receipt row. A received line that an edit empties
// (or whose code it changes) takes its received quantity back out of stock with its receipt rows, as Delete does.

#include "invoicing/InvoicePosting.h"
#include "invoicing/LineArithmetic.h"
#include "purchasing/PurchaseOrders.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

// What the editor holds when it closes with OK.
struct PODraft {
    QString number;       // INum
    QString date;         // IDate, in the display order of the date order
    QString dateRequired; // MEDateReq
    bool markReceived = false;
    QString receivedDate;    // ARecDate
    QString notes;           // INVNOTES
    QString terms;           // ITerms
    QString vendNo;          // ICustNo
    QString shortName;       // EBSName
    QString keyCode;         // KeyCode
    QString net, tax, total; // as shown
    QString taxRate;         // CTaxRate
    QString sig1, sig2;
    bool print = false;          // PrintFlag
    std::array<QString, 4> ship; // ShipWin's Ship1-Ship4
    InvoiceLines lines = EmptyInvoiceLines();
};

// A sort date from a date box in the display order of the date order; the short date format is left on that
// order. A box that is no date raises qvn::ConversionError.
QString SortDateOfBox(const QString &box, const QString &dateOrder);

using NewPOResult = NewDocumentResult;

// Numbers and stores a new order. A typed number an order holds already raises NumberInUseError, also when
// another workstation stored it meanwhile: the test is made again inside the transaction. print runs inside the
// transaction once everything is written, with the new `PORec` record current, given the number drawn for it
// (NewDocumentPrint).
NewPOResult PostNewPO(const POTables &tables, const PODraft &draft, const PostingContext &context,
                      const NewDocumentPrint &print = {});

// A stored order as the edit loads it into the editor.
struct StoredPO {
    QString ivNum; // IvNum trimmed
    QString iulogin;
    QString date, dateRequired, receivedDate; // display dates; blank when none
    bool autoReceived = false;                // POAutoRec "Y"
    bool closed = false;                      // PORecDt holds a date
    bool printed = false;                     // IvPrinted "Y"
    QString notes, terms, vendNo, shortName, keyCode, sig1, sig2;
    QString net, tax, total, taxRate;
    std::array<QString, 4> ship;
    InvoiceLines lines = EmptyInvoiceLines();
    int storedLines = 0;
};
// Reads the current `PORec` record and its lines (the date boxes follow the date order).
StoredPO ReadStoredPO(const POTables &tables, const QString &dateOrder, const QString &companyTaxRate);

// The vendor of an order: its name and whether it is tax exempt; nullopt when it is no longer on file.
struct POVendor {
    QString name;
    bool taxExempt = false;
};
std::optional<POVendor> ReadPOVendor(qvn::db::Database &db, const QString &vendNo);
inline constexpr char kVendorNotFoundText[] = "Error. I do not find this vendor number in your vendor database.";

// Rewrites the locked `PORec` record (in edit state), its lines and the stock of what is received.
void PostEditedPO(const POTables &tables, const PODraft &draft, const PostingContext &context);

// Deletes the current `PORec` record with every row of the order, taking what was received back out of stock;
// true when the order had receipts.
bool DeletePO(const POTables &tables);
inline constexpr char kReceiversPresentText[] =
    "This PO had receivers. The stock balances were adjusted to backout the items that had been received and the "
    "receivers were deleted.";
inline constexpr char kReceiversPresentCaption[] = "Receivers Present";
