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
    r.cells.resize(columns);
    return r;
}

ReportRow totalsRow(int columns, const TotalsLayout &layout, const QString &label, const Sums &sums,
                    const QString &monthLabel = QString())
{
    ReportRow r = emptyRow(columns);
    if (!monthLabel.isEmpty() && layout.labelColumn > 0)
        r.cells[layout.labelColumn - 1] = QLatin1Char('(') + monthLabel + QLatin1Char(')');
    r.cells[layout.labelColumn] = label;
    for (const ValueColumn &v : layout.values)
        if (v.column < columns)
            r.cells[v.column] = sums.v[std::size_t(v.acc)].toGrouped(v.decimals);
    return r;
}

// A row as the pass sees it before it changes anything: the key column in column 0's place, column 0's old cell in
// the key column's.
class SwappedRow {
public:
    SwappedRow(const QStringList &cells, const QString &key, int sortColumn, int columns)
        : m_cells(cells), m_key(key), m_sortColumn(sortColumn), m_columns(columns)
    {
    }
    int columns() const { return m_columns; }
    QStringView cell(int c) const
    {
        if (c == 0)
            return m_key;
        if (c == m_sortColumn)
            return m_cells.at(0);
        return m_cells.at(c);
    }
    // The row's whole text, its cells joined by line breaks.
    QString joined() const
    {
        QString out;
        for (int c = 0; c < m_columns; ++c) {
            if (c > 0)
                out += QLatin1Char('\n');
            out += cell(c);
        }
        return out;
    }

private:
    const QStringList &m_cells;
    const QString &m_key;
    int m_sortColumn;
    int m_columns;
};

// The sort key column's cell as it comes to column 0: trimmed, at most 33 characters.
QString sortKeyOf(const QStringList &cells, int sortColumn)
{
    return cells.at(sortColumn).trimmed().left(33);
}

char16_t foldedAscii(char16_t u)
{
    return u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
}

// The records' order: their whole texts compared without regard to case, as QString::compare compares them. Each
// record's first characters, folded, are packed into integers once, so that most comparisons are a few integer
// comparisons; the others walk the two texts without making them, and only texts beyond ASCII are made and
// compared whole.
class RecordOrder {
public:
    static constexpr int HeadBytes = 24;

    struct Entry {
        std::array<quint64, HeadBytes / 8> head{}; // the first characters folded, big-endian; 0 after the text
        bool exactHead = true;                     // they are ASCII, so head orders as the texts do
        int record = 0;
    };

    explicit RecordOrder(const std::vector<SwappedRow> &rows) : m_rows(rows) {}

    // The records' positions in their order; equal texts keep the order they came in.
    std::vector<int> sorted() const
    {
        std::vector<Entry> entries;
        entries.reserve(m_rows.size());
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            entries.push_back(entryOf(m_rows[i], int(i)));
        std::sort(entries.begin(), entries.end(), [this](const Entry &x, const Entry &y) {
            if (x.exactHead && y.exactHead && x.head != y.head)
                return x.head < y.head;
            const int c = compare(m_rows[std::size_t(x.record)], m_rows[std::size_t(y.record)]);
            return c != 0 ? c < 0 : x.record < y.record;
        });
        std::vector<int> out;
        out.reserve(entries.size());
        for (const Entry &e : entries)
            out.push_back(e.record);
        return out;
    }

private:
    static Entry entryOf(const SwappedRow &row, int record)
    {
        Entry e;
        e.record = record;
        std::array<unsigned char, HeadBytes> bytes{};
        int at = 0;
        for (int c = 0; c < row.columns() && at < HeadBytes && e.exactHead; ++c) {
            if (c > 0)
                bytes[std::size_t(at++)] = '\n';
            const QStringView cell = row.cell(c);
            for (qsizetype i = 0; i < cell.size() && at < HeadBytes; ++i) {
                const char16_t u = cell[i].unicode();
                if (u >= 0x80) {
                    e.exactHead = false;
                    break;
                }
                bytes[std::size_t(at++)] = (unsigned char)foldedAscii(u);
            }
        }
        for (std::size_t w = 0; w < e.head.size(); ++w)
            for (std::size_t b = 0; b < 8; ++b)
                e.head[w] = e.head[w] << 8 | bytes[w * 8 + b];
        return e;
    }

    // Reads a row's whole text unit by unit: its cells with a line break between them.
    class Reader {
    public:
        explicit Reader(const SwappedRow &row) : m_row(row), m_cell(row.cell(0)) {}
        // The next unit; -1 at the end.
        int next()
        {
            if (m_at < m_cell.size())
                return m_cell[m_at++].unicode();
            if (m_column + 1 >= m_row.columns())
                return -1;
            m_cell = m_row.cell(++m_column);
            m_at = 0;
            return '\n';
        }

    private:
        const SwappedRow &m_row;
        QStringView m_cell;
        int m_column = 0;
        qsizetype m_at = 0;
    };

    // The texts walked unit by unit from their start.
    static int walk(const SwappedRow &a, const SwappedRow &b)
    {
        Reader x(a), y(b);
        for (;;) {
            const int u = x.next(), v = y.next();
            if (u >= 0x80 || v >= 0x80)
                return QString::compare(a.joined(), b.joined(), Qt::CaseInsensitive);
            const int fu = u < 0 ? u : foldedAscii(char16_t(u)), fv = v < 0 ? v : foldedAscii(char16_t(v));
            if (fu != fv)
                return fu < fv ? -1 : 1;
            if (u < 0)
                return 0;
        }
    }

    // Cell by cell: equal stretches are passed over whole, the first units that differ decide once folded. A unit
    // beyond ASCII where they differ takes the texts made whole; a line break inside a cell where the other cell
    // ends takes the walk.
    static int compare(const SwappedRow &a, const SwappedRow &b)
    {
        const int columns = a.columns();
        for (int c = 0; c < columns; ++c) {
            const QStringView x = a.cell(c), y = b.cell(c);
            const qsizetype m = std::min(x.size(), y.size());
            const QChar *px = x.data(), *py = y.data();
            if (x.size() == y.size() &&
                (m == 0 || px == py || std::memcmp(px, py, std::size_t(m) * sizeof(QChar)) == 0))
                continue;
            for (qsizetype i = 0; i < m; ++i) {
                const char16_t u = px[i].unicode(), v = py[i].unicode();
                if (u == v)
                    continue;
                if (u >= 0x80 || v >= 0x80)
                    return QString::compare(a.joined(), b.joined(), Qt::CaseInsensitive);
                const char16_t fu = foldedAscii(u), fv = foldedAscii(v);
                if (fu != fv)
                    return fu < fv ? -1 : 1;
            }
            if (x.size() == y.size())
                continue;
            // The shorter cell ends: its text goes on with a line break, or ends with the last cell.
            const bool xShorter = x.size() < y.size();
            const char16_t next = (xShorter ? py : px)[m].unicode();
            if (next >= 0x80)
                return QString::compare(a.joined(), b.joined(), Qt::CaseInsensitive);
            const int ended = c + 1 < columns ? '\n' : -1, goesOn = foldedAscii(next);
            if (ended == goesOn)
                return walk(a, b);
            return (ended < goesOn) == xShorter ? -1 : 1;
        }
        return 0;
    }

    const std::vector<SwappedRow> &m_rows;
};

// A summed column as the records' cells feed it.
struct SummedColumn {
    ValueColumn value;
    bool numbers; // its caption lets its cells be numbers
};

// The group key of a record: its first cell trimmed, at most 32 characters.
QStringView groupKeyOf(const QString &key)
{
    return QStringView(key).trimmed().left(32);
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
    std::vector<QString> keys;
    keys.reserve(records.size());
    std::vector<SwappedRow> swapped;
    swapped.reserve(records.size());
    for (const int i : records) {
        keys.push_back(sortKeyOf(sheet.rows.at(i).cells, sortColumn));
        swapped.emplace_back(sheet.rows.at(i).cells, keys.back(), sortColumn, columns);
    }
    const QString captionKey = sortKeyOf(sheet.rows.first().cells, sortColumn);
    const SwappedRow captions(sheet.rows.first().cells, captionKey, sortColumn, columns);

    const std::vector<int> order = RecordOrder(swapped).sorted();

    const TotalsLayout layout = layoutOf(ReportKindOf(sheet.report));
    const bool dated = captionKey.contains(QLatin1String("Date")) || captionKey.contains(QLatin1String("Year/Mo"));
    const bool monthTotals = layout.monthTotals && dated;
    QList<SummedColumn> summed;
    for (const ValueColumn &v : layout.summed)
        if (v.column < columns)
            summed.append({v, CaptionAllowsNumbers(captions.cell(v.column))});

    // The sheet to be: each entry a record (its place in records) or, below zero, an inserted row.
    std::vector<int> plan;
    plan.reserve(records.size() + 16);
    QList<ReportRow> inserted;
    auto insert = [&](ReportRow row) {
        inserted.append(std::move(row));
        plan.push_back(-int(inserted.size()));
    };
    TopTenTable table;
    Sums group, month, report;
    QStringView prevKey;
    bool first = true;
    bool monthRowsWritten = false;
    for (const int k : order) {
        const QStringView key = groupKeyOf(keys[std::size_t(k)]);
        if (!first && key != prevKey) {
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
            group = Sums();
        }
        plan.push_back(k);
        const SwappedRow &row = swapped[std::size_t(k)];
        for (const SummedColumn &s : std::as_const(summed)) {
            const QStringView text = row.cell(s.value.column);
            if (!s.numbers || !IsNumberText(text))
                continue;
            const std::optional<Decimal> value = reports::CellAmount(text);
            if (!value)
                throw ReportNumberError(QStringLiteral("'%1' is not a valid number").arg(text.trimmed()).toStdString());
            group.v[std::size_t(s.value.acc)] += *value;
        }
        prevKey = key;
        first = false;
    }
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

    // Every record changes its two cells in place and moves, with the rows inserted among them, into the new order.
    swapped.clear();
    auto swapCells = [sortColumn](QStringList &cells, QString key) {
        if (sortColumn != 0)
            cells[sortColumn] = std::move(cells[0]);
        cells[0] = std::move(key);
    };
    QList<ReportRow> rows;
    rows.reserve(qsizetype(plan.size()) + 1);
    rows.append(std::move(sheet.rows.first()));
    swapCells(rows.first().cells, captionKey);
    for (const int p : plan) {
        if (p < 0) {
            rows.append(std::move(inserted[-p - 1]));
            continue;
        }
        ReportRow &row = sheet.rows[records[std::size_t(p)]];
        swapCells(row.cells, std::move(keys[std::size_t(p)]));
        rows.append(std::move(row));
    }
    sheet.rows = std::move(rows);

    const QString c0 = captionKey.trimmed();
    sheet.caption = sheet.report + QStringLiteral(" by ") +
                    (c0.contains(QLatin1String("Year/Mo")) ? QStringLiteral("Date") : c0);
    chart = table;
    return ReportPassOutcome::Done;
}
