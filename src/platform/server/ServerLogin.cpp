// The greeting and the login of a connection (see Protocol.h): nothing but these is served
// before a login is granted, and every secret of them comes inside the encrypted stream the
// greeting keyed.

#include "platform/server/ServerConnection.h"

#include "platform/proto/Protocol.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QThread>

#include <optional>

#include <sodium.h>

namespace qvn::server {

using db::DbError;
using proto::ProtocolError;
using proto::Reader;
using proto::Status;

namespace {

QByteArray tokenHash(const QByteArray &token)
{
    QByteArray hash(crypto_generichash_BYTES, '\0');
    crypto_generichash(reinterpret_cast<unsigned char *>(hash.data()), size_t(hash.size()),
                       reinterpret_cast<const unsigned char *>(token.constData()), size_t(token.size()), nullptr, 0);
    return hash;
}

} // namespace

void SessionTokens::keepIn(const QString &file)
{
    QMutexLocker lock(&m_mutex);
    m_file = file;
    if (!m_clock.isValid())
        m_clock.start();
    QFile in(file);
    if (in.open(QIODevice::ReadOnly)) {
        // hash (hex), pwords row, login, the address the login came from: one a line (a file of an older server has
        // no address)
        while (!in.atEnd()) {
            const QList<QByteArray> parts = in.readLine().trimmed().split('\t');
            if (parts.size() != 3 && parts.size() != 4)
                continue;
            bool ok = false;
            const qint64 row = parts[1].toLongLong(&ok);
            const QByteArray hash = QByteArray::fromHex(parts[0]);
            if (ok && hash.size() == crypto_generichash_BYTES && !m_uses.contains(hash))
                m_uses.insert(hash, Use{db::SessionUser{QString::fromUtf8(parts[2]), row},
                                        QString::fromUtf8(parts.value(3)), 0, m_clock.elapsed() + m_graceMs});
        }
    }
    save();
}

void SessionTokens::save()
{
    if (m_file.isEmpty())
        return;
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    QSaveFile out(m_file);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (auto it = m_uses.cbegin(); it != m_uses.cend(); ++it)
        out.write(it.key().toHex() + '\t' + QByteArray::number(it.value().user.row) + '\t' +
                  it.value().user.login.toUtf8() + '\t' + it.value().origin.toUtf8() + '\n');
    out.commit();
}

void SessionTokens::dropEnded(qint64 now)
{
    if (!m_clock.isValid())
        m_clock.start();
    if (m_uses.removeIf([now](const auto &it) { return it.value().connections <= 0 && it.value().endsAt <= now; }))
        save();
}

QByteArray SessionTokens::grant(const db::SessionUser &user, const QString &origin, Full *full)
{
    const QByteArray token = proto::randomBytes(proto::SessionTokenSize);
    QMutexLocker lock(&m_mutex);
    const QString key = userKey(user);
    if (m_byUser.value(key) >= m_maxUserConnections) {
        if (full)
            *full = Full::User;
        return {};
    }
    ++m_byUser[key];
    dropEnded(m_clock.isValid() ? m_clock.elapsed() : 0);
    m_uses.insert(tokenHash(token), Use{user, origin, 1, 0});
    save();
    return token;
}

std::optional<db::SessionUser> SessionTokens::take(const QByteArray &token, Full *full, QString *origin)
{
    QMutexLocker lock(&m_mutex);
    dropEnded(m_clock.isValid() ? m_clock.elapsed() : 0);
    const auto it = m_uses.find(tokenHash(token));
    if (it == m_uses.end())
        return std::nullopt;
    const QString key = userKey(it->user);
    const Full reason = it->connections >= m_maxConnections           ? Full::Login
                        : m_byUser.value(key) >= m_maxUserConnections ? Full::User
                                                                      : Full::No;
    if (reason != Full::No) {
        if (full)
            *full = reason;
        return std::nullopt;
    }
    ++it->connections;
    ++m_byUser[key];
    if (origin)
        *origin = it->origin;
    return it->user;
}

void SessionTokens::release(const QByteArray &token)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_uses.find(tokenHash(token));
    if (it == m_uses.end())
        return;
    const auto held = m_byUser.find(userKey(it->user));
    if (held != m_byUser.end() && --*held <= 0)
        m_byUser.erase(held);
    if (--it->connections <= 0) {
        if (!m_clock.isValid())
            m_clock.start();
        it->connections = 0;
        it->endsAt = m_clock.elapsed() + m_graceMs;
    }
}

void ServerConnection::handleHello(quint32 id, bool, Reader &r)
{
    if (m_greeted)
        throw DbError(DbError::Kind::State, QStringLiteral("The connection has already greeted the server"));
    const quint32 magic = r.u32();
    if (magic != proto::HelloMagic)
        throw ProtocolError("the greeting is not one of this program");
    const quint16 version = r.u16();
    if (version != proto::ProtocolVersion) {
        replyError(id, DbError(DbError::Kind::Connection,
                               QStringLiteral("The server %1 speaks protocol version %2, the program version %3")
                                   .arg(m_shared->serverName)
                                   .arg(proto::ProtocolVersion)
                                   .arg(version)));
        m_close = true;
        m_closeReason = QStringLiteral("protocol version %1 not spoken").arg(version);
        return;
    }
    const QString alias = r.str();
    const QByteArray clientKey = r.bytes().toByteArray();
    r.expectEnd();
    if (clientKey.size() != proto::PublicKeySize)
        throw ProtocolError("a greeting without the workstation's key");
    if (!alias.isEmpty() && !m_shared->aliases.contains(alias, Qt::CaseInsensitive)) {
        replyError(id, DbError(DbError::Kind::NotFound,
                               QStringLiteral("The server %1 does not serve the database alias \"%2\"")
                                   .arg(m_shared->serverName, alias),
                               {}, alias));
        m_close = true;
        m_closeReason = QStringLiteral("asked for the unknown alias \"%1\"").arg(alias);
        return;
    }
    m_greeted = true;
    proto::KeyPair oneTime = proto::KeyPair::generate();
    const proto::Handshake handshake{
        alias, clientKey, m_shared->serverName, m_shared->aliases, m_shared->keys.publicKey, oneTime.publicKey};
    beginReply(id, Status::Ok);
    m_writer.u16(proto::ProtocolVersion);
    m_writer.str(handshake.serverName);
    m_writer.strs(handshake.aliases);
    m_writer.bytes(handshake.serverKey);
    m_writer.bytes(handshake.serverOneTimeKey);
    endReply();
    if (alias.isEmpty()) {
        m_cameThrough.store(true);
        m_close = true;
        m_closeReason = QStringLiteral("description sent");
        return;
    }
    if (!proto::channelEncryption())
        return;
    // The answer is the last frame in clear; from here both directions are the encrypted stream.
    m_clearOut.append(m_out);
    m_out.clear();
    const bool keyed = m_secure.startAsServer(m_shared->keys, oneTime, handshake);
    oneTime.wipeSecret();
    if (!keyed)
        throw ProtocolError("a workstation key that cannot be one");
}

void ServerConnection::handleLogin(quint32 id, bool, Reader &r)
{
    if (m_session)
        throw DbError(DbError::Kind::State, QStringLiteral("The connection has already logged in"));
    // From here on the connection makes progress: it has the time a login takes before its place goes to another.
    if (m_askedMs < 0) {
        m_askedMs = ageMs();
        emit askedToLogIn();
    }
    const quint8 kind = r.u8();
    const QString login = r.str();
    QByteArray secret = r.bytes().toByteArray();
    const QString workstation = r.str();
    r.expectEnd();

    std::unique_ptr<db::SessionBackend> engineSession = m_shared->engine->createSession();
    // A login or user that holds the most connections allowed takes no more; the message names the setting that
    // allows more.
    auto refuseFull = [&](SessionTokens::Full full) {
        const bool ofLogin = full == SessionTokens::Full::Login;
        const int most = ofLogin ? m_shared->tokens.maxConnections() : m_shared->tokens.maxUserConnections();
        m_close = true;
        m_closeReason = ofLogin ? QStringLiteral("login at its %1 connections").arg(most)
                                : QStringLiteral("user at its %1 connections").arg(most);
        m_shared->logRefusal(
            m_peer, QStringLiteral("Refused a connection of \"%1\" from %2: %3 already holds %4 "
                                   "connections")
                        .arg(login, m_peer,
                             ofLogin ? QStringLiteral("its login") : QStringLiteral("the user over all its logins"))
                        .arg(most));
        throw DbError(DbError::Kind::Denied,
                      ofLogin ? QStringLiteral("This login already holds %1 connections to the server %2, the most one "
                                               "login may hold at once (max-connections-per-login); close some of its "
                                               "windows and try again")
                                    .arg(most)
                                    .arg(m_shared->serverName)
                              : QStringLiteral("The user %1 already holds %2 connections to the server %3 over all "
                                               "its logins, the most one user may hold at once "
                                               "(max-connections-per-user); close some of its windows or log out at "
                                               "another workstation, and try again")
                                    .arg(login.trimmed())
                                    .arg(most)
                                    .arg(m_shared->serverName));
    };
    auto refuse = [&](db::LoginRefusal refusal, const QString &why) {
        beginReply(id, Status::Ok);
        m_writer.u8(quint8(refusal));
        endReply();
        m_close = true;
        m_closeReason = QStringLiteral("login refused");
        m_shared->logRefusal(m_peer, QStringLiteral("Refused the login of \"%1\" from %2: %3").arg(login, m_peer, why));
    };
    bool earnedStanding = false;
    if (kind == proto::LoginWithPassword) {
        QString password = QString::fromUtf8(secret);
        sodium_memzero(secret.data(), size_t(secret.size()));
        // Guessing is slowed: the wait its failures earned first (its turn among the attempts on the login id),
        // then a hash slot of this address's own. An attempt whose turn would not leave time for the check within
        // the login time waits that time out all the same and is answered as busy, so that a guesser gains nothing
        // by coming again; an attempt not checked counts against its address as a failure does. A login id that
        // logged in from this address lately takes no turn among its guessers and is checked before them.
        const QDeadlineTimer deadline(m_shared->loginTimeoutMs);
        const bool earned = m_kind == Kind::Tcp && m_shared->standing.loggedInAt(m_peer, login);
        const qint64 turn = m_shared->throttle.takeTurn(login, m_peer, earned,
                                                        deadline.remainingTime() - LoginThrottle::LoginMaxWaitMs);
        // An attempt to be checked holds its place from here until it is answered: however many checks of others
        // there are ahead of it, it is not closed for a newcomer while it waits for its own or is in it. One whose
        // check would not come within the login time even at the pace of the recent checks (those of its login id,
        // or of the guessed ones, before it: one slot between them) holds its place from its check on only, and one
        // that waits the login time out unchecked holds nothing of its own: a crowd trying one password at once would
        // otherwise hold the pool for the login time. One given up before is not checked.
        bool own = turn >= 0 &&
                   turn + m_shared->throttle.checksAheadMs(login, m_peer, earned) < deadline.remainingTime() &&
                   claimPlace();
        if (own)
            emit checkingPassword(true);
        auto checkOver = qScopeGuard([this, &own] {
            if (!own)
                return;
            releasePlace();
            emit checkingPassword(false);
        });
        QDeadlineTimer waited(turn < 0 ? deadline : QDeadlineTimer(turn));
        QElapsedTimer throttled;
        throttled.start();
        while (!waited.hasExpired() && !m_stop.load())
            QThread::msleep(quint64(qMin<qint64>(waited.remainingTime(), 50)));
        const auto busy = [&](const QString &why) {
            m_close = true;
            m_closeReason = why;
            throw DbError(DbError::Kind::Busy, QStringLiteral("The server is busy; log in again"));
        };
        std::optional<HashSlot> slot;
        if (turn >= 0 && !m_stop.load())
            slot.emplace(m_shared->throttle, m_peer, login, earned, deadline, &m_stop);
        if (slot && slot->held() && !own && claimPlace()) {
            own = true;
            emit checkingPassword(true);
        }
        if (!slot || !slot->held() || !own || m_stop.load()) {
            m_shared->throttle.unchecked(m_peer);
            password.fill(QChar(0));
            busy(slot && slot->held() ? QStringLiteral("told to go before its password was checked")
                                      : QStringLiteral("no password check within the login time"));
        }
        // The turn and the slot are the throttle's waits: a crowd logging in with one password would otherwise make
        // the time a login takes here as long as it likes, and with it how long the pool's places are held.
        const qint64 throttledMs = throttled.elapsed();
        const db::LoginCheck check = db::checkLogin(*engineSession, {login, password, workstation, {}},
                                                    db::kLoginTimeoutMs);
        password.fill(QChar(0));
        if (check.refusal == db::LoginRefusal::LoginNotFound || check.refusal == db::LoginRefusal::PasswordNotValid)
            m_shared->throttle.failed(login, m_peer);
        switch (check.refusal) {
        case db::LoginRefusal::None: break;
        case db::LoginRefusal::LoginNotFound: return refuse(check.refusal, QStringLiteral("login id not found"));
        case db::LoginRefusal::LoggedInElsewhere:
            return refuse(check.refusal, QStringLiteral("logged in at another workstation"));
        case db::LoginRefusal::PasswordNotValid: return refuse(check.refusal, QStringLiteral("password not valid"));
        }
        // The server stopping while the password was checked: no login is granted on a connection about to close.
        if (m_stop.load())
            busy(QStringLiteral("the server stopping while its password was checked"));
        SessionTokens::Full full = SessionTokens::Full::No;
        m_token = m_shared->tokens.grant(check.user, m_peer, &full);
        if (m_token.isEmpty())
            refuseFull(full);
        m_user = check.user;
        m_shared->loginTimes.note(ageMs() - m_askedMs - throttledMs, m_peer, login);
        checkOver.dismiss();
        earnedStanding = true;
    } else if (kind == proto::LoginWithToken) {
        if (m_stop.load() || !claimPlace()) {
            m_close = true;
            m_closeReason = QStringLiteral("told to go as it logged in");
            throw DbError(DbError::Kind::Busy, QStringLiteral("The server is busy; log in again"));
        }
        SessionTokens::Full full = SessionTokens::Full::No;
        QString origin;
        const std::optional<db::SessionUser> user = m_shared->tokens.take(secret, &full, &origin);
        if (full != SessionTokens::Full::No)
            refuseFull(full);
        if (!user || user->login.compare(login.trimmed(), Qt::CaseInsensitive) != 0) {
            if (user)
                m_shared->tokens.release(secret);
            m_close = true;
            m_closeReason = QStringLiteral("login refused");
            throw DbError(DbError::Kind::Denied,
                          QStringLiteral("The login this connection was to continue has ended; log in again"));
        }
        m_user = *user;
        m_token = secret;
        // A token earns again what its password login earned, where that login came from, and nothing elsewhere.
        earnedStanding = origin == m_peer;
    } else {
        throw ProtocolError("a login of an unknown kind");
    }
    m_engineSession = engineSession.get();
    m_session = db::userSession(std::move(engineSession), m_user, rightsSessions());
    m_session->setHandOnAfterReply(true);
    if (m_kind == Kind::Tcp && earnedStanding)
        m_shared->standing.loggedIn(m_peer, m_user.login);
    m_cameThrough.store(true);
    m_shared->loginTimes.noteAsked(m_askedMs, m_peer, m_user.login);
    emit loggedIn();
    m_clientId = m_shared->nextClientId.fetch_add(1);
    beginReply(id, Status::Ok);
    m_writer.u8(quint8(db::LoginRefusal::None));
    m_writer.i64(m_clientId);
    m_writer.bytes(m_token);
    endReply();
    m_shared->logSession(m_user.login,
                         QStringLiteral("Client %1 (%2) logged in as %3").arg(m_clientId).arg(m_peer, m_user.login));
}

void ServerConnection::handleSetPassword(quint32 id, bool, Reader &r)
{
    const QString login = r.str();
    QString password = r.str();
    const int timeout = qBound(0, int(r.i32()), MaxRequestTimeoutMs);
    r.expectEnd();
    session().setPassword(login, password, timeout);
    password.fill(QChar(0));
    replyEmpty(id);
}

} // namespace qvn::server
