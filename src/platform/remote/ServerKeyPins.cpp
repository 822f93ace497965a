#include "platform/remote/ServerKeyPins.h"

#include "platform/db/DbError.h"
#include "platform/proto/Sealing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace qvn::remote {

using db::DbError;

QHash<QString, QByteArray> ServerKeyPins::read() const
{
    if (m_path.isEmpty())
        return m_memory;
    QHash<QString, QByteArray> pins;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return pins;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype blank = line.indexOf(' ');
        if (blank > 0)
            pins.insert(QString::fromUtf8(line.mid(blank + 1)).trimmed().toLower(),
                        QByteArray::fromBase64(line.left(blank)));
    }
    return pins;
}

void ServerKeyPins::check(const QString &serverName, const QByteArray &publicKey)
{
    const QString name = serverName.trimmed().toLower();
    const QHash<QString, QByteArray> pins = read();
    const auto known = pins.constFind(name);
    if (known != pins.constEnd()) {
        if (proto::equalSecrets(*known, publicKey))
            return;
        const QString where = m_path.isEmpty() ? QStringLiteral("this program's memory") : m_path;
        throw DbError(DbError::Kind::Denied,
                      QStringLiteral("The database server \"%1\" answered with another key than the one this "
                                     "workstation knows it by (%2, now %3). Another machine may be posing as the "
                                     "server, so nothing was sent to it. If the server was set up anew, remove its "
                                     "line from %4 and log in again.")
                          .arg(serverName, proto::keyFingerprint(*known), proto::keyFingerprint(publicKey), where));
    }
    if (m_path.isEmpty()) {
        m_memory.insert(name, publicKey);
        return;
    }
    QFile old(m_path);
    QByteArray text;
    if (old.open(QIODevice::ReadOnly))
        text = old.readAll();
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += '\n';
    text += publicKey.toBase64() + ' ' + serverName.trimmed().toUtf8() + '\n';
    QDir().mkpath(QFileInfo(m_path).path());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw DbError(DbError::Kind::Io,
                      QStringLiteral("The key of the database server \"%1\" cannot be kept in %2: %3")
                          .arg(serverName, m_path, file.errorString()));
}

} // namespace qvn::remote
