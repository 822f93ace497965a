#pragma once
// Many records inserted at once (an import's rows), in few requests where the session can take them so.

#include "platform/db/Backend.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qvn::db {

class Table;

// A session that takes many records in one go: over a server, in few requests, sent inside a transaction without
// waiting (a refusal then comes with a later request, the commit at the latest).
class RecordBatchSession {
public:
    virtual void insertRecords(const QString &table, const QList<QStringList> &records, int timeoutMs) = 0;

protected:
    ~RecordBatchSession() = default;
};

// Inserts records (values in field order, missing ones empty, each cut to its field's width), each as insertRecord
// inserts it, so the same rights apply: in few requests where the session can, else one after the other. Inside a
// transaction a failure leaves the records before it in the transaction, to be rolled back. The records stored are
// not returned.
void InsertRecords(SessionBackend &session, const QString &table, const QList<QStringList> &records, int timeoutMs);

// The same on a table component's database and table, with its time-out. Moves nothing, and the handles of the
// table keep the rows they read: a caller that shows the table's rows in another handle reads them again.
void AppendRecords(Table &table, const QList<QStringList> &records);

} // namespace qvn::db
