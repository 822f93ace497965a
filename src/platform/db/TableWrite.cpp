// Writing through a table: the record buffer's insert and edit, its post and cancel, the emptying of a table and
// the counter draw. An edit whose session ended with a lost link fails as the link did, never as a table "not being
// edited", so a posting cut there answers "not stored".
#include "platform/db/Table.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"

#include <optional>

namespace qvn::db {

DbError Table::lostEdit(const QString &what, const QString &name) const
{
    return DbError(DbError::Kind::Connection,
                   QStringLiteral("The connection to the database server was lost while a record of table %1 was "
                                  "being edited, and the edit with it: %2")
                       .arg(m_tableName, what),
                   m_tableName, name);
}

void Table::append()
{
    checkBrowseMode();
    m_buffer = QStringList(m_def.fields.size());
    m_modified = false;
    m_state = State::Insert;
}

void Table::edit()
{
    checkOpen();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    checkBrowseMode();
    placeIfPending();
    const Row *row = current();
    if (!row)
        throw DbError(DbError::Kind::NotFound,
                      QStringLiteral("Table %1 has no current record to edit").arg(m_tableName), m_tableName);
    const qint64 id = row->id;
    SessionBackend &s = session();
    s.lockRecord(m_tableName, id);
    std::optional<Row> fresh;
    try {
        fresh = s.readRecord(m_tableName, id, timeout());
    } catch (...) {
        s.unlockRecord(m_tableName, id);
        throw;
    }
    if (!fresh) {
        s.unlockRecord(m_tableName, id);
        throw DbError(DbError::Kind::NotFound,
                      QStringLiteral("The record of table %1 was deleted by another user").arg(m_tableName),
                      m_tableName);
    }
    m_rows[m_current] = *fresh;
    m_buffer = fresh->values();
    m_modified = false;
    m_editId = id;
    m_state = State::Edit;
}

void Table::post()
{
    checkOpen();
    if (m_state == State::SetKey) {
        m_state = State::Browse;
        return;
    }
    if (m_state != State::Edit && m_state != State::Insert) {
        if (m_editLost)
            throw lostEdit(QStringLiteral("the record cannot be stored"));
        return;
    }
    SessionBackend &s = session();
    // A link that broke since the last field was set is heard here: a new session took the old one's place, and
    // the write (an edit's lock with it) went with the old one.
    if (m_state != State::Edit && m_state != State::Insert)
        throw lostEdit(QStringLiteral("the record cannot be stored"));
    RecordChange change;
    if (m_state == State::Insert) {
        change.after = s.insertRecord(m_tableName, m_buffer, timeout());
    } else {
        // Only what changed since edit() read the record is written: the lock kept every other
        // session from changing it since, and indexes on untouched fields stay as they are.
        const Row *was = current();
        QList<int> fields;
        QStringList values;
        for (qsizetype i = 0; i < m_buffer.size(); ++i)
            if (!was || m_buffer[i] != was->value(i)) {
                fields.append(int(i));
                values.append(m_buffer[i]);
            }
        if (was && fields.isEmpty())
            change.after = *was;
        else
            change.after = s.updateFields(m_tableName, m_editId, fields, values, timeout());
        s.unlockRecord(m_tableName, m_editId);
        m_editId = 0;
        if (was)
            change.before = *was; // as edit() read it
    }
    m_state = State::Browse;
    m_buffer.clear();
    m_modified = false;
    placeOn(*change.after);
    written(change);
    emit dataChanged();
    emit currentChanged();
}

void Table::cancel()
{
    checkOpen();
    m_editLost = false;
    if (m_state == State::Edit && m_editId > 0) {
        const qint64 id = m_editId;
        m_editId = 0;
        m_state = State::Browse;
        m_buffer.clear();
        m_modified = false;
        // A lock ends with its session: a broken link has ended it already.
        SessionBackend *s = m_database ? m_database->currentSession() : nullptr;
        if (s && s->isConnected())
            s->unlockRecord(m_tableName, id);
        return;
    }
    m_state = State::Browse;
    m_buffer.clear();
    m_modified = false;
}

void Table::emptyTable()
{
    checkOpen();
    if (m_state != State::Browse)
        cancel();
    session().emptyTable(m_tableName, timeout());
    clearCursor();
    if (m_database)
        m_database->tableWritten(m_tableName, this, {});
    noteWriteInTransaction();
    emit dataChanged();
    emit currentChanged();
}

QString Table::drawCounter()
{
    checkBrowseMode();
    const Row row = session().drawCounter(m_tableName, timeout());
    placeOn(row);
    written({std::nullopt, row});
    emit dataChanged();
    emit currentChanged();
    return row.value(0);
}

} // namespace qvn::db
