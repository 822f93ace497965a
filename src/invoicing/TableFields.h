#pragma once
// Reading and writing the fields of the invoicing tables by name, for the postings and runs of invoicing, and the
// five date fields every `Invs` row carries.

#include "invoicing/InvoicePosting.h"
#include "platform/db/Table.h"

#include <QString>

namespace invoicing_fields {

inline void put(qvn::db::Table &t, const char *field, const QString &value)
{
    t.fieldByName(QString::fromLatin1(field)).setAsString(value);
}

inline QString get(qvn::db::Table &t, const char *field)
{
    return t.fieldByName(QString::fromLatin1(field)).asString();
}

// `IvDate`, `IvMM`, `IvDD`, `IvYY` and `IvSortDt` of the row in edit.
inline void putDocumentDate(qvn::db::Table &invs, const DocumentDate &date)
{
    put(invs, "IvDate", date.ivDate);
    put(invs, "IvMM", date.mm);
    put(invs, "IvDD", date.dd);
    put(invs, "IvYY", date.yy);
    put(invs, "IvSortDt", date.sortDate);
}

} // namespace invoicing_fields
