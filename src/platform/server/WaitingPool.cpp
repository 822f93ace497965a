#include "platform/server/WaitingPool.h"

#include "platform/server/LoginThrottle.h"

#include <QMutexLocker>

#include <algorithm>

namespace qvn::server {

namespace {

// Enough addresses to remember for any network the server serves; beyond it the quiet ones go first, then the
// oldest.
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

WaitingPool::WaitingPool()
{
    m_clock.start();
}

void WaitingPool::noteUnfinished(const QString &peer)
{
    const qint64 now = m_clock.elapsed();
    if (m_standing.size() >= MaxRemembered && !m_standing.contains(peer)) {
        m_standing.removeIf([now](const auto &it) { return now - it.value().last > StandingMs; });
        if (m_standing.size() >= MaxRemembered)
            m_standing.erase(std::min_element(m_standing.begin(), m_standing.end(),
                                              [](const Standing &a, const Standing &b) { return a.last < b.last; }));
    }
    Standing &s = m_standing[peer];
    if (now - s.last > StandingMs)
        s.count = 0;
    ++s.count;
    s.last = now;
}

int WaitingPool::unfinished(const QString &peer) const
{
    const auto it = m_standing.constFind(peer);
    if (it == m_standing.constEnd() || m_clock.elapsed() - it->last > StandingMs)
        return 0;
    return it->count;
}

std::optional<QList<const void *>> WaitingPool::makeRoom(const QList<Member> &members, const QString &peer,
                                                         qint64 allowanceMs) const
{
    const qsizetype places = MaxWaiting + (unfinished(peer) == 0 ? KeptWaitingPlaces : 0);
    const qsizetype needed = members.size() + 1 - places;
    if (needed <= 0)
        return QList<const void *>();
    QList<const Member *> old;
    for (const Member &m : members)
        if (m.waitedMs >= allowanceMs)
            old.append(&m);
    if (old.size() < needed)
        return std::nullopt;
    std::sort(old.begin(), old.end(), [](const Member *a, const Member *b) { return a->waitedMs > b->waitedMs; });
    QList<const void *> closed;
    for (qsizetype i = 0; i < needed; ++i)
        closed.append(old.at(i)->connection);
    return closed;
}

} // namespace qvn::server
