#include "reports/ReportSheet.h"

ReportSheet ReportSheet::fromData(const ReportData &data, const QString &report)
{
    ReportSheet s;
    s.report = report;
    s.caption = data.viewerCaption;
    s.head1 = data.head1;
    s.head2 = data.head2;
    s.head3 = data.head3;
    s.head3Filtered = data.head3Filtered;
    s.columnCount = data.columnCount;
    s.lastKeyColumn = data.lastKeyColumn;
    s.lastNumericColumn = data.lastNumericColumn;
    for (qsizetype r = 0; r < data.rows.size(); ++r) {
        ReportRow row;
        row.cells = data.rows.at(r).mid(0, s.columnCount);
        while (row.cells.size() < s.columnCount)
            row.cells.append(QString());
        row.record = r > 0;
        s.rows.append(row);
    }
    return s;
}

QString ReportSheet::cell(int row, int column) const
{
    if (row < 0 || row >= rows.size())
        return QString();
    return rows.at(row).cells.value(column);
}

QList<QStringList> ReportSheet::cellRows() const
{
    QList<QStringList> out;
    out.reserve(rows.size());
    for (const ReportRow &r : rows)
        out.append(r.cells);
    return out;
}

bool IsNumericCell(const QString &text, const QString &columnCaption)
{
    const QString t = text.trimmed();
    if (!t.contains(QLatin1Char('.')) || t == QLatin1String("."))
        return false;
    const QString caption = columnCaption.trimmed();
    if (caption == QLatin1String("Product#") || caption == QLatin1String("Product Description (32 chars.)") ||
        caption == QLatin1String("Tax Rate"))
        return false;
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        ++i;
    while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128)
        ++i;
    return i < t.size() && (t.at(i) == QLatin1Char(',') || t.at(i) == QLatin1Char('.'));
}

bool IsNumericCell(const ReportSheet &sheet, const QString &text, int column)
{
    return IsNumericCell(text, sheet.columnCaption(column));
}

ReportKind ReportKindOf(const QString &report)
{
    static const QStringList details = {QStringLiteral("Quote Detail List"), QStringLiteral("Purchase Detail"),
                                        QStringLiteral("Sales Report"), QStringLiteral("Receiving Report")};
    if (details.contains(report))
        return ReportKind::Detail;
    if (report == QLatin1String("Overstock Report") || report == QLatin1String("Reorder Report"))
        return ReportKind::Stock;
    if (report == QLatin1String("Tax Report"))
        return ReportKind::Tax;
    if (report == QLatin1String("Accounts Receivable") || report == QLatin1String("Repeat Billing List"))
        return ReportKind::Receivable;
    if (report == QLatin1String("Profit Report"))
        return ReportKind::Profit;
    if (report == QLatin1String("Inventory Report"))
        return ReportKind::Inventory;
    return ReportKind::Register;
}

bool IsLandscapeReport(const QString &report)
{
    switch (ReportKindOf(report)) {
    case ReportKind::Detail:
    case ReportKind::Stock:
    case ReportKind::Profit:
    case ReportKind::Inventory: return true;
    default: return false;
    }
}

bool HasThreeDecimalEdge(const QString &report)
{
    return ReportKindOf(report) == ReportKind::Detail;
}

QStringList LongestColumnTexts(const ReportSheet &sheet)
{
    QStringList out;
    for (int c = 0; c < sheet.columnCount; ++c) {
        QString longest = QStringLiteral(" ");
        for (const ReportRow &row : sheet.rows) {
            const QString t = row.cells.value(c).trimmed().left(32);
            if (t.size() > longest.size() || (longest == QLatin1String(" ") && !t.isEmpty()))
                longest = t;
        }
        out.append(longest);
    }
    return out;
}
