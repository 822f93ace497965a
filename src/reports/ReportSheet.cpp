#include "reports/ReportSheet.h"

ReportSheet ReportSheet::fromData(ReportData data, const QString &report)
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
    s.rows.reserve(data.rows.size());
    for (qsizetype r = 0; r < data.rows.size(); ++r) {
        ReportRow row;
        row.cells = std::move(data.rows[r]);
        if (row.cells.size() != s.columnCount)
            row.cells.resize(s.columnCount);
        row.record = r > 0;
        s.rows.append(std::move(row));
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

bool CaptionAllowsNumbers(QStringView columnCaption)
{
    const QStringView caption = columnCaption.trimmed();
    return caption != QLatin1String("Product#") && caption != QLatin1String("Product Description (32 chars.)") &&
           caption != QLatin1String("Tax Rate");
}

bool IsNumericCell(QStringView text, QStringView columnCaption)
{
    return IsNumberText(text) && CaptionAllowsNumbers(columnCaption);
}

bool IsNumberText(QStringView text)
{
    const QStringView t = text.trimmed();
    if (!t.contains(QLatin1Char('.')) || t == QLatin1String("."))
        return false;
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        ++i;
    while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128)
        ++i;
    return i < t.size() && (t.at(i) == QLatin1Char(',') || t.at(i) == QLatin1Char('.'));
}

bool IsNumericCell(const ReportSheet &sheet, QStringView text, int column)
{
    const QString caption = sheet.rows.isEmpty() ? QString() : sheet.rows.first().cells.value(column);
    return IsNumericCell(text, caption);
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
        // Measured on views: the cells are looked at, not copied.
        QStringView longest = u" ";
        for (const ReportRow &row : sheet.rows) {
            if (c >= row.cells.size())
                continue;
            const QStringView t = QStringView(row.cells.at(c)).trimmed().left(32);
            if (t.size() > longest.size() || (longest == u" " && !t.isEmpty()))
                longest = t;
        }
        out.append(longest.toString());
    }
    return out;
}
