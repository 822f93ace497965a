#pragma once
// One connection from a workstation to a database server, and the server-side session it
// carries (see platform/proto/Protocol.h for the conversation).
//
// Requests block the calling thread until their reply (or the time-out); a channel is used by
// the thread that opened it. Writes that the caller does not need an answer to can be sent
// pipelined: their replies are read later (before the reply of the next ordinary request, or by
// the event loop while the program is idle), so a long run of writes costs one round trip
// instead of one each. Pipelined requests leave together with the next ordinary one (or when
// the event loop gets control, or once enough of them wait), so the run costs one send and the
// server takes it in one read. While idle in the event loop the channel also answers the
// server's pings, so a workstation that is merely quiet is not taken for gone.
//
// Everything after the greeting goes through the encrypted stream (platform/proto/SecureStream.h)
// keyed with one-time keys of both ends and the key the server greeted with; a reply that does
// not open ends the channel.
//
// Every failure is a DbError: Connection when the server cannot be reached, refuses, or the
// link breaks (the channel is then closed for good; the server ends its session), Timeout when
// no reply comes within the request's time-out plus a grace for the server's own waiting
// (the channel is closed as well, since the reply can no longer be matched), and the server's
// own errors with their kind and message as the server threw them.

#include "platform/db/Backend.h"
#include "platform/db/DbError.h"
#include "platform/net/Discovery.h"
#include "platform/proto/Protocol.h"
#include "platform/proto/SecureStream.h"
#include "platform/proto/Wire.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

class QIODevice;
class QTcpSocket;
class QLocalSocket;

namespace qvn::remote {

// Where a server is.
struct Endpoint {
    enum class Kind { Tcp, Local };
    Kind kind = Kind::Tcp;
    QString name;                          // Tcp: the server's name as the user chose it (may be empty)
    QString host;                          // Tcp: address or host name
    quint16 port = net::DefaultServerPort; // Tcp
    QString localName;                     // Local: socket name

    // "<name>@<host>[:<port>]" or "<host>[:<port>]"; std::nullopt when it names no host.
    static std::optional<Endpoint> fromServerEntry(const QString &entry);
    // The single-user server of this machine (name empty: proto::singleUserSocketName()).
    static Endpoint local(const QString &name = {});
    // For messages: "10.0.0.5:27183", "the single-user server qvnserver-ann".
    QString text() const;
    // Where the server is, as its key is pinned: "10.0.0.5:27183", "local:qvnserver-ann".
    QString pinAddress() const;
};

// What the server said about itself in its greeting and login.
struct ServerInfo {
    QString name;
    QStringList aliases;
    QByteArray publicKey;
    qint64 clientId = 0; // 0: not logged in (or only the description was asked for)
};

// How long past a request's own time-out the client waits, so that the server's answer to a
// table it waited for (a Timeout error) arrives before the client gives up on the server.
// Process-wide; 5000 ms unless set (tests shorten it).
int replyGraceMs();
void setReplyGraceMs(int ms);

class ServerKeyPins;

class Channel : public QObject {
    Q_OBJECT
public:
    // Connects and greets the server asking for the alias. Throws DbError: Connection (cannot
    // reach, refused, other protocol), NotFound (the server does not serve the alias),
    // Timeout. The connection then serves nothing until it has logged in (logIn).
    static std::unique_ptr<Channel> open(const Endpoint &endpoint, const QString &alias, int timeoutMs);
    // Asks a server for its name and aliases only (the server closes the connection after).
    static ServerInfo describe(const Endpoint &endpoint, int timeoutMs);

    ~Channel() override;

    const Endpoint &endpoint() const { return m_endpoint; }
    const ServerInfo &server() const { return m_server; }

    // Who logs in: with the password once, then with the token that login brought.
    struct Login {
        QString login;
        QByteArray secret; // the password's UTF-8, or the token
        bool token = false;
        QString workstation;
    };
    // Logs in on the greeted connection. The name and key the server greeted with are checked
    // against the pins of the server the endpoint names first (another name or another key:
    // DbError Denied, nothing is sent); the secret travels inside the encrypted stream, which
    // only the holder of that key's secret half opens. Returns the refusal (the server has closed
    // the connection then) or LoginRefusal::None.
    db::LoginRefusal logIn(const Login &login, ServerKeyPins &pins, int timeoutMs);
    bool isLoggedIn() const { return m_server.clientId != 0; }
    // The token of the login, for further connections of the same user.
    const QByteArray &sessionToken() const { return m_token; }

    bool isOpen() const { return !m_broken; }
    // Ends the connection (the server ends the session: rollback, unlock).
    void close();

    using BodyWriter = std::function<void(proto::Writer &)>;
    // Reads one reply frame's body; called once per frame (a fetch reply may be several).
    using ReplyReader = std::function<void(proto::Reader &)>;

    // What a call does with the failure of a pipelined request sent before it.
    enum class EarlierErrors {
        Throw,   // throw it (the first one), even when this request succeeded
        Discard, // forget it (a rollback: the caller is giving the writes up anyway)
        Keep,    // leave it for the next call (a request that is not the session's own)
    };
    // Sends a request and waits for its reply; replies of pipelined requests sent before are
    // read first.
    void call(proto::Op op, const BodyWriter &body, int timeoutMs, const ReplyReader &reply = {},
              EarlierErrors earlier = EarlierErrors::Throw);

    enum class PipelineMode {
        Checked, // a failure is reported by the next call
        Ignored, // nothing depends on the outcome
    };
    // Sends a request without waiting for its reply. placeholder (negative) marks an insert into
    // table whose record id the reply brings: the pair is remembered (realId, publicId).
    void post(proto::Op op, const BodyWriter &body, PipelineMode mode, int timeoutMs, qint64 placeholder = 0,
              const QString &table = QString());

    // Read-ahead: sends a request the caller will likely want the answer of soon, without waiting.
    // Its reply frames go to reader as they arrive, while later calls wait for their own replies.
    // One at a time: a new one drops the one before. A request sent after it that may change what
    // the session reads (anything but reads, opens, closes and record locks) makes its answer
    // stale. takeAhead() waits for the reply and says whether it came whole, without an error and
    // is not stale; dropAhead() forgets the reader (the reply is still read and thrown away).
    void askAhead(proto::Op op, const BodyWriter &body, int timeoutMs, const ReplyReader &reader, bool sendNow);
    bool takeAhead(int timeoutMs);
    void dropAhead();

    // Waits until every pipelined request has its reply (errors are kept for the next call).
    void waitPipelined(int timeoutMs);
    int pipelinedCount() const { return int(m_pending.size()); }

    // The session's transaction state as the server's reply to the latest request gave it, or,
    // while pipelined requests are unanswered, as they leave it (a pipelined Begin opens one).
    bool inTransaction() const { return m_inTransaction; }

    // Provisional record ids of pipelined inserts: from PlaceholderBase up, never reused on this
    // channel. They are positive (so they are valid bookmarks and edit ids for the client
    // classes) and far above any id a table hands out (ids count up from 1).
    static constexpr qint64 PlaceholderBase = qint64(1) << 62;
    static bool isPlaceholder(qint64 id) { return id >= PlaceholderBase; }
    qint64 newPlaceholder() { return PlaceholderBase + ++m_lastPlaceholder; }
    // The server's id for an id the caller holds: real ids as they are, placeholders once
    // their insert has been answered (waiting for it when needed). Throws the insert's error
    // when it failed.
    qint64 realId(qint64 id, int timeoutMs);
    // The id the caller knows a record of a table by: its placeholder when it was inserted
    // pipelined. Ids count up per table, so the same real id names records of other tables.
    qint64 publicId(const QString &table, qint64 realId) const;

private:
    explicit Channel(const Endpoint &endpoint);

    enum class Wait { Reply, Pipelined };
    struct Pending {
        quint32 id = 0;
        proto::Op op = proto::Op::Ping;
        bool pipelined = false;
        PipelineMode mode = PipelineMode::Checked;
        qint64 placeholder = 0;
        QString table; // of the placeholder's insert
        bool ahead = false; // sent by askAhead
    };
    struct Ahead {
        quint32 id = 0;
        ReplyReader reader;
        bool done = false;
        bool usable = true; // no error, not stale
    };
    // Before a request goes out: a read-ahead it may change the answer of goes stale.
    void staleAhead(proto::Op op);

    void connectTo(int timeoutMs);
    void greet(const QString &alias, int timeoutMs);
    quint32 nextId();
    QByteArray frame(quint32 id, proto::Op op, quint8 flags, const BodyWriter &body);
    void send(const QByteArray &bytes, int timeoutMs);
    // Hands frames to the link (sealed once the greeting is done).
    void writeOut(const QByteArray &plain);
    // Takes what the link has (opened once the greeting is done) into the input.
    void receive();
    void openIncoming();
    // Sends the pipelined requests that wait.
    void sendUnsent(int timeoutMs);
    // The whole frame waiting in the input: its length, or 0 while it is not all here.
    quint32 completeFrame();
    // Reads the next frame (waiting at most waitMs for it); returns payload pointer and size,
    // valid until the next read.
    std::pair<const char *, quint32> readFrame(int waitMs);
    // Handles one frame. Returns true when it completed the reply with id `awaited`.
    bool handleFrame(const char *payload, quint32 size, quint32 awaited, const ReplyReader *reader,
                     std::optional<db::DbError> &awaitedError);
    void pump();
    [[noreturn]] void fail(db::DbError::Kind kind, const QString &message);
    void breakOff(const QString &reason);
    void checkOpen() const;
    bool connected() const;
    void onReadyRead();
    void onDisconnected();

    Endpoint m_endpoint;
    ServerInfo m_server;
    QByteArray m_token;
    proto::KeyPair m_ownKeys; // made for this connection only; its secret goes once the stream is keyed
    proto::SecureStream m_secure;
    QByteArray m_wireIn; // sealed bytes not opened yet
    std::unique_ptr<QTcpSocket> m_tcp;
    std::unique_ptr<QLocalSocket> m_local;
    QIODevice *m_dev = nullptr;

    QByteArray m_in;
    qsizetype m_inPos = 0;
    QByteArray m_unsent; // pipelined requests not sent yet
    bool m_sendQueued = false;
    quint32 m_lastId = 0;
    std::deque<Pending> m_pending;
    std::optional<db::DbError> m_pipelineError;
    bool m_inTransaction = false;
    bool m_broken = false;
    QString m_brokenReason;
    bool m_busy = false;

    qint64 m_lastPlaceholder = 0;
    QHash<qint64, qint64> m_placeholderToReal;
    QHash<QString, QHash<qint64, qint64>> m_realToPlaceholder; // by table, in lower case
    std::unordered_map<qint64, db::DbError> m_failedPlaceholders;
    std::optional<Ahead> m_ahead;
};

} // namespace qvn::remote
