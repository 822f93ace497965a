/*
 * Writes named fields of the table's current record straight through the session, by record id and
 * field positions, then reads the record again so the handle shows what was stored.
 */
#include "platform/db/Stamp.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"

namespace qvn::db {

void stampCurrentRecord(Table &table, const QStringList &fields, const QStringList &values, int timeoutMs)
{
    const Bookmark record = table.bookmark();
    if (!record.isValid())
        throw DbError(DbError::Kind::NotFound,
                      QStringLiteral("Table %1 has no current record to write").arg(table.tableName()),
                      table.tableName());
    QList<int> positions;
    for (const QString &name : fields)
        positions.append(table.fieldByName(name).position());
    table.database()->session().updateFields(table.tableName(), record.id, positions, values,
                                             timeoutMs < 0 ? table.timeout() : timeoutMs);
    table.refresh();
}

} // namespace qvn::db
