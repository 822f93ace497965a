#pragma once
// The database server: serves the table files of one data folder to remote engines over TCP
// (and, on this machine, over a local socket for the single-user protocol) under the alias
// "NWSTK", and answers discovery requests.
//
// Each connection runs in a thread of its own with blocking reads, so one session waiting for
// a table another session is writing (up to its time-out) does not hold up the others. A
// connection is one client once it has logged in (platform/proto/Protocol.h): it then has one
// session of the server's engine, acting for the user who logged in, which keeps its record
// locks, transaction and open tables and ends them when the connection ends: closed, broken,
// killed, refused for a malformed request, or silent past the ping rule (a client silent for
// the ping interval is pinged; one that then says nothing for the ping time-out is dropped).
// TCP keep-alive is on as well, so a vanished workstation is noticed even while the server is
// not waiting for it.
//
// Peers outside the allowed networks are refused with a log line (and an error reply, so the
// workstation can say why), and so are connections beyond the limits: in total, and from one
// peer address (so one machine cannot take them all). Connections that have not logged in have a
// small pool of their own beside the logged-in workstations' places, which favours the addresses
// whose connections logged in, then the connections that make progress; who is served, closed or
// refused is decided in one place (Admission.h), which the server tells of every connection's
// arrival, login and end as it happens. One that has not logged in within the login time is
// closed; the log has at most one line a minute about each refused peer. While it runs its engine
// holds an exclusive flock on every table file (platform/db/TableFileLocks.h), so a second server on
// the same folder refuses to start, as it does on a folder a program has open in process. The
// server's key pair is read from the data folder (ServerKeys.h), and made there when the folder has
// none.

#include "platform/db/Backend.h"
#include "platform/db/DbError.h"
#include "platform/net/InterfaceList.h"
#include "platform/server/Admission.h"
#include "platform/server/ServerSettings.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

namespace qvn::server {

// Another process (or another server of this one) holds the data folder.
class FolderInUse : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ServerConnection;
struct ServerShared;

class DatabaseServer : public QObject {
    Q_OBJECT
public:
    using LogFunction = std::function<void(const QString &line)>;

    explicit DatabaseServer(ServerSettings settings, QObject *parent = nullptr);
    ~DatabaseServer() override; // stops

    // Where log lines go (default: standard error with the time). Set before start().
    void setLog(LogFunction log);
    // The interfaces the default allowed networks and the discovery read (tests give their own).
    void setInterfaceSource(net::InterfaceSource source);

    // Locks the table files, opens the engine, takes connections and starts the discovery
    // answers. Throws FolderInUse when another process holds the table files and
    // std::runtime_error with a message for every other reason not to run; on failure nothing
    // is left open.
    void start();
    // Refuses new connections, ends every connection (rolling back open transactions, releasing
    // record locks), closes the engine and releases the table files. Waits for connections busy
    // with a request to finish it.
    void stop();
    bool isRunning() const;

    QString name() const;
    quint16 port() const;           // the TCP port taken (after start)
    quint16 discoveryPort() const;  // 0 when there are no discovery answers
    QString singleUserName() const; // empty when there is no single-user socket
    // The address the server names in its start line: the listen address when it is a
    // particular one, else this machine's first IPv4 address that is not loopback (127.0.0.1
    // when there is none).
    QString address() const;
    // "<name>@<address>[:<port>]" as the connection manager lists servers.
    QString entry() const;
    QString allowedDescription() const;

    // Connections that have logged in (the engine's sessions).
    int clientCount() const;
    db::Engine *engine() const;

private:
    // Takes a few of the connections the system holds for the server (see AcceptsPerTurn).
    void acceptSome();
    // Refuses a connection from outside the allowed networks, else hands it to the admission.
    void acceptTcp(qintptr descriptor);
    // Serves the queued connections there is room for now, refuses those that waited too long (the queue's timer).
    void serveQueued();
    // Does what the admission decided: starts, closes and refuses connections.
    void carryOut(const Admission::Decisions &decisions);
    void refuseAdmission(const Admission::Decision &decision);
    // Refuses a connection that came, with a log line and the message.
    void refuse(qintptr descriptor, const QString &peer, const QString &why, const QString &message,
                db::DbError::Kind kind = db::DbError::Kind::Connection);
    // The same for a connection refused for what the server holds, not for anything of its address's: the log has
    // a line a minute about those in all, not one about each address.
    void refuseBusy(qintptr descriptor, const QString &peer, const QString &why);
    void acceptLocal(quintptr descriptor);
    void startConnection(ServerConnection *c, Admission::Id member, qintptr descriptor);
    // Reaps a connection whose thread has ended.
    void connectionFinished(ServerConnection *c);
    void log(const QString &line) const;

    class TcpListener;
    class LocalListener;

    std::shared_ptr<ServerShared> m_shared;
    ServerSettings m_settings;
    net::InterfaceSource m_interfaces;
    LogFunction m_log;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace qvn::server
