#pragma once
// The settings of a database server, from the command line and the data folder's
// "qvnserver.conf".
//
// "qvnserver.conf" is plain text, one "key = value" a line; blank lines and lines starting
// with "#" are ignored. Keys: the long command-line options below (not --init and its values, nor
// --start-report), and the ping-* and max-* settings, which only this file sets:
//   port = 27183              TCP port (0: the system picks one)
//   discovery-port = 27182    UDP port of the discovery answers (0: the system picks one;
//                             "off": no discovery answers)
//   name = <server name>      default: the host name
//   allow = 192.168.1.0/24    a network served; may be repeated or list several separated by
//                             commas; when given, only these networks are served
//   listen = 0.0.0.0          the address the server takes connections on
//   single-user = <name>      local socket name of the single-user protocol (default: the
//                             user's own; "off": none)
//   ping-interval = 60        seconds of silence after which the server pings a client
//   ping-timeout = 300        seconds the server waits for any word from a pinged client
//                             before it ends the client's session
//   max-connections = 250     connections served at once; more are refused
//   max-connections-per-peer = 32   connections served at once from one address, so that one
//                             machine cannot take all of them
//   max-connections-per-login = 16   connections one login (its token) holds at once
//   max-connections-per-user = 32   connections one user holds at once over all its logins, so
//                             that one user cannot take all of them
//   max-arriving-memory = 64  MiB that requests still arriving hold in all (the room their
//                             buffers take), over every connection; beyond it the connections whose
//                             requests came on least recently are cut, so that half-sent requests
//                             cannot take the memory
// Options on the command line win over the file; "allow" options on the command line replace
// the file's list.

#include "platform/server/AllowedNetworks.h"
#include "platform/server/ServerClock.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace qvn::server {

// How long a login's token lasts after the last connection that used it closed.
inline constexpr qint64 TokenGraceMs = 10 * 60 * 1000;
// How long a transaction holding tables others wait for may go without a request from its workstation.
inline constexpr int IdleTransactionMs = 60 * 1000;
// The memory requests still arriving hold in all unless max-arriving-memory says otherwise.
inline constexpr qint64 MaxArrivingBytes = 64 * 1024 * 1024;
// How many connections one login holds at once unless max-connections-per-login says otherwise.
inline constexpr int MaxConnectionsPerLogin = 16;
// How many connections one user holds at once over all its logins unless max-connections-per-user says otherwise.
inline constexpr int MaxConnectionsPerUser = 32;

class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ServerSettings {
    QString dataFolder;
    QString name; // empty: the host name
    QHostAddress listenAddress = QHostAddress(QHostAddress::AnyIPv4);
    quint16 port = 27183; // net::DefaultServerPort
    bool discovery = true;
    quint16 discoveryPort = 27182;            // net::DefaultDiscoveryPort
    std::optional<QList<NetworkRange>> allow; // empty optional: the default networks
    QString singleUserName;                   // empty: proto::singleUserSocketName(); see singleUser
    bool singleUser = true;
    int pingIntervalMs = 60000;
    int pingTimeoutMs = 300000;
    int maxConnections = 250;
    int maxConnectionsPerPeer = 32;
    int maxConnectionsPerLogin = MaxConnectionsPerLogin;
    int maxConnectionsPerUser = MaxConnectionsPerUser;
    qint64 maxArrivingBytes = MaxArrivingBytes;
    // Not in the file: how long a connection may take to greet and log in.
    int loginTimeoutMs = 5000;
    // Not in the file: how often a connection looks at its stop flag and its idle time.
    int pollIntervalMs = 200;
    // Not in the file: how long a login's token lasts after its last connection closed.
    qint64 tokenGraceMs = TokenGraceMs;
    // Not in the file: how long a transaction that others wait for may go without a request before the server
    // rolls it back.
    int idleTransactionMs = IdleTransactionMs;
    // Not in the file: the clock of the rules of standing and failures (ServerClock.h); none: the server's own.
    std::shared_ptr<ServerClock> clock;

    // The server name to use: name, else the host name (cut to 63 characters, "@" removed).
    QString effectiveName() const;
};

// Applies one setting ("port", "8000"); throws SettingsError naming the key.
void applySetting(ServerSettings &settings, const QString &key, const QString &value);
// Reads "qvnserver.conf" of settings.dataFolder when it exists; throws SettingsError with the
// line number for a line that is not a known "key = value".
void readConfigFile(ServerSettings &settings);
// Checks what the server needs: a name the discovery can carry.
void checkSettings(const ServerSettings &settings);

} // namespace qvn::server
