#pragma once
// What slows password guessing down without keeping real users out.
//
// Failed logins are counted per login id and per peer address; a login checked after them waits
// first, the longer the more failures (doubling, capped), and the counts are forgotten once the
// guessing has stopped for a while. An address waits long (a guesser there is slowed to a few
// guesses a minute per connection it may hold), a login id only briefly (guessers elsewhere slow
// a real user's login by at most a second, well within the login time).
//
// The back-off of a login id is one for every attempt on it: attempts from addresses that have
// failed take turns, spaced by the id's back-off, so that guessers at many addresses together are
// checked no more often than one would be. An address that has not failed waits out the id's
// back-off on its own, so the real user does not queue behind the guessers; where the login id
// itself logged in lately with its password (AddressStanding::loggedInAt), its attempts wait for
// the address's own failures only, since the guessers elsewhere are not its doing. What another
// login id earned at that address counts for nothing here: a password of one user does not make
// the guessing of another's faster.
//
// Checking a password takes a hash slot: at most one at a time for each address, and as many in all as the process
// hashes at once (db::PasswordHashesAtOnce, 64 MiB each), so one address cannot take every slot; and one login id
// holds at most one for its checks where it logged in lately and one for the others, so one password tried at a crowd
// of addresses, right or wrong, and even where it logged in with it before, leaves a slot to everyone else. The slots
// go to the checks of a login id at an address where it logged in lately first, then to those of a login id without
// recent failures, then to the rest (the guessed login ids): no check waits for a slot behind one of a later rank.
// Among the rest, the checks of addresses that have not failed go first, so that a workstation new to the server is
// not checked after every guess of a crowd of addresses (each fails at its first). Within that, each login id has its
// turn however many checks it asked for: the checks of the login id whose last check (of the same kind: where it
// logged in lately, or not) took a slot longest ago go first, those of one never checked before all, and then in the
// order they asked. So one password tried at a crowd of addresses where it never logged in, right or wrong, is checked
// one address after another, each behind the first check of a workstation never seen. The rest take one slot less
// than there are, so that a check of the first two ranks finds one free, or one the first two hold. How long the
// checks before one would hold its slot at the pace of the recent checks (checksAheadMs) tells the server whether a
// login may hold its place while it waits for its check (Admission.h).
//
// Safe to use from every connection's thread.

#include "platform/server/ServerClock.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <memory>

namespace qvn::server {

class LoginThrottle {
public:
    // Failures the waits start after, their first waits and their caps.
    static constexpr int FreeFailures = 3;
    static constexpr qint64 AddressFirstWaitMs = 250;
    static constexpr qint64 AddressMaxWaitMs = 3000;
    static constexpr qint64 LoginFirstWaitMs = 100;
    static constexpr qint64 LoginMaxWaitMs = 1000;
    // Failures are forgotten this long after the last one.
    static constexpr qint64 ForgetAfterMs = 10 * 60 * 1000;

    explicit LoginThrottle(std::shared_ptr<const ServerClock> clock = std::make_shared<ServerClock>());

    // How long a login of this id from this address waits before its password is checked.
    qint64 waitMs(const QString &login, const QString &peer);
    // The same for an attempt about to wait: its turn among the attempts on the id is taken, so the
    // next one waits longer. -1 (and no turn taken) when its turn would come later than mostMs.
    // earned: the login id logged in at this address lately (see above).
    qint64 takeTurn(const QString &login, const QString &peer, bool earned, qint64 mostMs);
    void failed(const QString &login, const QString &peer);
    // An attempt from peer that was not checked within the login time (no hash slot came free, or its turn was too
    // far off) counts against the address as a failure does: a crowd of fresh addresses each guessing once would
    // otherwise keep every hash slot busy and the others out, and never take turns.
    void unchecked(const QString &peer);

    // Takes a hash slot for a check of login from peer, waiting while that peer holds one, all are
    // taken, or a check of an earlier turn waits for one (see above); false when the deadline passed
    // first, or giveUp (when given) was set meanwhile.
    bool takeHashSlot(const QString &peer, const QString &login, bool earned, const QDeadlineTimer &deadline,
                      const std::atomic<bool> *giveUp = nullptr);
    void releaseHashSlot(const QString &peer);
    // The same without waiting, for one that looks again itself as slots come free: a ticket for the check in its
    // turn, then whether the slot is taken now (the ticket is done with then), or the ticket withdrawn.
    quint64 askForHashSlot(const QString &peer, const QString &login, bool earned);
    bool takeHashSlotNow(quint64 ticket);
    void withdrawHashSlot(quint64 ticket);
    // How many checks wait for a hash slot now.
    int checksWaiting() const;
    // How long the checks that would go before a check of login from peer asked now hold the one slot they share
    // with it, at the pace of the recent checks: those of the login id of the same kind (where it logged in lately,
    // or not), which have one slot between them, and, for a guessed login id, every check of the rest, which have
    // one between them too. Its check takes its slot no sooner; 0 before any check was made.
    qint64 checksAheadMs(const QString &login, const QString &peer, bool earned);

private:
    struct Failures {
        int count = 0;
        qint64 last = 0;
    };
    // The order in which checks have the hash slots.
    enum class Rank { Earned, UnguessedLogin, Rest };
    // A check waiting for a hash slot.
    struct Waiting {
        quint64 asked = 0; // in the order they asked
        Rank rank = Rank::Rest;
        QString peer;
        QString login; // lower-case
    };
    // A check that holds a slot.
    struct Hashing {
        Rank rank = Rank::Rest;
        QString login; // lower-case
        qint64 since = 0;
    };
    // Whether check goes before other: by rank; among the checks of a guessed login id, those of addresses that have
    // not failed (so far: a guessing address fails at its first check) before the others; then the login id whose
    // last check took a slot longest ago; then in the order asked.
    bool before(const Waiting &check, const Waiting &other) const;
    // When the last check of the login id of that kind took a slot (in checks taken; 0 for none remembered).
    quint64 lastTaken(const QString &login, Rank rank) const;
    static QString turnKey(const QString &login, Rank rank);
    bool hasFailed(const QString &peer) const;
    static qint64 backoff(int failures, qint64 first, qint64 most);
    int failuresOf(QHash<QString, Failures> &table, const QString &key, qint64 now);
    void note(QHash<QString, Failures> &table, const QString &key, qint64 now);
    // Whether a slot is free for the check, its turn left aside; and whether its turn has come too.
    bool slotFree(const Waiting &check) const;
    bool slotFor(const Waiting &check) const;
    Rank rankOf(const QString &login, bool earned);
    quint64 askLocked(const QString &peer, const QString &login, bool earned);
    // The middle of the times the recent checks held their slots.
    qint64 paceMs() const;
    bool takeLocked(quint64 ticket);

    mutable QMutex m_mutex;
    QWaitCondition m_slotFreed;
    std::shared_ptr<const ServerClock> m_clock;
    QHash<QString, Failures> m_byLogin;
    QHash<QString, Failures> m_byPeer;
    QHash<QString, qint64> m_nextTurn; // lower-case login id -> when its next turn may be (clock ms)
    QHash<QString, Hashing> m_hashing; // peer -> its check that holds a slot
    QList<Waiting> m_waiting;
    quint64 m_asked = 0;
    QHash<QString, quint64> m_lastTaken; // turnKey -> the number of the check of that login id that last took a slot
    quint64 m_taken = 0;                 // checks that took a slot
    std::deque<qint64> m_held;           // how long the recent checks held their slots, the oldest first
    int m_slotsTaken = 0;
    int m_slotsOfTheRest = 0;
};

// Holds a hash slot for its life.
class HashSlot {
public:
    HashSlot(LoginThrottle &throttle, const QString &peer, const QString &login, bool earned,
             const QDeadlineTimer &deadline, const std::atomic<bool> *giveUp = nullptr)
        : m_throttle(throttle), m_peer(peer), m_held(throttle.takeHashSlot(peer, login, earned, deadline, giveUp))
    {
    }
    ~HashSlot()
    {
        if (m_held)
            m_throttle.releaseHashSlot(m_peer);
    }
    HashSlot(const HashSlot &) = delete;
    HashSlot &operator=(const HashSlot &) = delete;
    bool held() const { return m_held; }

private:
    LoginThrottle &m_throttle;
    QString m_peer;
    bool m_held;
};

} // namespace qvn::server
