/*
 * Turns exported values into lines and recognises the closing lines again when a file is read
 * back. ExportValue trims and guards each value, then BuildExportLine joins the values by the
 * chosen layout, doubling inner quotes where it quotes. ExportClosingLine builds its pattern from
 * closingMark and ExportTotalLine, so the text it recognises follows the text written.
 */
#include "transfer/ExportLayout.h"

#include "platform/core/Decimal.h"
#include "platform/files/TextFile.h"

#include <QRegularExpression>

namespace {

// True for any code up to 32 (blank, tab, line break, other control), a comma or a double quote;
// an empty value needs none and is written bare.
bool needsQuotes(const QString &value)
{
    for (QChar c : value)
        if (c.unicode() <= 32 || c == QLatin1Char(',') || c == QLatin1Char('"'))
            return true;
    return false;
}

// What every closing line of an export begins with.
QString closingMark()
{
    return QStringLiteral("*** ");
}

QString quoted(QString value)
{
    value.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + value + QLatin1Char('"');
}

} // namespace

QChar ExportDelimiter(const QString &box)
{
    const QString t = box.trimmed();
    return t.isEmpty() ? QLatin1Char(';') : t.at(0);
}

QString ExportValue(const QString &value)
{
    const QString v = value.trimmed();
    if (v.isEmpty() || !QStringLiteral("=+-@\t\r").contains(v.at(0)))
        return v;
    // A value such as "-12.50" reads as a number and stays as it is, while "-abc" is written
    // "'-abc".
    if (qvn::Decimal::fromText(v))
        return v;
    return QLatin1Char('\'') + v;
}

QString BuildExportLine(const QStringList &values, ExportLayout layout, QChar delimiter)
{
    switch (layout) {
    case ExportLayout::Csv: {
        QStringList parts;
        for (const QString &v : values)
            parts << (needsQuotes(v) ? quoted(v) : v);
        return parts.join(QLatin1Char(','));
    }
    case ExportLayout::CommaQuote: {
        QStringList parts;
        for (const QString &v : values)
            parts << quoted(v);
        return parts.join(QLatin1Char(','));
    }
    case ExportLayout::CommaOnly: return values.join(QLatin1Char(','));
    case ExportLayout::Character: return values.join(delimiter);
    }
    return {};
}

bool KeepExportLine(const QString &line, ExportLayout layout)
{
    // Outside CSV, a line of two empty values, ",", is dropped, while three, ",,", are kept.
    return layout == ExportLayout::Csv || line.trimmed().size() > 1;
}

QString ExportTotalLine(const QString &total)
{
    return closingMark() + QStringLiteral("Grand Total Customer Balances: ") + total;
}

QString ExportCountLine(int count, const QString &recordsExported)
{
    return closingMark() + QString::number(count) + recordsExported;
}

std::optional<QString> ExportClosingLine(const QStringList &fields)
{
    if (fields.isEmpty() || !fields.first().startsWith(QLatin1String("***")))
        return std::nullopt;
    QStringList words = fields;
    // Empty fields, such as those a spreadsheet adds after the line, are removed and the rest
    // joined by single blanks, so fields "***", "15", "customer", "records", "exported." give "***
    // 15 customer records exported.", which the second pattern matches.
    words.removeAll(QString());
    const QString line = words.join(QLatin1Char(' '));
    static const QRegularExpression closing(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(ExportTotalLine(QString())) + QStringLiteral("-?[0-9]+(\\.[0-9]+)?|") +
        QRegularExpression::escape(closingMark()) + QStringLiteral("[0-9]+ [a-z]+ records exported\\.")));
    if (!closing.match(line).hasMatch())
        return std::nullopt;
    return line;
}

bool WriteExportFile(const QString &path, const QStringList &lines, QString *error)
{
    return qvn::writeTextLines(path, lines, error);
}
