/*
 * Reads a data folder's server settings file and key file. readServerSettingsFile splits the
 * settings into numbered, trimmed key/value lines, and serverPortOf takes the last port setting
 * from them. serverPublicKeyOf reads the key file into one buffer, lets keyFileField pick out and
 * decode the public field, and zeroes the buffer before returning.
 */
#include "platform/net/ServerFolder.h"

#include "platform/net/Discovery.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace qvn::net {

namespace {

constexpr qint64 MaxSettingsFileSize = 1024 * 1024;
// Far more than the two lines a server writes; a larger file is not a key file.
constexpr qint64 MaxKeyFileSize = 4096;

} // namespace

ServerSettingsFile readServerSettingsFile(const QString &dataFolder)
{
    ServerSettingsFile file;
    const QString path = QDir(dataFolder).filePath(QLatin1String(ServerConfigFileName));
    QFile f(path);
    if (!f.exists())
        return file;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        file.error = QStringLiteral("%1 cannot be read: %2").arg(path, f.errorString());
        return file;
    }
    // A missing file is no error, but one that exists and cannot be opened, or is over 1 MiB, is.
    if (f.size() > MaxSettingsFileSize) {
        file.error = QStringLiteral("%1 is too large for a settings file").arg(path);
        return file;
    }
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        ++lineNo;
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // eq is 0 for a line such as "= 5" and -1 without "="; either stops reading, and the
        // settings gathered so far stay in the result.
        if (eq <= 0) {
            file.error = QStringLiteral("%1 line %2: expected \"key = value\"").arg(path).arg(lineNo);
            return file;
        }
        file.settings.append({lineNo, line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return file;
}

std::optional<quint16> portNumber(const QString &text)
{
    bool ok = false;
    const uint v = text.trimmed().toUInt(&ok);
    if (!ok || v > 65535)
        return std::nullopt;
    return quint16(v);
}

quint16 serverPortOf(const QString &dataFolder)
{
    const ServerSettingsFile file = readServerSettingsFile(dataFolder);
    if (!file.error.isEmpty())
        return 0;
    std::optional<quint16> port = DefaultServerPort;
    for (const ServerSetting &setting : file.settings) {
        // Each port line replaces the previous result, so "port = 70000" after "port = 30500"
        // yields nullopt and the function returns 0.
        if (setting.key.compare(QLatin1String("port"), Qt::CaseInsensitive) == 0)
            port = portNumber(setting.value);
    }
    return port.value_or(0);
}

QByteArray keyFileField(QByteArrayView text, QByteArrayView field)
{
    QByteArray found;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(start, end - start).trimmed();
        start = end + 1;
        // Only a field name followed by a space and a space-free value counts; a later valid line
        // replaces an earlier find, and a malformed one leaves it.
        if (line.size() <= field.size() || !line.startsWith(field) || line.at(field.size()) != ' ')
            continue;
        const QByteArrayView value = line.sliced(field.size() + 1);
        if (!value.isEmpty() && !value.contains(' '))
            found = QByteArray::fromBase64(value.toByteArray());
    }
    return found;
}

QByteArray serverPublicKeyOf(const QString &dataFolder)
{
    // Unbuffered: the file's bytes go into this one buffer and nowhere else.
    QFile file(QDir(dataFolder).filePath(QLatin1String(ServerKeyFileName)));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    const qint64 size = file.size();
    if (size <= 0 || size > MaxKeyFileSize)
        return {};
    QByteArray text(size, '\0');
    // A short read decodes only the bytes read; the whole buffer is zeroed either way.
    const qint64 got = file.read(text.data(), size);
    const QByteArray key = got > 0 ? keyFileField(QByteArrayView(text.constData(), got), "public") : QByteArray();
    text.fill('\0');
    return key;
}

} // namespace qvn::net
