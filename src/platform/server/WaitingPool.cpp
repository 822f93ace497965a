/*
 * Decides which arriving connections wait for a login and which are turned away. LoginTimes keeps
 * a ring of recent login durations and turns their median into an allowance for how long waiting
 * is acceptable. AddressStanding remembers the last successful login per address and per address
 * and login, plus a count of recent failures, under a mutex and read through the given clock.
 * makeRoom chooses which pool members to close so a newcomer fits. TurnQueue keeps queued
 * connections, ranks them by standing tier, same-address connections ahead and waiting start, and
 * evicts the worst when full.
 */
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
    // Negative durations count as 0. The ring overwrites its oldest entry once Kept are held, and
    // m_count stops growing at Kept.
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
            // Works on a copy limited to the first m_count slots and takes the upper median: with
            // times 10, 20, 30 and 40 the index is 2, giving 30.
            std::nth_element(sorted.begin(), sorted.begin() + m_count / 2, sorted.begin() + m_count);
            middle = sorted[std::size_t(m_count / 2)];
        }
    }
    // The allowance is LoginMaxWaitMs plus three times the median, raised to at least
    // MinAllowanceMs and capped at loginTimeoutMs.
    return qMin(loginTimeoutMs, qMax(MinAllowanceMs, LoginThrottle::LoginMaxWaitMs + 3 * middle));
}

AddressStanding::AddressStanding(std::shared_ptr<const ServerClock> clock) : m_clock(std::move(clock)) {}

QString AddressStanding::loginKey(const QString &peer, const QString &login)
{
    // The newline separates address and login, and the login is trimmed and lowercased, so "Admin
    // " and "admin" share one entry.
    return peer + u'\n' + login.trimmed().toLower();
}

namespace {

// Room in a table of addresses for key: beyond MaxRemembered, those whose last word is older than StandingMs go
// first, then the oldest.
template <typename T, typename Last>
void makeRoomFor(QHash<QString, T> &table, const QString &key, qint64 now, Last last)
{
    // Nothing is evicted while under the cap or when the key is already present, since its insert
    // only overwrites. Otherwise entries idle longer than StandingMs go first, and the single
    // oldest goes if the table is still full.
    if (table.size() < MaxRemembered || table.contains(key))
        return;
    table.removeIf([&](const auto &it) { return now - last(it.value()) > AddressStanding::StandingMs; });
    if (table.size() >= MaxRemembered)
        table.erase(
            std::min_element(table.begin(), table.end(), [&](const T &a, const T &b) { return last(a) < last(b); }));
}

} // namespace

void AddressStanding::loggedIn(const QString &peer, const QString &login)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_clock->nowMs();
    const auto when = [](qint64 at) { return at; };
    // A successful login wipes the address's failure record.
    m_against.remove(peer);
    makeRoomFor(m_loggedIn, peer, now, when);
    m_loggedIn.insert(peer, now);
    const QString key = loginKey(peer, login);
    makeRoomFor(m_logins, key, now, when);
    m_logins.insert(key, now);
}

void AddressStanding::countAgainst(const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_clock->nowMs();
    makeRoomFor(m_against, peer, now, [](const Against &a) { return a.last; });
    Against &a = m_against[peer];
    // Failures older than StandingMs no longer count, so the next failure starts the count again
    // at 1.
    if (now - a.last > StandingMs)
        a.count = 0;
    ++a.count;
    a.last = now;
}

AddressStanding::Standing AddressStanding::of(const QString &peer) const
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_clock->nowMs();
    Standing s;
    const auto against = m_against.constFind(peer);
    if (against != m_against.constEnd() && now - against->last <= StandingMs)
        s.against = against->count;
    const auto in = m_loggedIn.constFind(peer);
    // Good standing needs a login from the address within StandingMs and fewer than
    // FailuresEndingStanding recent failures.
    s.good = in != m_loggedIn.constEnd() && now - *in <= StandingMs && s.against < FailuresEndingStanding;
    return s;
}

bool AddressStanding::loggedInAt(const QString &peer, const QString &login) const
{
    QMutexLocker lock(&m_mutex);
    const auto in = m_logins.constFind(loginKey(peer, login));
    return in != m_logins.constEnd() && m_clock->nowMs() - *in <= StandingMs;
}

std::optional<QList<const void *>> makeRoom(const QList<PoolMember> &members, const AddressStanding::Standing &newcomer,
                                            qint64 allowanceMs)
{
    // The places kept for good standing hold its connections first: for a newcomer of another standing they count
    // as the room of those connections only.
    const qsizetype good = std::count_if(members.cbegin(), members.cend(), [](const PoolMember &m) { return m.good; });
    // A good newcomer gets all GoodStandingPlaces. Any other newcomer gets only as many as good
    // members already fill, so it cannot use places left free for good standing.
    const qsizetype places = MaxWaiting + (newcomer.keepsPlaces() ? KeptWaitingPlaces : 0) +
                             (newcomer.good ? GoodStandingPlaces : qMin<qsizetype>(good, GoodStandingPlaces));
    const qsizetype needed = members.size() + 1 - places;
    if (needed <= 0)
        return QList<const void *>();
    QList<const PoolMember *> old;
    // A member may be closed only once it has waited at least allowanceMs. A newcomer without good
    // standing may displace only members without good standing.
    for (const PoolMember &m : members)
        if (m.waitedMs >= allowanceMs && (newcomer.good || !m.good))
            old.append(&m);
    // nullopt means the newcomer cannot be admitted; an empty list means it fits without closing
    // anyone.
    if (old.size() < needed)
        return std::nullopt;
    // The longest waiters are closed first.
    std::sort(old.begin(), old.end(),
              [](const PoolMember *a, const PoolMember *b) { return a->waitedMs > b->waitedMs; });
    QList<const void *> closed;
    for (qsizetype i = 0; i < needed; ++i)
        closed.append(old.at(i)->connection);
    return closed;
}

namespace {

// A connection's place in the turns: the standing of its address, how many of the address are ahead of it, and
// since when the address has waited.
struct TurnKey {
    int tier;
    int ahead;
    qint64 since;
    // The defaulted comparison orders field by field: lower tier first, then fewer of the same
    // address ahead, then the earlier since.
    auto operator<=>(const TurnKey &) const = default;
};

TurnKey keyOf(const TurnQueue::Turn &t)
{
    return {t.standing.tier(), t.ahead, t.queued->since};
}

} // namespace

void TurnQueue::refused(const Queued &q)
{
    // Only the first refusal time is kept, so repeated refusals do not push an address's waiting
    // start later.
    if (m_refusedSince.contains(q.peer))
        return;
    if (m_refusedSince.size() >= MaxRemembered) {
        // The addresses refused longest ago are the likeliest gone.
        m_refusedSince.erase(std::min_element(m_refusedSince.begin(), m_refusedSince.end()));
    }
    m_refusedSince.insert(q.peer, q.since);
}

std::optional<TurnQueue::Queued> TurnQueue::arrive(qintptr descriptor, const QString &peer, const InPool &inPool)
{
    const qint64 now = m_clock->nowMs();
    // since is the earlier of now and the remembered refusal time. A returning address that was
    // turned away keeps its older start and ranks ahead of later arrivals.
    Queued newcomer{descriptor, peer, now, qMin(now, m_refusedSince.value(peer, now))};
    if (int(m_queued.size()) < MaxQueued) {
        m_refusedSince.remove(peer);
        m_queued.push_back(std::move(newcomer));
        return std::nullopt;
    }
    // The last turn is the worst ranked. The newcomer counts the pool's connections from its
    // address plus its own queued ones as ahead of it.
    const std::vector<Turn> turns = inTurn(inPool);
    const Turn &last = turns.back();
    const TurnKey newcomerKey{m_standing.of(peer).tier(), inPool.value(peer) + countFrom(peer), newcomer.since};
    // Only a strictly better newcomer replaces the worst; on a tie the connection already queued
    // stays.
    if (!(newcomerKey < keyOf(last))) {
        refused(newcomer);
        return newcomer;
    }
    const auto worst = std::find_if(m_queued.begin(), m_queued.end(),
                                    [&](const Queued &q) { return q.descriptor == last.queued->descriptor; });
    // The evicted connection is returned to the caller, and its address's waiting start is
    // remembered for its next arrival.
    Queued out = std::move(*worst);
    m_queued.erase(worst);
    refused(out);
    m_refusedSince.remove(peer);
    m_queued.push_back(std::move(newcomer));
    return out;
}

std::vector<TurnQueue::Queued> TurnQueue::takeOverdue()
{
    std::vector<Queued> overdue;
    const qint64 now = m_clock->nowMs();
    for (auto it = m_queued.begin(); it != m_queued.end();) {
        // Overdue is measured from the actual arrival cameAt, not from the possibly older since
        // used for ranking.
        if (now - it->cameAt < QueueWaitMs) {
            ++it;
            continue;
        }
        overdue.push_back(std::move(*it));
        it = m_queued.erase(it);
    }
    return overdue;
}

std::vector<TurnQueue::Turn> TurnQueue::inTurn(const InPool &inPool) const
{
    std::vector<Turn> turns;
    turns.reserve(m_queued.size());
    // Each address's standing is looked up once. Its ahead count starts at its connections in the
    // pool and grows by one for each of its connections in queue order.
    QHash<QString, std::pair<AddressStanding::Standing, int>> addresses; // the standing and the count so far
    for (const Queued &q : m_queued) {
        auto it = addresses.find(q.peer);
        if (it == addresses.end())
            it = addresses.insert(q.peer, {m_standing.of(q.peer), inPool.value(q.peer)});
        turns.push_back({&q, it->first, it->second++});
    }
    // A stable sort keeps queue order among connections with equal keys.
    std::stable_sort(turns.begin(), turns.end(), [](const Turn &a, const Turn &b) { return keyOf(a) < keyOf(b); });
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
