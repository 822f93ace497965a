#include "platform/db/Database.h"

#include "platform/db/DbError.h"
#include "platform/db/Table.h"

namespace qvn::db {

Database::Database(QObject *parent) : QObject(parent) {}

Database::Database(Engine *engine, QObject *parent) : QObject(parent), m_engine(engine) {}

Database::~Database()
{
    try {
        close();
    } catch (...) {
        // Nothing can be reported from a destructor; the session is gone either way.
    }
    for (Table *t : std::as_const(m_tables))
        t->m_database = nullptr;
}

void Database::setEngine(Engine *engine)
{
    if (engine == m_engine)
        return;
    close();
    m_engine = engine;
}

void Database::open()
{
    if (m_session)
        return;
    if (!m_engine)
        throw DbError(DbError::Kind::State, QStringLiteral("The database has no engine to connect to"));
    m_session = m_engine->createSession();
}

void Database::close()
{
    if (!m_session)
        return;
    closeTables();
    // The session rolls back what is still open and ends its record locks as it goes.
    m_session.reset();
}

void Database::startTransaction()
{
    session().beginTransaction(m_timeoutMs);
    // Rows read ahead before now may be older than what another session has committed since.
    for (Table *t : std::as_const(m_tables))
        t->forgetReadAhead();
}

void Database::commit()
{
    if (!m_session)
        throw DbError(DbError::Kind::State, QStringLiteral("No transaction is active"));
    m_session->commitTransaction(m_timeoutMs);
    transactionEnded();
}

void Database::rollback()
{
    if (!m_session)
        return;
    m_session->rollbackTransaction();
    transactionEnded();
}

bool Database::inTransaction() const
{
    return m_session && m_session->inTransaction();
}

void Database::closeTables()
{
    const QList<Table *> tables = m_tables;
    for (Table *t : tables)
        t->close();
}

SessionBackend &Database::session()
{
    open();
    return *m_session;
}

void Database::registerTable(Table *table)
{
    if (!m_tables.contains(table))
        m_tables.append(table);
}

void Database::unregisterTable(Table *table)
{
    m_tables.removeAll(table);
}

void Database::transactionEnded()
{
    // What was read inside the transaction may have been rolled back.
    for (Table *t : std::as_const(m_tables))
        t->dropCachedRows();
}

void Database::tableWritten(const QString &table, Table *writer, const RecordChange &change)
{
    for (Table *t : std::as_const(m_tables))
        if (t != writer && t->tableName().compare(table, Qt::CaseInsensitive) == 0)
            t->writtenElsewhere(change);
}

} // namespace qvn::db
