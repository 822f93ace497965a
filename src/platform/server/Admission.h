#pragma once
// Who the server serves, closes or refuses: every connection that comes, from its arrival to its end, is decided on
// here, and nowhere else. The unit holds no socket: the server hands it what happens (a connection came, logged in,
// ended; time passed) and carries out what it returns. A simulation drives it the same way, event by event at a
// stopped clock, to show what a crowd of thousands of connections meets.
//
// The places:
// - Logged-in workstations hold at most max-connections places; one address holds at most max-connections-per-peer
//   (logged in, still to log in and queued), and a connection beyond either is refused with a word.
// - Connections that have not logged in yet have a pool of their own beside them: at most MaxWaitingPerPeer from one
//   address and MaxWaiting in all, beside KeptWaitingPlaces kept for addresses in good standing or with nothing
//   against them, and GoodStandingPlaces kept for good standing alone (the standings: AddressStanding.h).
// - Every newcomer takes its turn through a queue of MaxQueued; one that waited QueueWaitMs there is closed with a
//   word.
//
// The turns: the addresses in good standing first, then those with nothing against them, then the rest; within one
// standing each address has its turn, however many connections it sends: a connection goes before those of addresses
// with more of theirs in the pool and ahead in the queue, then before those whose addresses have waited less long (an
// address refused at a full queue has waited from then). At a full queue a newcomer takes the place of the latest
// connection of the address whose turn comes last, when its own comes before; else it is refused. A refusal at a full
// queue, or a wait out in the queue, counts nothing against the address: it took no place.
//
// A place in the pool goes to a connection that makes progress: when the pool is full, the connection closed for a
// newcomer is the one that has waited longest without logging in, and never
// - one whose login waits for its password check or is in it, as its connection tells (checking): it has its answer,
//   however many wait for the checks. (A login whose check would not come within the login time at the pace of the
//   checks before it waits that time out without, until its check comes: LoginThrottle::checksAheadMs.)
// - one that asked to log in, younger than the time a login takes here, counted from its asking with the time its
//   check took (waiting for it and in it) left out (LoginTimes);
// - one that has not asked yet, younger than the time a workstation takes to ask; while the places kept for addresses
//   in good standing or with nothing against them have room, one of those addresses not before its login time, so
//   that a workstation slow to ask (over a slow link) asks;
// - one of an address in good standing for a newcomer of an address without.
// Good standing holds places, and is spared the closing, for GoodPlacesPerLogin connections of the login id that
// earned it at most, over all its addresses; its connections beyond those stand as their addresses would without it.
//
// A connection that took a place and ended without coming through counts against its address as soon as it ends, and
// every count it was in (the address's, the logged-in workstations') is freed then.

#include "platform/server/AddressStanding.h"
#include "platform/server/ServerClock.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qvn::server {

inline constexpr int MaxWaitingPerPeer = 4;
inline constexpr int MaxWaiting = 64;
inline constexpr int KeptWaitingPlaces = 16;
inline constexpr int GoodStandingPlaces = 8;
inline constexpr int MaxQueued = 256;
inline constexpr int QueueWaitMs = 10000;
static_assert(AddressStanding::GoodPlacesPerLogin == MaxWaitingPerPeer,
              "one login id's standing holds what one address may hold in the pool");

// How long a login takes here: from a connection's asking to log in to its login granted, the waits the login
// throttle made it take (its turn and its hash slot) left out, as they have bounds of their own; and from a
// connection's start to its asking. What the logins of one address or one login id took counts once: the latest
// of them stands for all, so that a login id's logins at many addresses, or many login ids at one address, do not
// make the times what they like. Safe to use from any thread.
class LoginTimes {
public:
    // The time no connection that has asked to log in is closed for another before, counted from its asking: a login
    // id's longest back-off (which a real user may meet while others guess at it), and three times the middle of the
    // recent logins' times, at least MinAllowanceMs and at most the login time.
    static constexpr qint64 MinAllowanceMs = 3000;
    // The time no connection is closed for another before, asked or not: three times the middle of the times the
    // recent logins took to ask, at least MinAskingMs and at most MaxAskingMs (and the time above). A workstation
    // greets and asks at once; a connection that sits silent past that is making no progress, and a flood of them
    // would otherwise hold every place of the pool for the whole time a login may take.
    static constexpr qint64 MinAskingMs = 1000;
    static constexpr qint64 MaxAskingMs = 2000;

    // A password login of login at peer came through, ms from its asking with the throttle's waits left out.
    void note(qint64 ms, const QString &peer, const QString &login);
    // A login of login at peer came through whose connection asked askedMs from its start.
    void noteAsked(qint64 askedMs, const QString &peer, const QString &login);
    qint64 allowanceMs(qint64 loginTimeoutMs) const;
    qint64 askingAllowanceMs(qint64 loginTimeoutMs) const;

private:
    static constexpr int Kept = 16;
    // The latest times, one for each address and each login id.
    struct Recent {
        struct Time {
            qint64 ms = 0;
            QString peer;
            QString login; // lower-case
        };
        std::deque<Time> times; // the oldest first
        void add(qint64 ms, const QString &peer, const QString &login);
        // The lower middle of the times, so that no one address or login id sets it: none while there is one.
        qint64 middle() const;
    };
    mutable QMutex m_mutex;
    Recent m_logins;
    Recent m_asking;
};

// A connection in the pool.
struct PoolMember {
    quint64 id = 0;
    qint64 waitedMs = 0;   // from its start; once it asked to log in, from its asking, its check's time left out
    bool good = false;     // holds a place by good standing
    bool asked = false;    // has asked to log in
    bool keeps = false;    // of an address in good standing or with nothing against it
    bool checking = false; // its login waits for its password check or is in it
};

// The members to close so that a newcomer of an address of that standing has a place: none when there is room,
// std::nullopt when there are too few it may take the place of (the newcomer waits then). Those that asked to log in
// may be closed once they waited allowanceMs, the others once they waited askingMs (LoginTimes), as the rules at the
// top of this file have it; the longest waiting go first.
std::optional<QList<quint64>> makeRoom(const QList<PoolMember> &members, const AddressStanding::Standing &newcomer,
                                       qint64 allowanceMs, qint64 askingMs);

// The newcomers waiting for a place in the pool, in the order of their turns.
class TurnQueue {
public:
    struct Queued {
        qintptr descriptor = -1;
        QString peer;
        qint64 cameAt = 0; // on the server's clock
        qint64 since = 0;  // since when its address has waited for a place: its first refusal at the full queue
    };
    struct Turn {
        const Queued *queued;
        AddressStanding::Standing standing; // as it stands in the turns: beyond its login id's bound, not good
        int ahead;                          // the address's connections in the pool, and ahead of this one in the queue
    };
    // What the pool holds: how many connections of each address, and how many places each login id's standing holds.
    // version: names this state of the pool (the same number, the same pool), so that what was worked out for it
    // holds while it stays; 0 for none.
    struct InPool {
        QHash<QString, int> byPeer;
        QHash<QString, int> goodByLogin;
        quint64 version = 0;
    };

    TurnQueue(AddressStanding &standing, std::shared_ptr<const ServerClock> clock)
        : m_standing(standing), m_clock(std::move(clock))
    {
    }

    // Queues a newcomer, come now. At a full queue the newcomer takes the place of the latest connection of the
    // address whose turn comes last, if its own turn comes before it; else it is refused. The one refused is
    // returned to be told so. An address refused has waited since then: its next newcomer goes before the
    // connections of its standing that came since, so each address has its turn however fast the others come again.
    std::optional<Queued> arrive(qintptr descriptor, const QString &peer, const InPool &inPool);
    // Those that waited QueueWaitMs, taken out of the queue (they took no place, so they count against nobody).
    std::vector<Queued> takeOverdue();
    // The queued connections in their turn: by the standing of their addresses, then by how many of their address
    // are ahead of them, then by how long their addresses have waited.
    std::vector<Turn> inTurn(const InPool &inPool) const;
    // Takes out the connections served (by descriptor).
    void remove(const QList<qintptr> &served);
    // Empties the queue, returning what it held.
    std::deque<Queued> takeAll();

    bool empty() const { return m_queued.empty(); }
    int size() const { return int(m_queued.size()); }
    int countFrom(const QString &peer) const { return m_byPeer.value(peer); }

private:
    // The turn that comes last, as worked out for a state of the queue, the pool and the standings: a flood brings
    // thousands of newcomers a second to a full queue, nearly all of them turned away with nothing changed.
    struct Last {
        quint64 queue = 0, pool = 0, standings = 0;
        qint64 at = 0;
        qintptr descriptor = -1;
        std::tuple<AddressStanding::Standing::Tier, int, qint64> key;
        QHash<QString, int> goodByLogin; // places each login id's standing holds in the queue
    };
    void refused(const Queued &q);
    void push(Queued q);
    void erase(std::deque<Queued>::iterator it);
    // The turns in the order the connections came.
    std::vector<Turn> turnsAsQueued(const InPool &inPool) const;
    const Last &last(const InPool &inPool);

    AddressStanding &m_standing;
    std::shared_ptr<const ServerClock> m_clock;
    std::deque<Queued> m_queued;  // in the order they came
    QHash<QString, int> m_byPeer; // how many of each address
    quint64 m_version = 1;        // changes with every change of the queue
    std::optional<Last> m_last;
    QHash<QString, qint64> m_refusedSince; // address -> when it was first refused at the full queue, since a place
};

// The decisions (used from the server's thread only).
class Admission {
public:
    using Id = quint64;
    struct Limits {
        int maxConnections = 250;
        int maxConnectionsPerPeer = 32;
        qint64 loginTimeoutMs = 5000;
    };
    enum class Refusal {
        Full,          // max-connections workstations logged in
        AddressFull,   // the address holds max-connections-per-peer
        QueueFull,     // the queue full of connections whose turns come first
        WaitedTooLong, // QueueWaitMs in the queue
    };
    struct Decision {
        enum class What { Serve, Close, Refuse };
        What what = What::Refuse;
        Id member = 0;           // Serve: the connection's name from now on; Close: the one to close
        qintptr descriptor = -1; // Serve and Refuse: the connection's socket
        QString peer;
        Refusal refusal = Refusal::Full;
        int held = 0; // AddressFull: what the address holds
    };
    using Decisions = std::vector<Decision>;

    Admission(AddressStanding &standing, const LoginTimes &times, std::shared_ptr<const ServerClock> clock,
              Limits limits);

    // A connection came over the network from peer.
    Decisions arrive(qintptr descriptor, const QString &peer);
    // A connection came over this machine's local socket: served at once unless the server is full.
    Decisions arriveLocal(qintptr descriptor);
    // The member asked to log in.
    void asked(Id member);
    // The member's login waits for its password check or is in it (on), or no longer (the check over without a
    // login, the connection still open): the time between is left out of its wait.
    void checking(Id member, bool on);
    // The member logged in (also one told to close that logged in first).
    Decisions loggedIn(Id member);
    // The member ended; cameThrough: it logged in, or asked for the server's description only.
    Decisions ended(Id member, bool cameThrough);
    // Time passed: serves those with a place now, refuses those that waited too long.
    Decisions tick();
    // Empties the queue (the server stops), returning the sockets it held.
    std::vector<qintptr> takeQueued();

    bool queueEmpty() const { return m_queue.empty(); }
    int queued() const { return m_queue.size(); }
    int inPool() const;
    int loggedInCount() const { return m_loggedIn; }
    // The places the address holds: logged in, in the pool and queued.
    int heldBy(const QString &peer) const { return m_heldByPeer.value(peer) + m_queue.countFrom(peer); }

private:
    enum class State { Waiting, LoggedIn, Closing };
    struct Member {
        QString peer;
        qint64 cameAt = 0;
        State state = State::Waiting;
        bool local = false; // over this machine's local socket: in no pool, of no address
        bool asked = false; // asked to log in
        bool checking = false;
        qint64 waitsSince = 0; // cameAt; once it asked, its asking, moved on by the time its checks took since
        qint64 checkingSince = 0;

        bool inPool() const { return state == State::Waiting && !local; }
    };
    // The pool as it stands, and what it holds, read again once a member, a standing or a second has changed.
    struct Pooled {
        Id id = 0;
        qint64 waitsSince = 0;
        bool good = false; // holds a place by good standing
        bool asked = false;
        bool keeps = false;
        bool checking = false;
    };
    struct View {
        quint64 members = 0, standings = 0;
        qint64 at = 0;
        std::vector<Pooled> pool; // in the order they came
        TurnQueue::InPool inPool;
    };
    const View &view();
    void serve(Decisions &out);
    void leave(Member &m);
    void changed() { ++m_membersVersion; }

    AddressStanding &m_standing;
    const LoginTimes &m_times;
    std::shared_ptr<const ServerClock> m_clock;
    Limits m_limits;
    TurnQueue m_queue;
    std::unordered_map<Id, Member> m_members;
    QHash<QString, int> m_heldByPeer; // over the network, in the pool and logged in
    int m_loggedIn = 0;               // the local socket's included
    int m_live = 0;                   // every member not closing
    quint64 m_membersVersion = 1;
    quint64 m_views = 0;
    View m_view;
    Id m_next = 1;
};

} // namespace qvn::server
