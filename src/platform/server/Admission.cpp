/*
 * Carries out the rules of Admission.h. LoginTimes measures recent logins to set how long a pool
 * member is spared from closing, makeRoom picks whom to close for a newcomer, and TurnQueue orders
 * the newcomers that wait for the pool. Admission ties these to the members it tracks: each event
 * (arrive, loggedIn, ended, tick) ends in serve, which refuses the overdue, then walks the queue
 * in turn and, for each newcomer the pool can take, closes the members makeRoom names and admits
 * it. View and TurnQueue::Last cache what they read of the pool and the standings, keyed by
 * version counters and the standings' generation and kept for at most a second, so each newcomer
 * of a flood at a full queue costs little.
 */
#include "platform/server/Admission.h"

#include "platform/server/LoginThrottle.h"

#include <QMutexLocker>

#include <algorithm>

namespace qvn::server {

namespace {

// Enough addresses to remember for any network the server serves.
constexpr qsizetype MaxRemembered = 4096;

} // namespace

void LoginTimes::Recent::add(qint64 ms, const QString &peer, const QString &login)
{
    // Negative times become zero, and the login is lower-cased so that one id typed in different
    // case counts once.
    Time t{qMax<qint64>(0, ms), peer, login.trimmed().toLower()};
    // Drops any earlier time of the same address or the same login id: a time from address A for
    // bob removes both A's earlier time and bob's time from any other address.
    std::erase_if(times, [&](const Time &old) { return old.peer == t.peer || old.login == t.login; });
    // Kept bounds the deque at 16, and the oldest time goes first.
    if (int(times.size()) >= Kept)
        times.pop_front();
    times.push_back(std::move(t));
}

qint64 LoginTimes::Recent::middle() const
{
    // With fewer than two times there is no middle, so one address alone cannot set the
    // allowances; they then rest on their floors.
    if (times.size() < 2)
        return 0;
    std::vector<qint64> sorted;
    sorted.reserve(times.size());
    for (const Time &t : times)
        sorted.push_back(t.ms);
    // The lower middle: of the four times 100, 200, 300 and 400, index (4-1)/2 = 1 gives 200; of
    // five times, index 2 gives the third.
    const auto lower = sorted.begin() + std::ptrdiff_t((sorted.size() - 1) / 2);
    std::nth_element(sorted.begin(), lower, sorted.end());
    return *lower;
}

void LoginTimes::note(qint64 ms, const QString &peer, const QString &login)
{
    QMutexLocker lock(&m_mutex);
    m_logins.add(ms, peer, login);
}

void LoginTimes::noteAsked(qint64 askedMs, const QString &peer, const QString &login)
{
    QMutexLocker lock(&m_mutex);
    m_asking.add(askedMs, peer, login);
}

qint64 LoginTimes::allowanceMs(qint64 loginTimeoutMs) const
{
    QMutexLocker lock(&m_mutex);
    // For example, a middle of 500 ms gives LoginMaxWaitMs + 1500, raised to MinAllowanceMs if it
    // falls below and capped at the login timeout (5000 by default).
    return qMin(loginTimeoutMs, qMax(MinAllowanceMs, LoginThrottle::LoginMaxWaitMs + 3 * m_logins.middle()));
}

qint64 LoginTimes::askingAllowanceMs(qint64 loginTimeoutMs) const
{
    // Read before this function locks, because allowanceMs takes the same mutex itself.
    const qint64 most = allowanceMs(loginTimeoutMs);
    QMutexLocker lock(&m_mutex);
    // A middle asking time of 400 ms gives 1200, within 1000..2000; a middle of 900 ms gives 2700,
    // cut to 2000. Neither ever exceeds the login allowance.
    return qMin(qMin(most, MaxAskingMs), qMax(MinAskingMs, 3 * m_asking.middle()));
}

std::optional<QList<quint64>> makeRoom(const QList<PoolMember> &members, const AddressStanding::Standing &newcomer,
                                       qint64 allowanceMs, qint64 askingMs)
{
    // The places kept for good standing hold its connections first: for a newcomer of another standing they count
    // as the room of those connections only.
    const qsizetype good = std::count_if(members.cbegin(), members.cend(), [](const PoolMember &m) { return m.good; });
    // Good members beyond GoodStandingPlaces sit in the common places.
    const qsizetype goodHeld = qMin<qsizetype>(good, GoodStandingPlaces);
    // With no one good in the pool, a newcomer with nothing against it has 64 + 16 = 80 places,
    // one with failures against it has 64, and one in good standing has 64 + 16 + 8 = 88.
    const qsizetype places = MaxWaiting + (newcomer.keepsPlaces() ? KeptWaitingPlaces : 0) +
                             (newcomer.good ? GoodStandingPlaces : goodHeld);
    // How many must go: a pool of 80 facing a newcomer with 80 places needs one member closed.
    const qsizetype needed = members.size() + 1 - places;
    if (needed <= 0)
        return QList<quint64>();
    // While the places kept for the addresses that keep places have room, closing one of theirs that has not asked
    // yet gives no one of theirs a place: it keeps its own until its login time, however slowly it asks.
    const qsizetype keeping = std::count_if(members.cbegin(), members.cend(),
                                            [](const PoolMember &m) { return m.keeps; }) -
                              goodHeld;
    // keeping counts the keeping members outside the good-standing places; while it is below
    // KeptWaitingPlaces, the kept places still have room.
    const bool keptRoom = keeping < KeptWaitingPlaces;
    QList<const PoolMember *> old;
    for (const PoolMember &m : members) {
        // Never taken: members in their check, good-standing members when the newcomer has no good
        // standing, and, while the kept places have room, keeping members that have not asked yet.
        if (m.checking || (m.good && !newcomer.good) || (!m.asked && m.keeps && keptRoom))
            continue;
        // A member that asked is measured against the login allowance; one that has not is
        // measured against the shorter asking allowance.
        if (m.waitedMs >= (m.asked ? allowanceMs : askingMs))
            old.append(&m);
    }
    // Too few may be closed, so nothing is closed and the newcomer stays queued.
    if (old.size() < needed)
        return std::nullopt;
    // The longest waiting go first, as those making the least progress.
    std::sort(old.begin(), old.end(),
              [](const PoolMember *a, const PoolMember *b) { return a->waitedMs > b->waitedMs; });
    QList<quint64> closed;
    for (qsizetype i = 0; i < needed; ++i)
        closed.append(old.at(i)->id);
    return closed;
}

namespace {

// A connection's place in the turns: the standing of its address, how many of the address are ahead of it, and
// since when the address has waited.
using TurnKey = std::tuple<AddressStanding::Standing::Tier, int, qint64>;

TurnKey keyOf(const TurnQueue::Turn &t)
{
    // Tuples compare in order: the tier first, then the address's connections ahead, then since
    // (an earlier since sorts first).
    return {t.standing.tier(), t.ahead, t.queued->since};
}

// What of the standings read before still holds: not a login or a failure since, and not a second.
constexpr qint64 StandingsReadMs = 1000;

} // namespace

void TurnQueue::refused(const Queued &q)
{
    // Only the first refusal since the address last got a place counts, so an address refused
    // again keeps its earliest time.
    if (m_refusedSince.contains(q.peer))
        return;
    if (m_refusedSince.size() >= MaxRemembered) {
        // The addresses refused longest ago are the likeliest gone.
        m_refusedSince.erase(std::min_element(m_refusedSince.begin(), m_refusedSince.end()));
    }
    m_refusedSince.insert(q.peer, q.since);
}

void TurnQueue::push(Queued q)
{
    // m_byPeer mirrors the deque for countFrom, and a changed m_version tells last() that its
    // cached answer is stale.
    ++m_byPeer[q.peer];
    m_queued.push_back(std::move(q));
    ++m_version;
}

void TurnQueue::erase(std::deque<Queued>::iterator it)
{
    // An address with no connections left is removed, so the table holds only addresses that have
    // queued connections.
    if (--m_byPeer[it->peer] <= 0)
        m_byPeer.remove(it->peer);
    m_queued.erase(it);
    ++m_version;
}

const TurnQueue::Last &TurnQueue::last(const InPool &inPool)
{
    const qint64 now = m_clock->nowMs();
    const quint64 standings = m_standing.generation();
    // The cached last turn holds only while the pool version (0 never matches), the queue, the
    // standings and the current second all stay the same.
    if (m_last && inPool.version != 0 && m_last->pool == inPool.version && m_last->queue == m_version &&
        m_last->standings == standings && now - m_last->at < StandingsReadMs)
        return *m_last;
    // Of the greatest key, the latest to come (the turns are sorted stably).
    const std::vector<Turn> turns = turnsAsQueued(inPool);
    // Only arrive calls this, and only with the queue full, so turns is not empty.
    const Turn *lastTurn = &turns.front();
    for (const Turn &t : turns)
        if (!(keyOf(t) < keyOf(*lastTurn)))
            lastTurn = &t;
    Last l{m_version, inPool.version, standings, now, lastTurn->queued->descriptor, keyOf(*lastTurn), {}};
    // Counts the good-standing places each login id holds in the queue; arrive adds these to the
    // pool's count when it bounds a newcomer.
    for (const Turn &t : turns)
        if (t.standing.good)
            ++l.goodByLogin[t.standing.earnedBy];
    m_last = std::move(l);
    return *m_last;
}

std::optional<TurnQueue::Queued> TurnQueue::arrive(qintptr descriptor, const QString &peer, const InPool &inPool)
{
    const qint64 now = m_clock->nowMs();
    // since is the earlier of now and the address's first refusal at the full queue, so an address
    // turned away before sorts ahead within its standing.
    Queued newcomer{descriptor, peer, now, qMin(now, m_refusedSince.value(peer, now))};
    // Below MaxQueued the newcomer is simply queued, and its address no longer waits from an
    // earlier refusal.
    if (int(m_queued.size()) < MaxQueued) {
        m_refusedSince.remove(peer);
        push(std::move(newcomer));
        return std::nullopt;
    }
    const Last &last = this->last(inPool);
    // The newcomer stands behind every connection queued before it.
    AddressStanding::Standing standing = m_standing.of(peer);
    // The newcomer keeps good standing only while its login id holds fewer than GoodPlacesPerLogin
    // places across pool and queue; with 4 held, it stands as an address without good standing.
    if (standing.good)
        standing = standing.within(inPool.goodByLogin.value(standing.earnedBy) +
                                   last.goodByLogin.value(standing.earnedBy));
    // ahead counts the address's connections in the pool and every one of its connections queued,
    // since the newcomer would stand behind them all.
    const TurnKey newcomerKey{standing.tier(), inPool.byPeer.value(peer) + countFrom(peer), newcomer.since};
    // A newcomer whose turn does not come before the last turn is refused itself; it took no
    // place, so nothing counts against its address.
    if (!(newcomerKey < last.key)) {
        refused(newcomer);
        return newcomer;
    }
    const qintptr worstDescriptor = last.descriptor;
    // The connection of the last turn, found by its descriptor, is the one displaced.
    const auto worst = std::find_if(m_queued.begin(), m_queued.end(),
                                    [&](const Queued &q) { return q.descriptor == worstDescriptor; });
    Queued out = *worst;
    erase(worst);
    refused(out);
    m_refusedSince.remove(peer);
    push(std::move(newcomer));
    return out;
}

std::vector<TurnQueue::Queued> TurnQueue::takeOverdue()
{
    std::vector<Queued> overdue;
    const qint64 now = m_clock->nowMs();
    for (auto it = m_queued.begin(); it != m_queued.end();) {
        // The wait runs from cameAt, not since, so an address's earlier refusals do not shorten a
        // connection's time in the queue.
        if (now - it->cameAt < QueueWaitMs) {
            ++it;
            continue;
        }
        overdue.push_back(*it);
        // The position is kept by index because erasing from a deque invalidates its iterators.
        const auto next = it - m_queued.begin();
        erase(it);
        it = m_queued.begin() + next;
    }
    return overdue;
}

std::vector<TurnQueue::Turn> TurnQueue::inTurn(const InPool &inPool) const
{
    std::vector<Turn> turns = turnsAsQueued(inPool);
    std::stable_sort(turns.begin(), turns.end(), [](const Turn &a, const Turn &b) { return keyOf(a) < keyOf(b); });
    return turns;
}

std::vector<TurnQueue::Turn> TurnQueue::turnsAsQueued(const InPool &inPool) const
{
    std::vector<Turn> turns;
    turns.reserve(m_queued.size());
    QHash<QString, std::pair<AddressStanding::Standing, int>> addresses; // the standing and the count so far
    // A copy: the count of places each login id holds grows as its queued good connections take
    // theirs, in the order they came.
    QHash<QString, int> good = inPool.goodByLogin;                       // places each login id's standing holds
    for (const Queued &q : m_queued) {
        auto it = addresses.find(q.peer);
        if (it == addresses.end())
            it = addresses.insert(q.peer, {m_standing.of(q.peer), inPool.byPeer.value(q.peer)});
        AddressStanding::Standing standing = it->first;
        if (standing.good) {
            int &held = good[standing.earnedBy];
            standing = standing.within(held);
            // Only a connection that kept its good standing takes one of the login id's places.
            held += standing.good ? 1 : 0;
        }
        // ahead is the count before this connection: the first queued connection of an address
        // with 2 in the pool has ahead 2.
        turns.push_back({&q, std::move(standing), it->second++});
    }
    return turns;
}

void TurnQueue::remove(const QList<qintptr> &served)
{
    for (auto it = m_queued.begin(); it != m_queued.end();) {
        if (!served.contains(it->descriptor)) {
            ++it;
            continue;
        }
        const auto next = it - m_queued.begin();
        erase(it);
        it = m_queued.begin() + next;
    }
}

std::deque<TurnQueue::Queued> TurnQueue::takeAll()
{
    m_byPeer.clear();
    // The bump stops last() from reusing a cached turn that points into the emptied queue.
    ++m_version;
    return std::exchange(m_queued, {});
}

Admission::Admission(AddressStanding &standing, const LoginTimes &times, std::shared_ptr<const ServerClock> clock,
                     Limits limits)
    : m_standing(standing), m_times(times), m_clock(clock), m_limits(limits), m_queue(standing, std::move(clock))
{
}

int Admission::inPool() const
{
    return int(std::count_if(m_members.cbegin(), m_members.cend(), [](const auto &m) { return m.second.inPool(); }));
}

const Admission::View &Admission::view()
{
    const qint64 now = m_clock->nowMs();
    const quint64 standings = m_standing.generation();
    // The view stands while no member has changed, no login or failure has been noted, and less
    // than StandingsReadMs has passed.
    if (m_view.members == m_membersVersion && m_view.standings == standings && now - m_view.at < StandingsReadMs)
        return m_view;
    std::vector<std::pair<Id, const Member *>> pool;
    for (const auto &[id, m] : m_members)
        if (m.inPool())
            pool.emplace_back(id, &m);
    // Sorted by arrival, then by id, so the earliest members of a login id take its good-standing
    // places.
    std::sort(pool.begin(), pool.end(), [](const auto &a, const auto &b) {
        return std::pair(a.second->cameAt, a.first) < std::pair(b.second->cameAt, b.first);
    });
    View v{m_membersVersion, standings, now, {}, {}};
    // The places a login id's standing holds go to its connections that came first.
    for (const auto &[id, m] : pool) {
        AddressStanding::Standing standing = m_standing.of(m->peer);
        if (standing.good) {
            int &held = v.inPool.goodByLogin[standing.earnedBy];
            standing = standing.within(held);
            held += standing.good ? 1 : 0;
        }
        v.pool.push_back({id, m->waitsSince, standing.good, m->asked, standing.keepsPlaces(), m->checking});
        ++v.inPool.byPeer[m->peer];
    }
    // Each view gets a fresh, non-zero number, so TurnQueue can tell one pool state from another.
    v.inPool.version = ++m_views;
    m_view = std::move(v);
    return m_view;
}

Admission::Decisions Admission::arrive(qintptr descriptor, const QString &peer)
{
    Decisions out;
    const auto refuse = [&](Refusal why, int held = 0) {
        out.push_back({Decision::What::Refuse, 0, descriptor, peer, why, held});
        return out;
    };
    // m_loggedIn includes local members, and at maxConnections every network newcomer is refused
    // before it is queued.
    if (m_loggedIn >= m_limits.maxConnections)
        return refuse(Refusal::Full);
    // heldBy counts the address's logged-in, pooled and queued connections.
    if (const int held = heldBy(peer); held >= m_limits.maxConnectionsPerPeer)
        return refuse(Refusal::AddressFull, held);
    // Every connection takes its turn through the queue, so that none passes those waiting before it.
    if (const std::optional<TurnQueue::Queued> refused = m_queue.arrive(descriptor, peer, view().inPool)) {
        // The one refused may be an earlier queued connection that the newcomer displaced; it is
        // told so too.
        out.push_back({Decision::What::Refuse, 0, refused->descriptor, refused->peer, Refusal::QueueFull});
        // Turned away itself, it changed nothing: the queue's timer serves what time brings.
        if (refused->descriptor == descriptor)
            return out;
    }
    serve(out);
    return out;
}

Admission::Decisions Admission::arriveLocal(qintptr descriptor)
{
    // m_live counts every member not closing, so local connections are bounded by all the places
    // held, not by logins alone.
    if (m_live >= m_limits.maxConnections)
        return {{Decision::What::Refuse, 0, descriptor, {}, Refusal::Full}};
    const Id id = m_next++;
    const qint64 now = m_clock->nowMs();
    // A local member has no peer and sits in no pool, so it is counted under no address and never
    // closed for room.
    m_members.emplace(id, Member{{}, now, State::Waiting, true, false, false, now});
    ++m_live;
    changed();
    return {{Decision::What::Serve, id, descriptor, {}}};
}

void Admission::asked(Id member)
{
    const auto it = m_members.find(member);
    // Only the first ask restarts the wait; a member that asks again keeps its earlier clock.
    if (it == m_members.end() || it->second.asked)
        return;
    it->second.asked = true;
    it->second.waitsSince = m_clock->nowMs();
    changed();
}

void Admission::checking(Id member, bool on)
{
    const auto it = m_members.find(member);
    if (it == m_members.end() || it->second.checking == on)
        return;
    Member &m = it->second;
    const qint64 now = m_clock->nowMs();
    m.checking = on;
    // Moving waitsSince on by the length of the check leaves that time out of the wait: a member
    // that waited 2 s and then checked for 3 s has waited 2 s when its check ends.
    if (on)
        m.checkingSince = now;
    else
        m.waitsSince += now - m.checkingSince;
    changed();
}

Admission::Decisions Admission::loggedIn(Id member)
{
    Decisions out;
    const auto it = m_members.find(member);
    if (it == m_members.end() || it->second.state == State::LoggedIn)
        return out;
    Member &m = it->second;
    if (m.state == State::Closing) {
        // Told to close as it logged in: it holds its places again.
        ++m_live;
        ++m_heldByPeer[m.peer];
    }
    m.state = State::LoggedIn;
    ++m_loggedIn;
    changed();
    // A login frees a place in the pool, so a queued newcomer may now be served.
    serve(out);
    return out;
}

void Admission::leave(Member &m)
{
    changed();
    // A closing member's counts were freed when it was told to close; freeing them again would
    // take it off twice.
    if (m.state == State::Closing)
        return;
    --m_live;
    if (m.state == State::LoggedIn)
        --m_loggedIn;
    // A local member holds nothing under an address.
    if (!m.local && --m_heldByPeer[m.peer] <= 0)
        m_heldByPeer.remove(m.peer);
}

Admission::Decisions Admission::ended(Id member, bool cameThrough)
{
    Decisions out;
    const auto it = m_members.find(member);
    if (it == m_members.end())
        return out;
    Member &m = it->second;
    // Only network connections that ended without coming through count against their address.
    if (!m.local && !cameThrough)
        m_standing.countAgainst(m.peer);
    leave(m);
    m_members.erase(it);
    serve(out);
    return out;
}

Admission::Decisions Admission::tick()
{
    Decisions out;
    serve(out);
    return out;
}

std::vector<qintptr> Admission::takeQueued()
{
    std::vector<qintptr> held;
    for (const TurnQueue::Queued &q : m_queue.takeAll())
        held.push_back(q.descriptor);
    return held;
}

void Admission::serve(Decisions &out)
{
    // The overdue are refused before anyone is served.
    for (const TurnQueue::Queued &q : m_queue.takeOverdue())
        out.push_back({Decision::What::Refuse, 0, q.descriptor, q.peer, Refusal::WaitedTooLong});
    if (m_queue.empty())
        return;

    // The pool as it stands, kept up to date as connections are served and closed for them.
    const qint64 now = m_clock->nowMs();
    const View &v = view();
    QList<PoolMember> members;
    members.reserve(qsizetype(v.pool.size()) + 1);
    for (const Pooled &p : v.pool)
        members.append({p.id, now - p.waitsSince, p.good, p.asked, p.keeps, p.checking});
    TurnQueue::InPool inPool = v.inPool;
    // Version 0 names no pool state, because this copy changes below as members are closed and
    // served.
    inPool.version = 0;

    const qint64 allowance = m_times.allowanceMs(m_limits.loginTimeoutMs);
    const qint64 asking = m_times.askingAllowanceMs(m_limits.loginTimeoutMs);
    QList<qintptr> served;
    // The turns come by standing: once one standing finds no room, none after it does.
    std::optional<AddressStanding::Standing::Tier> noRoomFrom;
    for (const TurnQueue::Turn &turn : m_queue.inTurn(inPool)) {
        if (m_loggedIn >= m_limits.maxConnections)
            break;
        const TurnQueue::Queued &q = *turn.queued;
        // A burst from one address waits for the address's logins to go through.
        if (inPool.byPeer.value(q.peer) >= MaxWaitingPerPeer)
            continue;
        const AddressStanding::Standing::Tier tier = turn.standing.tier();
        // A turn of the tier that found no room, or of any tier after it, ends the walk; that tier
        // and every later one are held to those same or fewer places of the same pool.
        if (noRoomFrom && tier >= *noRoomFrom)
            break;
        const std::optional<QList<quint64>> room = makeRoom(members, turn.standing, allowance, asking);
        if (!room) {
            noRoomFrom = tier;
            continue;
        }
        for (const quint64 closed : *room) {
            // Each closed member gives up its counts now and turns Closing; if it logs in before
            // it closes, loggedIn gives the counts back.
            Member &c = m_members.at(closed);
            leave(c);
            c.state = State::Closing;
            --inPool.byPeer[c.peer];
            // Removed from the working pool so that the next makeRoom cannot pick it again.
            members.removeIf([closed](const PoolMember &m) { return m.id == closed; });
            out.push_back({Decision::What::Close, closed, -1, c.peer});
        }
        const Id id = m_next++;
        m_members.emplace(id, Member{q.peer, now, State::Waiting, false, false, false, now});
        ++m_live;
        ++m_heldByPeer[q.peer];
        changed();
        // The newcomer joins the working pool with no wait and not asked yet, so makeRoom will not
        // take it until it waits past the asking allowance.
        members.append({id, 0, turn.standing.good, false, turn.standing.keepsPlaces()});
        ++inPool.byPeer[q.peer];
        served.append(q.descriptor);
        out.push_back({Decision::What::Serve, id, q.descriptor, q.peer});
    }
    // The served leave the queue only after the walk, because the turns point into it.
    m_queue.remove(served);
}

} // namespace qvn::server
