#include "reports/ReportFrame.h"

#include "platform/core/Conversion.h"
#include "platform/core/DateFormat.h"
#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"

#include <algorithm>

namespace reports {

namespace {

constexpr int kTimeoutMs = 10000;
constexpr int kLargestPage = 8192;

QString padRight(const QString &text, int width)
{
    return text.size() >= width ? text : text + QString(width - text.size(), QLatin1Char(' '));
}

QString padLeft(const QString &text, int width)
{
    return text.size() >= width ? text : QString(width - text.size(), QLatin1Char(' ')) + text;
}

} // namespace

bool RunKeys::passes(std::initializer_list<QString> values) const
{
    if (filterKey.isEmpty())
        return true;
    return std::any_of(values.begin(), values.end(),
                       [&](const QString &value) { return value.toUpper().contains(filterKey); });
}

bool RunKeys::inRange(const QString &sortDate) const
{
    return sortDate >= startKey && sortDate <= endKey;
}

bool RunKeys::afterEnd(const QString &sortDate) const
{
    return sortDate > endKey;
}

QString SortDateOf(const QString &display, bool dayFirst)
{
    const QDate date = qvn::toDate(display,
                                   dayFirst ? qvn::ShortDatePattern::DayFirst : qvn::ShortDatePattern::MonthFirst);
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

RunKeys KeysOf(const ReportRequest &request, bool dated)
{
    const bool dayFirst = request.dateOrder == QLatin1String("D");
    qvn::setShortDateFormat(dayFirst ? qvn::ShortDatePattern::DayFirst : qvn::ShortDatePattern::MonthFirst);
    RunKeys keys;
    keys.filterKey = request.filterText.trimmed().toUpper().left(20);
    if (dated) {
        keys.startKey = SortDateOf(request.fromText, dayFirst);
        keys.endKey = SortDateOf(request.toText, dayFirst);
    }
    return keys;
}

RangeReader::RangeReader(qvn::db::Database &db, const QString &table, const QString &index) : m_db(db)
{
    m_def = m_db.session().openTable(table, kTimeoutMs);
    const auto found = std::find_if(m_def.indexes.cbegin(), m_def.indexes.cend(), [&](const qvn::db::IndexDef &i) {
        return i.name.compare(index, Qt::CaseInsensitive) == 0;
    });
    if (found == m_def.indexes.cend()) {
        m_db.session().closeTable(m_def.name);
        throw qvn::db::DbError(qvn::db::DbError::Kind::BadName,
                               QStringLiteral("Table %1 has no index %2").arg(m_def.name, index), m_def.name);
    }
    m_index = int(found - m_def.indexes.cbegin()) + 1;
}

RangeReader::~RangeReader()
{
    try {
        if (qvn::db::SessionBackend *session = m_db.currentSession())
            session->closeTable(m_def.name);
    } catch (...) {
        // The table is no longer read either way; a server that cannot be told has closed it with the session.
    }
}

int RangeReader::field(const char *name) const
{
    for (qsizetype i = 0; i < m_def.fields.size(); ++i)
        if (m_def.fields[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return int(i);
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
    m_page = std::max(firstPage, 1);
    qvn::db::FetchRequest request;
    request.mode = mode;
    request.key = key;
    read(request);
}

void RangeReader::read(const qvn::db::FetchRequest &base)
{
    qvn::db::FetchRequest request = base;
    request.table = m_def.name;
    request.index = m_index;
    request.limit = std::min(m_page, qvn::db::MaxFetchRows);
    request.timeoutMs = kTimeoutMs;
    m_rows = m_db.session().fetch(request);
    m_complete = m_rows.size() < request.limit;
    m_current = -1;
    m_page = std::min(m_page * 2, kLargestPage);
}

bool RangeReader::next()
{
    if (m_current + 1 < m_rows.size()) {
        ++m_current;
        return true;
    }
    if (m_complete || m_rows.isEmpty()) {
        m_current = m_rows.size();
        return false;
    }
    const qvn::db::Row last = m_rows.last();
    qvn::db::FetchRequest request;
    request.mode = qvn::db::FetchMode::After;
    request.key = qvn::db::recordKey(m_def, m_index, last);
    request.id = last.id;
    read(request);
    if (m_rows.isEmpty())
        return false;
    m_current = 0;
    return true;
}

QList<QStringList> ReportRows::rows() const
{
    const int n = int(m_columns.size());
    QList<int> widths;
    for (const ReportColumn &c : m_columns)
        widths << std::max<int>(c.width, int(c.caption.size()));
    for (const QStringList &values : m_values)
        for (int c = 0; c < n && c < values.size(); ++c) {
            const bool trimmed = m_columns[c].kind != CellKind::Text && m_columns[c].kind != CellKind::PaddedNumber;
            widths[c] = std::max<int>(widths[c], int(trimmed ? values[c].trimmed().size() : values[c].size()));
        }

    auto cell = [&](int c, const QString &value) {
        switch (m_columns[c].kind) {
        case CellKind::Text: return padRight(value, widths[c]);
        case CellKind::PaddedNumber: return padLeft(value.trimmed(), widths[c]);
        case CellKind::TrimmedText:
        case CellKind::Number: break;
        }
        return value.trimmed();
    };

    QList<QStringList> out;
    out.reserve(m_values.size() + 1);
    QStringList captions;
    for (int c = 0; c < n; ++c) {
        const ReportColumn &column = m_columns[c];
        const bool padded = column.kind == CellKind::Text || column.kind == CellKind::PaddedNumber;
        captions << (padded ? padRight(column.caption, widths[c]) : column.caption.trimmed());
    }
    out.append(captions);
    for (const QStringList &values : m_values) {
        QStringList row;
        row.reserve(n);
        for (int c = 0; c < n; ++c)
            row << cell(c, c < values.size() ? values[c] : QString());
        out.append(row);
    }
    return out;
}

ReportOutcome MakeOutcome(const ReportRequest &request, const RunKeys &keys, const ReportShape &shape,
                          const ReportRows &rows)
{
    ReportOutcome outcome;
    if (rows.isEmpty()) {
        outcome.emptyCaption = shape.caption;
        outcome.emptyText = keys.filtered() ? shape.noFilteredRecord : shape.noRecord;
        outcome.focusFromDate = shape.focusFromDate;
        return outcome;
    }
    ReportData data;
    data.columnCount = rows.columnCount();
    data.rows = rows.rows();
    data.head1 = request.companyName;
    const QDateTime now = request.now.isValid() ? request.now : QDateTime::currentDateTime();
    data.head2 = QStringLiteral("Date: ") + qvn::formatDateTime(now, u"dddd, mmmm d, yyyy, hh:mm AM/PM");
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
    const QString v = stored.trimmed().left(10);
    return v.isEmpty() ? QString::fromLatin1(empty) : v;
}

QString TextOr(const QString &stored, int width, const char *empty)
{
    const QString v = stored.trimmed().left(width);
    return v.isEmpty() ? QString::fromLatin1(empty) : v;
}

bool IsZeroAmount(const QString &stored)
{
    return Amount(stored).isZero();
}

} // namespace reports
