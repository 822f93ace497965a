#include "platform/server/WaitingPool.h"

#include "platform/server/LoginThrottle.h"

#include <QMutexLocker>

#include <algorithm>

namespace qvn::server {

namespace {

// Enough addresses to remember for any network the server serves.
constexpr qsizetype MaxRemembered = 4096;

} // namespace

void LoginTimes::note(qint64 ms)
{
    QMutexLocker lock(&m_mutex);
    m_recent[std::size_t(m_next)] = qMax<qint64>(0, ms);
    m_next = (m_next + 1) % Kept;
    m_count = qMin(m_count + 1, Kept);
}

qint64 LoginTimes::allowanceMs(qint64 loginTimeoutMs) const
{
    qint64 middle = 0;
    {
        QMutexLocker lock(&m_mutex);
        if (m_count > 0) {
            std::array<qint64, Kept> sorted = m_recent;
            std::nth_element(sorted.begin(), sorted.begin() + m_count / 2, sorted.begin() + m_count);
            middle = sorted[std::size_t(m_count / 2)];
        }
    }
    return qMin(loginTimeoutMs, qMax(MinAllowanceMs, LoginThrottle::LoginMaxWaitMs + 3 * middle));
}

AddressStanding::AddressStanding()
{
    m_clock.start();
}

namespace {

// Room in a table of addresses for key: beyond MaxRemembered, those whose last word is older than StandingMs go
// first, then the oldest.
template <typename T, typename Last>
void makeRoomFor(QHash<QString, T> &table, const QString &key, qint64 now, Last last)
{
    if (table.size() < MaxRemembered || table.contains(key))
        return;
    table.removeIf([&](const auto &it) { return now - last(it.value()) > AddressStanding::StandingMs; });
    if (table.size() >= MaxRemembered)
        table.erase(
            std::min_element(table.begin(), table.end(), [&](const T &a, const T &b) { return last(a) < last(b); }));
}

} // namespace

void AddressStanding::loggedIn(const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_clock.elapsed();
    m_against.remove(peer);
    makeRoomFor(m_loggedIn, peer, now, [](qint64 when) { return when; });
    m_loggedIn.insert(peer, now);
}

void AddressStanding::countAgainst(const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_clock.elapsed();
    makeRoomFor(m_against, peer, now, [](const Against &a) { return a.last; });
    Against &a = m_against[peer];
    if (now - a.last > StandingMs)
        a.count = 0;
    ++a.count;
    a.last = now;
}

AddressStanding::Standing AddressStanding::of(const QString &peer) const
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_clock.elapsed();
    Standing s;
    const auto in = m_loggedIn.constFind(peer);
    s.good = in != m_loggedIn.constEnd() && now - *in <= StandingMs;
    const auto against = m_against.constFind(peer);
    if (against != m_against.constEnd() && now - against->last <= StandingMs)
        s.against = against->count;
    return s;
}

std::optional<QList<const void *>> makeRoom(const QList<PoolMember> &members, const AddressStanding::Standing &newcomer,
                                            qint64 allowanceMs)
{
    const qsizetype places = MaxWaiting + (newcomer.keepsPlaces() ? KeptWaitingPlaces : 0);
    const qsizetype needed = members.size() + 1 - places;
    if (needed <= 0)
        return QList<const void *>();
    QList<const PoolMember *> old;
    for (const PoolMember &m : members)
        if (m.waitedMs >= allowanceMs && (newcomer.good || !m.good))
            old.append(&m);
    if (old.size() < needed)
        return std::nullopt;
    std::sort(old.begin(), old.end(),
              [](const PoolMember *a, const PoolMember *b) { return a->waitedMs > b->waitedMs; });
    QList<const void *> closed;
    for (qsizetype i = 0; i < needed; ++i)
        closed.append(old.at(i)->connection);
    return closed;
}

std::optional<TurnQueue::Queued> TurnQueue::arrive(Queued newcomer)
{
    if (int(m_queued.size()) < MaxQueued) {
        m_queued.push_back(std::move(newcomer));
        return std::nullopt;
    }
    auto worst = m_queued.end();
    AddressStanding::Standing worstStanding;
    for (auto it = m_queued.begin(); it != m_queued.end(); ++it) {
        const AddressStanding::Standing s = m_standing.of(it->peer);
        if (worst == m_queued.end() || !s.before(worstStanding)) {
            worst = it;
            worstStanding = s;
        }
    }
    Queued refused;
    if (m_standing.of(newcomer.peer).before(worstStanding)) {
        refused = std::move(*worst);
        m_queued.erase(worst);
        m_queued.push_back(std::move(newcomer));
    } else {
        refused = std::move(newcomer);
    }
    m_standing.countAgainst(refused.peer);
    return refused;
}

std::vector<TurnQueue::Queued> TurnQueue::takeOverdue()
{
    std::vector<Queued> overdue;
    for (auto it = m_queued.begin(); it != m_queued.end();) {
        if (it->since.elapsed() < QueueWaitMs) {
            ++it;
            continue;
        }
        m_standing.countAgainst(it->peer);
        overdue.push_back(std::move(*it));
        it = m_queued.erase(it);
    }
    return overdue;
}

std::vector<TurnQueue::Turn> TurnQueue::inTurn() const
{
    std::vector<Turn> turns;
    turns.reserve(m_queued.size());
    for (const Queued &q : m_queued)
        turns.push_back({&q, m_standing.of(q.peer)});
    std::stable_sort(turns.begin(), turns.end(),
                     [](const Turn &a, const Turn &b) { return a.standing.before(b.standing); });
    return turns;
}

void TurnQueue::remove(const QList<qintptr> &served)
{
    std::erase_if(m_queued, [&](const Queued &q) { return served.contains(q.descriptor); });
}

int TurnQueue::countFrom(const QString &peer) const
{
    return int(std::count_if(m_queued.cbegin(), m_queued.cend(), [&](const Queued &q) { return q.peer == peer; }));
}

} // namespace qvn::server
