/*
 * Builds the report viewer's sheet from the report's data and answers questions about it: which
 * cells are numbers, which kind of report a name stands for, and how wide its columns are.
 * fromData makes row 0 the caption row and every later row a record, the flag RunReportPass uses
 * to tell records from the rows it inserts. The number tests combine a cell's text with its
 * column's caption in row 0. The width helpers look at each cell trimmed and cut to 32 characters,
 * and measure each text or character only once.
 */
#include "reports/ReportSheet.h"

#include <QFont>
#include <QFontMetricsF>
#include <QSet>
#include <QtMath>

#include <algorithm>
#include <array>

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
        // A row whose cell count differs from the sheet's column count is rebuilt to exactly
        // columnCount cells, so later code can index every column of every row.
        if (row.cells.size() != s.columnCount) {
            RowCells fitted;
            for (int c = 0; c < s.columnCount; ++c)
                fitted.append(row.cells.at(c));
            row.cells = std::move(fitted);
        }
        // Only row 0, the captions, is not a record; RunReportPass keeps just the records and
        // rebuilds every other row.
        row.record = r > 0;
        s.rows.append(std::move(row));
    }
    return s;
}

QString ReportSheet::cell(int row, int column) const
{
    // A row outside the sheet gives an empty string rather than failing.
    if (row < 0 || row >= rows.size())
        return QString();
    return rows.at(row).cells.value(column);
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
    // A number needs a point somewhere, and after an optional sign and ASCII digits it needs a
    // comma or a point. "1,234.50" and "-.5" pass, while "12" (no point) and "12a.5" fail. Only
    // this leading part is checked.
    const QStringView t = TrimmedCell(text);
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
    // With no rows there is no caption, and an empty caption allows numbers.
    return IsNumericCell(text, sheet.rows.isEmpty() ? QStringView() : sheet.rows.first().cells.at(column));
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
    // Any name not listed above is a Register report.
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
    // Detail reports are the ones whose totals rows write their first value column with three
    // decimals in RunReportPass's layout.
    return ReportKindOf(report) == ReportKind::Detail;
}

int WidestColumnText(const ReportSheet &sheet, int column, const std::function<int(const QString &)> &width)
{
    // A long report repeats its codes, names, dates and amounts over many rows: each distinct text is measured
    // once, the rows looked at as views, not copied.
    QSet<QStringView> measured;
    int widest = 0;
    for (const ReportRow &row : sheet.rows) {
        const QStringView t = TrimmedCell(row.cells.at(column)).left(32);
        if (t.isEmpty())
            continue;
        // A text is measured only when inserting it grows the set, that is, the first time it is
        // met.
        const qsizetype before = measured.size();
        measured.insert(t);
        if (measured.size() != before)
            widest = std::max(widest, width(t.toString()));
    }
    // A column with no text at all is as wide as one blank.
    return measured.isEmpty() ? width(QStringLiteral(" ")) : widest;
}

QList<int> GridColumnWidths(const ReportSheet &sheet, const QFont &font, const QString &pad)
{
    const QFontMetricsF fm(font);
    // The advances of the characters below U+0300 (Latin, no combining mark), each measured when first met.
    std::array<qreal, 0x300> advances;
    advances.fill(-1);
    auto widthOf = [&](QStringView t) {
        qreal w = 0;
        for (const QChar c : t) {
            const char16_t u = c.unicode();
            // A character at or past U+0300 makes the whole text measured at once by the font,
            // instead of summed from cached advances.
            if (u >= advances.size())
                return fm.horizontalAdvance(t.toString());
            qreal &a = advances[u];
            if (a < 0)
                a = fm.horizontalAdvance(c);
            w += a;
        }
        return w;
    };
    // Row by row: each row's text is read once, not once for each column.
    const int columns = std::max(sheet.columnCount, 0);
    QList<qreal> widest(columns, -1);
    for (const ReportRow &row : sheet.rows)
        for (int c = 0; c < columns; ++c) {
            const QStringView t = TrimmedCell(row.cells.at(c)).left(32);
            if (!t.isEmpty())
                widest[c] = std::max(widest[c], widthOf(t));
        }
    const qreal padWidth = fm.horizontalAdvance(pad);
    QList<int> out;
    for (const qreal w : widest)
        out.append(qCeil((w < 0 ? widthOf(u" ") : w) + padWidth));
    return out;
}
