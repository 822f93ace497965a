#pragma once
// An engine on a data folder that passes every call to a local engine there, for tests that watch or change a
// few of the calls: a subclass wraps each new session in one of its own, which overrides only those calls.

#include "platform/db/Backend.h"
#include "platform/db/LocalEngine.h"

#include <functional>
#include <memory>
#include <type_traits>

namespace qvn::test {

// Passes every call to the session it wraps; updateFields keeps the default (a read and an updateRecord), so a
// subclass that watches updateRecord sees every update.
class ForwardingSession : public db::SessionBackend {
public:
    explicit ForwardingSession(std::unique_ptr<db::SessionBackend> inner) : m_inner(std::move(inner)) {}

    db::TableDef openTable(const QString &table, int timeoutMs) override;
    void closeTable(const QString &table) override;
    QList<db::Row> fetch(const db::FetchRequest &request) override;
    void readAhead(const db::FetchRequest &next, AheadLeaves leaves) override;
    qint64 count(const QString &table, const db::FilterProgram &filter, int filterTimeoutMs, int timeoutMs) override;
    std::optional<db::Row> readRecord(const QString &table, qint64 id, int timeoutMs) override;
    db::Row insertRecord(const QString &table, const QStringList &values, int timeoutMs) override;
    db::Row updateRecord(const QString &table, qint64 id, const QStringList &values, int timeoutMs) override;
    void deleteRecord(const QString &table, qint64 id, int timeoutMs) override;
    void emptyTable(const QString &table, int timeoutMs) override;
    void lockRecord(const QString &table, qint64 id) override;
    void unlockRecord(const QString &table, qint64 id) override;
    void beginTransaction(int timeoutMs) override;
    void commitTransaction(int timeoutMs) override;
    void commitTransactionAs(int timeoutMs, const QString &transactionId) override;
    std::optional<bool> transactionCommitted(const QString &transactionId, int timeoutMs) override;
    bool isConnected() const override;
    qint64 lastingId(const QString &table, qint64 id, int timeoutMs) override
    {
        return m_inner->lastingId(table, id, timeoutMs);
    }
    void setHandOnAfterReply(bool on) override { m_inner->setHandOnAfterReply(on); }
    bool holdsTurnsToHandOn() const override { return m_inner->holdsTurnsToHandOn(); }
    void handOnTables() override { m_inner->handOnTables(); }
    void rollbackTransaction() override;
    bool inTransaction() const override;
    db::Row drawCounter(const QString &table, int timeoutMs) override;

protected:
    db::SessionBackend &inner() { return *m_inner; }
    // Called before each request is passed on (not before the questions about the session's state).
    virtual void beforeRequest() {}
    // Called once a request passed on has come back without an error.
    virtual void afterRequest() {}

private:
    template <class Call>
    auto pass(Call call)
    {
        beforeRequest();
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            afterRequest();
        } else {
            auto result = call();
            afterRequest();
            return result;
        }
    }

    std::unique_ptr<db::SessionBackend> m_inner;
};

// How the next commit loses its answer, as a link to the server that breaks would.
enum class LostCommitReply {
    No,
    AfterCommit,  // the commit is stored, then the link breaks
    BeforeCommit, // the link breaks before the commit reaches the server: nothing is stored
    ServerGone,   // the commit is stored, then the server cannot be reached any more
};

// Passes every call to a local engine on the folder; each session it makes goes through wrapSession.
class ForwardingEngine : public db::Engine {
public:
    explicit ForwardingEngine(const QString &folder) : m_inner(folder) {}

    // The next commit of any session loses its answer so (once); the session's link is broken after it.
    LostCommitReply loseCommitReply = LostCommitReply::No;
    // The next counter drawn in a commit of its own (outside a transaction) loses its answer so (once); the
    // session's link is broken after it.
    LostCommitReply loseDrawReply = LostCommitReply::No;
    // The next counter drawn in a commit of its own is answered, and then the session's link breaks, the workstation
    // hearing of it before its next request (as it does when it handles its events after a draw); once.
    bool breakAfterDraw = false;
    // No new session can be made (the server is gone).
    bool unreachable = false;
    // The link breaks now: every session made so far is no longer connected and fails each request it is asked, as
    // a workstation finds its link when it next asks; the next session is connected.
    void cutLinks() { ++m_cuts; }
    int cuts() const { return m_cuts; }

    db::LoginRefusal logIn(const db::LoginRequest &request) override { return m_inner.logIn(request); }
    std::unique_ptr<db::SessionBackend> createSession() override;
    int clientCount() override { return m_inner.clientCount(); }
    int startPackTable(const QString &table) override { return m_inner.startPackTable(table); }
    int startReindexTable(const QString &table, int indexNumber) override
    {
        return m_inner.startReindexTable(table, indexNumber);
    }
    db::TaskStatus taskStatus(int taskId) override { return m_inner.taskStatus(taskId); }

protected:
    virtual std::unique_ptr<db::SessionBackend> wrapSession(std::unique_ptr<db::SessionBackend> session) = 0;

private:
    db::LocalEngine m_inner;
    int m_cuts = 0;
};

// Passes every call to another engine (a remote one, say); each session it makes goes through wrapSession.
class WrappingEngine : public db::Engine {
public:
    explicit WrappingEngine(db::Engine *inner) : m_inner(inner) {}

    db::LoginRefusal logIn(const db::LoginRequest &request) override { return m_inner->logIn(request); }
    std::unique_ptr<db::SessionBackend> createSession() override { return wrapSession(m_inner->createSession()); }
    int clientCount() override { return m_inner->clientCount(); }
    int startPackTable(const QString &table) override { return m_inner->startPackTable(table); }
    int startReindexTable(const QString &table, int indexNumber) override
    {
        return m_inner->startReindexTable(table, indexNumber);
    }
    db::TaskStatus taskStatus(int taskId) override { return m_inner->taskStatus(taskId); }

protected:
    virtual std::unique_ptr<db::SessionBackend> wrapSession(std::unique_ptr<db::SessionBackend> session) = 0;

private:
    db::Engine *m_inner;
};

// An engine that reports as many connected clients as the test says (exclusive-use tests).
class CountingEngine : public ForwardingEngine {
public:
    using ForwardingEngine::ForwardingEngine;
    int clients = 1;
    int clientCount() override { return clients; }

protected:
    std::unique_ptr<db::SessionBackend> wrapSession(std::unique_ptr<db::SessionBackend> session) override;
};

// An engine whose inserts into one table, or updates of one, fail while asked to, as a server refusing a write
// would; and which lets a test act just before the next transaction begins (another workstation storing a number
// meanwhile).
class FailingInsertEngine : public ForwardingEngine {
public:
    using ForwardingEngine::ForwardingEngine;
    QString failInsertInto;                  // a table name; empty: nothing fails
    QString failUpdateOf;                    // a table name; empty: nothing fails
    std::function<void()> beforeTransaction; // run once, before the next transaction of any session begins

protected:
    std::unique_ptr<db::SessionBackend> wrapSession(std::unique_ptr<db::SessionBackend> session) override;
};

} // namespace qvn::test
