#pragma once
// The public keys of the servers a workstation has logged in to, under the server the user chose:
// the name typed or picked in the login dialog and the address (and port) the connection went to.
// The first login to a chosen server pins the name and the key its greeting brought; from then on
// a greeting there that announces another name, or the pinned name with another key, is refused
// before anything is sent to it: a second machine posing as the server learns no password. A
// pinned name holds at every address: a server chosen or announced by it is refused with any
// other key, and one chosen by it that announces another name is refused as well.
//
// The pins are kept in a text file of the workstation's settings folder, one server a line:
// the key in base64, a blank, "<chosen name>@<address>", a blank, the name the server announced.
// A line of a name alone (kept by older versions) pins the key of the server of that name.
//
// The server of the workstation's own data folder is known before it is met: the key in that folder is the one
// a server on this machine at its port must greet with, whatever was pinned there before (a login that met
// another company's server on that port, say), and it is the key pinned there.

#include "platform/db/Backend.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace qvn::remote {

inline constexpr char ServerKeysFileName[] = "serverkeys.txt";

class ServerKeyPins {
public:
    // path empty: the pins are kept in memory only, for the object's life.
    explicit ServerKeyPins(QString path = {}) : m_path(std::move(path)) {}

    QString path() const { return m_path; }

    // The server of the workstation's own data folder (none when its folder, port or key is missing).
    void setLocalServer(const db::LoginRequest::LocalServer &server);

    // chosenName: the server name the user typed or picked (may be empty); address: where the
    // connection went (Endpoint::pinAddress); announcedName and publicKey: what the server's
    // greeting said; portHere: the connection's port when it went to a server on this machine, else
    // 0. Pins a server not chosen before (throws db::DbError Io when the file cannot be written),
    // and throws db::DbError Denied, with a message that says what to do, when the greeting is not
    // the one pinned for the chosen server, or the server on this machine at the local server's port
    // greets with another key than its data folder's.
    void check(const QString &chosenName, const QString &address, const QString &announcedName,
               const QByteArray &publicKey, quint16 portHere = 0);

private:
    struct Pin {
        QString name; // as the server announced it
        QByteArray key;
    };
    struct Pins {
        QHash<QString, Pin> byChoice;      // lower-case "<chosen name>@<address>"
        QHash<QString, QByteArray> byName; // lower-case name, lines of older versions
    };
    Pins read() const;
    // Keeps the pin of choice (any other line of it dropped).
    void keep(const QString &choice, const QString &name, const QByteArray &publicKey);
    // A pin of a server announced as name at any address: one with publicKey when there is one.
    static std::optional<Pin> pinnedAs(const Pins &pins, const QString &name, const QByteArray &publicKey);

    QString m_path;
    Pins m_memory; // when there is no file
    db::LoginRequest::LocalServer m_local;
};

} // namespace qvn::remote
