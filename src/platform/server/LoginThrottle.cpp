/*
 * Counts failed logins per address and per login id, turns those counts into waits, and hands out
 * password hash slots to waiting checks in a set order. Every public method takes m_mutex; the
 * private helpers assume it is already held. A check gets a ticket (askLocked appends a Waiting).
 * takeLocked grants it only when slotFor finds no earlier-turn check that could use a free slot,
 * and moves it into m_hashing keyed by peer. releaseHashSlot removes it, records how long it was
 * held for paceMs, and wakes every waiter to look again. takeTurn spaces attempts on one login id
 * from failed addresses through m_nextTurn.
 */
#include "platform/server/LoginThrottle.h"

#include "platform/db/PasswordHash.h"

#include <QMutexLocker>

#include <algorithm>
#include <vector>

namespace qvn::server {

namespace {

// Enough to remember for any network the server serves; beyond it the oldest are forgotten first.
constexpr qsizetype MaxRemembered = 4096;

} // namespace

LoginThrottle::LoginThrottle(std::shared_ptr<const ServerClock> clock) : m_clock(std::move(clock)) {}

// Doubles from first for each failure past FreeFailures and is capped at most. With first 250 and
// most 3000: 3 failures give 250, 4 give 500, and 7 give 4000, which is capped to 3000. The
// doublings stop at 20 so the shift cannot overflow.
qint64 LoginThrottle::backoff(int failures, qint64 first, qint64 most)
{
    if (failures < FreeFailures)
        return 0;
    const int doublings = qMin(failures - FreeFailures, 20);
    return qMin(most, first << doublings);
}

// An expired entry is erased on lookup, so a key whose last failure is older than ForgetAfterMs
// counts as zero and starts again at one in note.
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
    // At the cap, expired entries are dropped first; only when none has expired is the one with
    // the oldest last failure dropped, so the table stays within MaxRemembered.
    if (table.size() >= MaxRemembered && !table.contains(key))
        table.removeIf([now](const auto &it) { return now - it.value().last > ForgetAfterMs; });
    if (table.size() >= MaxRemembered && !table.contains(key)) {
        auto oldest = table.begin();
        for (auto it = table.begin(); it != table.end(); ++it)
            if (it->last < oldest->last)
                oldest = it;
        table.erase(oldest);
    }
    // Replaces any existing entry with the count one higher and the last failure moved to now.
    table.insert(key, Failures{before + 1, now});
}

qint64 LoginThrottle::waitMs(const QString &login, const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_clock->nowMs();
    // The longer of the address's wait and the login id's wait; the id is trimmed and lower-cased
    // so that spellings differing in case share one count.
    return qMax(backoff(failuresOf(m_byPeer, peer, now), AddressFirstWaitMs, AddressMaxWaitMs),
                backoff(failuresOf(m_byLogin, login.trimmed().toLower(), now), LoginFirstWaitMs, LoginMaxWaitMs));
}

qint64 LoginThrottle::takeTurn(const QString &login, const QString &peer, bool earned, qint64 mostMs)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_clock->nowMs();
    const QString id = login.trimmed().toLower();
    const int peerFailures = failuresOf(m_byPeer, peer, now);
    const qint64 forPeer = backoff(peerFailures, AddressFirstWaitMs, AddressMaxWaitMs);
    const qint64 forLogin = backoff(failuresOf(m_byLogin, id, now), LoginFirstWaitMs, LoginMaxWaitMs);
    // An earned attempt waits for its address's own failures only and takes no turn.
    if (earned)
        return forPeer;
    // With no failures at the address, or no back-off on the id, nothing is queued: the attempt
    // waits out the longer back-off alone.
    if (peerFailures == 0 || forLogin == 0)
        return qMax(forPeer, forLogin);
    if (m_nextTurn.size() >= MaxRemembered && !m_nextTurn.contains(id))
        m_nextTurn.removeIf([now](const auto &it) { return it.value() <= now; });
    // The turn is the later of the address's wait and the id's next free turn. Example: forPeer
    // 250, next turn 400 ahead, forLogin 100 gives a wait of 400 and moves the next turn to 500
    // ahead.
    const qint64 turn = qMax(now + forPeer, m_nextTurn.value(id, 0));
    // Returning -1 before the insert means a refused attempt does not push later turns back.
    if (turn - now > mostMs)
        return -1;
    m_nextTurn.insert(id, turn + forLogin);
    return turn - now;
}

void LoginThrottle::failed(const QString &login, const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_clock->nowMs();
    note(m_byPeer, peer, now);
    note(m_byLogin, login.trimmed().toLower(), now);
}

void LoginThrottle::unchecked(const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    note(m_byPeer, peer, m_clock->nowMs());
}

bool LoginThrottle::slotFree(const Waiting &check) const
{
    // One slot per peer, and none beyond the number the process hashes at once.
    if (m_hashing.contains(check.peer) || m_slotsTaken >= db::PasswordHashesAtOnce)
        return false;
    const bool earned = check.rank == Rank::Earned;
    // A login id holds at most one slot for its earned checks and one for its other checks.
    if (std::any_of(m_hashing.cbegin(), m_hashing.cend(),
                    [&](const Hashing &h) { return h.login == check.login && (h.rank == Rank::Earned) == earned; }))
        return false;
    // The Rest rank may fill all slots but one. When there is only one slot in all, qMax lets Rest
    // take it.
    return check.rank != Rank::Rest || m_slotsOfTheRest < qMax(1, db::PasswordHashesAtOnce - 1);
}

bool LoginThrottle::hasFailed(const QString &peer) const
{
    const auto it = m_byPeer.constFind(peer);
    return it != m_byPeer.constEnd() && m_clock->nowMs() - it->last <= ForgetAfterMs;
}

QString LoginThrottle::turnKey(const QString &login, Rank rank)
{
    // The prefix keeps the earned and the other turns of one login id apart in m_lastTaken.
    return (rank == Rank::Earned ? QStringLiteral("+") : QStringLiteral("-")) + login;
}

quint64 LoginThrottle::lastTaken(const QString &login, Rank rank) const
{
    return m_lastTaken.value(turnKey(login, rank));
}

bool LoginThrottle::before(const Waiting &check, const Waiting &other) const
{
    // A lower enum value goes first: Earned, then UnguessedLogin, then Rest.
    if (check.rank != other.rank)
        return check.rank < other.rank;
    if (check.rank == Rank::Rest) {
        const bool failed = hasFailed(check.peer);
        if (failed != hasFailed(other.peer))
            return !failed;
    }
    // A login id with nothing remembered has 0 and so sorts before every id that has taken a slot.
    const quint64 mine = lastTaken(check.login, check.rank), theirs = lastTaken(other.login, other.rank);
    if (mine != theirs)
        return mine < theirs;
    return check.asked < other.asked;
}

bool LoginThrottle::slotFor(const Waiting &check) const
{
    // A check of an earlier turn goes first, unless no slot is free for it (its address holds one already).
    return slotFree(check) && std::none_of(m_waiting.cbegin(), m_waiting.cend(), [&](const Waiting &other) {
               return before(other, check) && slotFree(other);
           });
}

LoginThrottle::Rank LoginThrottle::rankOf(const QString &login, bool earned)
{
    if (earned)
        return Rank::Earned;
    // The rank is fixed when the check asks; failures noted after that do not move it.
    if (failuresOf(m_byLogin, login.trimmed().toLower(), m_clock->nowMs()) == 0)
        return Rank::UnguessedLogin;
    return Rank::Rest;
}

quint64 LoginThrottle::askLocked(const QString &peer, const QString &login, bool earned)
{
    // Tickets count up from m_asked, so asked breaks ties in before() by the order of asking.
    const Waiting check{m_asked++, rankOf(login, earned), peer, login.trimmed().toLower()};
    m_waiting.append(check);
    return check.asked;
}

qint64 LoginThrottle::paceMs() const
{
    if (m_held.empty())
        return 0;
    // Takes the median of up to 16 hold times from a copy, so m_held keeps its order. With an even
    // count it takes the upper middle: for 10, 20, 30, 40 it returns 30.
    std::vector<qint64> sorted(m_held.cbegin(), m_held.cend());
    const auto middle = sorted.begin() + std::ptrdiff_t(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    return *middle;
}

qint64 LoginThrottle::checksAheadMs(const QString &login, const QString &peer, bool earned)
{
    QMutexLocker lock(&m_mutex);
    // Uses m_asked without taking a ticket: the check is placed after every waiting one and is not
    // queued.
    const Waiting check{m_asked, rankOf(login, earned), peer, login.trimmed().toLower()};
    const auto shares = [&](Rank rank, const QString &other) {
        return (other == check.login && (rank == Rank::Earned) == (check.rank == Rank::Earned)) ||
               (rank == Rank::Rest && check.rank == Rank::Rest);
    };
    // Counts the checks that hold or await the slot this one would share: the same id of the same
    // kind, plus every Rest check when this one is Rest. Three such checks at a 200 ms pace give
    // 600.
    const qsizetype ahead = std::count_if(m_hashing.cbegin(), m_hashing.cend(),
                                          [&](const Hashing &h) { return shares(h.rank, h.login); }) +
                            std::count_if(m_waiting.cbegin(), m_waiting.cend(), [&](const Waiting &w) {
                                return shares(w.rank, w.login) && before(w, check);
                            });
    return ahead * paceMs();
}

bool LoginThrottle::takeLocked(quint64 ticket)
{
    const auto it = std::find_if(m_waiting.cbegin(), m_waiting.cend(),
                                 [&](const Waiting &w) { return w.asked == ticket; });
    // Fails when the ticket is gone (withdrawn or already taken) or when an earlier-turn check
    // could use a free slot.
    if (it == m_waiting.cend() || !slotFor(*it))
        return false;
    m_hashing.insert(it->peer, {it->rank, it->login, m_clock->nowMs()});
    const QString key = turnKey(it->login, it->rank);
    // std::min_element over QHash iterators compares the values, so the entry with the oldest take
    // number is dropped.
    if (m_lastTaken.size() >= MaxRemembered && !m_lastTaken.contains(key)) {
        // The login id checked longest ago is the likeliest done with; forgotten, it goes first as one never checked.
        m_lastTaken.erase(std::min_element(m_lastTaken.begin(), m_lastTaken.end()));
    }
    m_lastTaken.insert(key, ++m_taken);
    ++m_slotsTaken;
    m_slotsOfTheRest += it->rank == Rank::Rest ? 1 : 0;
    m_waiting.erase(it);
    return true;
}

bool LoginThrottle::takeHashSlot(const QString &peer, const QString &login, bool earned, const QDeadlineTimer &deadline,
                                 const std::atomic<bool> *giveUp)
{
    // A connection told to go looks up now and then.
    constexpr qint64 kLookUpMs = 50;
    QMutexLocker lock(&m_mutex);
    const quint64 ticket = askLocked(peer, login, earned);
    bool taken = false;
    // When giveUp is given, each wait is capped at kLookUpMs so that the flag is read again
    // without a wake.
    while (!(giveUp && giveUp->load())) {
        if (takeLocked(ticket)) {
            taken = true;
            break;
        }
        if (deadline.hasExpired())
            break;
        m_slotFreed.wait(&m_mutex, giveUp ? QDeadlineTimer(qMin(deadline.remainingTime(), kLookUpMs)) : deadline);
    }
    // A check that got no slot leaves the queue, so it no longer holds back later ones.
    if (!taken)
        m_waiting.removeIf([&](const Waiting &w) { return w.asked == ticket; });
    lock.unlock();
    // The checks of later turns that this one held back look again.
    m_slotFreed.wakeAll();
    return taken;
}

quint64 LoginThrottle::askForHashSlot(const QString &peer, const QString &login, bool earned)
{
    QMutexLocker lock(&m_mutex);
    return askLocked(peer, login, earned);
}

bool LoginThrottle::takeHashSlotNow(quint64 ticket)
{
    QMutexLocker lock(&m_mutex);
    return takeLocked(ticket);
}

void LoginThrottle::withdrawHashSlot(quint64 ticket)
{
    {
        QMutexLocker lock(&m_mutex);
        m_waiting.removeIf([&](const Waiting &w) { return w.asked == ticket; });
    }
    m_slotFreed.wakeAll();
}

void LoginThrottle::releaseHashSlot(const QString &peer)
{
    {
        QMutexLocker lock(&m_mutex);
        const auto held = m_hashing.constFind(peer);
        // Releasing for a peer that holds no slot does nothing and wakes no one.
        if (held == m_hashing.constEnd())
            return;
        m_slotsOfTheRest -= held->rank == Rank::Rest ? 1 : 0;
        // Enough checks to give the pace of the recent ones.
        constexpr std::size_t kPaceOf = 16;
        if (m_held.size() >= kPaceOf)
            m_held.pop_front();
        // Clamped at zero so that a clock reading earlier than the slot's start cannot give a
        // negative hold time.
        m_held.push_back(qMax<qint64>(0, m_clock->nowMs() - held->since));
        m_hashing.erase(held);
        --m_slotsTaken;
    }
    // Every waiter is woken and checks its own turn again, since any of them may now be first.
    m_slotFreed.wakeAll();
}

// The count can change as soon as the mutex is released.
int LoginThrottle::checksWaiting() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_waiting.size());
}

} // namespace qvn::server
