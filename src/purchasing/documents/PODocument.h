#pragma once
// One purchase order as its documents read it: the purchase order document context the commands set, and the
// order's header row of `PORec`, its vendor and its "P" lines, each read through a table handle of its own, so
// the manager's `PORec` keeps its index and row whatever is rendered. The lines are the order's own (its whole
// number: "U1" takes none of "U101"), in line order.

#include "documents/DocumentRecords.h"
#include "documents/DocumentText.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qvn::db {
class Database;
struct Bookmark;
} // namespace qvn::db

inline constexpr char kPOModeOrder[] = "INV";
inline constexpr char kPOModeFileCopy[] = "FCP";

extern QString PODocNumber;    // the order's trimmed `IvNum`, at most 10 characters
extern QString PODocVendNo;    // its trimmed `IvCustNo`, at most 8
extern QString PODocMode;      // "INV" the order, "FCP" its file copy
extern bool POBatchMode;       // a batch run is printing or e-mailing: the printed page queues the vendor's label
extern bool POPdfMode;         // the print dispatch writes the PDF instead of printing
extern bool POEmailMode;       // a batch run is e-mailing
extern QString POEmailAddress; // the vendor's address, left by the e-mail text builder; at most 50 characters
// The item lines of the order rendered last (fixed columns, see PageLineImage).
extern QStringList POItemLines;

using POLine = DocumentDetail;

struct PODocument {
    QString number; // trimmed
    QString mode;
    DocumentHeader header;
    QString receivedDate; // PORecDt
    QString sig1, sig2;   // trimmed
    DocumentParty vendor;
    std::vector<POLine> lines;
    bool printedBefore = false;
};

// The order of the number with its vendor and lines; nullopt when the number is not on file.
std::optional<PODocument> LoadPODocument(qvn::db::Database &db, const QString &number, const QString &mode,
                                         const QString &vendNo);
// The vendor by its number (index "vnum").
DocumentParty FindPOVendor(qvn::db::Database &db, const QString &vendNo);

// Marks the order printed ("Y") unless it is already; no transaction of its own, so inside a posting's
// transaction the mark is part of it.
void MarkPOPrinted(qvn::db::Database &db, const QString &number);
// Marks the order's row e-mailed: printed and `IvEMDate` the day ("yyyy/mm/dd"), in a transaction of its own that
// a failure rolls back (shown in the standard error box); whether the mark was written.
bool MarkPOEmailed(qvn::db::Database &db, const qvn::db::Bookmark &row, const QDate &day);

// Sets the context from a row of `PORec` (number and vendor trimmed) in the given mode.
void SetPOContext(const QString &ivNum, const QString &vendNo, const QString &mode);

inline constexpr char kPOHeaderNotFoundText[] = "Did not find invoice header record.";
inline constexpr char kPOVendorNotFoundText[] = "I do not find this Vendor number in your customer database.";
inline constexpr char kInvalidVendorText[] = "** INVALID VENDOR NUMBER **";
