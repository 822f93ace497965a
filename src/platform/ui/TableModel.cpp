#include "platform/ui/TableModel.h"

#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"

#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>
#include <climits>
#include <iterator>

namespace qvn::ui {

namespace {

// Longest single read while walking to a far row, and how many pages are kept.
constexpr int kMaxChunk = 4096;
constexpr int kKeptPages = 64;

} // namespace

TableModel::TableModel(db::Table *table, QList<TableColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), m_table(table), m_columns(std::move(columns))
{
    if (m_table) {
        connect(m_table, &db::Table::dataChanged, this, &TableModel::tableDataChanged);
        connect(m_table, &db::Table::currentChanged, this, &TableModel::tableCurrentChanged);
        connect(m_table, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_open = false;
            m_count = 0;
            clearCache();
            endResetModel();
            m_currentRow = -1;
            emit currentRowChanged(-1);
        });
    }
    reload();
}

void TableModel::setColumns(const QList<TableColumn> &columns)
{
    if (m_table && m_table->isOpen()) {
        for (const TableColumn &c : columns)
            m_table->fieldByName(c.field); // throws BadName naming table and field
    }
    m_columns = columns;
    reload();
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int column = index.column();
    if (column < 0 || column >= m_fieldPositions.size())
        return {};
    return valueAt(index.row(), m_fieldPositions[column]);
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_columns.size())
            return {};
        const TableColumn &c = m_columns[section];
        return c.caption.isEmpty() ? c.field : c.caption;
    }
    return section + 1;
}

Qt::ItemFlags TableModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? (Qt::ItemIsSelectable | Qt::ItemIsEnabled) : Qt::NoItemFlags;
}

QString TableModel::valueAt(int row, int fieldPosition) const
{
    if (fieldPosition < 0)
        return {};
    try {
        if (const db::Row *r = rowAt(row))
            return r->value(fieldPosition);
    } catch (const db::DbError &e) {
        m_lastError = e.message();
    }
    return {};
}

db::Bookmark TableModel::bookmarkAt(int row) const
{
    const db::Row *r = rowAt(row);
    return r ? db::Bookmark{r->id} : db::Bookmark{};
}

void TableModel::setCurrentRow(int row)
{
    if (!m_table || !m_open)
        return;
    const db::Bookmark bookmark = bookmarkAt(row);
    if (!bookmark.isValid())
        return;
    m_table->gotoBookmark(bookmark); // its currentChanged finds the row in the kept pages
}

// --- reading ---------------------------------------------------------------------------------

void TableModel::reload()
{
    beginResetModel();
    clearCache();
    m_lastError.clear();
    m_count = 0;
    m_fieldPositions.clear();
    m_open = m_table && m_table->isOpen() && m_table->database();
    if (m_open) {
        m_def = m_table->definition();
        // The table's order and filter as they are now; every read of the view uses them.
        m_request = m_table->fetchRequest(db::FetchMode::First, 1);
        try {
            ++m_stats.counts;
            const qint64 n = m_table->database()->session().count(m_request.table, m_request.filter,
                                                                  m_request.filterTimeoutMs, m_request.timeoutMs);
            m_count = int(std::min<qint64>(n, INT_MAX));
        } catch (const db::DbError &e) {
            m_lastError = e.message();
            m_count = 0;
        }
    }
    for (const TableColumn &c : std::as_const(m_columns)) {
        int position = -1;
        if (m_open) {
            for (qsizetype i = 0; i < m_def.fields.size(); ++i)
                if (m_def.fields[i].name.compare(c.field, Qt::CaseInsensitive) == 0)
                    position = int(i);
            if (position < 0)
                m_lastError = QStringLiteral("Table %1 has no field \"%2\"").arg(m_request.table, c.field);
        }
        m_fieldPositions.append(position);
    }
    endResetModel();
    followCursor(true);
}

void TableModel::clearCache()
{
    m_pages.clear();
    m_pageUse.clear();
    m_rowOfId.clear();
    m_anchors.clear();
    m_missingPages.clear();
}

void TableModel::setPageSize(int rows)
{
    m_pageSize = std::max(8, rows);
}

void TableModel::disableControls()
{
    ++m_disabled;
}

void TableModel::enableControls()
{
    if (m_disabled == 0)
        return;
    if (--m_disabled == 0)
        reload();
}

void TableModel::tableDataChanged()
{
    if (m_disabled == 0)
        reload();
}

void TableModel::tableCurrentChanged()
{
    if (m_disabled == 0)
        followCursor(false);
}

void TableModel::followCursor(bool always)
{
    int row = -1;
    if (m_open && m_table && m_table->isOpen()) {
        // While a record is being appended the cursor has not moved.
        if (m_table->state() == db::Table::State::Insert && !always)
            return;
        if (const std::optional<db::Row> record = m_table->currentRecord()) {
            try {
                row = locate(record->id, posOf(*record));
            } catch (const db::DbError &e) {
                m_lastError = e.message();
            }
        }
    }
    if (always || row != m_currentRow) {
        m_currentRow = row;
        emit currentRowChanged(row);
    }
}

int TableModel::comparePos(const Pos &a, const Pos &b) const
{
    if (const int c = db::compareKeys(a.key, b.key))
        return c;
    return a.id < b.id ? -1 : (a.id > b.id ? 1 : 0);
}

TableModel::Pos TableModel::posOf(const db::Row &row) const
{
    return Pos{db::recordKey(m_def, m_request.index, row), row.id};
}

QList<db::Row> TableModel::fetch(db::FetchMode mode, const Pos *from, int limit) const
{
    if (!m_table || !m_table->database())
        throw db::DbError(db::DbError::Kind::State, QStringLiteral("The grid's table is gone"));
    db::FetchRequest r = m_request;
    r.mode = mode;
    if (from) {
        r.key = from->key;
        r.id = from->id;
    }
    r.limit = limit;
    QList<db::Row> rows = m_table->database()->session().fetch(r);
    ++m_stats.requests;
    m_stats.rows += rows.size();
    return rows;
}

void TableModel::take(const QList<db::Row> &rows, int first, int step) const
{
    if (rows.isEmpty())
        return;
    const int p = m_pageSize;
    const int n = int(rows.size());
    for (int i = 0; i < n; ++i) {
        const int row = first + i * step;
        if (row % p == 0 || row % p == p - 1)
            m_anchors[row] = posOf(rows[i]);
    }
    // Keep the pages this read covers whole.
    const int lo = std::min(first, first + (n - 1) * step);
    const int hi = std::max(first, first + (n - 1) * step);
    for (int page = (lo + p - 1) / p; page * p <= hi; ++page) {
        const int pageLo = page * p;
        const int pageHi = std::min(pageLo + p, m_count) - 1;
        if (pageHi > hi || pageHi < pageLo)
            break;
        QList<db::Row> pageRows;
        pageRows.reserve(pageHi - pageLo + 1);
        for (int row = pageLo; row <= pageHi; ++row)
            pageRows.append(rows[step > 0 ? row - first : first - row]);
        storePage(page, std::move(pageRows));
    }
}

void TableModel::storePage(int page, QList<db::Row> rows) const
{
    const int base = page * m_pageSize;
    for (qsizetype i = 0; i < rows.size(); ++i)
        m_rowOfId.insert(rows[i].id, base + int(i));
    m_pages.insert(page, std::move(rows));
    m_pageUse.removeOne(page);
    m_pageUse.append(page);
    while (m_pageUse.size() > kKeptPages) {
        const int gone = m_pageUse.takeFirst();
        const int goneBase = gone * m_pageSize;
        for (const db::Row &r : m_pages.value(gone)) {
            const auto it = m_rowOfId.constFind(r.id);
            if (it != m_rowOfId.constEnd() && *it >= goneBase && *it < goneBase + m_pageSize)
                m_rowOfId.erase(it);
        }
        m_pages.remove(gone);
    }
}

const db::Row *TableModel::rowAt(int row) const
{
    if (!m_open || row < 0 || row >= m_count)
        return nullptr;
    const int page = row / m_pageSize;
    auto it = m_pages.find(page);
    if (it == m_pages.end()) {
        // A page that was not there stays away until the next reload (no walk per cell).
        if (m_missingPages.contains(page))
            return nullptr;
        if (!loadPage(page)) {
            m_missingPages.insert(page);
            return nullptr;
        }
        it = m_pages.find(page);
        if (it == m_pages.end())
            return nullptr;
    } else if (m_pageUse.last() != page) {
        m_pageUse.removeOne(page);
        m_pageUse.append(page);
    }
    const int i = row - page * m_pageSize;
    return i < it->size() ? &(*it)[i] : nullptr;
}

bool TableModel::loadPage(int page) const
{
    const int lo = page * m_pageSize;
    const int hi = std::min(lo + m_pageSize, m_count) - 1;
    if (hi < lo)
        return false;

    // The nearest known positions before and after the page (-1: the start, m_count: the end).
    int before = -1;
    Pos beforePos;
    int after = m_count;
    Pos afterPos;
    auto it = m_anchors.lower_bound(lo);
    if (it != m_anchors.begin()) {
        const auto prev = std::prev(it);
        before = prev->first;
        beforePos = prev->second;
    }
    const auto next = m_anchors.upper_bound(hi);
    if (next != m_anchors.end()) {
        after = next->first;
        afterPos = next->second;
    }

    if (hi - before <= after - lo) {
        // Forward: skip to the row before the page, then read the page in one request.
        int cur = before;
        Pos pos = beforePos;
        while (cur < hi) {
            const int n = cur < lo - 1 ? std::min(lo - 1 - cur, kMaxChunk) : hi - cur;
            const QList<db::Row> rows = fetch(cur < 0 ? db::FetchMode::First : db::FetchMode::After,
                                              cur < 0 ? nullptr : &pos, n);
            take(rows, cur + 1, 1);
            if (rows.size() < n)
                break; // fewer records than counted: another session deleted some
            cur += n;
            pos = posOf(rows.last());
        }
    } else {
        int cur = after;
        Pos pos = afterPos;
        while (cur > lo) {
            const int n = cur > hi + 1 ? std::min(cur - hi - 1, kMaxChunk) : cur - lo;
            const QList<db::Row> rows = fetch(cur >= m_count ? db::FetchMode::Last : db::FetchMode::Before,
                                              cur >= m_count ? nullptr : &pos, n);
            take(rows, cur - 1, -1);
            if (rows.size() < n)
                break;
            cur -= n;
            pos = posOf(rows.last());
        }
    }
    return m_pages.contains(page);
}

int TableModel::locate(qint64 id, const Pos &target) const
{
    if (const auto it = m_rowOfId.constFind(id); it != m_rowOfId.constEnd())
        return *it;
    if (m_count == 0)
        return -1;

    // Bracket the record between known positions, then walk in from both sides at once, so
    // the cost follows the distance to the nearer one.
    int fwdRow = -1;
    Pos fwdPos;
    int backRow = m_count;
    Pos backPos;
    for (const auto &[row, pos] : m_anchors) {
        const int c = comparePos(pos, target);
        if (c == 0)
            return row;
        if (c < 0) {
            fwdRow = row;
            fwdPos = pos;
        } else {
            backRow = row;
            backPos = pos;
            break;
        }
    }
    int fwdChunk = m_pageSize;
    int backChunk = m_pageSize;
    bool fwdDone = false;
    bool backDone = false;
    while (fwdRow + 1 < backRow && !(fwdDone && backDone)) {
        if (!fwdDone) {
            const int n = std::min(fwdChunk, backRow - fwdRow - 1);
            const QList<db::Row> rows = fetch(fwdRow < 0 ? db::FetchMode::First : db::FetchMode::After,
                                              fwdRow < 0 ? nullptr : &fwdPos, n);
            take(rows, fwdRow + 1, 1);
            for (qsizetype i = 0; i < rows.size(); ++i) {
                if (rows[i].id == id)
                    return fwdRow + 1 + int(i);
                if (comparePos(posOf(rows[i]), target) > 0)
                    return -1; // past its place: the record is not in this view
            }
            if (rows.size() < n) {
                fwdDone = true;
            } else {
                fwdRow += n;
                fwdPos = posOf(rows.last());
            }
            fwdChunk = std::min(fwdChunk * 2, kMaxChunk);
        }
        if (!backDone && fwdRow + 1 < backRow) {
            const int n = std::min(backChunk, backRow - fwdRow - 1);
            const QList<db::Row> rows = fetch(backRow >= m_count ? db::FetchMode::Last : db::FetchMode::Before,
                                              backRow >= m_count ? nullptr : &backPos, n);
            take(rows, backRow - 1, -1);
            for (qsizetype i = 0; i < rows.size(); ++i) {
                if (rows[i].id == id)
                    return backRow - 1 - int(i);
                if (comparePos(posOf(rows[i]), target) < 0)
                    return -1;
            }
            if (rows.size() < n) {
                backDone = true;
            } else {
                backRow -= n;
                backPos = posOf(rows.last());
            }
            backChunk = std::min(backChunk * 2, kMaxChunk);
        }
    }
    return -1;
}

// --- view link -------------------------------------------------------------------------------

TableViewLink::TableViewLink(QTableView *view, TableModel *model) : QObject(view), m_view(view), m_model(model)
{
    view->setModel(model);
    connect(model, &TableModel::currentRowChanged, this, &TableViewLink::modelRowChanged);
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) { viewRowChanged(current); });
    modelRowChanged(model->currentRow());
}

void TableViewLink::modelRowChanged(int row)
{
    if (!m_view || !m_model)
        return;
    m_syncing = true;
    if (row < 0) {
        m_view->selectionModel()->clearCurrentIndex();
    } else {
        const int column = std::max(0, m_view->currentIndex().column());
        const QModelIndex index = m_model->index(row, column);
        m_view->setCurrentIndex(index);
        m_view->scrollTo(index);
    }
    m_syncing = false;
}

void TableViewLink::viewRowChanged(const QModelIndex &current)
{
    if (m_syncing || !m_model || !current.isValid() || current.row() == m_model->currentRow())
        return;
    try {
        m_model->setCurrentRow(current.row());
    } catch (const db::DbError &) {
        // The record is gone: show the table as it is now.
        m_model->reload();
    }
}

} // namespace qvn::ui
