#include "transfer/ImportLine.h"

#include "platform/files/TextFile.h"
#include "transfer/ExportLayout.h"

#include <QDir>

namespace {

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// What ends an unquoted field, and makes a quote a closing one: a comma, a blank, a control character, a line end.
bool endsField(QChar c)
{
    return c == QLatin1Char(',') || c.unicode() <= 32;
}

// A blank or control character that separates fields; line ends separate records instead. NUL is one of them, so
// that it is passed over like any other control character rather than stopping the reader where it stands.
bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 32 && !isLineEnd(c);
}

// A value the export guarded against being taken for a formula.
QString unguarded(const QString &value)
{
    if (value.size() >= 2 && value.at(0) == QLatin1Char('\'') && QStringLiteral("=+-@\t\r").contains(value.at(1)))
        return value.mid(1);
    return value;
}

// The quoted field from just after its opening quote at i to its closing quote, which i is left after. False, with
// i as it was, when a lone quote that does not close it, or the end of the text, comes first.
bool closedField(const QString &text, qsizetype &i, QString &field)
{
    const qsizetype n = text.size();
    QString read;
    for (qsizetype at = i;;) {
        const qsizetype quote = text.indexOf(QLatin1Char('"'), at);
        if (quote < 0)
            return false;
        read += QStringView(text).mid(at, quote - at);
        if (quote + 1 < n && text.at(quote + 1) == QLatin1Char('"')) {
            read += QLatin1Char('"');
            at = quote + 2;
            continue;
        }
        if (quote + 1 < n && !endsField(text.at(quote + 1)))
            return false;
        i = quote + 1;
        field = read;
        return true;
    }
}

// The field of a quote never closed, from just after it: the rest of its line.
QString fieldToLineEnd(const QString &text, qsizetype &i)
{
    const qsizetype n = text.size();
    QString field;
    while (i < n && !isLineEnd(text.at(i))) {
        const QChar c = text.at(i++);
        if (c == QLatin1Char('"') && (i == n || isLineEnd(text.at(i))))
            break;
        if (c == QLatin1Char('"') && text.at(i) == QLatin1Char('"'))
            ++i;
        field += c;
    }
    return field;
}

// One record from position i on, which is left after the record's line end. *unclosed: the field whose quote
// was never closed, or -1.
QStringList readRecord(const QString &text, qsizetype &i, qsizetype *unclosed = nullptr)
{
    QStringList fields;
    const qsizetype n = text.size();
    if (unclosed)
        *unclosed = -1;
    while (i < n && isBlankOrControl(text.at(i)))
        ++i;
    while (i < n && !isLineEnd(text.at(i))) {
        QString field;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            if (!closedField(text, i, field)) {
                field = fieldToLineEnd(text, i);
                if (unclosed && *unclosed < 0)
                    *unclosed = fields.size();
            }
        } else {
            const qsizetype start = i;
            while (i < n && !endsField(text.at(i)))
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
    qvn::TextFileRead file = qvn::readPickedTextFile(path);
    if (file.notText)
        result.refusal = QStringLiteral("\"%1\" is not a text file (%2), so nothing can be imported from it. Save the "
                                        "list as a CSV or text file and open that.")
                             .arg(QDir::toNativeSeparators(path), file.error);
    if (!file.ok)
        return result;
    const QString text = std::move(file.text);
    qsizetype i = 0;
    for (int number = 1; i < text.size(); ++number) {
        qsizetype unclosed = -1;
        QStringList fields = readRecord(text, i, &unclosed);
        if (const std::optional<QString> closing = ExportClosingLine(fields)) {
            result.notes << ImportChange{number, *closing, ImportChangeKind::LeftOut,
                                         QStringLiteral("a closing line of an export, not a record: left out")};
            continue;
        }
        // The record is named by its first field, so that field's own quote is told without repeating it.
        if (unclosed == 0)
            result.notes << ImportChange{number, fields.first(), ImportChangeKind::QuoteNotClosed,
                                         QStringLiteral("its quote is not closed: it was read to the end of its line")};
        else if (unclosed > 0)
            result.notes << ImportChange{number, fields.first(), ImportChangeKind::QuoteNotClosed,
                                         QStringLiteral("the quote before \"%1\" is not closed: that field was read to "
                                                        "the end of its line")
                                             .arg(fields.at(unclosed))};
        result.records << std::move(fields);
        result.recordNumbers << number;
    }
    result.ok = true;
    return result;
}
