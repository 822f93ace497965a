#pragma once
// One invoice or quote as the documents read it: its header row of `Invs`, its customer and its lines, each read
// through a table handle of its own, so the manager's `Invs` keeps its index and row whatever is rendered.
//
// The header is the document's own row: the first row of its number in index "ino", never a partial payment or
// applied deposit that repeats the number after it. The lines are the document's own, in line-number order.

#include "documents/DocumentContext.h"
#include "documents/DocumentRecords.h"
#include "documents/DocumentText.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace qvn::db {
class Database;
class Table;
} // namespace qvn::db

using InvoiceHeader = DocumentHeader;

// The current row of a table of `Invs`.
inline InvoiceHeader InvoiceHeaderOf(qvn::db::Table &invs)
{
    return DocumentHeaderOf(invs);
}
// The document's own row; nullopt when the number is not on file.
std::optional<InvoiceHeader> FindInvoiceHeader(qvn::db::Database &db, const QString &number);

using InvoiceCustomer = DocumentParty;
// The customer by its number (index "custno", exact key); found is false when it is not on file.
InvoiceCustomer FindInvoiceCustomer(qvn::db::Database &db, const QString &custNo);

using InvoiceDetail = DocumentDetail;
std::vector<InvoiceDetail> ReadInvoiceDetails(qvn::db::Database &db, const QString &number);

// Sub-total and discount lines, told as the invoice editor tells them.
bool IsSubTotalOrDiscount(const QString &code, const QString &description);

// Marks the document's own row printed ("Y") unless it is already; no transaction of its own, so inside a
// posting's transaction the mark is part of it.
void MarkInvoicePrinted(qvn::db::Database &db, const QString &number);

inline constexpr char kHeaderNotFoundText[] = "Did not find invoice header record.";
inline constexpr char kInvalidCustomerText[] = "** INVALID CUSTOMER NUMBER **";

// Sets the document context from a row of `Invs`: the number and the customer (the customer aging's AgingCustNo)
// trimmed, the mode "QUO" for a quote (type "Q") and "INV" for every other type.
void SetDocumentContext(const QString &ivNum, const QString &tran, const QString &custNo);
