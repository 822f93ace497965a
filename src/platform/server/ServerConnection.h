#pragma once
// One client connection of the database server, served by a thread of its own (internal to
// the server library; see DatabaseServer.h).

#include "platform/db/Backend.h"
#include "platform/db/DbError.h"
#include "platform/db/UserAccess.h"
#include "platform/db/UserRightsSession.h"
#include "platform/proto/Keys.h"
#include "platform/proto/Protocol.h"
#include "platform/proto/SecureStream.h"
#include "platform/proto/SocketIo.h"
#include "platform/proto/Wire.h"
#include "platform/server/AddressStanding.h"
#include "platform/server/Admission.h"
#include "platform/server/LoginThrottle.h"
#include "platform/server/ServerSettings.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace qvn::server {

// The tokens of the logins a server has granted. A connection that logs in with a password gets
// one; the workstation opens its further connections for the same user with it instead of the
// password (it travels only inside the encrypted stream). A token lasts while a connection that
// logged in with it is open, and for
// TokenGraceMs after the last one closed, so a workstation whose link broke can come back and ask
// what became of the commit it was waiting for. Kept in a file of the server's own folder, the
// tokens also outlast a server that stopped or was killed: after the start they last TokenGraceMs,
// so a workstation settles a posting in doubt once the server is back. Only hashes of the tokens
// are kept, in memory and in the file. One login holds a bounded number of connections at once, and
// so does one user over all its logins, so that a user of the lowest rights cannot take every place
// of the server, with one token or by logging in again and again.
class SessionTokens {
public:
    // Why a connection was not counted in.
    enum class Full {
        No,
        Login, // the login holds maxConnections() already
        User,  // the user holds maxUserConnections() over all its logins
    };

    // Keeps the tokens in the file (owner-only), taking over those it holds.
    void keepIn(const QString &file);

    // A new login's token, its first connection counted; empty (with *full set) when the user holds the most
    // connections allowed already. origin: the address the login came from.
    QByteArray grant(const db::SessionUser &user, const QString &origin, Full *full = nullptr);
    // The user of a token still in use, counted as used once more; nothing for any other token,
    // and nothing (with *full set) when the login or its user already holds the most connections allowed.
    // *origin: the address its login came from (empty for a token kept by a server before it was noted).
    std::optional<db::SessionUser> take(const QByteArray &token, Full *full = nullptr, QString *origin = nullptr);
    void release(const QByteArray &token);
    // How long after the last connection closed a token lasts.
    void setGraceMs(qint64 ms) { m_graceMs = ms; }
    // How many connections one login (its first and those that use its token) holds at once, and one user over
    // all its logins.
    void setMaxConnections(int perLogin, int perUser)
    {
        m_maxConnections = perLogin;
        m_maxUserConnections = perUser;
    }
    int maxConnections() const { return m_maxConnections; }
    int maxUserConnections() const { return m_maxUserConnections; }

private:
    struct Use {
        db::SessionUser user;
        QString origin; // the address the password login came from
        int connections = 0;
        qint64 endsAt = 0; // when connections is 0: the clock's time the token ends at
    };
    static QString userKey(const db::SessionUser &user) { return user.login.trimmed().toLower(); }
    void dropEnded(qint64 now);
    void save();

    QMutex m_mutex;
    QHash<QByteArray, Use> m_uses; // by the token's hash
    QHash<QString, int> m_byUser;  // connections of all of a user's logins, by userKey
    QString m_file;
    QElapsedTimer m_clock;
    qint64 m_graceMs = TokenGraceMs;
    int m_maxConnections = MaxConnectionsPerLogin;
    int m_maxUserConnections = MaxConnectionsPerUser;
};

// The memory held by requests still arriving (the buffers a connection holds them in, see ArrivingBytes), over
// every connection of a server. Beyond the limit, the connections whose requests came on least recently are cut,
// the fewest that bring the rest within it: a peer that sends half a request and stops holds its memory for a
// frame's time at most, and many such peers hold no more than the limit between them. A connection asks for the room
// a read may take before it reads, so that what the reads bring is within the limit too, however many connections
// read at once; while those cut have not yet given their room back, the others wait for it instead of reading.
// Safe to use from any thread.
class ArrivingRequests {
public:
    // What a connection about to read may do.
    enum class Room {
        Granted, // read: the room is counted as the connection's
        Wait,    // read nothing yet: the room comes back as the connections cut end (waitForRoom)
        Cut,     // end: the connection's request came on least recently
    };

    void setLimit(qint64 bytes);
    // Connection holds bytes of requests still arriving; arrived: more of them came just now. True when the
    // connection is to be cut (now, or by what another connection's bytes brought).
    bool hold(const void *connection, qint64 bytes, bool arrived);
    // Connection is about to read and would then hold bytes at most.
    Room ask(const void *connection, qint64 bytes);
    // Waits at most ms until a connection gives room back.
    void waitForRoom(int ms);
    bool isCut(const void *connection) const;
    void release(const void *connection);
    qint64 limit() const { return m_limit; }

private:
    struct Held {
        qint64 bytes = 0;
        qint64 cameOn = 0; // when bytes last came (clock ms)
        bool cut = false;
    };
    // Cuts the connections whose requests came on least recently until those not cut hold the limit at most, the
    // asking connection counted with the bytes it asks for.
    void cutTheSlowest(const void *asking = nullptr, qint64 asked = 0);
    QHash<const void *, Held>::iterator entry(const void *connection);

    mutable QMutex m_mutex;
    QWaitCondition m_roomFreed;
    QHash<const void *, Held> m_held;
    qint64 m_total = 0; // of those cut too, until they end
    qint64 m_limit = MaxArrivingBytes;
    QElapsedTimer m_clock;
};

// The bytes of requests still arriving on one connection: the frames (in clear until the greeting is answered,
// opened from the encrypted stream after it) and the sealed bytes of a record not yet whole. What counts is the room
// their buffers take, however little of it has come: the frames' buffer takes the room of the whole frame coming as
// soon as its length is known. Reads are cut to the room a buffer has (within a chunk), so a few bytes take no more
// than a small chunk, and the room goes back once the requests in it are taken: a connection between requests holds
// nothing.
struct ArrivingBytes {
    // The least a read asks room for, and the most.
    static constexpr qsizetype ReadMin = 16 * 1024;
    static constexpr qsizetype ReadMax = proto::ReadChunk;

    QByteArray frames;
    QByteArray sealed;

    qint64 held() const { return frames.capacity() + sealed.capacity(); }
    // How much the next read into a buffer may bring: the room it has, at least ReadMin and at most ReadMax.
    static qsizetype readSize(const QByteArray &into);
    // Once the whole frames at the start were taken: an empty buffer gives all its room back; the frames' buffer
    // keeps room for the frame coming (of at most maxFrame bytes) and no more, the sealed bytes' what they need.
    // Returns the bytes given back (less than 0 when room for a frame was taken).
    qint64 settle(quint32 maxFrame);
    // Gives every buffer back; returns the bytes given back.
    qint64 clear();
};

// What every connection of one server shares. Everything here is safe to use from any thread.
struct ServerShared {
    explicit ServerShared(std::shared_ptr<ServerClock> serverClock = std::make_shared<ServerClock>())
        : clock(std::move(serverClock)), throttle(clock), standing(clock)
    {
    }

    db::Engine *engine = nullptr;
    QString serverName;
    QStringList aliases;
    proto::KeyPair keys;
    SessionTokens tokens;
    std::shared_ptr<ServerClock> clock; // the time of the rules below
    LoginThrottle throttle;
    LoginTimes loginTimes;
    AddressStanding standing;
    ArrivingRequests arriving;
    int loginTimeoutMs = 5000;
    int pingIntervalMs = 60000;
    int pingTimeoutMs = 300000;
    int pollIntervalMs = 200;
    int idleTransactionMs = IdleTransactionMs;
    std::atomic<qint64> nextClientId{1};
    // Named in no error text sent to a client.
    QString dataFolder;

    void log(const QString &line) const;
    // A line about a refused peer: at most one a minute for each peer address, so a peer refused
    // again and again cannot fill the log.
    void logRefusal(const QString &peer, const QString &line);
    // A line about a user's login or leaving: at most SessionLinesPerMinute a minute for each user,
    // so a workstation that logs in and out without end cannot fill the log.
    static constexpr int SessionLinesPerMinute = 20;
    void logSession(const QString &user, const QString &line);
    std::function<void(const QString &)> logFunction;
    mutable QMutex logMutex;

private:
    struct SessionLines {
        qint64 minuteBegan = 0;
        int written = 0;
        int left = 0; // lines left out in that minute
    };
    QHash<QString, qint64> m_refusalsLogged;     // peer -> when its last line was written (ms)
    QHash<QString, SessionLines> m_sessionLines; // lower-case login id
    QElapsedTimer m_clock;
};

// Longest a request may ask the server to wait for a table another session is writing.
inline constexpr int MaxRequestTimeoutMs = 120000;
// Longest a reply may take to leave before the client counts as gone.
inline constexpr int ReplyWriteTimeoutMs = 60000;
// Longest a logged-in client may take to send the rest of a frame it has begun.
inline constexpr int FrameTimeoutMs = 30000;
// A fetch of more rows than this is read from the engine and sent in batches of at most
// FetchBatchBytes (by the widest rows the table can hold).
inline constexpr int SmallFetchRows = 64;
inline constexpr qsizetype FetchBatchBytes = 4 * 1024 * 1024;

class ServerConnection : public QThread {
    Q_OBJECT
public:
    enum class Kind { Tcp, Local };

    ServerConnection(std::shared_ptr<ServerShared> shared, Kind kind, qintptr descriptor, QString peer,
                     QObject *parent = nullptr);
    ~ServerConnection() override;

    // Ends the connection after the request it is busy with, if any.
    void requestStop() { m_stop.store(true); }
    // Ends a connection that has not logged in, so that another takes its place in the pool; false when its login
    // waits for its password check, is in it or goes through (its place is its own then: it is answered, and logs in
    // or ends).
    bool giveUpPlace()
    {
        Place waiting = Place::Waiting;
        if (!m_place.compare_exchange_strong(waiting, Place::GivenUp))
            return false;
        m_stop.store(true);
        return true;
    }
    QString peer() const { return m_peer; }
    Kind kind() const { return m_kind; }
    // Whether it came through: logged in, or asked for the server's description only and was given it.
    bool cameThrough() const { return m_cameThrough.load(); }
    // How long since the connection was taken.
    qint64 ageMs() const { return m_since.elapsed(); }

protected:
    void run() override;

private:
    struct Link;

    // Thrown where a reply could not be sent: the connection is over (m_closeReason says why).
    struct LinkLost {};

    void serve(Link &link);
    // Hands the replies so far to the link and waits until it has taken them; false when the
    // link broke or the client took nothing for ReplyWriteTimeoutMs. The tables of a transaction
    // that ended are handed on once the replies are on their way.
    bool sendOut();
    void handOnTables();
    void handleFrame(const char *payload, quint32 size);
    // Opens the whole records of m_arriving.sealed into its frames once the greeting has keyed the stream (throws
    // ProtocolError for a record that does not open).
    void openArrived();
    // Gives back the room of the requests taken, and the memory to the system when that was much.
    void settleArriving();
    // Sets why the connection ends: its request came on least recently while requests arriving held too much.
    void cutForMemory();
    // Refuses what broke the protocol: logs it, answers with an error and closes.
    void refuseMalformed(quint32 id, const char *what);
    void dispatch(proto::Op op, quint32 id, bool pipelined, proto::Reader &r);

    // One member function per kind of request (in ServerRequests.cpp), found by dispatch in a table
    // (handlerFor).
    using Handler = void (ServerConnection::*)(quint32 id, bool pipelined, proto::Reader &r);
    struct RequestHandler;
    static const RequestHandler *handlerFor(proto::Op op);
    void handleHello(quint32 id, bool pipelined, proto::Reader &r);
    void handleLogin(quint32 id, bool pipelined, proto::Reader &r);
    void handlePing(quint32 id, bool pipelined, proto::Reader &r);
    void handlePong(quint32 id, bool pipelined, proto::Reader &r);
    void handleResetSession(quint32 id, bool pipelined, proto::Reader &r);
    void handleOpenTable(quint32 id, bool pipelined, proto::Reader &r);
    void handleCloseTable(quint32 id, bool pipelined, proto::Reader &r);
    void handleFetch(quint32 id, bool pipelined, proto::Reader &r);
    void handleCount(quint32 id, bool pipelined, proto::Reader &r);
    void handleReadRecord(quint32 id, bool pipelined, proto::Reader &r);
    void handleInsert(quint32 id, bool pipelined, proto::Reader &r);
    void handleUpdate(quint32 id, bool pipelined, proto::Reader &r);
    void handleUpdateFields(quint32 id, bool pipelined, proto::Reader &r);
    void handleDelete(quint32 id, bool pipelined, proto::Reader &r);
    void handleEmptyTable(quint32 id, bool pipelined, proto::Reader &r);
    void handleLock(quint32 id, bool pipelined, proto::Reader &r);
    void handleUnlock(quint32 id, bool pipelined, proto::Reader &r);
    void handleBegin(quint32 id, bool pipelined, proto::Reader &r);
    void handleCommit(quint32 id, bool pipelined, proto::Reader &r);
    void handleRollback(quint32 id, bool pipelined, proto::Reader &r);
    void handleCommitOutcome(quint32 id, bool pipelined, proto::Reader &r);
    QString ownTransactionId(const QString &clientId) const;
    void handleDrawCounter(quint32 id, bool pipelined, proto::Reader &r);
    void handleSetPassword(quint32 id, bool pipelined, proto::Reader &r);
    void handleClientCount(quint32 id, bool pipelined, proto::Reader &r);
    void handleStartPack(quint32 id, bool pipelined, proto::Reader &r);
    void handleStartReindex(quint32 id, bool pipelined, proto::Reader &r);
    void handleTaskStatus(quint32 id, bool pipelined, proto::Reader &r);
    db::SessionBackend &session();
    // Sessions of the engine through which the user session reads the user's rights inside a transaction.
    db::SessionMaker rightsSessions() const;

    void beginReply(quint32 id, proto::Status status);
    void endReply();
    void replyEmpty(quint32 id);
    void replyError(quint32 id, const db::DbError &error);
    // Rows in frames of about ReplyChunkSize; the last frame ends the reply when last is set.
    // fields: the fields a fetch named (its rows carry only those); empty: whole rows.
    void replyRows(quint32 id, const QList<db::Row> &rows, bool last, const QList<int> &fields = {});
    void replyFetch(quint32 id, db::FetchRequest request);
    // The rows of a fetch small enough to need no paging.
    void replyEach(quint32 id, const db::FetchRequest &q);
    quint8 replyFlags() const;
    bool inTransaction() const;

    std::shared_ptr<ServerShared> m_shared;
    Kind m_kind;
    qintptr m_descriptor;
    QString m_peer;
    std::atomic<bool> m_stop{false};
    // Its place in the pool: waiting to log in, its own (its login waits for its password check, is in it or goes
    // through), or given to another.
    enum class Place { Waiting, Own, GivenUp };
    std::atomic<Place> m_place{Place::Waiting};
    // Takes the place for the login; false when it was given to another.
    bool claimPlace()
    {
        Place waiting = Place::Waiting;
        return m_place.compare_exchange_strong(waiting, Place::Own);
    }
    // A check over without a login, the connection staying: its place may be given to another again.
    void releasePlace()
    {
        Place own = Place::Own;
        m_place.compare_exchange_strong(own, Place::Waiting);
    }
    std::atomic<bool> m_cameThrough{false};
    bool m_endTold = false;
    qint64 m_askedMs = -1; // when the login was asked for, from the connection's start
    // Tells the server the connection is over, once: its places are free from then on.
    void tellEnded();
    QElapsedTimer m_since;

    // Owned by the connection's thread.
    Link *m_link = nullptr;
    bool m_greeted = false;
    proto::SecureStream m_secure;                  // keyed by the greeting
    ArrivingBytes m_arriving;                      // requests still arriving, and sealed bytes not opened yet
    QByteArray m_clearOut;                         // the greeting's answer, the last thing sent in clear
    std::unique_ptr<db::SessionBackend> m_session; // set by the login: nothing is served before it
    db::SessionBackend *m_engineSession = nullptr; // the engine's session inside m_session
    db::SessionUser m_user;
    QByteArray m_token;
    qint64 m_clientId = 0;
    QByteArray m_out;
    proto::Writer m_writer{m_out};
    QString m_poisoned; // the first pipelined write that failed in the open transaction
    // A pipelined write failed so badly that the engine gave the transaction up (SQLite rolls
    // back by itself on a full disk or an I/O error). The client has sent, or is sending, more
    // writes it means for that transaction: none of them may be carried out on its own. Until
    // the client rolls back, the transaction counts as open and failed.
    bool m_lostTransaction = false;
    // The server rolled the transaction back: it held tables others waited for, and its workstation sent
    // nothing for idleTransactionMs. The next request hears of it (once), and the transaction counts as lost
    // (as above) until the workstation rolls back.
    bool m_idleRolledBack = false;
    bool m_idleNoticeDue = false;
    QElapsedTimer m_lastActivity; // since the last request that acted inside the session (a ping is none)
    void rollBackIfIdle();
    QString idleRollbackText() const;
    bool m_close = false; // close once the replies so far are sent
    QString m_closeReason;

    void handleFetchMany(quint32 id, bool pipelined, proto::Reader &r);
    void handleAddToField(quint32 id, bool pipelined, proto::Reader &r);
    void handleInsertMany(quint32 id, bool pipelined, proto::Reader &r);

signals:
    // A login was asked for (emitted on the connection's thread, once).
    void askedToLogIn();
    // The login's password check is awaited or under way (on), or over without a login (emitted on the connection's
    // thread).
    void checkingPassword(bool on);
    // The login went through (emitted on the connection's thread).
    void loggedIn();
    // The connection is over: it serves nothing more, and holds no login's places (emitted on the connection's
    // thread, before the socket's last moment of goodbye). cameThrough: as cameThrough().
    void ended(bool cameThrough);
};

} // namespace qvn::server
