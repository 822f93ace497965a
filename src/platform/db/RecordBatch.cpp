/*
 * Inserts a list of records through a session: in one batch call when the session also implements
 * RecordBatchSession, otherwise one insertRecord per record in list order.
 */
#include "platform/db/RecordBatch.h"

#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"

namespace qvn::db {

void InsertRecords(SessionBackend &session, const QString &table, const QList<QStringList> &records, int timeoutMs)
{
    // An empty list sends no request.
    if (records.isEmpty())
        return;
    if (auto *batch = dynamic_cast<RecordBatchSession *>(&session)) {
        batch->insertRecords(table, records, timeoutMs);
        return;
    }
    for (const QStringList &values : records)
        session.insertRecord(table, values, timeoutMs);
}

void AppendRecords(Table &table, const QList<QStringList> &records)
{
    // The table's timeout applies, falling back on its definition's or 10000 ms.
    InsertRecords(DatabaseOf(table).session(), table.tableName(), records, table.timeout());
}

} // namespace qvn::db
