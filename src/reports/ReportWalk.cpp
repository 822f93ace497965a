#include "reports/ReportWalk.h"

#include "reports/ReportCells.h"

#include "invoicing/LineArithmetic.h"

namespace reports {

namespace {

bool isAscii(QByteArrayView text)
{
    for (const char c : text)
        if (quint8(c) >= 0x80)
            return false;
    return true;
}

// ASCII text as a QString of at least padTo characters, blanks after it.
QString paddedAscii(QByteArrayView text, int padTo)
{
    const qsizetype n = text.size();
    QString out(std::max<qsizetype>(n, padTo), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < n; ++i)
        d[i] = QLatin1Char(text[i]);
    for (qsizetype i = n; i < out.size(); ++i)
        d[i] = QLatin1Char(' ');
    return out;
}

QString padded(QString text, int padTo)
{
    if (text.size() < padTo)
        text.resize(padTo, QLatin1Char(' '));
    return text;
}

} // namespace

QString CellRule::of(const RangeReader &r, int padTo) const
{
    switch (kind) {
    case Kind::Value:
    case Kind::Cut:
    case Kind::TextOr: {
        const QByteArrayView stored = r.utf8(field);
        if (isAscii(stored)) {
            if (kind == Kind::Value)
                return paddedAscii(stored, padTo);
            if (kind == Kind::Cut)
                return paddedAscii(stored.first(std::min<qsizetype>(stored.size(), width)), padTo);
            QByteArrayView t;
            AsciiTrimmed(stored, t);
            return paddedAscii(t.isEmpty() ? QByteArrayView(empty) : t.first(std::min<qsizetype>(t.size(), width)),
                               padTo);
        }
        if (kind == Kind::Value)
            return padded(r.value(field), padTo);
        if (kind == Kind::Cut)
            return padded(r.value(field).left(width), padTo);
        return padded(TextOr(r.value(field), width, empty), padTo);
    }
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
    for (ReportCell &c : cells) {
        m_padTo.append(c.column.kind == CellKind::Text ? std::max<int>(c.column.width, int(c.column.caption.size()))
                                                       : 0);
        m_rules.append(std::move(c.rule));
    }
}

void ReportTable::add(const RangeReader &r)
{
    QStringList row;
    row.reserve(m_rules.size());
    for (qsizetype c = 0; c < m_rules.size(); ++c)
        row.append(m_rules.at(c).of(r, m_padTo.at(c)));
    m_rows.add(std::move(row));
}

void Walk(RangeReader &r, const RunKeys &keys, const WalkRules &rules, ReportTable &table)
{
    if (rules.stop)
        r.setStopsAt(rules.stop);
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

qvn::db::FilterProgram OnlyWithin(int field, const QString &value, int dateField, const QString &start,
                                  const QString &end)
{
    using Op = qvn::db::FilterTerm::Op;
    // A stored text of the range starts with a digit; one that starts lower (blanks, an odd date) is for the
    // generator to judge, and so is one past the end.
    return {{Op::Eq, field, value},
            {Op::Lt, dateField, start.isEmpty() ? QStringLiteral("0") : start},
            {Op::Or},
            {Op::Gt, dateField, end},
            {Op::Or}};
}

bool IsSubTotalRecord(const RangeReader &r, int code, int description)
{
    const QByteArrayView w("SUB-TOTAL");
    auto holds = [&w](QByteArrayView text) {
        for (qsizetype i = 0; i + w.size() <= text.size(); ++i) {
            qsizetype j = 0;
            while (j < w.size() && (text[i + j] >= 'a' && text[i + j] <= 'z' ? text[i + j] - 32 : text[i + j]) == w[j])
                ++j;
            if (j == w.size())
                return true;
        }
        return false;
    };
    const QByteArrayView c = r.utf8(code), d = r.utf8(description);
    // Upper-casing text beyond ASCII is the general route's.
    if (!isAscii(c) || !isAscii(d))
        return IsSubTotalLine(r.value(code), r.value(description));
    return holds(c) || holds(d);
}

bool InRange(const RunKeys &keys, const RangeReader &r, int dateField)
{
    return keys.inRange(r.utf8(dateField));
}

} // namespace reports
