/*
 * Turns the record a RangeReader stands on into a row of report cells, and walks a reader over a
 * report's records. Walk places the reader by the WalkRules start. For each record it checks the
 * stop rule, then the take rule, then, only when the run is filtered, the filter's values, before
 * ReportTable::add builds the row. Each row is made through the CellRule of each column, in column
 * order. Stored ASCII text goes into rows as bytes read straight from the reader; text beyond
 * ASCII, amounts and computed cells go through QString. The stop and selection helpers keep the
 * RunKeys by reference, so the keys must outlive any walk that uses them.
 */
#include "reports/ReportWalk.h"

#include "reports/ReportCells.h"

#include "invoicing/LineArithmetic.h"

namespace reports {

namespace {

// An empty text counts as ASCII. A byte at or above 0x80 is part of a multi-byte UTF-8 character,
// which a Latin-1 view would misread, so callers then take the QString route.
bool isAscii(QByteArrayView text)
{
    for (const char c : text)
        if (quint8(c) >= 0x80)
            return false;
    return true;
}

// Views the bytes as Latin-1 text without decoding; the result is the right text only for bytes
// isAscii accepted, where Latin-1 and UTF-8 agree.
QLatin1StringView latin1(QByteArrayView text)
{
    return QLatin1StringView(text.data(), text.size());
}

} // namespace

// On ASCII text the stored kinds work on bytes: Value as is, Cut to its first width bytes, TextOr
// trimmed and then cut, with `empty` when trimming leaves nothing. For example, textOr width 20
// with "*None*" gives "*None*" on "   " and "AB12" on " AB12 ". Text beyond ASCII is decoded
// first, so Cut and TextOr count its decoded characters rather than bytes.
QString CellRule::of(const RangeReader &r) const
{
    switch (kind) {
    case Kind::Value:
    case Kind::Cut:
    case Kind::TextOr: {
        const QByteArrayView stored = r.utf8(field);
        if (isAscii(stored)) {
            if (kind == Kind::Value)
                return latin1(stored);
            if (kind == Kind::Cut)
                return latin1(stored.first(std::min<qsizetype>(stored.size(), width)));
            QByteArrayView t;
            AsciiTrimmed(stored, t);
            return t.isEmpty() ? QString::fromLatin1(empty) : latin1(t.first(std::min<qsizetype>(t.size(), width)));
        }
        if (kind == Kind::Value)
            return r.value(field);
        if (kind == Kind::Cut)
            return r.value(field).left(width);
        return TextOr(r.value(field), width, empty);
    }
    case Kind::Amount: return GroupedAmount(r.utf8(field), decimals);
    case Kind::Figure: return GroupedFigure(r.utf8(field), empty, decimals);
    // Computed leaves the switch and reaches make below; make is called for no other kind.
    case Kind::Computed: break;
    }
    return make(r);
}

// Only stored kinds on ASCII text in a column other than PaddedNumber take the byte route, which
// saves making a QString per cell. Anything else (non-ASCII text, amounts, figures, computed cells
// and every PaddedNumber cell) is made by of and placed by ReportRows::layOut.
void CellRule::appendTo(RowCells &row, const RangeReader &r, const ReportColumn &column, int laidOut) const
{
    const bool stored = kind == Kind::Value || kind == Kind::Cut || kind == Kind::TextOr;
    if (stored && column.kind != CellKind::PaddedNumber) {
        QByteArrayView t = r.utf8(field);
        if (isAscii(t)) {
            if (kind == Kind::Cut)
                t = t.first(std::min<qsizetype>(t.size(), width));
            if (kind == Kind::TextOr) {
                // Trimming before cutting makes width count the visible text, and an all-blank
                // field becomes the rule's `empty` bytes.
                AsciiTrimmed(t, t);
                t = t.isEmpty() ? QByteArrayView(empty) : t.first(std::min<qsizetype>(t.size(), width));
            }
            // A Text column is given the laid-out width; any other column gets the text trimmed,
            // which also strips blanks that a Cut left on a number.
            if (column.kind == CellKind::Text) {
                row.append(latin1(t), laidOut);
            } else {
                AsciiTrimmed(t, t);
                row.append(latin1(t));
            }
            return;
        }
    }
    // Both routes end in a cell placed in the same column, so rows read alike whichever route made
    // them.
    ReportRows::layOut(row, of(r), column, laidOut);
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

// m_rows copies the columns from the list before the body moves the rules out of it, so rule c
// always stands for column c. m_rowSize estimates a row's characters: a Text column's laid-out
// width, 12 for any other kind, and one more per cell. For example, text widths 20 and 9 with two
// number columns give 21 + 10 + 13 + 13 = 57.
ReportTable::ReportTable(QList<ReportCell> cells) : m_rows(columnsOf(cells))
{
    for (int c = 0; c < m_rows.columnCount(); ++c)
        m_rowSize += (m_rows.column(c).kind == CellKind::Text ? m_rows.laidOutWidth(c) : 12) + 1;
    for (ReportCell &c : cells)
        m_rules.append(std::move(c.rule));
}

// Cells are made in column order, so a computed cell may rely on state that an earlier cell's rule
// set for the same record. Reserving m_rowSize up front keeps appends from growing the row again
// and again.
void ReportTable::add(const RangeReader &r)
{
    RowCells row;
    row.reserve(m_rowSize);
    for (int c = 0; c < int(m_rules.size()); ++c)
        m_rules.at(c).appendTo(row, r, m_rows.column(c), m_rows.laidOutWidth(c));
    m_rows.add(std::move(row));
}

// The order inside the loop matters. The stop rule is checked first, so a stopping record is never
// taken. The take rule comes next, so filter texts are made only for records it accepts, and only
// when keys.filtered() holds. taken is called after add, so it sees only records that became rows.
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
            // The filter's values are made with CellRule::of in filterOn's order, and passes
            // decides on them.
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

// The lambda keeps keys by reference. It holds only for a record past the end key, so as a stop it
// ends the walk there and lets records before the start through.
std::function<bool(const RangeReader &)> AfterEnd(const RunKeys &keys, int dateField)
{
    return [&keys, dateField](const RangeReader &r) { return keys.afterEnd(r.utf8(dateField)); };
}

// Unlike AfterEnd, this also holds for a record before the start, so as a stop it ends the walk at
// the first record outside either end.
std::function<bool(const RangeReader &)> OutOfRange(const RunKeys &keys, int dateField)
{
    return [&keys, dateField](const RangeReader &r) { return !keys.inRange(r.utf8(dateField)); };
}

// Read in postfix: (field = value) or (date < start) or (date > end). With value "Q", a type "I"
// record dated inside the range is dropped by the engine, while one past the end still reaches the
// walk, where a date stop can end it.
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
    // Tries every starting position and upper-cases ASCII lowercase by subtracting 32, so
    // "Sub-Total" matches anywhere in the text, as in "xsub-totals". A text shorter than nine
    // bytes, an empty one among them, never enters the loop and gives false.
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

// Reads the date's bytes, so no QString is made for the check.
bool InRange(const RunKeys &keys, const RangeReader &r, int dateField)
{
    return keys.inRange(r.utf8(dateField));
}

} // namespace reports
