/*
 * Keeps three tables under one mutex: when a login last came through from each address and for
 * which login id, when each login id last came through at each address, and what is counted
 * against each address. loggedIn clears the address's failures and stamps both login tables.
 * countAgainst starts its count again once StandingMs has passed since the last failure. of and
 * loggedInAt read the tables against the clock, so an entry older than StandingMs counts as absent
 * though it stays stored. Every write bumps the generation, so a reader can tell that what it read
 * before has gone stale.
 */
#include "platform/server/AddressStanding.h"

#include <QMutexLocker>

#include <algorithm>

namespace qvn::server {

namespace {

// Enough addresses to remember for any network the server serves.
constexpr qsizetype MaxRemembered = 4096;

// Room in a table of addresses for key: beyond MaxRemembered, those whose last word is older than StandingMs go
// first, then the oldest.
template <typename T, typename Last>
void makeRoomFor(QHash<QString, T> &table, const QString &key, qint64 now, Last last)
{
    // A table under the bound needs no room, and neither does one that already holds key, since
    // the insert then replaces that entry.
    if (table.size() < MaxRemembered || table.contains(key))
        return;
    // Stale entries go first: with StandingMs an hour, an address last seen 61 minutes ago is
    // dropped whatever its count.
    table.removeIf([&](const auto &it) { return now - last(it.value()) > AddressStanding::StandingMs; });
    if (table.size() >= MaxRemembered)
        table.erase(
            std::min_element(table.begin(), table.end(), [&](const T &a, const T &b) { return last(a) < last(b); }));
}

} // namespace

AddressStanding::AddressStanding(std::shared_ptr<const ServerClock> clock) : m_clock(std::move(clock)) {}

QString AddressStanding::loginKey(const QString &peer, const QString &login)
{
    // The newline separates peer from login. The login is trimmed and lower-cased, so " Bob" and
    // "bob" share one entry.
    return peer + u'\n' + login.trimmed().toLower();
}

void AddressStanding::loggedIn(const QString &peer, const QString &login)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_clock->nowMs();
    // A login forgets every failure counted against the address.
    m_against.remove(peer);
    makeRoomFor(m_loggedIn, peer, now, [](const Login &l) { return l.at; });
    m_loggedIn.insert(peer, {now, login.trimmed().toLower()});
    const QString key = loginKey(peer, login);
    makeRoomFor(m_logins, key, now, [](qint64 at) { return at; });
    m_logins.insert(key, now);
    m_generation.fetch_add(1, std::memory_order_release);
}

void AddressStanding::countAgainst(const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_clock->nowMs();
    makeRoomFor(m_against, peer, now, [](const Against &a) { return a.last; });
    Against &a = m_against[peer];
    // A failure more than StandingMs after the previous one starts the count again at one.
    if (now - a.last > StandingMs)
        a.count = 0;
    ++a.count;
    a.last = now;
    m_generation.fetch_add(1, std::memory_order_release);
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
    // The third failure after a login (FailuresEndingStanding is 3) ends good standing even within
    // the hour.
    s.good = in != m_loggedIn.constEnd() && now - in->at <= StandingMs && s.against < FailuresEndingStanding;
    if (s.good)
        s.earnedBy = in->login;
    return s;
}

bool AddressStanding::loggedInAt(const QString &peer, const QString &login) const
{
    QMutexLocker lock(&m_mutex);
    const auto in = m_logins.constFind(loginKey(peer, login));
    return in != m_logins.constEnd() && m_clock->nowMs() - *in <= StandingMs;
}

} // namespace qvn::server
