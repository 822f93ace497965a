#include "support/ForwardingEngine.h"

#include "platform/db/DbError.h"

#include <utility>

namespace qvn::test {

db::TableDef ForwardingSession::openTable(const QString &table, int timeoutMs)
{
    return pass([&] { return m_inner->openTable(table, timeoutMs); });
}

void ForwardingSession::closeTable(const QString &table)
{
    pass([&] { m_inner->closeTable(table); });
}

QList<db::Row> ForwardingSession::fetch(const db::FetchRequest &request)
{
    return pass([&] { return m_inner->fetch(request); });
}

void ForwardingSession::readAhead(const db::FetchRequest &next, AheadLeaves leaves)
{
    pass([&] { m_inner->readAhead(next, leaves); });
}

qint64 ForwardingSession::count(const QString &table, const db::FilterProgram &filter, int filterTimeoutMs,
                                int timeoutMs)
{
    return pass([&] { return m_inner->count(table, filter, filterTimeoutMs, timeoutMs); });
}

std::optional<db::Row> ForwardingSession::readRecord(const QString &table, qint64 id, int timeoutMs)
{
    return pass([&] { return m_inner->readRecord(table, id, timeoutMs); });
}

db::Row ForwardingSession::insertRecord(const QString &table, const QStringList &values, int timeoutMs)
{
    return pass([&] { return m_inner->insertRecord(table, values, timeoutMs); });
}

db::Row ForwardingSession::updateRecord(const QString &table, qint64 id, const QStringList &values, int timeoutMs)
{
    return pass([&] { return m_inner->updateRecord(table, id, values, timeoutMs); });
}

void ForwardingSession::deleteRecord(const QString &table, qint64 id, int timeoutMs)
{
    pass([&] { m_inner->deleteRecord(table, id, timeoutMs); });
}

void ForwardingSession::emptyTable(const QString &table, int timeoutMs)
{
    pass([&] { m_inner->emptyTable(table, timeoutMs); });
}

void ForwardingSession::lockRecord(const QString &table, qint64 id)
{
    pass([&] { m_inner->lockRecord(table, id); });
}

void ForwardingSession::unlockRecord(const QString &table, qint64 id)
{
    pass([&] { m_inner->unlockRecord(table, id); });
}

void ForwardingSession::beginTransaction(int timeoutMs)
{
    pass([&] { m_inner->beginTransaction(timeoutMs); });
}

void ForwardingSession::commitTransaction(int timeoutMs)
{
    pass([&] { m_inner->commitTransaction(timeoutMs); });
}

void ForwardingSession::commitTransactionAs(int timeoutMs, const QString &transactionId)
{
    pass([&] { m_inner->commitTransactionAs(timeoutMs, transactionId); });
}

std::optional<bool> ForwardingSession::transactionCommitted(const QString &transactionId, int timeoutMs)
{
    return pass([&] { return m_inner->transactionCommitted(transactionId, timeoutMs); });
}

bool ForwardingSession::isConnected() const
{
    return m_inner->isConnected();
}

void ForwardingSession::rollbackTransaction()
{
    pass([&] { m_inner->rollbackTransaction(); });
}

bool ForwardingSession::inTransaction() const
{
    return m_inner->inTransaction();
}

db::Row ForwardingSession::drawCounter(const QString &table, int timeoutMs)
{
    return pass([&] { return m_inner->drawCounter(table, timeoutMs); });
}

namespace {

// A session whose link breaks around a commit as its engine says.
class LinkSession : public ForwardingSession {
public:
    LinkSession(std::unique_ptr<db::SessionBackend> session, ForwardingEngine *engine)
        : ForwardingSession(std::move(session)), m_engine(engine), m_cuts(engine->cuts())
    {
    }
    void commitTransactionAs(int timeoutMs, const QString &transactionId) override
    {
        commitLosing([&] { inner().commitTransactionAs(timeoutMs, transactionId); });
    }
    void commitTransaction(int timeoutMs) override
    {
        commitLosing([&] { inner().commitTransaction(timeoutMs); });
    }
    db::Row drawCounter(const QString &table, int timeoutMs) override
    {
        if (!inner().inTransaction() && std::exchange(m_engine->breakAfterDraw, false)) {
            db::Row drawn = inner().drawCounter(table, timeoutMs);
            m_broken = true;
            return drawn;
        }
        if (inner().inTransaction() || m_engine->loseDrawReply == LostCommitReply::No)
            return inner().drawCounter(table, timeoutMs);
        const LostCommitReply lose = std::exchange(m_engine->loseDrawReply, LostCommitReply::No);
        if (lose != LostCommitReply::BeforeCommit)
            inner().drawCounter(table, timeoutMs);
        breakLink(lose);
    }
    bool isConnected() const override { return !m_broken && !cut() && ForwardingSession::isConnected(); }
    bool inTransaction() const override { return !m_broken && ForwardingSession::inTransaction(); }
    void rollbackTransaction() override
    {
        if (!m_broken)
            ForwardingSession::rollbackTransaction();
    }

protected:
    void beforeRequest() override
    {
        if (cut())
            throw db::DbError(db::DbError::Kind::Connection,
                              QStringLiteral("The connection to the database server at test was lost"));
    }

private:
    bool cut() const { return m_engine->cuts() != m_cuts; }
    template <class Commit>
    void commitLosing(const Commit &commit)
    {
        const LostCommitReply lose = std::exchange(m_engine->loseCommitReply, LostCommitReply::No);
        if (lose == LostCommitReply::No) {
            commit();
            return;
        }
        if (lose == LostCommitReply::BeforeCommit)
            inner().rollbackTransaction();
        else
            commit();
        breakLink(lose);
    }
    [[noreturn]] void breakLink(LostCommitReply lose)
    {
        m_engine->unreachable = lose == LostCommitReply::ServerGone;
        m_broken = true;
        throw db::DbError(db::DbError::Kind::Connection,
                          QStringLiteral("The connection to the database server at test was lost"));
    }

    ForwardingEngine *m_engine;
    const int m_cuts; // the engine's cuts when the session was made
    bool m_broken = false;
};

} // namespace

std::unique_ptr<db::SessionBackend> ForwardingEngine::createSession()
{
    if (unreachable)
        throw db::DbError(db::DbError::Kind::Connection, QStringLiteral("No database server could be connected to"));
    return std::make_unique<LinkSession>(wrapSession(m_inner.createSession()), this);
}

std::unique_ptr<db::SessionBackend> CountingEngine::wrapSession(std::unique_ptr<db::SessionBackend> session)
{
    return std::make_unique<ForwardingSession>(std::move(session));
}

namespace {

class FailingInsertSession : public ForwardingSession {
public:
    FailingInsertSession(std::unique_ptr<db::SessionBackend> session, FailingInsertEngine *engine)
        : ForwardingSession(std::move(session)), m_engine(engine)
    {
    }
    db::Row insertRecord(const QString &table, const QStringList &values, int timeoutMs) override
    {
        if (!m_engine->failInsertInto.isEmpty() && table.compare(m_engine->failInsertInto, Qt::CaseInsensitive) == 0)
            throw db::DbError(db::DbError::Kind::Io, QStringLiteral("Disk full writing ") + table, table);
        return inner().insertRecord(table, values, timeoutMs);
    }
    db::Row updateRecord(const QString &table, qint64 id, const QStringList &values, int timeoutMs) override
    {
        if (!m_engine->failUpdateOf.isEmpty() && table.compare(m_engine->failUpdateOf, Qt::CaseInsensitive) == 0)
            throw db::DbError(db::DbError::Kind::Io, QStringLiteral("Disk full writing ") + table, table);
        return inner().updateRecord(table, id, values, timeoutMs);
    }
    void beginTransaction(int timeoutMs) override
    {
        if (auto hook = std::exchange(m_engine->beforeTransaction, nullptr))
            hook();
        inner().beginTransaction(timeoutMs);
    }

private:
    FailingInsertEngine *m_engine;
};

} // namespace

std::unique_ptr<db::SessionBackend> FailingInsertEngine::wrapSession(std::unique_ptr<db::SessionBackend> session)
{
    return std::make_unique<FailingInsertSession>(std::move(session), this);
}

} // namespace qvn::test
