#pragma once
// The pool of connections that have not logged in yet, and who gets a place in it when it is full.
//
// A place goes to a connection that makes progress: when the pool is full, the connection closed for a newcomer is
// the one that has waited longest without logging in, and never one younger than the time a login takes here
// (LoginTimes), so whoever can log in has the time to. Newcomers that find no such place wait their turn in a
// queue, served first to the addresses whose connections came through (logged in, or were answered what they
// asked): an address whose connections ended without that, closed for others, left to time out or refused their
// login, goes behind every address that has none. Some places are kept for addresses of no such connections within
// StandingMs, so that a workstation meets no wait behind the many addresses of a flood once they have had their
// turn; the others go back to the pool as newcomers of the rest take them.

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <array>
#include <optional>

namespace qvn::server {

// Connections that have not logged in yet: at most this many from one address, and this many in all beside the
// places kept for addresses in good standing. More from one address (an office behind one router logging in at
// once) or beyond the pool wait their turn in a queue, served as places come free; a connection that waited
// QueueWaitMs is closed with a word, and the queue holds MaxQueued in all.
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

class WaitingPool {
public:
    // A connection in the pool.
    struct Member {
        const void *connection = nullptr;
        QString peer;
        qint64 waitedMs = 0;
    };

    WaitingPool();

    // A connection from peer ended without coming through (see above).
    void noteUnfinished(const QString &peer);
    // How many connections from peer ended so within StandingMs; 0: the address is in good standing.
    int unfinished(const QString &peer) const;
    static constexpr qint64 StandingMs = 60000;

    // The members to close so that a newcomer from peer has a place: none when there is room, std::nullopt when
    // there are too few that have waited allowanceMs (the newcomer waits then). The longest waiting go first.
    std::optional<QList<const void *>> makeRoom(const QList<Member> &members, const QString &peer,
                                                qint64 allowanceMs) const;

private:
    struct Standing {
        int count = 0;
        qint64 last = 0;
    };
    QHash<QString, Standing> m_standing;
    QElapsedTimer m_clock;
};

} // namespace qvn::server
