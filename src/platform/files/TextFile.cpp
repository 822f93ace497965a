#include "platform/files/TextFile.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/Windows1252.h"

#include <QFile>
#include <QStringDecoder>

namespace qvn {

QString decodeText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return fromWindows1252(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

TextFileRead readTextFile(const QString &path)
{
    TextFileRead result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    result.text = decodeText(bytes);
    result.ok = true;
    return result;
}

QStringList splitTextLines(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    if (t.isEmpty())
        return {};
    return t.split(QLatin1Char('\n'));
}

bool writeTextFile(const QString &path, const QString &text, QString *error, Durability durability)
{
    return writeFileAtomically(path, text.toUtf8(), FileAccess::Default, error, durability);
}

bool writeTextLines(const QString &path, const QStringList &lines, QString *error, Durability durability)
{
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1String("\r\n");
    return writeTextFile(path, text, error, durability);
}

} // namespace qvn
