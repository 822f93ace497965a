#pragma once
// The public keys of the servers a workstation has logged in to, by server name. The first login
// to a server pins the key it greeted with; from then on a server of that name that greets with
// another key is refused before anything is sealed to it: a second machine posing as the server
// learns no password.
//
// The pins are kept in a text file of the workstation's settings folder, one server a line:
// the key in base64, a blank, the server's name.

#include <QByteArray>
#include <QHash>
#include <QString>

namespace qvn::remote {

inline constexpr char ServerKeysFileName[] = "serverkeys.txt";

class ServerKeyPins {
public:
    // path empty: the pins are kept in memory only, for the object's life.
    explicit ServerKeyPins(QString path = {}) : m_path(std::move(path)) {}

    QString path() const { return m_path; }

    // Pins an unknown server's key (throws db::DbError Io when the file cannot be written), and
    // throws db::DbError Denied, with a message that says what to do, when the server is pinned
    // to another key.
    void check(const QString &serverName, const QByteArray &publicKey);

private:
    QHash<QString, QByteArray> read() const;

    QString m_path;
    QHash<QString, QByteArray> m_memory; // by lower-case server name, when there is no file
};

} // namespace qvn::remote
