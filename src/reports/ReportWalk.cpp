#include "reports/ReportWalk.h"

#include "reports/ReportCells.h"

namespace reports {

QString CellRule::of(const RangeReader &r) const
{
    switch (kind) {
    case Kind::Value: return r.value(field);
    case Kind::Cut: return r.value(field).left(width);
    case Kind::TextOr: return TextOr(r.value(field), width, empty);
    case Kind::Amount: return GroupedAmount(r.utf8(field), decimals);
    case Kind::Figure: return GroupedFigure(r.utf8(field), empty, decimals);
    case Kind::Computed: break;
    }
    return make(r);
}

namespace {

QList<ReportColumn> columnsOf(const QList<ReportCell> &cells)
{
    QList<ReportColumn> out;
    for (const ReportCell &c : cells)
        out.append(c.column);
    return out;
}

} // namespace

ReportTable::ReportTable(QList<ReportCell> cells) : m_rows(columnsOf(cells))
{
    for (ReportCell &c : cells)
        m_rules.append(std::move(c.rule));
}

void ReportTable::add(const RangeReader &r)
{
    QStringList row;
    row.reserve(m_rules.size());
    for (const CellRule &rule : std::as_const(m_rules))
        row.append(rule.of(r));
    m_rows.add(std::move(row));
}

void Walk(RangeReader &r, const RunKeys &keys, const WalkRules &rules, ReportTable &table)
{
    switch (rules.start) {
    case WalkRules::Start::First: r.fromFirst(rules.firstPage); break;
    case WalkRules::Start::StartKey: r.fromKey(keys.startKey, rules.firstPage); break;
    case WalkRules::Start::Key: r.fromKey(rules.key, rules.firstPage); break;
    }
    while (r.next()) {
        if (rules.stop && rules.stop(r))
            break;
        if (rules.take && !rules.take(r))
            continue;
        if (keys.filtered()) {
            QStringList values;
            values.reserve(rules.filterOn.size());
            for (const CellRule &rule : rules.filterOn)
                values.append(rule.of(r));
            if (!keys.passes(values))
                continue;
        }
        table.add(r);
        if (rules.taken)
            rules.taken(r);
    }
}

std::function<bool(const RangeReader &)> AfterEnd(const RunKeys &keys, int dateField)
{
    return [&keys, dateField](const RangeReader &r) { return keys.afterEnd(r.utf8(dateField)); };
}

std::function<bool(const RangeReader &)> OutOfRange(const RunKeys &keys, int dateField)
{
    return [&keys, dateField](const RangeReader &r) { return !keys.inRange(r.utf8(dateField)); };
}

bool InRange(const RunKeys &keys, const RangeReader &r, int dateField)
{
    return keys.inRange(r.utf8(dateField));
}

} // namespace reports
