#include "platform/server/LoginThrottle.h"

#include <QMutexLocker>
#include <QThread>

namespace qvn::server {

namespace {

// Enough to remember for any network the server serves; beyond it the oldest are forgotten first.
constexpr qsizetype MaxRemembered = 4096;

} // namespace

LoginThrottle::LoginThrottle() : m_slots(qMax(1, QThread::idealThreadCount()))
{
    m_clock.start();
}

qint64 LoginThrottle::backoff(int failures, qint64 first, qint64 most)
{
    if (failures < FreeFailures)
        return 0;
    const int doublings = qMin(failures - FreeFailures, 20);
    return qMin(most, first << doublings);
}

int LoginThrottle::failuresOf(QHash<QString, Failures> &table, const QString &key, qint64 now)
{
    const auto it = table.find(key);
    if (it == table.end())
        return 0;
    if (now - it->last > ForgetAfterMs) {
        table.erase(it);
        return 0;
    }
    return it->count;
}

void LoginThrottle::note(QHash<QString, Failures> &table, const QString &key, qint64 now)
{
    const int before = failuresOf(table, key, now);
    if (table.size() >= MaxRemembered && !table.contains(key))
        table.removeIf([now](const auto &it) { return now - it.value().last > ForgetAfterMs; });
    if (table.size() >= MaxRemembered && !table.contains(key)) {
        auto oldest = table.begin();
        for (auto it = table.begin(); it != table.end(); ++it)
            if (it->last < oldest->last)
                oldest = it;
        table.erase(oldest);
    }
    table.insert(key, Failures{before + 1, now});
}

qint64 LoginThrottle::waitMs(const QString &login, const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_clock.elapsed();
    return qMax(backoff(failuresOf(m_byPeer, peer, now), AddressFirstWaitMs, AddressMaxWaitMs),
                backoff(failuresOf(m_byLogin, login.trimmed().toLower(), now), LoginFirstWaitMs, LoginMaxWaitMs));
}

qint64 LoginThrottle::takeTurn(const QString &login, const QString &peer, qint64 mostMs)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_clock.elapsed();
    const QString id = login.trimmed().toLower();
    const int peerFailures = failuresOf(m_byPeer, peer, now);
    const qint64 forPeer = backoff(peerFailures, AddressFirstWaitMs, AddressMaxWaitMs);
    const qint64 forLogin = backoff(failuresOf(m_byLogin, id, now), LoginFirstWaitMs, LoginMaxWaitMs);
    if (peerFailures == 0 || forLogin == 0)
        return qMax(forPeer, forLogin);
    if (m_nextTurn.size() >= MaxRemembered && !m_nextTurn.contains(id))
        m_nextTurn.removeIf([now](const auto &it) { return it.value() <= now; });
    const qint64 turn = qMax(now + forPeer, m_nextTurn.value(id, 0));
    if (turn - now > mostMs)
        return -1;
    m_nextTurn.insert(id, turn + forLogin);
    return turn - now;
}

void LoginThrottle::failed(const QString &login, const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_clock.elapsed();
    note(m_byPeer, peer, now);
    note(m_byLogin, login.trimmed().toLower(), now);
}

void LoginThrottle::unchecked(const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    note(m_byPeer, peer, m_clock.elapsed());
}

bool LoginThrottle::takeHashSlot(const QString &peer, const QDeadlineTimer &deadline, const std::atomic<bool> *giveUp)
{
    // A connection told to go looks up now and then.
    constexpr qint64 kLookUpMs = 50;
    QMutexLocker lock(&m_mutex);
    while (m_hashing.value(peer) > 0 || m_slotsTaken >= m_slots) {
        if (deadline.hasExpired() || (giveUp && giveUp->load()))
            return false;
        m_slotFreed.wait(&m_mutex, giveUp ? QDeadlineTimer(qMin(deadline.remainingTime(), kLookUpMs)) : deadline);
    }
    if (giveUp && giveUp->load())
        return false;
    ++m_hashing[peer];
    ++m_slotsTaken;
    return true;
}

void LoginThrottle::releaseHashSlot(const QString &peer)
{
    {
        QMutexLocker lock(&m_mutex);
        if (--m_hashing[peer] <= 0)
            m_hashing.remove(peer);
        --m_slotsTaken;
    }
    m_slotFreed.wakeAll();
}

} // namespace qvn::server
