#include "platform/ui/TableModel.h"

#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Filter.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>

namespace qvn::ui {

namespace {

// Longest single read while walking to a far row.
constexpr int kMaxChunk = 4096;
// Rows kept whole (in pages), around the rows in use; elsewhere exact runs keep a row per page.
constexpr int kKeptPages = 64;
// A record this many pages or fewer from a row known exactly is walked to instead of estimated.
constexpr int kJoinPages = 4;

// The table's cursor holds this record as the first of its order (just opened, or gone to the start).
bool cursorOnFirst(db::Table *table, const db::Row &record)
{
    return table && table->isOpen() && table->bof() && table->bookmark().id == record.id;
}

// Rows of a grid's first screen (a manager opens showing fewer).
constexpr int kFirstScreen = 20;

// The page place() reads first for a record that starts the order: the same request, so that the
// session can hand over a copy it read ahead. No more than a first screen: every row of it is
// waited for before the grid shows, and the rows after it are read when the view asks for them.
db::FetchRequest firstPageRequest(db::FetchRequest view, int pageSize)
{
    view.mode = db::FetchMode::First;
    view.limit = std::min(std::max(4, pageSize / 2), kFirstScreen) + 1;
    return view;
}

// The characters a key character stands among: the digits, the letters, or itself alone.
std::pair<uint, uint> characterClass(uint c)
{
    if (c >= '0' && c <= '9')
        return {'0', '9'};
    if (c >= 'A' && c <= 'Z')
        return {'A', 'Z'};
    return {c, c};
}

// Where x lies between lo and hi (0 .. 1) when the three texts are read as numbers: after the
// start lo and hi share, each character is a digit whose base spans the classes of the
// characters met at that place (ten for digits). Keys of one kind (codes, numbers, names) come
// out close to their share of the order; it is only ever a hint.
double textFraction(const QString &lo, const QString &x, const QString &hi)
{
    const QList<uint> a = lo.toUpper().toUcs4();
    const QList<uint> b = hi.toUpper().toUcs4();
    const QList<uint> t = x.toUpper().toUcs4();
    qsizetype k = 0;
    while (k < a.size() && k < b.size() && a[k] == b[k])
        ++k;
    double va = 0;
    double vb = 0;
    double vt = 0;
    double reach = 1; // product of the bases so far, kept within a double's exact integers
    for (; k < std::max({a.size(), b.size(), t.size()}); ++k) {
        uint low = UINT_MAX;
        uint high = 0;
        for (const QList<uint> *s : {&a, &b, &t}) {
            if (k < s->size()) {
                const auto [from, to] = characterClass((*s)[k]);
                low = std::min(low, from);
                high = std::max(high, to);
            }
        }
        const double base = double(high - low) + 1;
        if (reach * base > 1e15)
            break;
        reach *= base;
        // A text that ends here sorts before every longer one: the lowest digit of the place.
        auto digit = [&](const QList<uint> &s) { return k < s.size() ? double(s[k] - low) : 0.0; };
        va = va * base + digit(a);
        vb = vb * base + digit(b);
        vt = vt * base + digit(t);
    }
    if (vb <= va)
        return 0.5;
    return std::clamp((vt - va) / (vb - va), 0.0, 1.0);
}

// Where key x lies between keys lo and hi (index 0: the record ids).
double keyFraction(const QStringList &lo, qint64 loId, const QStringList &x, qint64 xId, const QStringList &hi,
                   qint64 hiId)
{
    for (qsizetype i = 0; i < lo.size() && i < hi.size() && i < x.size(); ++i)
        if (db::compareKeyText(lo[i], hi[i]) != 0)
            return textFraction(lo[i], x[i], hi[i]);
    if (hiId <= loId)
        return 0.5;
    return std::clamp(double(xId - loId) / double(hiId - loId), 0.0, 1.0);
}

} // namespace

TableModel::TableModel(db::Table *table, QList<TableColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), m_table(table), m_columns(std::move(columns))
{
    if (m_table) {
        connect(m_table, &db::Table::recordChanged, this, &TableModel::tableRecordChanged);
        connect(m_table, &db::Table::dataChanged, this, &TableModel::tableDataChanged);
        connect(m_table, &db::Table::currentChanged, this, &TableModel::tableCurrentChanged);
        connect(m_table, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_open = false;
            m_count = 0;
            clearRows();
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
        const db::Row *r = rowAt(row);
        const QString value = r ? r->value(fieldPosition) : QString();
        // Rows a read moved are numbered anew; the view hears of it once this call is over.
        if (!m_shifts.empty() && !m_announceQueued) {
            m_announceQueued = true;
            QMetaObject::invokeMethod(
                const_cast<TableModel *>(this), [this] { announceShifts(); }, Qt::QueuedConnection);
        }
        return value;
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
    announceShifts();
    if (!bookmark.isValid())
        return;
    m_table->gotoBookmark(bookmark); // its currentChanged finds the row among the kept ones
}

// --- following the table ---------------------------------------------------------------------

void TableModel::reload()
{
    refill(false);
}

void TableModel::refill(bool keepRows)
{
    const int previousRow = m_currentRow;
    beginResetModel();
    m_lastError.clear();
    const bool wasOpen = m_open;
    const db::FetchRequest was = m_request;
    m_open = m_table && m_table->isOpen() && m_table->database();
    if (m_open) {
        m_def = m_table->definition();
        // The table's order and filter as they are now; every read of the view uses them.
        m_request = m_table->fetchRequest(db::FetchMode::First, 1);
    }
    const bool sameView = wasOpen && m_open && was.table == m_request.table && was.index == m_request.index &&
                          was.filter == m_request.filter;
    int expected = m_count;
    if (!keepRows || !sameView)
        clearRows();
    else if (m_change)
        expected += applyChange(*m_change);
    m_change.reset();
    m_rowsUnknown = false;
    m_missingFrom = INT_MAX;
    m_missingBelow = 0;

    m_count = 0;
    std::optional<db::Row> current;
    std::optional<QList<db::Row>> startRows; // the page from the start, read for a table just opened
    if (m_open) {
        const db::FetchRequest firstPage = firstPageRequest(m_request, m_pageSize);
        // A table just opened has not read its first record yet: the view's page from the start brings it, so the
        // open, the count and the first screen are one round trip.
        const bool firstPending = m_table->firstRecordPending();
        if (!firstPending)
            current = m_table->currentRecord();
        // The page the view starts from goes out with the count, so both come in one round trip (see place()).
        if (firstPending || (current && cursorOnFirst(m_table, *current)))
            m_table->database()->session().readAhead(firstPage, db::SessionBackend::AheadLeaves::WithNextRequest);
        try {
            ++m_stats.counts;
            const qint64 n = m_table->database()->session().count(m_request.table, m_request.filter,
                                                                  m_request.filterTimeoutMs, m_request.timeoutMs);
            m_count = int(std::min<qint64>(n, INT_MAX));
        } catch (const db::DbError &e) {
            m_lastError = e.message();
        }
        if (firstPending) {
            try {
                startRows = fetch(db::FetchMode::First, nullptr, firstPage.limit);
                if (!m_table->placeFirstFrom(firstPage, *startRows))
                    startRows.reset();
            } catch (const db::DbError &) {
                // The table's own read of its first record reports what went wrong (a table file gone since
                // closes the table, as a failed open leaves it).
            }
            current = m_table->currentRecord();
        }
        // Another session wrote meanwhile: where each row is now is not known.
        if (m_count != expected)
            clearRows();
    }
    m_fieldPositions.clear();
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
    int row = -1;
    if (current && m_count > 0) {
        try {
            // Without rows to go by, the current record stays where the view had it.
            row = place(*current, keepRows && sameView && m_runs.empty() ? previousRow : -1,
                        startRows ? &*startRows : nullptr);
        } catch (const db::DbError &e) {
            m_lastError = e.message();
        }
    }
    m_shifts.clear(); // the reset renumbers everything anyway
    m_currentRow = row;
    endResetModel();
    emit currentRowChanged(row);
}

void TableModel::clearRows()
{
    m_runs.clear();
    m_rowOfId.clear();
    m_rowsMoved = true;
    m_shifts.clear();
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

bool TableModel::following() const
{
    // While a transaction is under way the view holds still: what it read then would be read while the
    // transaction holds the table (a posting's writes after the one heard of would wait for it), and a
    // rollback may take it back. The transaction's end tells it what changed (Table::transactionEnded).
    return m_disabled == 0 && !(m_table && m_table->database() && m_table->database()->inTransaction());
}

void TableModel::tableRecordChanged(const db::RecordChange &change)
{
    if (!following())
        return;
    if (change.before || change.after)
        m_change = change;
    else
        m_rowsUnknown = true;
}

void TableModel::tableDataChanged()
{
    if (following())
        refill(!m_rowsUnknown);
}

void TableModel::tableCurrentChanged()
{
    if (following())
        followCursor();
}

void TableModel::followCursor()
{
    int row = -1;
    if (m_open && m_table && m_table->isOpen()) {
        // While a record is being appended the cursor has not moved.
        if (m_table->state() == db::Table::State::Insert)
            return;
        if (const std::optional<db::Row> record = m_table->currentRecord()) {
            row = heldRow(record->id);
            if (row < 0) {
                try {
                    row = place(*record, -1);
                } catch (const db::DbError &e) {
                    m_lastError = e.message();
                }
            }
        }
    }
    announceShifts();
    if (row != m_currentRow) {
        m_currentRow = row;
        emit currentRowChanged(row);
    }
}

void TableModel::updateCurrentRow() const
{
    const std::optional<db::Row> record = (m_table && m_open) ? m_table->currentRecord() : std::nullopt;
    const int row = record ? heldRow(record->id) : -1;
    if (row != m_currentRow) {
        m_currentRow = row;
        emit const_cast<TableModel *>(this)->currentRowChanged(row);
    }
}

void TableModel::announceShifts() const
{
    m_announceQueued = false;
    if (m_shifts.empty())
        return;
    auto *self = const_cast<TableModel *>(this);
    emit self->layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before) {
        int row = index.row();
        for (const Shift &s : m_shifts)
            if (row >= s.oldBase && row < s.oldBase + s.length)
                row += s.newBase - s.oldBase;
        after.append(row >= 0 && row < m_count ? self->index(row, index.column()) : QModelIndex());
    }
    self->changePersistentIndexList(before, after);
    m_shifts.clear();
    emit self->layoutChanged();
    updateCurrentRow();
}

// --- positions -------------------------------------------------------------------------------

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

// --- runs ------------------------------------------------------------------------------------

int TableModel::heldRow(qint64 id) const
{
    if (m_rowsMoved) {
        m_rowOfId.clear();
        for (const Run &run : m_runs)
            for (qsizetype i = 0; i < run.rows.size(); ++i)
                m_rowOfId.insert(run.rows[i].id, run.base + int(i));
        m_rowsMoved = false;
    }
    return m_rowOfId.value(id, -1);
}

std::size_t TableModel::indexOf(quint64 serial) const
{
    for (std::size_t i = 0; i < m_runs.size(); ++i)
        if (m_runs[i].serial == serial)
            return i;
    return m_runs.size();
}

std::size_t TableModel::addRun(Run run) const
{
    run.serial = m_nextSerial++;
    // Runs never overlap in the order: the first one whose first row comes after the new run's
    // last is where it goes.
    const Pos last = posOf(run.rows.last());
    const auto at = std::partition_point(m_runs.begin(), m_runs.end(),
                                         [&](const Run &r) { return comparePos(posOf(r.rows.first()), last) < 0; });
    m_rowsMoved = true;
    const auto inserted = m_runs.insert(at, std::move(run));
    return std::size_t(inserted - m_runs.begin());
}

void TableModel::moveRun(std::size_t i, int newBase) const
{
    Run &run = m_runs[i];
    if (run.base == newBase)
        return;
    m_shifts.push_back({run.base, int(run.rows.size()), newBase});
    run.base = newBase;
    m_rowsMoved = true;
}

void TableModel::joinRuns(std::size_t first, std::size_t second, bool keepFirst) const
{
    // second follows first directly in the order; one of them moves next to the other.
    if (keepFirst)
        moveRun(second, m_runs[first].end());
    else
        moveRun(first, m_runs[second].base - int(m_runs[first].rows.size()));
    Run &a = m_runs[first];
    Run &b = m_runs[second];
    a.rows.append(b.rows);
    a.exact = a.exact || b.exact;
    // A walk goes on from the joined run.
    if (b.serial == m_walking)
        a.serial = b.serial;
    m_runs.erase(m_runs.begin() + qsizetype(second));
    m_rowsMoved = true;
}

void TableModel::settleRuns() const
{
    // Runs placed by estimate give way to exact ones and to each other, keeping their order:
    // pushed on past the run before, then back inside the count. Exact runs that overlap were
    // read at different times, so the later one is stale.
    for (int round = 0; round < 4; ++round) {
        bool moved = false;
        for (std::size_t i = 1; i < m_runs.size(); ++i) {
            const Run &a = m_runs[i - 1];
            const Run &b = m_runs[i];
            if (a.end() <= b.base) {
                if (a.end() == b.base && a.exact && b.exact) {
                    joinRuns(i - 1, i, true);
                    --i;
                }
                continue;
            }
            moved = true;
            if (!b.exact) {
                moveRun(i, a.end());
            } else if (!a.exact) {
                moveRun(i - 1, b.base - int(a.rows.size()));
                i = std::max<std::size_t>(i, 2) - 2;
            } else {
                m_runs.erase(m_runs.begin() + qsizetype(i));
                m_rowsMoved = true;
                --i;
            }
        }
        if (!m_runs.empty() && m_runs.back().end() > m_count) {
            Run &last = m_runs.back();
            if (last.exact) {
                last.rows.resize(std::max<qsizetype>(0, m_count - last.base));
                if (last.rows.isEmpty())
                    m_runs.pop_back();
                m_rowsMoved = true;
            } else {
                moveRun(m_runs.size() - 1, std::max(0, m_count - int(last.rows.size())));
                moved = true;
            }
        }
        if (!m_runs.empty() && m_runs.front().base < 0) {
            moveRun(0, 0);
            moved = true;
        }
        if (!moved)
            return;
    }
    // Estimates that cannot all fit: only the exact runs stay.
    std::erase_if(m_runs, [](const Run &r) { return !r.exact; });
    m_rowsMoved = true;
}

void TableModel::trim(int target, int edge) const
{
    const int keep = kKeptPages * m_pageSize;
    qsizetype total = 0;
    for (const Run &r : m_runs)
        total += r.rows.size();
    if (total <= keep)
        return;
    const int reach = keep / 4;
    auto kept = [&](int row) {
        for (int f : {target, edge, m_currentRow})
            if (f >= 0 && std::abs(row - f) <= reach)
                return true;
        return false;
    };
    std::vector<Run> out;
    for (const Run &run : m_runs) {
        // Rows in use stay whole; elsewhere an exact run keeps its page starts, the way back to
        // a far row, and an estimated one goes. The part with the walking edge keeps the
        // run's name, so the walk goes on from it.
        const bool hasEdge = edge >= run.base && edge < run.end();
        bool named = false;
        Run part;
        auto flush = [&] {
            if (part.rows.isEmpty())
                return;
            part.exact = run.exact;
            const bool name = !named && (hasEdge ? (edge >= part.base && edge < part.end()) : true);
            part.serial = name ? run.serial : m_nextSerial++;
            named = named || name;
            out.push_back(std::move(part));
            part = Run();
        };
        for (qsizetype i = 0; i < run.rows.size(); ++i) {
            const int row = run.base + int(i);
            const bool whole = kept(row);
            if (!whole && !(run.exact && row % m_pageSize == 0)) {
                flush();
                continue;
            }
            if (!part.rows.isEmpty() && (!whole || part.end() != row))
                flush();
            if (part.rows.isEmpty())
                part.base = row;
            part.rows.append(run.rows[i]);
            if (!whole)
                flush();
        }
        flush();
    }
    m_runs = std::move(out);
    m_rowsMoved = true;
}

int TableModel::applyChange(const db::RecordChange &change)
{
    int delta = 0;
    auto inView = [&](const std::optional<db::Row> &r) {
        return r && db::filterMatches(m_request.filter, r->values());
    };
    // Runs are in the order of the index: the first one that starts after a position, and every
    // one after it, move by a row; the one before may hold the position.
    auto firstAfter = [&](const Pos &p) {
        return std::size_t(
            std::partition_point(m_runs.begin(), m_runs.end(),
                                 [&](const Run &r) { return comparePos(posOf(r.rows.first()), p) <= 0; }) -
            m_runs.begin());
    };
    if (inView(change.before)) {
        const Pos gone = posOf(*change.before);
        std::size_t k = firstAfter(gone);
        if (k > 0) {
            QList<db::Row> &rows = m_runs[k - 1].rows;
            const auto at = std::find_if(rows.begin(), rows.end(), [&](const db::Row &r) { return r.id == gone.id; });
            if (at != rows.end())
                rows.erase(at);
            if (rows.isEmpty())
                m_runs.erase(m_runs.begin() + qsizetype(--k));
        }
        for (std::size_t i = k; i < m_runs.size(); ++i)
            --m_runs[i].base;
        --delta;
    }
    if (inView(change.after)) {
        // Into its place where a run holds its neighbours, or where an exact run reaches the
        // start or the end of the order.
        const Pos added = posOf(*change.after);
        std::size_t k = firstAfter(added);
        bool placed = false;
        if (k > 0) {
            Run &run = m_runs[k - 1];
            const auto at = std::partition_point(run.rows.begin(), run.rows.end(),
                                                 [&](const db::Row &r) { return comparePos(posOf(r), added) < 0; });
            if (at != run.rows.end() || (run.exact && run.end() == m_count + delta)) {
                run.rows.insert(at - run.rows.begin(), *change.after);
                placed = true;
            }
        }
        if (!placed && k < m_runs.size() && m_runs[k].exact && m_runs[k].base == 0)
            m_runs[k++].rows.prepend(*change.after);
        for (std::size_t i = k; i < m_runs.size(); ++i)
            ++m_runs[i].base;
        ++delta;
    }
    m_rowsMoved = true;
    return delta;
}

// --- reading ---------------------------------------------------------------------------------

const db::Row *TableModel::rowAt(int row) const
{
    if (!m_open || row < 0 || row >= m_count)
        return nullptr;
    auto find = [&]() -> const db::Row * {
        const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), row,
                                            [](int r, const Run &run) { return r < run.base; });
        if (after == m_runs.begin())
            return nullptr;
        const Run &run = *std::prev(after);
        return row < run.end() ? &run.rows[row - run.base] : nullptr;
    };
    if (const db::Row *r = find())
        return r;
    // Rows found not to be there stay away until the next reload (no walk per cell).
    if (row >= m_missingFrom || row < m_missingBelow)
        return nullptr;
    load(row);
    return find();
}

void TableModel::load(int row) const
{
    const int p = m_pageSize;
    const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), row,
                                        [](int r, const Run &run) { return r < run.base; });
    const Run *before = after == m_runs.begin() ? nullptr : &*std::prev(after);
    const Run *next = after == m_runs.end() ? nullptr : &*after;
    // From the nearer known row; the start and the end of the order are known rows too.
    const int fromBefore = row - (before ? before->end() - 1 : -1);
    const int fromNext = (next ? next->base : m_count) - row;
    const bool forward = fromBefore <= fromNext;
    const Run *from = forward ? before : next;
    const quint64 serial = from ? from->serial : anchorEnd(forward);
    if (serial == 0)
        return;
    if (forward)
        walk(serial, true, std::min(m_count - 1, (row / p + 1) * p - 1));
    else
        walk(serial, false, row / p * p);
}

quint64 TableModel::anchorEnd(bool start) const
{
    const QList<db::Row> got = fetch(start ? db::FetchMode::First : db::FetchMode::Last, nullptr, 1);
    if (got.isEmpty()) {
        // Not a record left where the count says there are some.
        m_missingBelow = m_count;
        return 0;
    }
    const int row = start ? 0 : m_count - 1;
    const db::Row &record = got.first();
    // A record an estimated run holds: that run's place is known now.
    if (const int held = heldRow(record.id); held >= 0) {
        const auto runAfter = std::upper_bound(m_runs.begin(), m_runs.end(), held,
                                               [](int r, const Run &run) { return r < run.base; });
        const std::size_t i = std::size_t(runAfter - m_runs.begin()) - 1;
        moveRun(i, m_runs[i].base + row - held);
        m_runs[i].exact = true;
        const quint64 serial = m_runs[i].serial;
        settleRuns();
        return serial;
    }
    const quint64 serial = m_runs[addRun({row, true, {record}, 0})].serial;
    settleRuns();
    return serial;
}

void TableModel::walk(quint64 serial, bool forward, int target) const
{
    m_walking = serial;
    const auto done = qScopeGuard([this] { m_walking = 0; });
    for (;;) {
        std::size_t i = indexOf(serial);
        if (i >= m_runs.size())
            return;
        Run *run = &m_runs[i];
        const int want = forward ? target - run->end() + 1 : run->base - target;
        if (want <= 0)
            return;
        const int n = std::min(want, kMaxChunk);
        const Pos from = posOf(forward ? run->rows.last() : run->rows.first());
        const QList<db::Row> got = fetch(forward ? db::FetchMode::After : db::FetchMode::Before, &from, n);
        run = &m_runs[i];

        // The run the walk heads for: met when its first (last) record comes, stale when the
        // walk passes where that record was.
        const std::size_t j = forward ? i + 1 : i - 1;
        const bool hasNeighbour = forward ? j < m_runs.size() : i > 0;
        qsizetype taken = got.size();
        bool met = false;
        if (hasNeighbour && !got.isEmpty()) {
            const db::Row &edge = forward ? m_runs[j].rows.first() : m_runs[j].rows.last();
            for (qsizetype k = 0; k < got.size(); ++k) {
                if (got[k].id == edge.id) {
                    taken = k;
                    met = true;
                    break;
                }
            }
            if (!met) {
                const int c = comparePos(posOf(got.last()), posOf(edge));
                if (forward ? c > 0 : c < 0) {
                    m_runs.erase(m_runs.begin() + qsizetype(j));
                    if (!forward)
                        --i;
                    run = &m_runs[i];
                }
            }
        }
        if (forward) {
            run->rows.append(got.mid(0, taken));
        } else {
            for (qsizetype k = 0; k < taken; ++k)
                run->rows.prepend(got[k]);
            run->base -= int(taken);
        }
        m_rowsMoved = true;
        if (met) {
            // Joined: numbered after the exact one, else after the one the cursor is in.
            const std::size_t first = forward ? i : i - 1;
            const std::size_t second = forward ? i + 1 : i;
            const Run &a = m_runs[first];
            const Run &b = m_runs[second];
            const bool currentInA = m_currentRow >= a.base && m_currentRow < a.end();
            const bool currentInB = m_currentRow >= b.base && m_currentRow < b.end();
            const bool keepFirst = a.exact || (!b.exact && (currentInA || (!currentInB && forward)));
            joinRuns(first, second, keepFirst);
            settleRuns();
            continue;
        }
        if (got.size() < n) {
            // The order ends here: the run's place is known, and so is what lies beyond it.
            if (forward) {
                if (!run->exact) {
                    moveRun(i, m_count - int(m_runs[i].rows.size()));
                    m_runs[i].exact = true;
                } else {
                    m_missingFrom = std::min(m_missingFrom, run->end());
                }
                m_runs.erase(m_runs.begin() + qsizetype(i) + 1, m_runs.end());
            } else {
                if (!run->exact) {
                    moveRun(i, 0);
                    m_runs[i].exact = true;
                } else {
                    m_missingBelow = std::max(m_missingBelow, run->base);
                }
                m_runs.erase(m_runs.begin(), m_runs.begin() + qsizetype(i));
            }
            m_rowsMoved = true;
            settleRuns();
            return;
        }
        settleRuns();
        i = indexOf(serial);
        if (i >= m_runs.size())
            return;
        trim(target, forward ? m_runs[i].end() - 1 : m_runs[i].base);
    }
}

int TableModel::place(const db::Row &record, int preferredRow, const QList<db::Row> *startRows) const
{
    const int half = std::max(4, m_pageSize / 2);
    const Pos at = posOf(record);
    QList<db::Row> page;
    QList<db::Row> rest;
    int restAsked = half + 1; // a shorter answer ends the order
    // The table's cursor on the first record of the order (just opened, or gone to the start): the page from the
    // start shows whether it still is, in one read, where the records before it would be asked for in vain. When
    // another session has put records before it since, the page is placed the general way.
    if (startRows || cursorOnFirst(m_table, record)) {
        restAsked = firstPageRequest(m_request, m_pageSize).limit;
        rest = startRows ? *startRows : fetch(db::FetchMode::First, nullptr, restAsked);
        if (!rest.isEmpty() && rest.first().id != record.id)
            rest.clear();
    }
    if (rest.isEmpty()) {
        restAsked = half + 1;
        page = fetch(db::FetchMode::Before, &at, half);
        std::reverse(page.begin(), page.end());
        // From the record itself on (after the record before it, or from the start), so one read also says whether
        // it is there. Not from an id just below its own: an engine may hand out ids that are not consecutive (a
        // record inserted in a transaction on the server), and the id below one may belong to a record further on.
        const Pos before = page.isEmpty() ? Pos{} : posOf(page.last());
        rest = page.isEmpty() ? fetch(db::FetchMode::First, nullptr, half + 1)
                              : fetch(db::FetchMode::After, &before, half + 1);
    }
    const bool startsOrder = page.size() < half;
    const bool endsOrder = rest.size() < restAsked;
    const bool there = !rest.isEmpty() && rest.first().id == record.id;
    const int recordIndex = there ? int(page.size()) : -1;
    page.append(rest);
    if (page.isEmpty())
        return -1;

    // Rows already held tell where the page belongs, if they all agree.
    std::optional<int> heldBase;
    bool agree = true;
    for (qsizetype k = 0; k < page.size() && agree; ++k) {
        const int held = heldRow(page[k].id);
        if (held < 0)
            continue;
        if (!heldBase)
            heldBase = held - int(k);
        agree = *heldBase == held - int(k);
    }
    if (heldBase &&
        (!agree || (startsOrder && *heldBase != 0) || (endsOrder && *heldBase + int(page.size()) != m_count))) {
        // Others wrote meanwhile: what was held is not where it was.
        m_runs.clear();
        m_rowsMoved = true;
        heldBase.reset();
    }

    Run run;
    run.rows = page;
    if (heldBase) {
        // Into the runs it overlaps: they take its rows (as they are now) and its place.
        run.base = *heldBase;
        run.exact = startsOrder || endsOrder;
        for (std::size_t i = 0; i < m_runs.size();) {
            const Run &r = m_runs[i];
            if (r.end() <= run.base || r.base >= run.end()) {
                ++i;
                continue;
            }
            run.exact = run.exact || r.exact;
            QList<db::Row> merged = r.rows.mid(0, std::max(0, run.base - r.base));
            merged.append(run.rows);
            if (r.end() > run.end())
                merged.append(r.rows.mid(run.end() - r.base));
            run.base = std::min(run.base, r.base);
            run.rows = merged;
            m_runs.erase(m_runs.begin() + qsizetype(i));
        }
        addRun(std::move(run));
    } else if (startsOrder || endsOrder) {
        run.base = startsOrder ? 0 : m_count - int(page.size());
        run.exact = true;
        addRun(std::move(run));
    } else {
        // Between the nearest runs in the order (the first and last records are fetched to
        // stand for the ends when no run is there).
        auto neighbours = [&] {
            const Pos first = posOf(page.first());
            const auto after = std::partition_point(m_runs.begin(), m_runs.end(), [&](const Run &r) {
                return comparePos(posOf(r.rows.last()), first) < 0;
            });
            return std::size_t(after - m_runs.begin());
        };
        if (neighbours() == 0)
            anchorEnd(true);
        if (neighbours() == m_runs.size())
            anchorEnd(false);
        const std::size_t next = neighbours();
        const Run *lo = next > 0 ? &m_runs[next - 1] : nullptr;
        const Run *hi = next < m_runs.size() ? &m_runs[next] : nullptr;
        const int loRow = lo ? lo->end() - 1 : -1;
        const int hiRow = hi ? hi->base : m_count;
        const int pivot = recordIndex >= 0 ? recordIndex : int(page.size()) / 2;
        int estimate = preferredRow;
        if (estimate < 0) {
            double f = 0.5;
            if (lo && hi) {
                const db::Row &a = lo->rows.last();
                const db::Row &b = hi->rows.first();
                const db::Row &x = page[pivot];
                f = keyFraction(posOf(a).key, a.id, posOf(x).key, x.id, posOf(b).key, b.id);
            }
            estimate = loRow + int(std::lround(double(hiRow - loRow) * f));
        }
        run.base = std::clamp(estimate - pivot, loRow + 1, std::max(loRow + 1, hiRow - int(page.size())));
        run.exact = false;
        const bool nearLo = lo && lo->exact && run.base - lo->end() <= kJoinPages * m_pageSize;
        const bool nearHi = hi && hi->exact && hi->base - run.end() <= kJoinPages * m_pageSize;
        const quint64 loSerial = lo ? lo->serial : 0;
        const quint64 hiSerial = hi ? hi->serial : 0;
        const quint64 serial = m_runs[addRun(std::move(run))].serial;
        settleRuns();
        // Close to a row known exactly: walk there, so the place is exact.
        const std::size_t i = indexOf(serial);
        if (i < m_runs.size() && !m_runs[i].exact) {
            if (nearLo)
                walk(loSerial, true, m_runs[i].end() - 1);
            else if (nearHi)
                walk(hiSerial, false, m_runs[i].base);
        }
    }
    settleRuns();
    return there ? heldRow(record.id) : -1;
}

} // namespace qvn::ui
