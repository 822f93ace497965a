#include "platform/db/Database.h"

#include "platform/db/DbError.h"
#include "platform/db/InDoubtWait.h"
#include "platform/db/Table.h"

#include <QUuid>

namespace qvn::db {

namespace {

InDoubtWait g_inDoubtWait;

} // namespace

void SetInDoubtWait(InDoubtWait wait)
{
    g_inDoubtWait = std::move(wait);
}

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
    m_transactionOpen = true;
    // Rows read ahead before now may be older than what another session has committed since.
    for (Table *t : std::as_const(m_tables))
        t->forgetReadAhead();
}

void Database::commit()
{
    if (!m_session)
        throw DbError(DbError::Kind::State, QStringLiteral("No transaction is active"));
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        m_session->commitTransactionAs(m_timeoutMs, id);
    } catch (const DbError &) {
        // Refused by a server still connected: the transaction stays open for the rollback.
        if (m_session->isConnected())
            throw;
        m_transactionOpen = false;
        bool stored = false;
        const DbError::Outcome outcome = askAboutLostCommit(id, stored);
        transactionEnded();
        if (!stored)
            throw DbError(DbError::Kind::Connection, lostCommitText(outcome), outcome);
        if (m_lostCommitNotice)
            m_lostCommitNotice(lostCommitStoredText());
        return;
    }
    m_transactionOpen = false;
    transactionEnded();
}

void Database::commitUnrecorded()
{
    if (!m_session)
        throw DbError(DbError::Kind::State, QStringLiteral("No transaction is active"));
    try {
        m_session->commitTransaction(m_timeoutMs);
    } catch (const DbError &) {
        // Refused by a server still connected: the transaction stays open for the rollback.
        if (m_session->isConnected())
            throw;
        m_transactionOpen = false;
        transactionEnded();
        throw;
    }
    m_transactionOpen = false;
    transactionEnded();
}

DbError::Outcome Database::askAboutLostCommit(const QString &transactionId, bool &stored)
{
    std::optional<bool> committed;
    const auto ask = [&] {
        try {
            renewSession();
            committed = m_session->transactionCommitted(transactionId, m_timeoutMs);
        } catch (const std::exception &) {
            // Not answered: the server is not back yet.
        }
        return committed.has_value();
    };
    if (!ask() && g_inDoubtWait)
        g_inDoubtWait(ask);
    if (!committed)
        return DbError::Outcome::Unknown;
    stored = *committed;
    return stored ? DbError::Outcome::None : DbError::Outcome::NotStored;
}

QString Database::lostCommitText(DbError::Outcome outcome)
{
    if (outcome == DbError::Outcome::NotStored)
        return QStringLiteral("The connection to the database server was lost while your changes were being saved. "
                              "The program connected again and found that they were not stored: nothing was "
                              "changed, and they can be saved again.");
    return QStringLiteral("The connection to the database server was lost while your changes were being saved, and "
                          "the server cannot be reached now. They may or may not have been stored: once the server "
                          "is running again, look whether they are there before you enter them again.");
}

QString Database::lostCommitStoredText()
{
    return QStringLiteral("The connection to the database server was lost while your changes were being saved. The "
                          "program connected again and found them stored: nothing needs to be entered again.");
}

QString Database::lostBeforeCommitText()
{
    return QStringLiteral("The connection to the database server was lost before your changes were saved: nothing "
                          "was stored, and they can be saved again once the server answers.");
}

void Database::rollback()
{
    const bool started = m_transactionOpen;
    m_transactionOpen = false;
    if (!m_session || (!started && !m_session->inTransaction()))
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
    // A transaction cut off by a broken link must fail as a whole, never go on in a new session.
    if (!m_transactionOpen && !m_session->isConnected())
        renewSession();
    return *m_session;
}

void Database::renewSession()
{
    if (!m_engine)
        throw DbError(DbError::Kind::State, QStringLiteral("The database has no engine to connect to"));
    m_session.reset();
    // What the tables held of the old session (an edit's lock, ids it gave provisionally) went with it.
    for (Table *t : std::as_const(m_tables))
        t->sessionEnded();
    m_session = m_engine->createSession();
    for (Table *t : std::as_const(m_tables)) {
        if (!t->isOpen())
            continue;
        try {
            m_session->openTable(t->tableName(), t->timeout());
        } catch (const DbError &) {
            // The table's next request reports what is wrong.
        }
    }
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
        t->transactionEnded();
}

void Database::tableWritten(const QString &table, Table *writer, const RecordChange &change)
{
    for (Table *t : std::as_const(m_tables))
        if (t != writer && t->tableName().compare(table, Qt::CaseInsensitive) == 0)
            t->writtenElsewhere(change);
}

} // namespace qvn::db
