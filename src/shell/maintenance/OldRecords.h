#pragma once
// The deletion of old records: paid invoices (with their line items) and fully received purchase orders (with
// their lines and receipt rows) dated before a cut-off day. One routine serves both; what differs is data.
//
// Line items are matched on the whole document number. A row that owns no lines of its own (a partial payment,
// a deposit, an applied deposit, which carry the number of the document they belong to) takes no lines with
// it, and neither does a document whose number another remaining document of the table still carries: the
// lines would be that one's too. Each record is deleted on its own, outside any transaction.

#include <QString>

namespace qvn::db {
class Database;
class Table;
} // namespace qvn::db

struct OldRecordsKind {
    // The tables and the fields that tie a document to its lines.
    const char *table;        // "Invs"
    const char *numberIndex;  // the table's index on its number
    const char *detailTable;  // "idetail"
    const char *detailIndex;  // the detail table's index on its document number
    const char *detailNumber; // its document number field
    // Whether the current record (dated before the cut-off) is one to delete.
    bool (*finished)(qvn::db::Table &);
    // Whether the current record is a document that owns line items.
    bool (*ownsLines)(qvn::db::Table &);

    // The command's texts.
    const char *refusal;          // the rights test's refusal
    const char *caption;          // the first question's caption (also the exclusive-use caption)
    const char *question;         // the first question
    const char *confirmBefore;    // the second question: before the date ...
    const char *confirmAfter;     // ... and after it
    const char *removedAfter;     // the result: count, this, the date, " were removed."
    const char *removedCaption;   // the result's caption
    const char *statusAfterCount; // status panel 1: count and this
};

// Paid invoices: `IvPostFlg` "P", whatever the transaction type.
extern const OldRecordsKind kOldPaidInvoices;
// Fully received purchase orders: a received date (`PORecDt` longer than 5 characters when trimmed).
extern const OldRecordsKind kOldPurchaseOrders;

// The right both deletions need.
inline constexpr char kDeleteOldRecordsRight = '9';

// The cut-off day as the deletions compare it with `IvSortDt`: "yyyy/mm/dd".
QString CutOffSortDate(int year, int month, int day);

// Deletes every record of the kind whose `IvSortDt` lies strictly before cutOff ("yyyy/mm/dd") with its lines,
// and returns how many records were deleted. An error of the server ends the deletion and is thrown; what was
// deleted up to then stays deleted. The tables are closed again on every way out.
int DeleteOldRecords(qvn::db::Database &db, const OldRecordsKind &kind, const QString &cutOff);
