#include "platform/remote/ServerKeyPins.h"

#include "platform/db/DbError.h"
#include "platform/net/Discovery.h"
#include "platform/net/ServerFolder.h"
#include "platform/proto/Keys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace qvn::remote {

using db::DbError;

namespace {

const QString PosingText = QStringLiteral("Another machine may be posing as the server, so nothing was sent to it.");

// One line of the pin file: the key, the lower-case "<chosen name>@<address>" (empty on a line of a name
// alone) and the name the server announced.
struct Line {
    QByteArray key;
    QString choice;
    QString name;
};

std::optional<Line> readLine(const QByteArray &line)
{
    const qsizetype blank = line.indexOf(' ');
    if (blank <= 0)
        return std::nullopt;
    const QByteArray key = QByteArray::fromBase64(line.left(blank));
    const QString server = QString::fromUtf8(line.mid(blank + 1)).trimmed();
    const qsizetype at = server.indexOf(u'@');
    if (at < 0)
        return Line{key, QString(), server};
    // The address holds no blank; the announced name follows it.
    qsizetype end = server.indexOf(u' ', at);
    if (end < 0)
        end = server.size();
    return Line{key, server.left(end).toLower(), server.mid(end).trimmed()};
}

} // namespace

std::optional<ServerKeyPins::Pin> ServerKeyPins::pinnedAs(const Pins &pins, const QString &name,
                                                         const QByteArray &publicKey)
{
    if (name.isEmpty())
        return std::nullopt;
    std::optional<Pin> found;
    for (const Pin &pin : pins.byChoice) {
        if (pin.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (proto::equalSecrets(pin.key, publicKey))
            return pin;
        if (!found)
            found = pin;
    }
    return found;
}

ServerKeyPins::Pins ServerKeyPins::read() const
{
    if (m_path.isEmpty())
        return m_memory;
    Pins pins;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return pins;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const std::optional<Line> read = readLine(line);
        if (!read)
            continue;
        if (read->choice.isEmpty())
            pins.byName.insert(read->name.toLower(), read->key);
        else if (!pins.byChoice.contains(read->choice))
            pins.byChoice.insert(read->choice, Pin{read->name, read->key});
    }
    return pins;
}

void ServerKeyPins::keep(const QString &choice, const QString &name, const QByteArray &publicKey)
{
    if (m_path.isEmpty()) {
        m_memory.byChoice.insert(choice.toLower(), Pin{name, publicKey});
        return;
    }
    QFile old(m_path);
    QByteArray text;
    if (old.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : old.readAll().split('\n')) {
            const std::optional<Line> read = readLine(line);
            if (line.isEmpty() || (read && read->choice == choice.toLower()))
                continue;
            text += line + '\n';
        }
    }
    text += publicKey.toBase64() + ' ' + choice.toUtf8() + ' ' + name.toUtf8() + '\n';
    QDir().mkpath(QFileInfo(m_path).path());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw DbError(DbError::Kind::Io,
                      QStringLiteral("The key of the database server \"%1\" cannot be kept in %2: %3")
                          .arg(name, m_path, file.errorString()));
}

void ServerKeyPins::setLocalServer(const db::LoginRequest::LocalServer &server)
{
    m_local = server;
    if (server.dataFolder.isEmpty() || server.port == 0 || server.publicKey.size() != proto::PublicKeySize)
        m_local = {};
}

void ServerKeyPins::check(const QString &chosenName, const QString &address, const QString &announcedName,
                          const QByteArray &publicKey, quint16 portHere)
{
    const QString name = announcedName.trimmed();
    const QString choice = chosenName.trimmed() + u'@' + address;
    const QString shown = chosenName.trimmed().isEmpty() ? address : choice;
    const QString where = m_path.isEmpty() ? QStringLiteral("this program's memory") : m_path;
    const Pins pins = read();

    // A server on this machine at the port of the workstation's own server: the data folder holds the key it must
    // greet with, and no pin there overrules that.
    const bool local = portHere != 0 && portHere == m_local.port;
    if (local && !proto::equalSecrets(m_local.publicKey, publicKey))
        throw DbError(DbError::Kind::Denied,
                      QStringLiteral("The database server reached at %1 is not the one of this company's data folder "
                                     "%2: it answered with another key (%3) than the one that folder holds (%4), so "
                                     "nothing was sent to it. Another company's server on this machine may hold the "
                                     "port. Stop that server (or give this company's server another port in its "
                                     "%5), then start the program again.")
                          .arg(shown, m_local.dataFolder, proto::keyFingerprint(publicKey),
                               proto::keyFingerprint(m_local.publicKey),
                               QString::fromLatin1(net::ServerConfigFileName)));

    // The name the user chose and the name the server announced are each pinned wherever they
    // were met: an address that is new (a typed one, or one a discovery answer proposed) brings
    // no trust of its own.
    std::optional<Pin> pin;
    if (local) {
        // A pin of another key or name there was left by a login that met another server on the port.
        if (const auto known = pins.byChoice.constFind(choice.toLower());
            known != pins.byChoice.constEnd() && known->name.compare(name, Qt::CaseInsensitive) == 0 &&
            proto::equalSecrets(known->key, publicKey))
            pin = *known;
    } else if (const auto known = pins.byChoice.constFind(choice.toLower()); known != pins.byChoice.constEnd())
        pin = *known;
    else if (const auto old = pins.byName.constFind(chosenName.trimmed().toLower()); old != pins.byName.constEnd())
        pin = Pin{chosenName.trimmed(), *old};
    else if (const auto named = pins.byName.constFind(name.toLower()); named != pins.byName.constEnd())
        pin = Pin{name, *named};
    else if (const std::optional<Pin> chosen = pinnedAs(pins, chosenName.trimmed(), publicKey))
        pin = chosen;
    else
        pin = pinnedAs(pins, name, publicKey);
    if (pin && pin->name.compare(name, Qt::CaseInsensitive) != 0)
        throw DbError(DbError::Kind::Denied,
                      QStringLiteral("The database server %1 answered as \"%2\", but this workstation knows it as "
                                     "\"%3\". %4 If the server was renamed, remove its line from %5 and log in again.")
                          .arg(shown, name, pin->name, PosingText, where));
    if (pin && !proto::equalSecrets(pin->key, publicKey))
        throw DbError(
            DbError::Kind::Denied,
            QStringLiteral("The database server \"%1\" answered with another key than the one this "
                           "workstation knows it by (%2, now %3). %4 If the server was set up anew, remove "
                           "its line from %5 and log in again.")
                .arg(name, proto::keyFingerprint(pin->key), proto::keyFingerprint(publicKey), PosingText, where));
    if (pin)
        return;
    // A name the server announced is checked on the way in; the line is checked again here, since
    // a line break in any of its fields would let whoever chose it write a pin of its own.
    if (!net::isServerName(name) || !net::isPrintableText(choice))
        throw DbError(DbError::Kind::Denied,
                      QStringLiteral("The key of the database server at %1 cannot be kept in %2: its name or address "
                                     "holds a line break or another character that cannot stand there. Nothing was "
                                     "sent to it.")
                          .arg(net::isPrintableText(address) ? address : QStringLiteral("the chosen address"), where));
    keep(choice, name, publicKey);
}

} // namespace qvn::remote
