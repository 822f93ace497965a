#include "support/ForwardingEngine.h"

#include "platform/db/DbError.h"

namespace qvn::test {

db::TableDef ForwardingSession::openTable(const QString &table, int timeoutMs)
{
    return m_inner->openTable(table, timeoutMs);
}

void ForwardingSession::closeTable(const QString &table)
{
    m_inner->closeTable(table);
}

QList<db::Row> ForwardingSession::fetch(const db::FetchRequest &request)
{
    return m_inner->fetch(request);
}

qint64 ForwardingSession::count(const QString &table, const db::FilterProgram &filter, int filterTimeoutMs,
                                int timeoutMs)
{
    return m_inner->count(table, filter, filterTimeoutMs, timeoutMs);
}

std::optional<db::Row> ForwardingSession::readRecord(const QString &table, qint64 id, int timeoutMs)
{
    return m_inner->readRecord(table, id, timeoutMs);
}

db::Row ForwardingSession::insertRecord(const QString &table, const QStringList &values, int timeoutMs)
{
    return m_inner->insertRecord(table, values, timeoutMs);
}

db::Row ForwardingSession::updateRecord(const QString &table, qint64 id, const QStringList &values, int timeoutMs)
{
    return m_inner->updateRecord(table, id, values, timeoutMs);
}

void ForwardingSession::deleteRecord(const QString &table, qint64 id, int timeoutMs)
{
    m_inner->deleteRecord(table, id, timeoutMs);
}

void ForwardingSession::emptyTable(const QString &table, int timeoutMs)
{
    m_inner->emptyTable(table, timeoutMs);
}

void ForwardingSession::lockRecord(const QString &table, qint64 id)
{
    m_inner->lockRecord(table, id);
}

void ForwardingSession::unlockRecord(const QString &table, qint64 id)
{
    m_inner->unlockRecord(table, id);
}

void ForwardingSession::beginTransaction(int timeoutMs)
{
    m_inner->beginTransaction(timeoutMs);
}

void ForwardingSession::commitTransaction(int timeoutMs)
{
    m_inner->commitTransaction(timeoutMs);
}

void ForwardingSession::rollbackTransaction()
{
    m_inner->rollbackTransaction();
}

bool ForwardingSession::inTransaction() const
{
    return m_inner->inTransaction();
}

db::Row ForwardingSession::drawCounter(const QString &table, int timeoutMs)
{
    return m_inner->drawCounter(table, timeoutMs);
}

std::unique_ptr<db::SessionBackend> CountingEngine::wrapSession(std::unique_ptr<db::SessionBackend> session)
{
    return std::make_unique<ForwardingSession>(std::move(session));
}

namespace {

class FailingInsertSession : public ForwardingSession {
public:
    FailingInsertSession(std::unique_ptr<db::SessionBackend> session, const FailingInsertEngine *engine)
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

private:
    const FailingInsertEngine *m_engine;
};

} // namespace

std::unique_ptr<db::SessionBackend> FailingInsertEngine::wrapSession(std::unique_ptr<db::SessionBackend> session)
{
    return std::make_unique<FailingInsertSession>(std::move(session), this);
}

} // namespace qvn::test
