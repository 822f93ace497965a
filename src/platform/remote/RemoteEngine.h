#pragma once
// The remote engine: the engine interface of platform/db/Backend.h over a link to qvnserver.
//
// The engine reaches the server through a transport: a ClientTransport, or the connection
// manager wrapping one (the data module's chain). It connects through the transport when it
// first needs the server; the transport's connect step runs the manager's server search.
//
// Login: nothing is served before logIn. The login connects (the transport's connection, after
// its server search), checks the server's name and key against the workstation's pins of the
// server the user chose and sends the login inside the connection's encrypted stream, which
// only the holder of that key's secret half opens. The password is used for that one login and not kept: the server
// answers a granted login with a token, which the engine keeps in memory to log its further
// connections in as the same user.
//
// Sessions: the first session uses the transport's connection (one connection is one client
// of the server); a second session open at the same time gets a connection of its own, logged
// in with the token. Ending a session ends its server-side session too (transaction rolled
// back, record locks released).
//
// Requests and time-outs: every request carries the table's time-out, which the server uses
// when it has to wait for a table another session is writing; the client waits that long plus
// replyGraceMs() for the reply and then fails with DbError Timeout. Requests without a table
// time-out use Options::timeoutMs. A lost connection fails every request with DbError
// Connection, never a hang; the session does not reconnect by itself (its locks and its
// transaction are gone with the connection).
//
// Round trips: a table the session has opened before is opened again without a request (a table
// file keeps its definition, and every request names its table, so the table's first request
// reports a file gone since). Beginning a transaction is sent pipelined, and inside one, insert, update,
// delete, empty, lock and unlock are: the call returns at once with the result worked out on
// this side (the values cut
// to their widths, from the table definition openTable returned), and a failure is reported by
// the next request that waits for the server - at the latest the commit, which the server
// refuses for a transaction with a failed write. A pipelined insert returns a provisional
// record id (Channel::PlaceholderBase and up); the session accepts it wherever it takes a
// record id and reports that record under the same id in every later result, so the caller
// never sees the difference. Records read or written in the open transaction are read again
// (as editing does) without asking the server: the transaction holds the write lock of every
// table it touched, so nobody else can have changed them; a refused record lock of such a
// record is then reported by the next request that waits, like a failed write. Outside a
// transaction every request waits for its reply (close table excepted, which cannot fail).
//
// A remote engine and its sessions are used by the thread that made them.

#include "platform/db/Backend.h"
#include "platform/net/ConnectionManager.h"
#include "platform/proto/Protocol.h"
#include "platform/remote/Channel.h"

#include <memory>

namespace qvn::remote {

class ClientTransport;

class RemoteEngine final : public db::Engine {
public:
    struct Options {
        int timeoutMs = 10000;  // connecting, and requests that carry no table time-out
        bool pipelining = true; // false: every request waits for its reply
    };

    // The transport must outlive the engine.
    explicit RemoteEngine(net::Transport *transport, Options options);
    explicit RemoteEngine(net::Transport *transport) : RemoteEngine(transport, Options()) {}
    // An engine with a transport of its own, pointed at "<name>@<host>[:<port>]" (TCP) or, for
    // "local" or "local:<socket name>", the single-user server of this machine.
    static std::unique_ptr<RemoteEngine> forServer(const QString &server, const QString &alias, Options options);
    static std::unique_ptr<RemoteEngine> forServer(const QString &server)
    {
        return forServer(server, proto::DefaultAlias, Options());
    }
    ~RemoteEngine() override;

    // Connects now, logged in again as the user of the login made before (else the first
    // request does). Throws DbError Connection, and Denied when nobody has logged in.
    void connectNow();
    bool isConnected() const;
    // Ends the connection (and with it the server-side session of the first session).
    void disconnectNow();
    // The server's greeting (empty before the connection).
    ServerInfo server() const;

    db::LoginRefusal logIn(const db::LoginRequest &request) override;
    std::unique_ptr<db::SessionBackend> createSession() override;
    int clientCount() override;
    int startPackTable(const QString &table) override;
    int startReindexTable(const QString &table, int indexNumber) override;
    db::TaskStatus taskStatus(int taskId) override;

    struct State;

private:
    // The transport's connection, made when there is none (greeted, not necessarily logged in). A server with no
    // room now is told as DbError Busy to a login, as a lost link otherwise.
    std::shared_ptr<Channel> connectedChannel(bool loggingIn = false);
    // The transport's connection, logged in.
    std::shared_ptr<Channel> mainChannel();
    void logInAgain(Channel &channel);

    net::Transport *m_transport;
    std::unique_ptr<ClientTransport> m_ownTransport;
    Options m_options;
    std::shared_ptr<State> m_state;
};

} // namespace qvn::remote
