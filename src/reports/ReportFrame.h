#pragma once
// What every report generator shares: the selection keys of a run (filter, start and end of the date range), the
// ordered read of one index range, the fixed-width rows, and the outcome handed to the viewer or the message of
// an empty report.
//
// Two things a reader must not miss. The walk reads the index range in pages straight from the engine, bringing
// only the fields the generator named before it began (and the index's key), and leaves every stop, selection and
// filter rule to the generator in C++: the filter text never reaches the engine. And
// no cell is ever cut to its column: a value wider than its field (a ten-character document number, an amount of
// a billion) widens the whole column, so the grid, the totals and every output keep all its characters.

#include "reports/ReportData.h"

#include "platform/core/Decimal.h"
#include "platform/db/Backend.h"
#include "platform/db/Schema.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>

namespace qvn::db {
class Database;
} // namespace qvn::db

namespace reports {

// The keys of one run, as the wizard's boxes give them.
struct RunKeys {
    QString filterKey; // the filter trimmed, upper-cased, at most 20 characters; empty: no filter
    QString startKey;  // dated reports: From and To as sort dates "yyyy/mm/dd"
    QString endKey;

    bool filtered() const { return !filterKey.isEmpty(); }
    // A record passes the filter when there is none or the key stands in one of its values, in any case.
    bool passes(std::initializer_list<QString> values) const;
    bool passes(const QStringList &values) const;
    // The record's date (a sort date) lies in the range, both ends included.
    bool inRange(const QString &sortDate) const;
    bool afterEnd(const QString &sortDate) const;
    // The same on a stored value's UTF-8 text, trimmed as QString::trimmed trims it.
    bool inRange(QByteArrayView sortDate) const;
    bool afterEnd(QByteArrayView sortDate) const;
};

// The keys of a run. Dated reports parse From and To in the company's date order (a date that does not parse raises
// qvn::ConversionError; the wizard has checked them) and leave the process-wide short date format set to it.
RunKeys KeysOf(const ReportRequest &request, bool dated);

// A text as a sort date "yyyy/mm/dd" from a display date in the given order.
QString SortDateOf(const QString &display, bool dayFirst);

// One index range of a table read forward in index order (equal keys in insertion order), from the first record
// or from the first key at or after a search key, in pages that grow as the walk goes on; the walk stops reading
// when the generator stops asking.
class RangeReader {
public:
    RangeReader(qvn::db::Database &db, const QString &table, const QString &index);
    ~RangeReader();
    RangeReader(const RangeReader &) = delete;
    RangeReader &operator=(const RangeReader &) = delete;

    // The position of a field by name, which the walk then brings; an unknown name raises DbError BadName. Every
    // field is named before the walk starts (a name asked later raises std::logic_error): the rows carry only those.
    int field(const char *name);

    // A pre-selection the engine applies before it sends a row (fields compared by position, values bound). It may
    // only leave out records the generator would not take and that could not stop its walk: the generator still
    // applies every rule itself.
    void setFilter(qvn::db::FilterProgram filter) { m_filter = std::move(filter); }

    // The rule the walk stops by, asked of the record the reader stands on: no page is read ahead past a record that
    // meets it, since the walk stops there or before.
    void setStopsAt(std::function<bool(const RangeReader &)> stop) { m_stopsAt = std::move(stop); }

    // Starts a walk: from the first record, or from the first one whose key is at or after key. firstPage: the
    // rows the first read asks for (a look-up of a few rows asks for few).
    void fromFirst(int firstPage = 256);
    void fromKey(const QString &key, int firstPage = 256);
    // Moves to the next record of the walk (the first one after a start); false at the end of the table.
    bool next();

    // Searches of this index for each of keys (the records at or after it, at most limit of them), bringing the walk's
    // fields: to ask many at once through SessionBackend::fetchMany. The walk's fields are then fixed.
    QList<qvn::db::FetchRequest> keySearches(const QStringList &keys, int limit);

    const qvn::db::Row &row() const { return m_rows.at(m_current); }
    QString value(int position) const { return m_rows.at(m_current).value(position); }
    // The value's UTF-8 text, valid until the next move; no copy is made.
    QByteArrayView utf8(int position) const { return m_rows.at(m_current).utf8(position); }
    // Whether the value is exactly text.
    bool is(int position, const char *text) const { return utf8(position) == QByteArrayView(text); }
    qint64 id() const { return m_rows.at(m_current).id; }

private:
    void start(qvn::db::FetchMode mode, const QStringList &key, int firstPage);
    void fixFields();
    // request as the walk sends it: its table, index, fields, filter and the page's size.
    qvn::db::FetchRequest withWalk(qvn::db::FetchRequest request) const;
    // The read of the page after the rows last read.
    qvn::db::FetchRequest afterLastRow() const;
    void read(const qvn::db::FetchRequest &request);
    // Whether the walk stops at the last row read, by its stop rule.
    bool stopsAtLastRow();

    qvn::db::Database &m_db;
    qvn::db::TableDef m_def;
    int m_index = 0;
    QList<int> m_fields; // the fields the walk brings, with the index's key
    qvn::db::FilterProgram m_filter;
    std::function<bool(const RangeReader &)> m_stopsAt;
    bool m_started = false;
    QList<qvn::db::Row> m_rows;
    qsizetype m_current = -1;
    bool m_complete = true; // the last read came back short: no rows after it
    int m_page = 256;
};

// How a report's cell is laid out in its column.
enum class CellKind {
    Text,        // left-aligned, padded with blanks to the column's width
    TrimmedText, // left-aligned, without blanks
    Number,      // right-aligned, without blanks in the cell
    PaddedNumber // right-aligned and kept with its blanks in front; its caption left-aligned in the width
};

struct ReportColumn {
    QString caption;
    int width = 0;
    CellKind kind = CellKind::Text;
};

// The rows of one report: the caption row and one row per record, each value as it stands (the values a generator
// cuts, descriptions to 32 characters and the like, come cut). Each cell is laid out in its column as it is added,
// at the column's field width (or its caption's when longer); takeRows lays out again only the columns a value
// widened.
class ReportRows {
public:
    explicit ReportRows(QList<ReportColumn> columns);
    // A row of values as they stand, laid out here; missing cells are empty, surplus ones dropped.
    void add(const QStringList &values);
    // A row whose cells were laid out as it was made (layOut at laidOutWidth).
    void add(RowCells row) { m_values.append(std::move(row)); }
    void reserve(qsizetype rows) { m_values.reserve(rows); }
    bool isEmpty() const { return m_values.isEmpty(); }
    qsizetype count() const { return m_values.size(); }
    int columnCount() const { return int(m_columns.size()); }
    const ReportColumn &column(int c) const { return m_columns.at(c); }
    // The width a column's cells are first laid out in: its field's, or its caption's when longer.
    int laidOutWidth(int c) const { return m_laidOut.at(c); }
    // A cell laid out in its column: text padded with blanks to width, numbers trimmed (or right-aligned in width).
    static void layOut(RowCells &row, QStringView text, const ReportColumn &column, int width);
    // The caption row and the rows, every column as wide as its widest value.
    QList<RowCells> takeRows();

private:
    QList<ReportColumn> m_columns;
    QList<int> m_laidOut;
    QList<RowCells> m_values;
};

// What tells one report from another in the frame.
struct ReportShape {
    QString caption; // the caption of the empty-report message
    int lastKeyColumn = 0;
    int lastNumericColumn = 0;
    std::optional<QStringList> sortColumns;
    bool dated = true;
    QString head3;    // undated reports: the selection line without a filter
    QString noRecord; // the empty-report texts, without and with a filter
    QString noFilteredRecord;
    bool focusFromDate = false;
};

// The outcome of a run: the empty-report message, or the rows with the three headings and the markers.
ReportOutcome MakeOutcome(const ReportRequest &request, const RunKeys &keys, const ReportShape &shape,
                          ReportRows &rows);

// Amount texts. A text that does not read as a number raises qvn::ConversionError.
QString Formatted(const QString &text, const char *pattern);
// A stored figure trimmed and cut to 10 characters, `empty` when nothing is left.
QString FigureOr(const QString &stored, const char *empty);
// A trimmed text cut to width, `empty` when nothing is left.
QString TextOr(const QString &stored, int width, const char *empty);
bool IsZeroAmount(const QString &stored);
qvn::Decimal Amount(const QString &text);

} // namespace reports
