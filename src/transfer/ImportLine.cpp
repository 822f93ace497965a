#include "transfer/ImportLine.h"

#include "platform/files/TextFile.h"

namespace {

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// A blank or control character that separates fields; line ends separate records instead.
bool isBlankOrControl(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32 && !isLineEnd(c);
}

// A value the export guarded against being taken for a formula.
QString unguarded(const QString &value)
{
    if (value.size() >= 2 && value.at(0) == QLatin1Char('\'') && QStringLiteral("=+-@\t\r").contains(value.at(1)))
        return value.mid(1);
    return value;
}

// The text of a quoted field from just after its opening quote, up to its closing quote (passed over) or, when
// stopAtLineEnd, up to the end of the line. False when it ran out before a closing quote.
bool quotedText(const QString &text, qsizetype &i, bool stopAtLineEnd, QString &field)
{
    const qsizetype n = text.size();
    while (i < n) {
        // The run of plain characters up to the next quote (or line end) goes in as one piece.
        const qsizetype start = i;
        while (i < n && text.at(i) != QLatin1Char('"') && !(stopAtLineEnd && isLineEnd(text.at(i))))
            ++i;
        field += QStringView(text).mid(start, i - start);
        if (i == n || text.at(i) != QLatin1Char('"'))
            return false;
        if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
            field += QLatin1Char('"');
            i += 2;
            continue;
        }
        ++i;
        return true;
    }
    return false;
}

// One record from position i on, which is left after the record's line end. A quoted field runs over line ends
// to its closing quote and keeps them as they are; a quote that is never closed runs to the end of its own line
// only, so one stray quote cannot take the rest of the file into one field.
QStringList readRecord(const QString &text, qsizetype &i)
{
    QStringList fields;
    const qsizetype n = text.size();
    while (i < n && isBlankOrControl(text.at(i)))
        ++i;
    while (i < n && !isLineEnd(text.at(i))) {
        QString field;
        if (text.at(i) == QLatin1Char('"')) {
            const qsizetype open = ++i;
            if (!quotedText(text, i, false, field)) {
                i = open;
                field.clear();
                quotedText(text, i, true, field);
            }
        } else {
            const qsizetype start = i;
            while (i < n && text.at(i) != QLatin1Char(',') && text.at(i).unicode() > 32)
                ++i;
            field = text.mid(start, i - start);
        }
        fields << unguarded(field);
        while (i < n && isBlankOrControl(text.at(i)))
            ++i;
        if (i < n && text.at(i) == QLatin1Char(',')) {
            if (i + 1 == n || isLineEnd(text.at(i + 1)))
                fields << QString();
            ++i;
            while (i < n && isBlankOrControl(text.at(i)))
                ++i;
        }
    }
    if (i < n && text.at(i) == QLatin1Char('\r'))
        ++i;
    if (i < n && text.at(i) == QLatin1Char('\n'))
        ++i;
    return fields;
}

} // namespace

QStringList SplitImportLine(const QString &line)
{
    qsizetype i = 0;
    return readRecord(line, i);
}

QList<QStringList> SplitImportRecords(const QString &text)
{
    QList<QStringList> records;
    qsizetype i = 0;
    while (i < text.size())
        records << readRecord(text, i);
    return records;
}

ImportFile ReadImportFile(const QString &path)
{
    ImportFile result;
    const qvn::TextFileRead file = qvn::readTextFile(path);
    if (!file.ok)
        return result;
    result.records = SplitImportRecords(file.text);
    result.ok = true;
    return result;
}
