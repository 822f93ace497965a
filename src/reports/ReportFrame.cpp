/*
 * Gives report generators a shared frame. KeysOf turns the wizard's request into RunKeys, the
 * upper-cased filter and yyyy/MM/dd date keys rows are tested against. RangeReader walks one table
 * by one index in pages that double in size, reading the next page ahead while the caller consumes
 * the current one. Each record becomes a row through ReportRows::add; takeRows widens columns to
 * their widest value and puts the captions first, and MakeOutcome wraps the rows and headings into
 * a ReportOutcome or gives the empty-report message.
 */
#include "reports/ReportFrame.h"

#include "reports/ReportCells.h"

#include "platform/core/Conversion.h"
#include "platform/core/DateFormat.h"
#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace reports {

namespace {

// Timeout for opening the table and for every fetch.
constexpr int kTimeoutMs = 10000;
// The page size stops doubling here.
constexpr int kLargestPage = 8192;

QString padRight(const QString &text, int width)
{
    // Longer text is kept whole, never cut.
    return text.size() >= width ? text : text + QString(width - text.size(), QLatin1Char(' '));
}

} // namespace

bool RunKeys::passes(std::initializer_list<QString> values) const
{
    // With no filter every row passes; otherwise a row passes if any of its values, upper-cased,
    // contains the filter anywhere.
    if (filterKey.isEmpty())
        return true;
    return std::any_of(values.begin(), values.end(),
                       [&](const QString &value) { return value.toUpper().contains(filterKey); });
}

bool RunKeys::passes(const QStringList &values) const
{
    if (filterKey.isEmpty())
        return true;
    return std::any_of(values.begin(), values.end(),
                       [&](const QString &value) { return value.toUpper().contains(filterKey); });
}

bool RunKeys::inRange(const QString &sortDate) const
{
    // Keys are yyyy/MM/dd, so text order is date order; both ends are inclusive.
    return sortDate >= startKey && sortDate <= endKey;
}

bool RunKeys::afterEnd(const QString &sortDate) const
{
    return sortDate > endKey;
}

namespace {

int compareLatin1(QByteArrayView a, const QString &b)
{
    // Compares each byte as a Latin-1 code unit against the QString's UTF-16 units, the order
    // QString comparison uses; when one is a prefix of the other the shorter sorts first.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = char16_t(quint8(a[i])), y = b[i].unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

bool RunKeys::inRange(QByteArrayView sortDate) const
{
    QByteArrayView d;
    // Non-ASCII dates are decoded and trimmed as a QString; ASCII ones are compared in place.
    if (!AsciiTrimmed(sortDate, d))
        return inRange(QString::fromUtf8(sortDate).trimmed());
    return compareLatin1(d, startKey) >= 0 && compareLatin1(d, endKey) <= 0;
}

bool RunKeys::afterEnd(QByteArrayView sortDate) const
{
    QByteArrayView d;
    if (!AsciiTrimmed(sortDate, d))
        return afterEnd(QString::fromUtf8(sortDate).trimmed());
    return compareLatin1(d, endKey) > 0;
}

QString SortDateOf(const QString &display, bool dayFirst)
{
    const QDate date = qvn::toDate(display,
                                   dayFirst ? qvn::ShortDatePattern::DayFirst : qvn::ShortDatePattern::MonthFirst);
    // A display date that does not parse gives an invalid QDate, whose text is empty.
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

RunKeys KeysOf(const ReportRequest &request, bool dated)
{
    const bool dayFirst = request.dateOrder == QLatin1String("D");
    // Switches the short date format to the request's order before its dates are read.
    qvn::setShortDateFormat(dayFirst ? qvn::ShortDatePattern::DayFirst : qvn::ShortDatePattern::MonthFirst);
    RunKeys keys;
    // Upper-cased here so passes only upper-cases the row values; cut to 20 characters like the
    // filter box.
    keys.filterKey = request.filterText.trimmed().toUpper().left(20);
    // Undated reports leave both keys empty.
    if (dated) {
        keys.startKey = SortDateOf(request.fromText, dayFirst);
        keys.endKey = SortDateOf(request.toText, dayFirst);
    }
    return keys;
}

RangeReader::RangeReader(qvn::db::Database &db, const QString &table, const QString &index) : m_db(db)
{
    // The index is matched by name without case; its 1-based position in the table's list is what
    // fetches use.
    m_def = m_db.session().openTable(table, kTimeoutMs);
    const auto found = std::find_if(m_def.indexes.cbegin(), m_def.indexes.cend(), [&](const qvn::db::IndexDef &i) {
        return i.name.compare(index, Qt::CaseInsensitive) == 0;
    });
    if (found == m_def.indexes.cend()) {
        // A throwing constructor runs no destructor, so the table is closed here.
        m_db.session().closeTable(m_def.name);
        throw qvn::db::DbError(qvn::db::DbError::Kind::BadName,
                               QStringLiteral("Table %1 has no index %2").arg(m_def.name, index), m_def.name);
    }
    m_index = int(found - m_def.indexes.cbegin()) + 1;
}

RangeReader::~RangeReader()
{
    try {
        // The table is closed only while a session exists, and the destructor lets no exception
        // escape.
        if (qvn::db::SessionBackend *session = m_db.currentSession())
            session->closeTable(m_def.name);
    } catch (...) {
        // The table is no longer read either way; a server that cannot be told has closed it with the session.
    }
}

int RangeReader::field(const char *name)
{
    for (qsizetype i = 0; i < m_def.fields.size(); ++i)
        if (m_def.fields[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            // The fetch field list is fixed when the walk begins, so a field first named after
            // that is refused with std::logic_error; naming the same field twice adds it once.
            if (!m_fields.contains(int(i))) {
                if (m_started)
                    throw std::logic_error("a report named a field after its walk began");
                m_fields.append(int(i));
            }
            return int(i);
        }
    // An unknown name raises DbError BadName naming the table.
    throw qvn::db::DbError(qvn::db::DbError::Kind::BadName,
                           QStringLiteral("Table %1 has no field %2").arg(m_def.name, QLatin1String(name)), m_def.name);
}

void RangeReader::fromFirst(int firstPage)
{
    start(qvn::db::FetchMode::First, {}, firstPage);
}

void RangeReader::fromKey(const QString &key, int firstPage)
{
    start(qvn::db::FetchMode::AtOrAfter, {key}, firstPage);
}

void RangeReader::start(qvn::db::FetchMode mode, const QStringList &key, int firstPage)
{
    // A page of at least one row; fields are fixed before the first fetch so every page asks for
    // the same columns.
    m_page = std::max(firstPage, 1);
    fixFields();
    qvn::db::FetchRequest request;
    request.mode = mode;
    request.key = key;
    read(withWalk(std::move(request)));
}

void RangeReader::fixFields()
{
    // Runs once; later calls, from keySearches or a second start, change nothing.
    if (m_started)
        return;
    // The next page starts after the last row's key, so the key's fields come along.
    for (int f : qvn::db::keyFieldPositions(m_def, m_index))
        if (!m_fields.contains(f))
            m_fields.append(f);
    m_started = true;
}

QList<qvn::db::FetchRequest> RangeReader::keySearches(const QStringList &keys, int limit)
{
    // Builds, but does not run, one AtOrAfter request per key with a fixed limit and no filter;
    // the caller fetches them.
    fixFields();
    QList<qvn::db::FetchRequest> out;
    out.reserve(keys.size());
    for (const QString &key : keys) {
        qvn::db::FetchRequest request;
        request.table = m_def.name;
        request.index = m_index;
        request.mode = qvn::db::FetchMode::AtOrAfter;
        request.key = {key};
        request.limit = limit;
        request.timeoutMs = kTimeoutMs;
        request.fields = m_fields;
        out.append(request);
    }
    return out;
}

qvn::db::FetchRequest RangeReader::withWalk(qvn::db::FetchRequest request) const
{
    request.table = m_def.name;
    request.index = m_index;
    // The current page size, never above what one fetch may return.
    request.limit = std::min(m_page, qvn::db::MaxFetchRows);
    request.timeoutMs = kTimeoutMs;
    request.fields = m_fields;
    request.filter = m_filter;
    return request;
}

qvn::db::FetchRequest RangeReader::afterLastRow() const
{
    qvn::db::FetchRequest request;
    request.mode = qvn::db::FetchMode::After;
    // Needs a last row: the next page starts after its key, with its id also sent.
    request.key = qvn::db::recordKey(m_def, m_index, m_rows.last());
    request.id = m_rows.last().id;
    return withWalk(std::move(request));
}

void RangeReader::read(const qvn::db::FetchRequest &request)
{
    m_rows = m_db.session().fetch(request);
    // A short page means the index has no more rows; the walk then stops without another fetch.
    m_complete = m_rows.size() < request.limit;
    m_current = -1;
    // The next page is twice as large up to kLargestPage: a first page of 50 grows to 100, 200 and
    // so on to 6400, then 8192.
    m_page = std::min(m_page * 2, kLargestPage);
    // The server reads the next page while this one is made into rows; the walk's next read then finds it waiting.
    if (!m_complete && !m_rows.isEmpty() && !stopsAtLastRow())
        m_db.session().readAhead(afterLastRow(), qvn::db::SessionBackend::AheadLeaves::Now);
}

bool RangeReader::stopsAtLastRow()
{
    // With no stop test set, the last row never ends the walk early.
    if (!m_stopsAt)
        return false;
    // The test reads the reader's current row, so the last row is made current for it and the
    // position restored after.
    const qsizetype at = std::exchange(m_current, m_rows.size() - 1);
    const bool stops = m_stopsAt(*this);
    m_current = at;
    return stops;
}

bool RangeReader::next()
{
    // Rows of the page already fetched are handed out first.
    if (m_current + 1 < m_rows.size()) {
        ++m_current;
        return true;
    }
    if (m_complete || m_rows.isEmpty()) {
        // The position stays past the end, so repeated calls keep returning false.
        m_current = m_rows.size();
        return false;
    }
    // Fetches the page after the last row; an empty one ends the walk.
    read(afterLastRow());
    if (m_rows.isEmpty())
        return false;
    m_current = 0;
    return true;
}

ReportRows::ReportRows(QList<ReportColumn> columns) : m_columns(std::move(columns))
{
    // A column is never laid out narrower than its caption.
    for (const ReportColumn &c : m_columns)
        m_laidOut << std::max<int>(c.width, int(c.caption.size()));
}

namespace {

// Columns whose cells are padded to the column's width (the others are trimmed).
bool padded(CellKind kind)
{
    return kind == CellKind::Text || kind == CellKind::PaddedNumber;
}

} // namespace

void ReportRows::layOut(RowCells &row, QStringView text, const ReportColumn &column, int width)
{
    switch (column.kind) {
    // Text is padded to width; PaddedNumber is trimmed and right-aligned in it; TrimmedText and
    // Number are trimmed and take only their own length.
    case CellKind::Text: row.append(text, width); return;
    case CellKind::PaddedNumber: row.appendRightAligned(TrimmedCell(text), width); return;
    case CellKind::TrimmedText:
    case CellKind::Number: row.append(TrimmedCell(text)); return;
    }
}

void ReportRows::add(const QStringList &values)
{
    RowCells row;
    // Missing values give empty cells and values past columnCount are dropped, so every row has
    // exactly columnCount cells.
    for (int c = 0; c < columnCount(); ++c)
        layOut(row, c < values.size() ? QStringView(values.at(c)) : QStringView(), m_columns.at(c), m_laidOut.at(c));
    m_values.append(std::move(row));
}

QList<RowCells> ReportRows::takeRows()
{
    const int n = columnCount();
    QList<int> widths = m_laidOut;
    // Only padded columns widen; a trimmed column's cells keep their own lengths.
    for (const RowCells &row : std::as_const(m_values))
        for (int c = 0; c < n; ++c)
            if (padded(m_columns[c].kind))
                widths[c] = std::max<int>(widths[c], int(row.at(c).size()));

    QList<RowCells> out;
    out.reserve(m_values.size() + 1);
    QStringList captions;
    for (int c = 0; c < n; ++c) {
        const ReportColumn &column = m_columns[c];
        // Captions follow their column's kind: padded to the final width or trimmed.
        captions << (padded(column.kind) ? padRight(column.caption, widths[c]) : column.caption.trimmed());
    }
    // The caption row goes first, as row 0 of the viewer's data, converted through RowCells's
    // QStringList constructor.
    out.append(captions);
    // A value wider than its field widens its column: the column's other cells are laid out again at its width.
    if (widths == m_laidOut) {
        // No column widened, so the rows already built are moved over unchanged.
        out.append(std::move(m_values));
    } else {
        // Cells are laid out again from their stored text: a Text column of width 5 widened to 7
        // by "ABCDEFG" pads its other cells to 7, and PaddedNumber cells are trimmed and
        // right-aligned again.
        for (const RowCells &row : std::as_const(m_values)) {
            RowCells wider;
            wider.reserve(row.joined().size() + 16);
            for (int c = 0; c < n; ++c)
                layOut(wider, row.at(c), m_columns[c], widths[c]);
            out.append(std::move(wider));
        }
    }
    // The rows are handed over once; a second call would return the caption row alone.
    m_values.clear();
    return out;
}

ReportOutcome MakeOutcome(const ReportRequest &request, const RunKeys &keys, const ReportShape &shape,
                          ReportRows &rows)
{
    ReportOutcome outcome;
    // An empty run gives only the message, the filtered one when a filter was set.
    if (rows.isEmpty()) {
        outcome.emptyCaption = shape.caption;
        outcome.emptyText = keys.filtered() ? shape.noFilteredRecord : shape.noRecord;
        outcome.focusFromDate = shape.focusFromDate;
        return outcome;
    }
    ReportData data;
    data.columnCount = rows.columnCount();
    data.rows = rows.takeRows();
    data.head1 = request.companyName;
    // A request without a valid time stamps the report with the current time.
    const QDateTime now = request.now.isValid() ? request.now : QDateTime::currentDateTime();
    data.head2 = QStringLiteral("Date: ") + qvn::formatDateTime(now, u"dddd, mmmm d, yyyy, hh:mm AM/PM");
    // The filter line wins over the date range, which wins over the shape's fixed line.
    if (keys.filtered()) {
        data.head3 = QStringLiteral("*** Filtered records selected for: ") + keys.filterKey;
        data.head3Filtered = true;
    } else if (shape.dated) {
        data.head3 = QStringLiteral("Selected records from ") + request.fromText + QStringLiteral(" to ") +
                     request.toText;
    } else {
        data.head3 = shape.head3;
    }
    data.lastKeyColumn = shape.lastKeyColumn;
    data.lastNumericColumn = shape.lastNumericColumn;
    data.sortColumns = shape.sortColumns;
    outcome.data = std::move(data);
    return outcome;
}

qvn::Decimal Amount(const QString &text)
{
    return qvn::toAmount(text);
}

QString Formatted(const QString &text, const char *pattern)
{
    return Amount(text).format(QString::fromLatin1(pattern));
}

QString FigureOr(const QString &stored, const char *empty)
{
    // Trimmed and cut to ten characters; a value that trims to nothing is replaced by `empty`.
    const QString v = stored.trimmed().left(10);
    return v.isEmpty() ? QString::fromLatin1(empty) : v;
}

QString TextOr(const QString &stored, int width, const char *empty)
{
    // The same, with a width chosen by the caller.
    const QString v = stored.trimmed().left(width);
    return v.isEmpty() ? QString::fromLatin1(empty) : v;
}

bool IsZeroAmount(const QString &stored)
{
    // Judged on the converted amount, not the text, so "0.00" and "0" both count as zero.
    return Amount(stored).isZero();
}

} // namespace reports
