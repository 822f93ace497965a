/*
 * Writes and reads record lists as fixed-column text lines, and builds the comma-separated address
 * export of customer rows. RecordListLine and RecordListRow are exact column inverses, and
 * SaveRecordList and LoadRecordList apply them per line. AddressExportLines looks each customer
 * row up by number and passes its name and address to AddressExportLine, which escapes each value
 * with exportValue.
 */
#include "labels/RecordList.h"

#include "platform/db/Table.h"
#include "platform/files/TextFile.h"

namespace {

// With one blank between columns, the widths give caption 1–20, name 22–56, sort code 58–82, type
// 84–108 and kind 110, the columns RecordListRow reads.
constexpr int kCaptionWidth = 20;
constexpr int kNameWidth = 35;
constexpr int kSortWidth = 25;
constexpr int kTypeWidth = 25;
constexpr int kExportWidth = 200;

QString column(const QString &value, int width)
{
    return value.left(width).leftJustified(width, QLatin1Char(' '));
}

// firstColumn is 1-based; a line too short for a field yields an empty field rather than failing.
QString field(const QString &line, int firstColumn, int width)
{
    return line.mid(firstColumn - 1, width).trimmed();
}

// Example: -5,"x" first becomes '-5,"x", then is quoted with its quotes doubled as "'-5,""x""".
QString exportValue(const QString &value)
{
    QString v = value;
    if (!v.isEmpty() && QStringLiteral("=+-@").contains(v.front()))
        v.prepend(QLatin1Char('\''));
    if (v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('"')))
        v = QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return v;
}

} // namespace

QString RecordListLine(const LabelRow &row)
{
    return column(row.caption, kCaptionWidth) + QLatin1Char(' ') + column(row.name, kNameWidth) + QLatin1Char(' ') +
           column(row.sortCode, kSortWidth) + QLatin1Char(' ') + column(row.type, kTypeWidth) + QLatin1Char(' ') +
           column(row.kind, 1);
}

LabelRow RecordListRow(const QString &line)
{
    return {field(line, 1, kCaptionWidth), field(line, 22, kNameWidth), field(line, 58, kSortWidth),
            field(line, 84, kTypeWidth), field(line, 110, 1)};
}

void SaveRecordList(const QString &path, const QList<LabelRow> &rows)
{
    QStringList lines;
    for (const LabelRow &row : rows)
        lines << RecordListLine(row);
    WriteTextLines(path, lines);
}

QList<LabelRow> LoadRecordList(const QString &path)
{
    const qvn::TextFileRead file = qvn::readTextFile(path);
    if (!file.ok)
        throw LabelFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.error));
    QList<LabelRow> rows;
    for (const QString &line : qvn::splitTextLines(file.text))
        rows << RecordListRow(line);
    return rows;
}

QString AddressExportLine(const QString &name, const std::array<QString, 4> &address)
{
    QString line;
    const QString n = name.trimmed();
    // A name under two characters is left out, so the line then begins with the comma of the first
    // address.
    if (n.size() >= 2)
        line = exportValue(n);
    for (const QString &a : address) {
        const QString t = a.trimmed();
        if (t.size() >= 2)
            line += QLatin1Char(',') + exportValue(t);
    }
    line = line.left(kExportWidth);
    // A line under two characters comes back empty, which AddressExportLines drops.
    return line.size() >= 2 ? line : QString();
}

QStringList AddressExportLines(qvn::db::Database &db, const QList<LabelRow> &rows)
{
    qvn::db::Table customers(&db, QStringLiteral("Customer"));
    customers.open();
    customers.setIndexName(QStringLiteral("custno"));
    QStringList lines;
    for (const LabelRow &row : rows) {
        if (row.kind != QLatin1String("C"))
            continue;
        customers.setKey();
        // The caption holds the customer number; the row's other fields are not used.
        customers.fieldByName(QStringLiteral("CustNo")).setAsString(row.caption.trimmed());
        if (!customers.gotoKey())
            continue;
        auto f = [&](const char *name) { return customers.fieldByName(QString::fromLatin1(name)).asString(); };
        const QString line = AddressExportLine(f("CustName"),
                                               {f("CustAdd1"), f("CustAdd2"), f("CustAdd3"), f("CustAdd4")});
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

void WriteTextLines(const QString &path, const QStringList &lines)
{
    QString error;
    if (!qvn::writeTextLines(path, lines, &error))
        throw LabelFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, error));
}
