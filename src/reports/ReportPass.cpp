#include "reports/ReportPass.h"

#include <algorithm>
#include <array>
#include <utility>

using qvn::Decimal;

namespace {

// The four sums of one level.
struct Sums {
    std::array<Decimal, 4> v{}; // A, B, C, D
};
enum Acc { A = 0, B = 1, C = 2, D = 3 };

struct ValueColumn {
    int column;
    Acc acc;
    int decimals;
};

// Where a report's inserted rows put their label and values, which columns feed which sum, and which group sum
// the chart is offered.
struct TotalsLayout {
    int labelColumn;
    QList<ValueColumn> values; // written into the inserted rows
    QList<ValueColumn> summed; // read from the records
    Acc chartValue;
    bool monthTotals;
};

TotalsLayout layoutOf(ReportKind kind)
{
    const QList<ValueColumn> abc = {{4, A, 2}, {5, B, 2}, {6, C, 2}};
    const QList<ValueColumn> bcad = {{5, B, 2}, {6, C, 2}, {7, A, 2}, {8, D, 2}};
    switch (kind) {
    case ReportKind::Register: return {3, abc, abc, A, true};
    case ReportKind::Tax: return {4, {{5, B, 2}, {6, C, 2}}, abc, C, true};
    case ReportKind::Receivable: return {5, {{6, C, 2}}, abc, C, false};
    case ReportKind::Detail: return {6, {{7, A, 3}, {8, C, 2}}, {{7, A, 2}, {8, C, 2}}, C, true};
    case ReportKind::Profit: return {4, bcad, bcad, D, true};
    case ReportKind::Inventory: return {4, bcad, bcad, B, false};
    case ReportKind::Stock: return {7, {{8, C, 2}}, {{7, A, 2}, {8, C, 2}}, C, false};
    }
    return {3, abc, abc, A, true};
}

ReportRow emptyRow(int columns)
{
    ReportRow r;
    for (int c = 0; c < columns; ++c)
        r.cells.append(QString());
    return r;
}

ReportRow totalsRow(const ReportSheet &sheet, const TotalsLayout &layout, const QString &label, const Sums &sums,
                    const QString &monthLabel = QString())
{
    ReportRow r = emptyRow(sheet.columnCount);
    if (!monthLabel.isEmpty() && layout.labelColumn > 0)
        r.cells[layout.labelColumn - 1] = QLatin1Char('(') + monthLabel + QLatin1Char(')');
    r.cells[layout.labelColumn] = label;
    for (const ValueColumn &v : layout.values)
        if (v.column < sheet.columnCount)
            r.cells[v.column] = sums.v[std::size_t(v.acc)].toGrouped(v.decimals);
    return r;
}

QString joined(const ReportRow &row)
{
    return row.cells.join(QLatin1Char('\n'));
}

} // namespace

ReportPassOutcome RunReportPass(ReportSheet &sheet, int sortColumn, bool subTotals, TopTenTable &chart)
{
    if (sheet.rows.size() <= 1)
        return ReportPassOutcome::Unchanged;
    if (sortColumn < 0 || sortColumn > sheet.lastKeyColumn || sortColumn >= sheet.columnCount)
        return ReportPassOutcome::Refused;

    // The key column takes column 0's place and column 0 takes the key column's.
    auto swapped = [sortColumn](ReportRow row) {
        const QString key = row.cells.value(sortColumn).trimmed().left(33);
        row.cells[sortColumn] = row.cells.value(0);
        row.cells[0] = key;
        return row;
    };
    ReportSheet out = sheet;
    out.rows.clear();
    out.rows.append(swapped(sheet.rows.first()));
    // Each record's whole text is made once, not at every comparison.
    QList<std::pair<QString, ReportRow>> keyed;
    for (qsizetype i = 1; i < sheet.rows.size(); ++i)
        if (sheet.rows.at(i).record) {
            ReportRow row = swapped(sheet.rows.at(i));
            QString text = joined(row);
            keyed.append({std::move(text), std::move(row)});
        }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    QList<ReportRow> records;
    records.reserve(keyed.size());
    for (auto &k : keyed)
        records.append(std::move(k.second));
    keyed.clear();

    const TotalsLayout layout = layoutOf(ReportKindOf(sheet.report));
    const QString caption0 = out.rows.first().cells.value(0);
    const bool dated = caption0.contains(QLatin1String("Date")) || caption0.contains(QLatin1String("Year/Mo"));
    const bool monthTotals = layout.monthTotals && dated;

    TopTenTable table;
    Sums group, month, report;
    QString prevKey, prevMonth;
    bool first = true;
    bool monthRowsWritten = false;
    for (const ReportRow &row : std::as_const(records)) {
        const QString key = row.cells.value(0).trimmed().left(32);
        const QString monthOf = key.mid(5, 2) + QLatin1Char('/') + key.left(4);
        if (!first && subTotals && key != prevKey) {
            out.rows.append(totalsRow(out, layout, QStringLiteral("** Totals"), group));
            out.rows.append(emptyRow(out.columnCount));
            table.add(prevKey, group.v[std::size_t(layout.chartValue)]);
            group = Sums();
            if (monthTotals && monthOf != prevMonth) {
                out.rows.append(totalsRow(out, layout, QStringLiteral("Month Total"), month, prevMonth));
                out.rows.append(emptyRow(out.columnCount));
                month = Sums();
                monthRowsWritten = true;
            }
        }
        out.rows.append(row);
        for (const ValueColumn &v : layout.summed) {
            const QString text = row.cells.value(v.column);
            if (v.column >= out.columnCount || !IsNumericCell(out, text, v.column))
                continue;
            const std::optional<Decimal> value = Decimal::parse(text);
            if (!value)
                throw ReportNumberError(QStringLiteral("'%1' is not a valid number").arg(text.trimmed()).toStdString());
            for (Sums *s : {&group, &month, &report})
                s->v[std::size_t(v.acc)] += *value;
        }
        prevKey = key;
        prevMonth = monthOf;
        first = false;
    }
    if (subTotals && !records.isEmpty()) {
        out.rows.append(totalsRow(out, layout, QStringLiteral("** Totals"), group));
        table.add(prevKey, group.v[std::size_t(layout.chartValue)]);
        if (monthRowsWritten) {
            out.rows.append(emptyRow(out.columnCount));
            out.rows.append(totalsRow(out, layout, QStringLiteral("Month Total"), month, prevMonth));
        }
    }
    out.rows.append(emptyRow(out.columnCount));
    out.rows.append(totalsRow(out, layout, QStringLiteral("Grand Total"), report));

    const QString c0 = caption0.trimmed();
    out.caption = sheet.report + QStringLiteral(" by ") +
                  (c0.contains(QLatin1String("Year/Mo")) ? QStringLiteral("Date") : c0);
    sheet = out;
    chart = table;
    return ReportPassOutcome::Done;
}
