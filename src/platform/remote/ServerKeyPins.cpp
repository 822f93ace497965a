#include "platform/remote/ServerKeyPins.h"

#include "platform/db/DbError.h"
#include "platform/net/Discovery.h"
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
        const qsizetype blank = line.indexOf(' ');
        if (blank <= 0)
            continue;
        const QByteArray key = QByteArray::fromBase64(line.left(blank));
        const QString server = QString::fromUtf8(line.mid(blank + 1)).trimmed();
        const qsizetype at = server.indexOf(u'@');
        if (at < 0) {
            pins.byName.insert(server.toLower(), key);
            continue;
        }
        // The address holds no blank; the announced name follows it.
        qsizetype end = server.indexOf(u' ', at);
        if (end < 0)
            end = server.size();
        const QString choice = server.left(end).toLower();
        if (!pins.byChoice.contains(choice))
            pins.byChoice.insert(choice, Pin{server.mid(end).trimmed(), key});
    }
    return pins;
}

void ServerKeyPins::check(const QString &chosenName, const QString &address, const QString &announcedName,
                          const QByteArray &publicKey)
{
    const QString name = announcedName.trimmed();
    const QString choice = chosenName.trimmed() + u'@' + address;
    const QString shown = chosenName.trimmed().isEmpty() ? address : choice;
    const QString where = m_path.isEmpty() ? QStringLiteral("this program's memory") : m_path;
    const Pins pins = read();

    // The name the user chose and the name the server announced are each pinned wherever they
    // were met: an address that is new (a typed one, or one a discovery answer proposed) brings
    // no trust of its own.
    std::optional<Pin> pin;
    if (const auto known = pins.byChoice.constFind(choice.toLower()); known != pins.byChoice.constEnd())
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
    if (m_path.isEmpty()) {
        m_memory.byChoice.insert(choice.toLower(), Pin{name, publicKey});
        return;
    }
    QFile old(m_path);
    QByteArray text;
    if (old.open(QIODevice::ReadOnly))
        text = old.readAll();
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += '\n';
    text += publicKey.toBase64() + ' ' + choice.toUtf8() + ' ' + name.toUtf8() + '\n';
    QDir().mkpath(QFileInfo(m_path).path());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw DbError(DbError::Kind::Io,
                      QStringLiteral("The key of the database server \"%1\" cannot be kept in %2: %3")
                          .arg(name, m_path, file.errorString()));
}

} // namespace qvn::remote
