#pragma once
// The database component: one session of an engine, its transaction, and the tables that use it.

#include "platform/db/Backend.h"

#include <QList>
#include <QObject>

#include <memory>

namespace qvn::db {

class Table;
struct RecordChange;

class Database : public QObject {
    Q_OBJECT
public:
    explicit Database(QObject *parent = nullptr);
    explicit Database(Engine *engine, QObject *parent = nullptr);
    ~Database() override; // closes

    // The engine the session comes from; changing it closes the database first.
    void setEngine(Engine *engine);
    Engine *engine() const { return m_engine; }

    // Opening makes the session (one client of the engine). Closing closes every table of the
    // database (an edit in progress is cancelled), rolls back an open transaction and ends the
    // session, so its record locks end with it.
    void open();
    void close();
    bool isOpen() const { return bool(m_session); }
    void setActive(bool active) { active ? open() : close(); }
    bool isActive() const { return isOpen(); }

    // How long commit waits for tables another session is writing (default 10000 ms).
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }

    // Writes that belong together. A session sees its own uncommitted writes; other sessions
    // see none of them until the commit, which is all or nothing over every table written.
    // startTransaction while one is active fails (State); commit without one fails (State);
    // a failed commit leaves the transaction open for rollback; rollback without one does
    // nothing.
    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;

    // Closes every table of this database (the database itself stays open).
    void closeTables();
    QList<Table *> tables() const { return m_tables; }

    // The session; opens the database when needed.
    SessionBackend &session();

private:
    friend class Table;
    void registerTable(Table *table);
    void unregisterTable(Table *table);
    void transactionEnded();
    // A handle wrote to a table: the other handles of it drop the rows they hold.
    void tableWritten(const QString &table, Table *writer, const RecordChange &change);

    Engine *m_engine = nullptr;
    std::unique_ptr<SessionBackend> m_session;
    QList<Table *> m_tables;
    int m_timeoutMs = 10000;
};

} // namespace qvn::db
