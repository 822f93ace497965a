#pragma once
// The one walk every report generator is written over: a report is a table of columns (caption, width, layout and
// the rule that makes the cell from the record), the values its filter looks in, and the rules of its walk (where it
// starts, where it stops, which records it takes). The generators differ only in those tables; the reading,
// the filter, the cells and the layout are here once.
//
// What a reader must not miss: cells are made only for a record the walk takes, and the filter's values only when a
// filter was given, so a report costs what its listed rows cost.

#include "reports/ReportFrame.h"

#include <QList>
#include <QString>

#include <functional>

namespace reports {

// How a cell is made from the current record; the fields are positions the reader gave (RangeReader::field).
struct CellRule {
    enum class Kind {
        Value,    // the stored text as it stands
        Cut,      // the stored text cut to width
        TextOr,   // trimmed, cut to width, `empty` when nothing is left
        Amount,   // an amount grouped with `decimals` places
        Figure,   // FigureOr(stored, empty) as an amount grouped with `decimals` places
        Computed, // made by `make`
    };
    Kind kind = Kind::Value;
    int field = -1;
    int width = 0;
    const char *empty = "";
    int decimals = 2;
    std::function<QString(const RangeReader &)> make;

    // The cell as its text.
    QString of(const RangeReader &r) const;
    // The cell added to a row, laid out in its column at the width laidOut (ReportRows::layOut); a stored text of
    // ASCII goes into the row without a text of its own.
    void appendTo(RowCells &row, const RangeReader &r, const ReportColumn &column, int laidOut) const;
};

namespace cell {
inline CellRule value(int field)
{
    return {CellRule::Kind::Value, field};
}
inline CellRule cut(int field, int width)
{
    return {CellRule::Kind::Cut, field, width};
}
inline CellRule textOr(int field, int width, const char *empty)
{
    return {CellRule::Kind::TextOr, field, width, empty};
}
inline CellRule amount(int field, int decimals = 2)
{
    return {CellRule::Kind::Amount, field, 0, "", decimals};
}
inline CellRule figure(int field, const char *empty, int decimals)
{
    return {CellRule::Kind::Figure, field, 0, empty, decimals};
}
inline CellRule computed(std::function<QString(const RangeReader &)> make)
{
    CellRule c;
    c.kind = CellRule::Kind::Computed;
    c.make = std::move(make);
    return c;
}
} // namespace cell

// One column of a report: how the viewer lays it out and how its cell is made.
struct ReportCell {
    ReportColumn column;
    CellRule rule;
};

// A report's rows: the layout of its columns, the cells made for each record taken.
class ReportTable {
public:
    explicit ReportTable(QList<ReportCell> cells);
    // The record the walk stands on, as a row.
    void add(const RangeReader &r);
    ReportRows &rows() { return m_rows; }

private:
    QList<CellRule> m_rules;
    qsizetype m_rowSize = 0; // about the characters of a row, reserved for each
    ReportRows m_rows;
};

// Where a walk starts and which records it takes.
struct WalkRules {
    enum class Start { First, StartKey, Key };
    Start start = Start::StartKey; // StartKey: the run's first sort date
    QString key;                   // Key: the key searched
    int firstPage = 256;
    // The walk ends at the first record for which stop holds (none: the end of the table).
    std::function<bool(const RangeReader &)> stop;
    // A record is taken when take holds (none: every one) and the filter finds its key in one of filterOn.
    std::function<bool(const RangeReader &)> take;
    QList<CellRule> filterOn;
    // Told of each record taken, after its row is added.
    std::function<void(const RangeReader &)> taken;
};

// Walks r from the rules' start and adds a row to table for each record it takes.
void Walk(RangeReader &r, const RunKeys &keys, const WalkRules &rules, ReportTable &table);

// The stops and selections of a walk over a date index, on the record's date field.
std::function<bool(const RangeReader &)> AfterEnd(const RunKeys &keys, int dateField);
std::function<bool(const RangeReader &)> OutOfRange(const RunKeys &keys, int dateField);
bool InRange(const RunKeys &keys, const RangeReader &r, int dateField);

// The engine's pre-selection of a walk over a date index that takes only records whose field is exactly value: a
// record it leaves out has another value and its date's stored text lies between start (or "0" when start is empty:
// no text of blanks) and end, so it is neither taken nor the end of the walk, whichever date rule the walk stops on.
qvn::db::FilterProgram OnlyWithin(int field, const QString &value, int dateField, const QString &start,
                                  const QString &end);

// IsSubTotalLine of the record's code and description, without making texts of them when both are ASCII.
bool IsSubTotalRecord(const RangeReader &r, int code, int description);

} // namespace reports
