#pragma once
// The database component: one session of an engine, its transaction, and the tables that use it.

#include "platform/db/Backend.h"
#include "platform/db/DbError.h"

#include <QList>
#include <QObject>

#include <functional>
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
    //
    // Every commit carries an id of its own. When the link to the server breaks before the
    // commit's answer came, the database connects again and asks the server whether that id was
    // committed: when it was, commit returns as after any commit (and the lost-commit notice is
    // given the text that says so); otherwise it throws DbError Connection whose outcome says
    // "not stored" or, when the server cannot be asked, "may or may not be stored".
    void startTransaction();
    void commit();
    void rollback();
    // Commits without storing an id: for work nobody asks about afterwards because it is simply done again (a
    // pass that works out what it writes from what is stored). Only the table files written take part in the
    // commit, which stays all or nothing over them. When the link breaks before the answer came, the transaction
    // has ended, stored or not, and the error passes on as it came.
    void commitUnrecorded();
    bool inTransaction() const;

    // Shown when a commit whose answer was lost proved to be stored (the window then goes on as
    // after any commit).
    void setLostCommitNotice(std::function<void(const QString &text)> notice)
    {
        m_lostCommitNotice = std::move(notice);
    }
    // The texts of a commit whose answer was lost, by what the server said of it afterwards.
    static QString lostCommitText(DbError::Outcome outcome);
    static QString lostCommitStoredText();
    // Work of a transaction cut off by a lost link before its commit was sent: nothing is stored.
    static QString lostBeforeCommitText();

    // Closes every table of this database (the database itself stays open).
    void closeTables();
    QList<Table *> tables() const { return m_tables; }

    // The session; opens the database when needed. A session whose link to its server broke is
    // replaced by a new one here (outside a transaction), so the program goes on once the server
    // answers again: the tables stay open, an edit in progress is dropped (its lock went with
    // the link).
    SessionBackend &session();
    // The session as it is (none before the opening), for clean-ups that need no server.
    SessionBackend *currentSession() const { return m_session.get(); }

private:
    friend class Table;
    void registerTable(Table *table);
    void unregisterTable(Table *table);
    void transactionEnded();
    void renewSession();
    // After a lost commit answer: what the server, asked again, says of the commit.
    DbError::Outcome askAboutLostCommit(const QString &transactionId, bool &stored);
    // A handle wrote to a table: the other handles of it drop the rows they hold.
    void tableWritten(const QString &table, Table *writer, const RecordChange &change);

    Engine *m_engine = nullptr;
    std::unique_ptr<SessionBackend> m_session;
    QList<Table *> m_tables;
    int m_timeoutMs = 10000;
    bool m_transactionOpen = false; // started here and not yet committed or rolled back
    std::function<void(const QString &)> m_lostCommitNotice;
};

} // namespace qvn::db
