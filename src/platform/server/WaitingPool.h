#pragma once
// The pool of connections that have not logged in yet, the queue in which newcomers wait their turn for it, and
// the standing of the addresses they come from.
//
// An address is in good standing while a connection of it has logged in within StandingMs (an hour): its newcomers
// go ahead of those of every address without, in the queue and at a full one, where one of them takes the place of
// a connection queued from an address without. Counted against an address is each of its connections that ended
// without coming through (closed for others, left to time out, refused its login) and each refused at a full
// queue; that is forgotten once one of its connections logs in, or StandingMs after the last. Among addresses
// without good standing, those with less against them go first; within one standing, the connections go in the
// order they came. A connection that asked only for the server's description counts neither way.
//
// A place in the pool goes to a connection that makes progress: when the pool is full, the connection closed for a
// newcomer is the one that has waited longest without logging in, never one younger than the time a login takes
// here (LoginTimes), so whoever can log in has the time to, and never one of an address in good standing for a
// newcomer of an address without. Some places are kept for addresses in good standing or with nothing against them,
// so that a workstation meets no wait behind the many addresses of a flood once they have had their turn; the
// others go back to the pool as newcomers of the rest take them.

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <array>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace qvn::server {

// Connections that have not logged in yet: at most this many from one address, and this many in all beside the
// places kept for addresses in good standing or with nothing against them. More from one address (an office behind
// one router logging in at once) or beyond the pool wait their turn in a queue, served as places come free; a
// connection that waited QueueWaitMs is closed with a word, and the queue holds MaxQueued in all.
inline constexpr int MaxWaitingPerPeer = 4;
inline constexpr int MaxWaiting = 64;
inline constexpr int KeptWaitingPlaces = 16;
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

// The standing of each address, over every connection of a server (see above). Safe to use from any thread.
class AddressStanding {
public:
    static constexpr qint64 StandingMs = 60 * 60 * 1000;

    struct Standing {
        bool good = false; // a connection of the address logged in within StandingMs
        int against = 0;   // connections counted against it since, within StandingMs of the last
        // Whether the address's newcomers have the places kept beside the pool.
        bool keepsPlaces() const { return good || against == 0; }
        // Whether the address's connections have their turn before those of an address of the other standing.
        bool before(const Standing &other) const { return good != other.good ? good : against < other.against; }
    };

    AddressStanding();
    // A connection of peer logged in.
    void loggedIn(const QString &peer);
    // A connection of peer ended without coming through, or was refused at a full queue.
    void countAgainst(const QString &peer);
    Standing of(const QString &peer) const;

private:
    struct Against {
        int count = 0;
        qint64 last = 0;
    };
    mutable QMutex m_mutex;
    QElapsedTimer m_clock;
    QHash<QString, qint64> m_loggedIn; // peer -> when a connection of it last logged in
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
        QElapsedTimer since;
    };
    struct Turn {
        const Queued *queued;
        AddressStanding::Standing standing;
    };

    explicit TurnQueue(AddressStanding &standing) : m_standing(standing) {}

    // Queues a newcomer. At a full queue the connection of the address least in standing, the latest of those,
    // gives its place to a newcomer of an address in better standing; else the newcomer is refused. The one
    // refused, counted against its address, is returned to be told so.
    std::optional<Queued> arrive(Queued newcomer);
    // Those that waited QueueWaitMs, taken out of the queue and counted against their addresses.
    std::vector<Queued> takeOverdue();
    // The queued connections in their turn: by the standing of their addresses, then in the order they came.
    std::vector<Turn> inTurn() const;
    // Takes out the connections served (by descriptor).
    void remove(const QList<qintptr> &served);
    // Empties the queue, returning what it held.
    std::deque<Queued> takeAll() { return std::exchange(m_queued, {}); }

    bool empty() const { return m_queued.empty(); }
    int size() const { return int(m_queued.size()); }
    int countFrom(const QString &peer) const;

private:
    AddressStanding &m_standing;
    std::deque<Queued> m_queued; // in the order they came
};

} // namespace qvn::server
