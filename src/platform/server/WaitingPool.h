#pragma once
// The pool of connections that have not logged in yet, the queue in which newcomers wait their turn for it, and
// the standing of the addresses they come from.
//
// What a login earns, it earns for the login id that made it, at the address it came from, with its password:
// - the address is in good standing for StandingMs (an hour), unless FailuresEndingStanding of its connections fail
//   after that login: its connections go ahead of those of every address without, in the queue and in the pool,
//   where places of their own (GoodStandingPlaces) are kept for them, so that a real user meets no flood in the way;
// - that login id, at that address, is spared the turns and the back-off that guessers elsewhere earned the login
//   id, and its password is checked first (LoginThrottle); another login id at the address earns nothing by it.
// A login with a token earns again what its password login earned, at the address that login came from, and nothing
// anywhere else: one password lends no standing to a crowd of addresses.
//
// Counted against an address is each of its connections that took a place and ended without coming through (closed
// for others, left to time out, refused its login); a connection refused at a full queue, or that waited its time in
// the queue, took nothing and counts nothing, so that an office whose workstations all retry at once does not sink
// behind a flood's addresses. What counts is forgotten once a connection of the address logs in, or StandingMs after
// the last. The addresses with nothing against them go before those with something; within one standing every address
// has its turn, however many connections it sends: a connection goes before those of addresses with more of theirs in
// the pool and ahead in the queue, then before those whose addresses have waited less long (an address refused at a
// full queue has waited from then, its connections in the queue from when they came). A connection that asked only
// for the server's description counts neither way.
//
// A place in the pool goes to a connection that makes progress: when the pool is full, the connection closed for a
// newcomer is the one that has waited longest without logging in, never one younger than the time a login takes
// here (LoginTimes), so whoever can log in has the time to, and never one of an address in good standing for a
// newcomer of an address without. Some places are kept for addresses in good standing or with nothing against them,
// so that a workstation meets no wait behind the many addresses of a flood once they have had their turn; the
// others go back to the pool as newcomers of the rest take them.

#include "platform/server/ServerClock.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qvn::server {

// Connections that have not logged in yet: at most this many from one address, and this many in all beside the
// places kept for addresses in good standing or with nothing against them, and those kept for addresses in good
// standing alone. More from one address (an office behind one router logging in at once) or beyond the pool wait
// their turn in a queue, served as places come free; a connection that waited QueueWaitMs is closed with a word, and
// the queue holds MaxQueued in all.
inline constexpr int MaxWaitingPerPeer = 4;
inline constexpr int MaxWaiting = 64;
inline constexpr int KeptWaitingPlaces = 16;
inline constexpr int GoodStandingPlaces = 8;
inline constexpr int MaxQueued = 256;
inline constexpr int QueueWaitMs = 10000;

// How long a login takes here: from a connection's start to its login granted, the waits the login throttle made
// it take left out (they have a bound of their own). Safe to use from any thread.
class LoginTimes {
public:
    // The time no connection that has not logged in is closed for another before: a login id's longest back-off
    // (which a real user may meet while others guess at it), and three times the middle of the recent logins'
    // times, at least MinAllowanceMs and at most the login time.
    static constexpr qint64 MinAllowanceMs = 3000;

    void note(qint64 ms);
    qint64 allowanceMs(qint64 loginTimeoutMs) const;

private:
    static constexpr int Kept = 16;
    mutable QMutex m_mutex;
    std::array<qint64, Kept> m_recent{};
    int m_count = 0;
    int m_next = 0;
};

// The standing of each address, and what each login id earned at an address, over every connection of a server (see
// above). Safe to use from any thread.
class AddressStanding {
public:
    static constexpr qint64 StandingMs = 60 * 60 * 1000;
    // Failures after its last login that end an address's good standing: a mistyped password or two, a workstation
    // switched off while it logged in, keep it; a flood from there does not.
    static constexpr int FailuresEndingStanding = 3;

    struct Standing {
        bool good = false; // a login came through from the address within StandingMs, and few failed since
        int against = 0;   // connections counted against it since, within StandingMs of the last
        // Whether the address's newcomers have the places kept beside the pool.
        bool keepsPlaces() const { return good || against == 0; }
        // The order of the standings: good first (0), then nothing against (1), then the rest (2).
        int tier() const { return good ? 0 : against == 0 ? 1 : 2; }
    };

    explicit AddressStanding(std::shared_ptr<const ServerClock> clock = std::make_shared<ServerClock>());
    // login logged in at peer with its password, or with the token of a password login made at peer.
    void loggedIn(const QString &peer, const QString &login);
    // A connection of peer took a place and ended without coming through.
    void countAgainst(const QString &peer);
    Standing of(const QString &peer) const;
    // Whether login logged in at peer within StandingMs (see loggedIn).
    bool loggedInAt(const QString &peer, const QString &login) const;

private:
    struct Against {
        int count = 0;
        qint64 last = 0;
    };
    static QString loginKey(const QString &peer, const QString &login);

    std::shared_ptr<const ServerClock> m_clock;
    mutable QMutex m_mutex;
    QHash<QString, qint64> m_loggedIn; // peer -> when a login last came through from it
    QHash<QString, qint64> m_logins;   // peer and lower-case login id -> when that login id last came through there
    QHash<QString, Against> m_against;
};

// A connection in the pool.
struct PoolMember {
    const void *connection = nullptr;
    qint64 waitedMs = 0;
    bool good = false; // of an address in good standing
};

// The members to close so that a newcomer of an address of that standing has a place: none when there is room,
// std::nullopt when there are too few it may take the place of (the newcomer waits then). The longest waiting go
// first.
std::optional<QList<const void *>> makeRoom(const QList<PoolMember> &members, const AddressStanding::Standing &newcomer,
                                            qint64 allowanceMs);

// The newcomers waiting for a place in the pool (used from the server's thread only).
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
        AddressStanding::Standing standing;
        int ahead; // the address's connections in the pool, and ahead of this one in the queue
    };
    // How many connections of each address are in the pool.
    using InPool = QHash<QString, int>;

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
    std::deque<Queued> takeAll() { return std::exchange(m_queued, {}); }

    bool empty() const { return m_queued.empty(); }
    int size() const { return int(m_queued.size()); }
    int countFrom(const QString &peer) const;

private:
    void refused(const Queued &q);

    AddressStanding &m_standing;
    std::shared_ptr<const ServerClock> m_clock;
    std::deque<Queued> m_queued;           // in the order they came
    QHash<QString, qint64> m_refusedSince; // address -> when it was first refused at the full queue, since a place
};

} // namespace qvn::server
