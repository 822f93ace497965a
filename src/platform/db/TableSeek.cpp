#include "platform/db/Table.h"

#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"

#include <algorithm>

// Where the cursor comes to stand: the first record open() leaves to be read when first asked for,
// key searches and bookmarks.

namespace qvn::db {

namespace {

// A key search reads the records it lands on in the same round trip: an exact key usually names
// one record or a few (a product, a customer's documents), so a few; a nearest key starts a walk
// down a screen of rows, so a page.
constexpr int kSeekBatch = 4;
constexpr int kNearestBatch = 16;

} // namespace

void Table::placeIfPending() const
{
    // The cursor is already defined as "on the first record"; reading it changes what is known,
    // not what the table is, so the const accessors may do it.
    if (m_firstPending)
        const_cast<Table *>(this)->placeOnFirst();
    else if (m_currentStale)
        const_cast<Table *>(this)->readCurrentAgain();
}

bool Table::placeFirstFrom(const FetchRequest &request, const QList<Row> &rows)
{
    if (!firstRecordPending() || request.mode != FetchMode::First || rows.size() > request.limit ||
        !(request == fetchRequest(FetchMode::First, request.limit)))
        return false;
    // As placeOnFirst() leaves it, with the view's rows for the batch it would have read (the batch is still at
    // its first size: nothing has moved since the open).
    growBatch();
    m_openUnconfirmed = false;
    const bool empty = rows.isEmpty();
    setRows(rows, 0);
    m_lastDirection = 1;
    m_bof = true;
    m_eof = empty;
    return true;
}

void Table::readCurrentAgain()
{
    m_currentStale = false;
    const Row *row = current();
    if (!row)
        return;
    // A record gone since stays shown as it was, as any record another session deletes does.
    if (std::optional<Row> fresh = session().readRecord(m_tableName, row->id, timeout()))
        m_rows[m_current] = *std::move(fresh);
}

QList<Row> Table::read(const FetchRequest &request)
{
    if (!m_openUnconfirmed)
        return session().fetch(request);
    try {
        QList<Row> rows = session().fetch(request);
        m_openUnconfirmed = false;
        return rows;
    } catch (const DbError &e) {
        // A table file gone or damaged since the session opened it last is what the open itself
        // would have found: the table stays closed, as a failed open leaves it. Anything else
        // (a writer holding the table too long, a filter out of time) is this read's own.
        if (e.kind() != DbError::Kind::NotFound && e.kind() != DbError::Kind::Io)
            throw;
        m_open = false;
        m_state = State::Inactive;
        m_openUnconfirmed = false;
        clearCursor();
        if (SessionBackend *s = m_database ? m_database->currentSession() : nullptr; s && s->isConnected()) {
            try {
                s->closeTable(m_tableName);
            } catch (...) {
                // The read's failure is the one to report.
            }
        }
        emit dataChanged();
        throw;
    }
}

bool Table::eof() const
{
    placeIfPending();
    return m_eof;
}

bool Table::bof() const
{
    placeIfPending();
    return m_bof;
}

bool Table::isEmpty() const
{
    placeIfPending();
    return m_eof && m_bof;
}

// --- key search ------------------------------------------------------------------------------

void Table::checkKeyIndex() const
{
    if (m_index == 0)
        throw DbError(DbError::Kind::State,
                      QStringLiteral("Table %1: the sequential index has no key to search").arg(m_tableName),
                      m_tableName);
}

void Table::setKey()
{
    checkBrowseMode();
    checkKeyIndex();
    m_keyBuffer = QStringList(m_def.indexes[m_index - 1].fields.size());
    m_state = State::SetKey;
}

bool Table::gotoKey()
{
    checkBrowseMode(); // leaves key state, keeps the key buffer
    checkKeyIndex();
    if (m_keyBuffer.size() != m_def.indexes[m_index - 1].fields.size())
        m_keyBuffer = QStringList(m_def.indexes[m_index - 1].fields.size());
    const QStringList key = normalisedSearchKey(m_def, m_index, m_keyBuffer);
    if (const int landing = cachedLanding(key); landing >= 0) {
        if (compareKeys(recordKey(m_def, m_index, m_rows[landing]), key) != 0)
            return false;
        // Read ahead by the walk before: the walk's batches go on growing.
        m_current = landing;
        m_bof = m_eof = false;
        emit currentChanged();
        return true;
    }
    FetchRequest r = fetchRequest(FetchMode::AtOrAfter, kSeekBatch);
    r.key = m_keyBuffer;
    QList<Row> rows = read(r);
    if (rows.isEmpty() || compareKeys(recordKey(m_def, m_index, rows.first()), key) != 0)
        return false;
    landOn(std::move(rows));
    emit currentChanged();
    return true;
}

void Table::gotoNearest()
{
    checkBrowseMode();
    checkKeyIndex();
    if (m_keyBuffer.size() != m_def.indexes[m_index - 1].fields.size())
        m_keyBuffer = QStringList(m_def.indexes[m_index - 1].fields.size());
    if (const int landing = cachedLanding(normalisedSearchKey(m_def, m_index, m_keyBuffer)); landing >= 0) {
        m_current = landing;
        m_bof = m_eof = false;
        emit currentChanged();
        return;
    }
    FetchRequest r = fetchRequest(FetchMode::AtOrAfter, kNearestBatch);
    r.key = m_keyBuffer;
    QList<Row> rows = read(r);
    if (rows.isEmpty()) {
        // Nothing at or after the key: on the last record, past the end.
        last();
        return;
    }
    landOn(std::move(rows));
    emit currentChanged();
}

void Table::readKeysAhead(const QList<QStringList> &keys)
{
    checkOpen();
    checkKeyIndex();
    const QStringList &keyFields = m_def.indexes[m_index - 1].fields;
    QList<FetchRequest> requests;
    requests.reserve(keys.size());
    for (const QStringList &key : keys) {
        // The very request gotoKey() makes for this key buffer, so the engine knows it again.
        FetchRequest r = fetchRequest(FetchMode::AtOrAfter, kSeekBatch);
        r.key = QStringList(keyFields.size());
        for (qsizetype k = 0; k < keyFields.size(); ++k)
            if (const FieldDef *f = m_def.field(keyFields[k]))
                r.key[k] = cutToWidth(key.value(k), f->width);
        if (!requests.contains(r))
            requests.append(std::move(r));
    }
    if (!requests.isEmpty())
        session().fetchMany(requests);
}

void Table::addToField(const QStringList &key, const QString &field, const qvn::Decimal &amount,
                       const QStringList &skipWhenTrue, const QString &tooLongMessage)
{
    checkBrowseMode();
    checkKeyIndex();
    FieldAddition a;
    a.table = m_tableName;
    a.index = m_index;
    a.key = key;
    a.field = fieldByName(field).position();
    a.amount = amount.toFixed(amount.scale());
    for (const QString &flag : skipWhenTrue)
        a.skipWhenTrue.append(fieldByName(flag).position());
    a.tooLongMessage = tooLongMessage;
    a.timeoutMs = timeout();
    session().addToField(a);
    // The engine does not say which record it changed, if any: every handle of the table in the database hears of
    // the key.
    const qsizetype n = std::min(key.size(), qsizetype(m_def.indexes[m_index - 1].fields.size()));
    const QStringList searched = normalisedSearchKey(m_def, m_index, key.mid(0, n));
    const int index = m_index;
    added(index, searched);
    if (m_database)
        for (Table *t : m_database->tables())
            if (t != this && t->m_open && t->m_tableName.compare(m_tableName, Qt::CaseInsensitive) == 0)
                t->added(index, searched);
}

void Table::added(int index, const QStringList &key)
{
    // Marked before the views hear of the change, so what they read of the current record is fresh. A row read in
    // part may lack the key fields of another index: it is read again whatever it holds.
    if (const Row *row = current(); row && ((!m_wanted.isEmpty() && index != m_index) ||
                                            compareKeys(recordKey(m_def, index, *row).mid(0, key.size()), key) == 0))
        m_currentStale = true;
    noteWriteInTransaction();
    dropCachedRows();
}

int Table::cachedLanding(const QStringList &key) const
{
    // The rows read ahead are one unbroken stretch of the order (of the filtered view when a
    // filter is on). A search lands on the first of them at or after the key; when the row
    // before it is read too (and is before the key), nothing lies between, so the engine would
    // answer the same, as long as the rows are fresh enough to be shown at all.
    if (m_rows.size() < 2 || !cachedRowsFresh())
        return -1;
    const auto landing = std::partition_point(m_rows.cbegin(), m_rows.cend(), [&](const Row &row) {
        return compareKeys(recordKey(m_def, m_index, row), key) < 0;
    });
    if (landing == m_rows.cbegin() || landing == m_rows.cend())
        return -1;
    return int(landing - m_rows.cbegin());
}

// --- bookmarks -------------------------------------------------------------------------------

Bookmark Table::bookmark() const
{
    if (m_open)
        placeIfPending();
    const Row *row = (m_open && m_state != State::Insert) ? current() : nullptr;
    return row ? Bookmark{row->id} : Bookmark{};
}

Bookmark Table::lastingBookmark()
{
    Bookmark b = bookmark();
    if (b.id >= ProvisionalRecordIds)
        b.id = session().lastingId(m_tableName, b.id, timeout());
    return b;
}

void Table::gotoBookmark(const Bookmark &bookmark)
{
    checkBrowseMode();
    std::optional<Row> row;
    if (bookmark.isValid())
        row = session().readRecord(m_tableName, bookmark.id, timeout());
    if (!row)
        throw DbError(DbError::Kind::NotFound,
                      QStringLiteral("The bookmarked record of table %1 no longer exists").arg(m_tableName),
                      m_tableName);
    placeOn(*row);
    emit currentChanged();
}

} // namespace qvn::db
