#include "support/PostingStore.h"

#include "support/CustomerRows.h"

namespace qvn::test {

PostingStore::PostingStore(const char *headerTable, const char *lineTable, const char *counterTable, bool openTables)
    : engine(data.path()), db(&engine), header(&db, QString::fromLatin1(headerTable)),
      lines(&db, QString::fromLatin1(lineTable)), counter(&db, QString::fromLatin1(counterTable)),
      products(&db, QStringLiteral("Products"))
{
    db.open();
    if (!openTables)
        return;
    header.open();
    lines.open();
    counter.open();
}

QString PostingStore::onHand(const QString &code)
{
    return recordFields(db, "Products", "PCode", "ProdCode", code, {"ProdOnHand"}).value(0);
}

} // namespace qvn::test
