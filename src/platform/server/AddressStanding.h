#pragma once
// The standing of each address the server has seen, and what each login id earned at an address.
//
// What a login earns, it earns for the login id that made it, at the address it came from, with its password (or the
// token of a password login made there):
// - the address is in good standing for StandingMs (an hour), until FailuresEndingStanding of its connections fail
//   after that login: its connections go ahead of those of every address without, and places of the pool are kept
//   for them (Admission.h). The standing is the login id's: the places it holds over all the addresses where that id
//   earned it are bounded as one address's are (GoodPlacesPerLogin), so one password known at a crowd of addresses
//   buys that crowd no more than one office has;
// - that login id, at that address, is spared the turns and the back-off that guessers elsewhere earned the login
//   id, and its password is checked first (LoginThrottle); another login id at the address earns nothing by it.
//
// Counted against an address is each of its connections that took a place in the pool and ended without coming
// through (closed for others, left to time out, refused its login). What counts is forgotten once a login earns the
// address good standing (loggedIn: with a password there, or the token of a password login made there; a token of a
// login made elsewhere earns nothing and forgets nothing), or StandingMs after the last. Safe to use from any thread.

#include "platform/server/ServerClock.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>

namespace qvn::server {

class AddressStanding {
public:
    static constexpr qint64 StandingMs = 60 * 60 * 1000;
    // Failures after its last login that end an address's good standing: a mistyped password or two, a workstation
    // switched off while it logged in, keep it; a flood from there does not.
    static constexpr int FailuresEndingStanding = 3;
    // Places of the pool held by good standing, over every address where one login id earned it: one address's
    // most in the pool (MaxWaitingPerPeer).
    static constexpr int GoodPlacesPerLogin = 4;

    struct Standing {
        bool good = false; // a login came through from the address within StandingMs, and few failed since
        int against = 0;   // connections counted against it since, within StandingMs of the last
        QString earnedBy;  // good: the lower-case login id whose login last gave the address its standing

        // The standings in the order of their turns (Admission.h), the first first.
        enum class Tier { Good, NothingAgainst, SomethingAgainst };

        // Whether the address's connections have the places kept beside the pool.
        bool keepsPlaces() const { return good || against == 0; }
        Tier tier() const { return good ? Tier::Good : against == 0 ? Tier::NothingAgainst : Tier::SomethingAgainst; }
        // The standing a connection of the address has when its login id's standing holds `held` places already:
        // beyond the bound it is that of an address without good standing.
        Standing within(int held) const
        {
            Standing s = *this;
            if (good && held >= GoodPlacesPerLogin) {
                s.good = false;
                s.earnedBy.clear();
            }
            return s;
        }
    };

    explicit AddressStanding(std::shared_ptr<const ServerClock> clock = std::make_shared<ServerClock>());
    // login logged in at peer with its password, or with the token of a password login made at peer.
    void loggedIn(const QString &peer, const QString &login);
    // A connection of peer took a place and ended without coming through.
    void countAgainst(const QString &peer);
    Standing of(const QString &peer) const;
    // Whether login logged in at peer within StandingMs (see loggedIn).
    bool loggedInAt(const QString &peer, const QString &login) const;
    // Changes with every login and failure noted: what was read of the standings before holds while it stays (and
    // the hour of a standing has not run out meanwhile).
    quint64 generation() const { return m_generation.load(std::memory_order_acquire); }

private:
    struct Against {
        int count = 0;
        qint64 last = 0;
    };
    struct Login {
        qint64 at = 0;
        QString login; // lower-case
    };
    static QString loginKey(const QString &peer, const QString &login);

    std::shared_ptr<const ServerClock> m_clock;
    mutable QMutex m_mutex;
    QHash<QString, Login> m_loggedIn; // peer -> when a login last came through from it, and whose
    QHash<QString, qint64> m_logins;  // peer and lower-case login id -> when that login id last came through there
    QHash<QString, Against> m_against;
    std::atomic<quint64> m_generation{1};
};

} // namespace qvn::server
