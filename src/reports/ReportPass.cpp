#include "reports/ReportPass.h"

#include "reports/ReportCells.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

using qvn::Decimal;

namespace {

// The four sums of one level.
struct Sums {
    std::array<Decimal, 4> v{}; // A, B, C, D

    Sums &operator+=(const Sums &other)
    {
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] += other.v[i];
        return *this;
    }
};
enum Acc { A = 0, B = 1, C = 2, D = 3 };

// A group's sums as its records come: a number of the plain form is added as whole units of its places while the
// places stay those of the sum so far and the sum fits in 64 bits; the exact sum takes what has gathered at each
// change and at the group's end. (Decimal's own addition brings each sum to its shortest form, which over a few
// hundred thousand numbers was most of the pass's time.)
class Gathering {
public:
    void add(Acc acc, qint64 units, int places)
    {
        const std::size_t a = std::size_t(acc);
        if (m_places[a] != places) {
            flush(a);
            m_places[a] = places;
        }
        qint64 sum = 0;
        if (__builtin_add_overflow(m_units[a], units, &sum)) {
            flush(a);
            sum = units;
        }
        m_units[a] = sum;
    }
    void add(Acc acc, const Decimal &value) { m_exact.v[std::size_t(acc)] += value; }
    // The sums, the gathering empty again.
    Sums take()
    {
        for (std::size_t a = 0; a < m_units.size(); ++a)
            flush(a);
        return std::exchange(m_exact, Sums());
    }

private:
    void flush(std::size_t a)
    {
        if (m_units[a] != 0)
            m_exact.v[a] += Decimal::fromScaled(m_units[a], m_places[a]);
        m_units[a] = 0;
    }

    Sums m_exact;
    std::array<qint64, 4> m_units{};
    std::array<int, 4> m_places{};
};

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
    return {QStringList(columns), false};
}

ReportRow totalsRow(int columns, const TotalsLayout &layout, const QString &label, const Sums &sums,
                    const QString &monthLabel = QString())
{
    QStringList cells(columns);
    if (!monthLabel.isEmpty() && layout.labelColumn > 0)
        cells[layout.labelColumn - 1] = QLatin1Char('(') + monthLabel + QLatin1Char(')');
    cells[layout.labelColumn] = label;
    for (const ValueColumn &v : layout.values)
        if (v.column < columns)
            cells[v.column] = sums.v[std::size_t(v.acc)].toGrouped(v.decimals);
    return {cells, false};
}

// A row as the pass makes it: the key column's cell, trimmed and cut to 33 characters, in column 0's place and
// column 0's old cell in the key column's. A row that does not change shares its text.
RowCells swapped(const RowCells &cells, int sortColumn)
{
    const QStringView key = TrimmedCell(cells.at(sortColumn)).left(33);
    if (sortColumn == 0 && key.size() == cells.at(0).size())
        return cells;
    RowCells out;
    out.reserve(cells.joined().size());
    for (int c = 0; c < cells.size(); ++c)
        out.append(c == 0 ? key : c == sortColumn ? cells.at(0) : cells.at(c));
    return out;
}

char16_t foldedAscii(char16_t u)
{
    return u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
}

// The records' order: their whole texts (the cells joined by line breaks) compared without regard to case, as
// QString::compare compares them. Each record's first characters, folded, are packed into integers once, so that
// most comparisons are a few integer comparisons; the others pass over the stretch the two texts share and fold the
// first units that differ, and only where those lie beyond ASCII are the texts handed to QString::compare.
class RecordOrder {
public:
    static constexpr int HeadBytes = 64;

    struct Entry {
        std::array<quint64, HeadBytes / 8> head{}; // the first characters folded, big-endian; 0 after the text
        bool exactHead = true;                     // they are ASCII, so head orders as the texts do
        int record = 0;
    };

    explicit RecordOrder(const std::vector<RowCells> &rows) : m_rows(rows) {}

    // The records' positions in their order; equal texts keep the order they came in.
    std::vector<int> sorted() const
    {
        std::vector<Entry> entries;
        entries.reserve(m_rows.size());
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            entries.push_back(entryOf(m_rows[i].joined(), int(i)));
        std::sort(entries.begin(), entries.end(), [this](const Entry &x, const Entry &y) {
            if (x.exactHead && y.exactHead && x.head != y.head)
                return x.head < y.head;
            const bool sameHead = x.exactHead && y.exactHead;
            const int c = compare(m_rows[std::size_t(x.record)].joined(), m_rows[std::size_t(y.record)].joined(),
                                  sameHead ? HeadBytes : 0);
            return c != 0 ? c < 0 : x.record < y.record;
        });
        std::vector<int> out;
        out.reserve(entries.size());
        for (const Entry &e : entries)
            out.push_back(e.record);
        return out;
    }

private:
    static Entry entryOf(QStringView text, int record)
    {
        Entry e;
        e.record = record;
        std::array<unsigned char, HeadBytes> bytes{};
        const qsizetype n = std::min<qsizetype>(text.size(), HeadBytes);
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = text[i].unicode();
            if (u >= 0x80) {
                e.exactHead = false;
                break;
            }
            bytes[std::size_t(i)] = (unsigned char)foldedAscii(u);
        }
        for (std::size_t w = 0; w < e.head.size(); ++w)
            for (std::size_t b = 0; b < 8; ++b)
                e.head[w] = e.head[w] << 8 | bytes[w * 8 + b];
        return e;
    }

    // from: where the texts may first differ but for case (their heads, when equal and exact, are equal folded).
    static int compare(QStringView a, QStringView b, qsizetype from)
    {
        const qsizetype m = std::min(a.size(), b.size());
        const QChar *x = a.data(), *y = b.data();
        qsizetype i = std::min(from, m);
        // Equal stretches four units at a time.
        while (i + 4 <= m && std::memcmp(x + i, y + i, 4 * sizeof(QChar)) == 0)
            i += 4;
        for (; i < m; ++i) {
            const char16_t u = x[i].unicode(), v = y[i].unicode();
            if (u == v)
                continue;
            if (u >= 0x80 || v >= 0x80)
                return a.compare(b, Qt::CaseInsensitive);
            const char16_t fu = foldedAscii(u), fv = foldedAscii(v);
            if (fu != fv)
                return fu < fv ? -1 : 1;
        }
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }

    const std::vector<RowCells> &m_rows;
};

// A summed column as the records' cells feed it.
struct SummedColumn {
    ValueColumn value;
    bool numbers; // its caption lets its cells be numbers
};

// The group key of a record: its first cell trimmed, at most 32 characters.
QStringView groupKeyOf(QStringView key)
{
    return TrimmedCell(key).left(32);
}

// The month of a sort date key: mm/yyyy.
QString monthOf(QStringView key)
{
    return key.mid(5, 2).toString() + QLatin1Char('/') + key.left(4).toString();
}

} // namespace

ReportPassOutcome RunReportPass(ReportSheet &sheet, int sortColumn, bool subTotals, TopTenTable &chart)
{
    if (sheet.rows.size() <= 1)
        return ReportPassOutcome::Unchanged;
    if (sortColumn < 0 || sortColumn > sheet.lastKeyColumn || sortColumn >= sheet.columnCount)
        return ReportPassOutcome::Refused;
    const int columns = sheet.columnCount;

    // Nothing changes in the sheet until every number has been read: a cell that is no number leaves it as it was.
    // The rows inserted by an earlier pass (every row but the records) are dropped.
    std::vector<int> records;
    records.reserve(std::size_t(sheet.rows.size()));
    for (qsizetype i = 1; i < sheet.rows.size(); ++i)
        if (sheet.rows.at(i).record)
            records.push_back(int(i));
    std::vector<RowCells> rows;
    rows.reserve(records.size());
    for (const int i : records)
        rows.push_back(swapped(sheet.rows.at(i).cells, sortColumn));
    const RowCells captions = swapped(sheet.rows.first().cells, sortColumn);
    const QString captionKey = captions.value(0);

    const std::vector<int> order = RecordOrder(rows).sorted();

    const TotalsLayout layout = layoutOf(ReportKindOf(sheet.report));
    const bool dated = captionKey.contains(QLatin1String("Date")) || captionKey.contains(QLatin1String("Year/Mo"));
    const bool monthTotals = layout.monthTotals && dated;
    QList<SummedColumn> summed;
    for (const ValueColumn &v : layout.summed)
        if (v.column < columns)
            summed.append({v, CaptionAllowsNumbers(captions.at(v.column))});

    // The sheet to be: each entry a record (its place in records) or, below zero, an inserted row.
    std::vector<int> plan;
    plan.reserve(records.size() + 16);
    QList<ReportRow> inserted;
    auto insert = [&](ReportRow row) {
        inserted.append(std::move(row));
        plan.push_back(-int(inserted.size()));
    };
    TopTenTable table;
    Gathering gathering;
    Sums group, month, report;
    QStringView prevKey;
    bool first = true;
    bool monthRowsWritten = false;
    for (const int k : order) {
        const RowCells &row = rows[std::size_t(k)];
        const QStringView key = groupKeyOf(row.at(0));
        if (!first && key != prevKey) {
            group = gathering.take();
            month += group;
            report += group;
            if (subTotals) {
                insert(totalsRow(columns, layout, QStringLiteral("** Totals"), group));
                insert(emptyRow(columns));
                table.add(prevKey.toString(), group.v[std::size_t(layout.chartValue)]);
                if (monthTotals && monthOf(key) != monthOf(prevKey)) {
                    insert(totalsRow(columns, layout, QStringLiteral("Month Total"), month, monthOf(prevKey)));
                    insert(emptyRow(columns));
                    month = Sums();
                    monthRowsWritten = true;
                }
            }
        }
        plan.push_back(k);
        for (const SummedColumn &s : std::as_const(summed)) {
            const QStringView text = row.at(s.value.column);
            if (!s.numbers || !IsNumberText(text))
                continue;
            qint64 units = 0;
            int places = 0;
            if (reports::CellUnits(text, units, places)) {
                gathering.add(s.value.acc, units, places);
                continue;
            }
            const std::optional<Decimal> value = reports::CellAmount(text);
            if (!value)
                throw ReportNumberError(QStringLiteral("'%1' is not a valid number").arg(text.trimmed()).toStdString());
            gathering.add(s.value.acc, *value);
        }
        prevKey = key;
        first = false;
    }
    group = gathering.take();
    month += group;
    report += group;
    if (subTotals && !order.empty()) {
        insert(totalsRow(columns, layout, QStringLiteral("** Totals"), group));
        table.add(prevKey.toString(), group.v[std::size_t(layout.chartValue)]);
        if (monthRowsWritten) {
            insert(emptyRow(columns));
            insert(totalsRow(columns, layout, QStringLiteral("Month Total"), month, monthOf(prevKey)));
        }
    }
    insert(emptyRow(columns));
    insert(totalsRow(columns, layout, QStringLiteral("Grand Total"), report));

    // Every record takes its new cells and moves, with the rows inserted among them, into the new order.
    QList<ReportRow> out;
    out.reserve(qsizetype(plan.size()) + 1);
    out.append({captions, false});
    for (const int p : plan) {
        if (p < 0) {
            out.append(std::move(inserted[-p - 1]));
            continue;
        }
        ReportRow &row = sheet.rows[records[std::size_t(p)]];
        row.cells = std::move(rows[std::size_t(p)]);
        out.append(std::move(row));
    }
    sheet.rows = std::move(out);

    const QString c0 = captionKey.trimmed();
    sheet.caption = sheet.report + QStringLiteral(" by ") +
                    (c0.contains(QLatin1String("Year/Mo")) ? QStringLiteral("Date") : c0);
    chart = table;
    return ReportPassOutcome::Done;
}
