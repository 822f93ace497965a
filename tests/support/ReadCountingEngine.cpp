/*
 * Wraps each session the engine hands out in a ForwardingSession that bumps the engine's atomic
 * counters before passing each call on. It counts table opens and fetches separately, and counts
 * plus single-record reads together as other reads. A count also records how many fetches came
 * before it. While refusing is set, a fetch of Invs in any letter case throws NotFound instead of
 * reaching the inner session. reset clears every counter, with fetchesBeforeCount back at -1 to
 * mean no count since.
 */
#include "support/ReadCountingEngine.h"

#include "platform/db/DbError.h"

namespace qvn::test {

namespace {

class ReadCountingSession final : public ForwardingSession {
public:
    ReadCountingSession(std::unique_ptr<db::SessionBackend> inner, ReadCountingEngine &engine)
        : ForwardingSession(std::move(inner)), m_engine(engine)
    {
    }
    db::TableDef openTable(const QString &table, int timeoutMs) override
    {
        ++m_engine.opens;
        return ForwardingSession::openTable(table, timeoutMs);
    }
    QList<db::Row> fetch(const db::FetchRequest &request) override
    {
        ++m_engine.fetches;
        // The table name is compared case-insensitively, so invs is refused too. The fetch is
        // counted before the refusal, so a refused fetch still adds to fetches.
        if (m_engine.refusing && request.table.compare(QLatin1String("Invs"), Qt::CaseInsensitive) == 0)
            throw db::DbError(db::DbError::Kind::NotFound, QStringLiteral("There is no table Invs"), request.table);
        return ForwardingSession::fetch(request);
    }
    qint64 count(const QString &table, const db::FilterProgram &filter, int filterTimeoutMs, int timeoutMs) override
    {
        ++m_engine.otherReads;
        // This is overwritten at each count, so it holds the fetch total as of the latest count
        // only.
        m_engine.fetchesBeforeCount = m_engine.fetches.load();
        return ForwardingSession::count(table, filter, filterTimeoutMs, timeoutMs);
    }
    std::optional<db::Row> readRecord(const QString &table, qint64 id, int timeoutMs) override
    {
        ++m_engine.otherReads;
        return ForwardingSession::readRecord(table, id, timeoutMs);
    }

private:
    ReadCountingEngine &m_engine;
};

} // namespace

void ReadCountingEngine::reset()
{
    opens = 0;
    fetches = 0;
    otherReads = 0;
    fetchesBeforeCount = -1;
}

std::unique_ptr<db::SessionBackend> ReadCountingEngine::wrapSession(std::unique_ptr<db::SessionBackend> session)
{
    return std::make_unique<ReadCountingSession>(std::move(session), *this);
}

} // namespace qvn::test
