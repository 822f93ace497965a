#include "transfer/ImportLine.h"

#include "platform/files/Windows1252.h"

#include <QFile>
#include <QStringDecoder>

namespace {

bool isBlankOrControl(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

// A value the export guarded against being taken for a formula.
QString unguarded(const QString &value)
{
    if (value.size() >= 2 && value.at(0) == QLatin1Char('\'') && QStringLiteral("=+-@\t\r").contains(value.at(1)))
        return value.mid(1);
    return value;
}

} // namespace

QStringList SplitImportLine(const QString &line)
{
    QStringList fields;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n && isBlankOrControl(line.at(i)))
        ++i;
    while (i < n) {
        QString field;
        if (line.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (line.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && line.at(i + 1) == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line.at(i++);
            }
        } else {
            const qsizetype start = i;
            while (i < n && line.at(i) != QLatin1Char(',') && line.at(i).unicode() > 32)
                ++i;
            field = line.mid(start, i - start);
        }
        fields << unguarded(field);
        while (i < n && isBlankOrControl(line.at(i)))
            ++i;
        if (i < n && line.at(i) == QLatin1Char(',')) {
            if (i + 1 == n)
                fields << QString();
            ++i;
            while (i < n && isBlankOrControl(line.at(i)))
                ++i;
        }
    }
    return fields;
}

ImportFile ReadImportFile(const QString &path)
{
    ImportFile result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return result;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = qvn::fromWindows1252(bytes);
    else if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!text.isEmpty()) {
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        result.lines = text.split(QLatin1Char('\n'));
    }
    result.ok = true;
    return result;
}
