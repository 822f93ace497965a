#include "platform/db/Table.h"

#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Filter.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace qvn::db {

namespace {

constexpr int kFirstBatch = 32;
constexpr int kLargestBatch = 1024;
// How long rows read ahead may be shown without asking the engine again. A loop walking the
// table stays well inside it; a cursor left standing (a window waiting for its user) does not,
// so the next move shows what other sessions have written since.
constexpr qint64 kCachedRowsFreshMs = 500;

// The field-name look-up of a definition (lower-case and canonical name to position). A session
// hands out the one field list it keeps for a table at every open, so the look-up is made once
// per list, not once per handle: a look-up that opens a table of its own (a customer's aging)
// would otherwise build it for every customer. The list is kept with its look-up, so the memory
// it names stays in use and another list can never be taken for it.
QHash<QString, int> fieldPositionsOf(const TableDef &def)
{
    struct Known {
        QList<FieldDef> fields;
        QHash<QString, int> positions;
    };
    thread_local QHash<QString, Known> known; // by the table's canonical name
    Known &k = known[def.name];
    if (k.positions.isEmpty() || k.fields.constData() != def.fields.constData() ||
        k.fields.size() != def.fields.size()) {
        QHash<QString, int> positions;
        positions.reserve(2 * def.fields.size());
        for (qsizetype i = 0; i < def.fields.size(); ++i) {
            positions.insert(def.fields[i].name.toLower(), int(i));
            positions.insert(def.fields[i].name, int(i));
        }
        k.fields = def.fields;
        k.positions = std::move(positions);
    }
    return k.positions;
}

} // namespace

// --- Field -----------------------------------------------------------------------------------

QString Field::name() const
{
    return m_table ? m_table->definition().fields[m_position].name : QString();
}

int Field::width() const
{
    return m_table ? m_table->definition().fields[m_position].width : 0;
}

QString Field::asString() const
{
    return m_table ? m_table->value(m_position) : QString();
}

void Field::setAsString(const QString &value) const
{
    if (m_table)
        m_table->setValue(m_position, value);
}

// --- Table -----------------------------------------------------------------------------------

QString Table::sequentialIndexName()
{
    return QStringLiteral("Sequential Access Index");
}

Table::Table(QObject *parent) : QObject(parent) {}

Table::Table(Database *database, const QString &tableName, QObject *parent) : QObject(parent), m_tableName(tableName)
{
    setDatabase(database);
}

Table::~Table()
{
    try {
        close();
    } catch (...) {
        // The session ends the lock at the latest when it ends.
    }
    if (m_database)
        m_database->unregisterTable(this);
}

void Table::setDatabase(Database *database)
{
    if (database == m_database)
        return;
    close();
    if (m_database)
        m_database->unregisterTable(this);
    m_database = database;
    if (m_database)
        m_database->registerTable(this);
}

void Table::setTableName(const QString &name)
{
    if (name == m_tableName)
        return;
    close();
    m_tableName = name;
}

int Table::timeout() const
{
    if (m_timeoutMs >= 0)
        return m_timeoutMs;
    return m_open ? m_def.timeoutMs : 10000;
}

SessionBackend &Table::session()
{
    if (!m_database)
        throw DbError(DbError::Kind::State, QStringLiteral("Table %1 has no database").arg(m_tableName), m_tableName);
    return m_database->session();
}

void Table::checkOpen() const
{
    if (!m_open)
        throw DbError(DbError::Kind::State, QStringLiteral("Table %1 is not open").arg(m_tableName), m_tableName);
}

void Table::open()
{
    if (m_open)
        return;
    SessionBackend &s = session();
    TableDef def = s.openTable(m_tableName, m_timeoutMs >= 0 ? m_timeoutMs : 10000);

    m_def = def;
    m_tableName = def.name;
    m_fieldPositions = fieldPositionsOf(def);
    m_lastFieldName = QString();
    m_lastFieldPosition = -1;
    try {
        m_index = selectedIndexOnOpen();
        m_program = m_filterText.trimmed().isEmpty() ? FilterProgram{} : qvn::db::compileFilter(m_def, m_filterText);
        m_wanted = wantedPositions(m_wantedNames);
    } catch (...) {
        clearCursor();
        s.closeTable(m_tableName);
        throw;
    }
    m_open = true;
    m_state = State::Browse;
    m_editLost = false;
    clearCursor();
    // The first record is read when the position is first asked for: a search straight after the
    // open then costs one read, not two.
    m_firstPending = true;
    m_openUnconfirmed = true;
    emit currentChanged();
    emit dataChanged();
}

void Table::close()
{
    if (!m_open)
        return;
    // The table is closed here whatever the server says; a failure to tell it is reported after.
    const qint64 lockedId = m_state == State::Edit ? m_editId : 0;
    m_editId = 0;
    m_buffer.clear();
    m_keyBuffer.clear();
    m_open = false;
    m_state = State::Inactive;
    m_editLost = false;
    m_openUnconfirmed = false;
    clearCursor();
    SessionBackend *s = m_database ? m_database->currentSession() : nullptr;
    std::exception_ptr first;
    if (s && s->isConnected()) {
        if (lockedId > 0) {
            try {
                s->unlockRecord(m_tableName, lockedId);
            } catch (...) {
                first = std::current_exception();
            }
        }
        try {
            s->closeTable(m_tableName);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    emit dataChanged();
    if (first)
        std::rethrow_exception(first);
}

void Table::sessionEnded()
{
    if (!m_open)
        return;
    if (m_state != State::Browse) {
        m_editLost = m_state == State::Edit || m_state == State::Insert;
        m_state = State::Browse;
        m_buffer.clear();
        m_keyBuffer.clear();
        m_modified = false;
    }
    m_editId = 0;
    const Row *row = current();
    if (row && row->id >= ProvisionalRecordIds)
        clearCursor();
    else
        dropCachedRows();
    emit dataChanged();
}

// --- index -----------------------------------------------------------------------------------

int Table::resolveIndex(const QString &name) const
{
    if (name.isEmpty() || name.compare(sequentialIndexName(), Qt::CaseInsensitive) == 0)
        return 0;
    return m_def.indexPosition(name);
}

void Table::unknownIndex(const QString &name) const
{
    throw DbError(DbError::Kind::BadName, QStringLiteral("Table %1 has no index \"%2\"").arg(m_tableName, name),
                  m_tableName, name);
}

int Table::selectedIndexOnOpen() const
{
    switch (m_indexChoice) {
    case IndexChoice::Design:
        return m_def.designIndex.isEmpty() ? 0 : std::max(0, m_def.indexPosition(m_def.designIndex));
    case IndexChoice::Name: {
        const int i = resolveIndex(m_indexChoiceName);
        if (i < 0)
            unknownIndex(m_indexChoiceName);
        return i;
    }
    case IndexChoice::Number:
        if (m_indexChoiceNumber < 0 || m_indexChoiceNumber > m_def.indexes.size())
            unknownIndex(QString::number(m_indexChoiceNumber));
        return m_indexChoiceNumber;
    }
    return 0;
}

void Table::setIndexName(const QString &name)
{
    if (!m_open) {
        m_indexChoice = IndexChoice::Name;
        m_indexChoiceName = name;
        return;
    }
    const int i = resolveIndex(name);
    if (i < 0)
        unknownIndex(name);
    checkBrowseMode();
    m_indexChoice = IndexChoice::Name;
    m_indexChoiceName = name;
    if (i == m_index)
        return;
    useIndex(i);
}

QString Table::indexName() const
{
    if (m_open) {
        if (m_index == 0)
            return (m_indexChoice == IndexChoice::Name && !m_indexChoiceName.isEmpty()) ? sequentialIndexName()
                                                                                        : QString();
        return m_def.indexes[m_index - 1].name;
    }
    switch (m_indexChoice) {
    case IndexChoice::Name: {
        // Once the table's definition is known, its spelling is reported, whatever spelling
        // chose the index (callers compare the name case-sensitively).
        if (m_def.name.isEmpty() || m_def.name.compare(m_tableName, Qt::CaseInsensitive) != 0)
            return m_indexChoiceName;
        const int i = resolveIndex(m_indexChoiceName);
        if (i < 0)
            return m_indexChoiceName;
        if (i == 0)
            return m_indexChoiceName.isEmpty() ? QString() : sequentialIndexName();
        return m_def.indexes[i - 1].name;
    }
    case IndexChoice::Number:
        return (m_def.indexes.size() >= m_indexChoiceNumber && m_indexChoiceNumber > 0)
                   ? m_def.indexes[m_indexChoiceNumber - 1].name
                   : QString();
    case IndexChoice::Design: return m_def.designIndex;
    }
    return {};
}

void Table::setIndexNumber(int number)
{
    if (!m_open) {
        m_indexChoice = IndexChoice::Number;
        m_indexChoiceNumber = number;
        return;
    }
    if (number < 0 || number > m_def.indexes.size())
        unknownIndex(QString::number(number));
    m_indexChoice = IndexChoice::Number;
    m_indexChoiceNumber = number;
    if (number == m_index)
        return;
    checkBrowseMode();
    useIndex(number);
}

void Table::useIndex(int index)
{
    placeIfPending(); // the record open() went to is the one that stays current
    m_index = index;
    // The current record stays current; its neighbours are those of the new order.
    if (const Row *row = current()) {
        const Row keep = *row;
        setRows({keep}, 0);
        m_bof = m_eof = false;
    }
    emit dataChanged();
}

int Table::indexNumber() const
{
    if (m_open)
        return m_index;
    return m_indexChoice == IndexChoice::Number ? m_indexChoiceNumber : 0;
}

// --- cursor ----------------------------------------------------------------------------------

const Row *Table::current() const
{
    return (m_current >= 0 && m_current < m_rows.size()) ? &m_rows[m_current] : nullptr;
}

void Table::clearCursor()
{
    m_firstPending = false;
    m_rows.clear();
    m_current = -1;
    m_bof = m_eof = true;
    m_batch = kFirstBatch;
    m_lastDirection = 0;
}

bool Table::cachedRowsFresh() const
{
    return m_rowsRead.isValid() && m_rowsRead.elapsed() < kCachedRowsFreshMs;
}

void Table::setRows(QList<Row> rows, int currentRow)
{
    m_firstPending = false;
    m_currentStale = false;
    m_rowsRead.start();
    m_rows = std::move(rows);
    m_current = m_rows.isEmpty() ? -1 : currentRow;
}

void Table::placeOn(const Row &row)
{
    setRows({row}, 0);
    m_bof = m_eof = false;
    m_batch = kFirstBatch;
    m_lastDirection = 0;
}

void Table::landOn(QList<Row> rows)
{
    setRows(std::move(rows), 0);
    m_bof = m_eof = false;
    m_batch = kFirstBatch;
    m_lastDirection = 1;
}

int Table::growBatch()
{
    const int b = m_batch;
    m_batch = std::min(m_batch * 2, kLargestBatch);
    return b;
}

std::optional<Row> Table::currentRecord() const
{
    if (m_open)
        placeIfPending();
    const Row *row = m_open ? current() : nullptr;
    return row ? std::optional<Row>(*row) : std::nullopt;
}

FetchRequest Table::fetchRequest(FetchMode mode, int limit) const
{
    FetchRequest r;
    r.table = m_tableName;
    r.index = m_index;
    r.mode = mode;
    r.limit = limit;
    r.filter = activeProgram();
    r.filterTimeoutMs = m_filterTimeoutMs;
    r.timeoutMs = timeout();
    if (!m_wanted.isEmpty()) {
        // The cursor moves on from a row by its key, so the key fields always come along.
        r.fields = m_wanted;
        for (int f : keyFieldPositions(m_def, m_index))
            if (!r.fields.contains(f))
                r.fields.append(f);
    }
    return r;
}

QList<int> Table::wantedPositions(const QStringList &names) const
{
    QList<int> out;
    for (const QString &name : names) {
        const FieldDef *f = m_def.field(name);
        if (!f)
            throw DbError(DbError::Kind::BadName, QStringLiteral("Table %1 has no field \"%2\"").arg(m_tableName, name),
                          m_tableName, name);
        const int position = int(f - m_def.fields.constData());
        if (!out.contains(position))
            out.append(position);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void Table::setFieldsWanted(const QStringList &names)
{
    if (m_open) {
        m_wanted = wantedPositions(names);
        // Rows read whole until now stay as they are; the next batch reads what is named.
    }
    m_wantedNames = names;
}

void Table::readAheadFrom(const Row &edge, int direction)
{
    FetchRequest r = fetchRequest(direction > 0 ? FetchMode::After : FetchMode::Before, m_batch);
    r.key = recordKey(m_def, m_index, edge);
    r.id = edge.id;
    session().readAhead(r, SessionBackend::AheadLeaves::Now);
}

QList<Row> Table::fetchFromCurrent(FetchMode mode, int limit)
{
    const Row *row = current();
    FetchRequest r = fetchRequest(mode, limit);
    r.key = recordKey(m_def, m_index, *row);
    r.id = row->id;
    return session().fetch(r);
}

void Table::checkBrowseMode()
{
    checkOpen();
    m_editLost = false;
    switch (m_state) {
    case State::Edit:
    case State::Insert:
        if (m_modified)
            post();
        else
            cancel();
        break;
    case State::SetKey: m_state = State::Browse; break;
    default: break;
    }
}

void Table::first()
{
    checkBrowseMode();
    placeOnFirst();
    emit currentChanged();
}

void Table::placeOnFirst()
{
    m_batch = kFirstBatch;
    const int limit = growBatch();
    QList<Row> rows = read(fetchRequest(FetchMode::First, limit));
    const bool empty = rows.isEmpty();
    setRows(std::move(rows), 0);
    m_lastDirection = 1;
    m_bof = true;
    m_eof = empty;
}

void Table::last()
{
    checkBrowseMode();
    m_batch = kFirstBatch;
    const int limit = growBatch();
    QList<Row> rows = read(fetchRequest(FetchMode::Last, limit));
    std::reverse(rows.begin(), rows.end());
    const bool empty = rows.isEmpty();
    const int cur = int(rows.size()) - 1;
    setRows(std::move(rows), cur);
    m_lastDirection = -1;
    m_eof = true;
    m_bof = empty;
    emit currentChanged();
}

void Table::next()
{
    placeIfPending();
    step(1);
}

void Table::prior()
{
    placeIfPending();
    step(-1);
}

// One row on (direction 1) or back (-1): from the rows read ahead while they are fresh, else
// by reading a batch onward from the current record.
void Table::step(int direction)
{
    checkBrowseMode();
    const bool forward = direction > 0;
    bool &ahead = forward ? m_eof : m_bof;
    bool &behind = forward ? m_bof : m_eof;
    if (ahead)
        return;
    if (!current()) {
        ahead = true;
        return;
    }
    const int target = m_current + direction;
    if (target >= 0 && target < m_rows.size() && cachedRowsFresh()) {
        m_current = target;
        behind = false;
        emit currentChanged();
        return;
    }
    const bool walking = m_lastDirection == direction;
    if (!walking)
        m_batch = kFirstBatch;
    const int limit = growBatch();
    // A walk forward keeps the record it read on from before the new rows: a search landing on the first of them (a
    // walk by customer ends one customer on the next one's first document) then sees the record before it among the
    // rows and needs no read of its own. Only while the rows are fresh, so the record is no staler than a walk's.
    const std::optional<Row> from = forward && cachedRowsFresh() ? std::optional<Row>(*current()) : std::nullopt;
    QList<Row> rows = fetchFromCurrent(forward ? FetchMode::After : FetchMode::Before, limit);
    m_lastDirection = direction;
    if (rows.isEmpty()) {
        ahead = true;
        behind = false;
        return;
    }
    // A loop that has gone through a batch or two the same way and got a full one goes on: the
    // next one is asked for now, to come while this one is worked on. (A look-up's few rows and
    // the first batch after them are not a walk yet.)
    if (walking && limit > kFirstBatch && rows.size() == limit)
        readAheadFrom(rows.last(), direction);
    if (!forward)
        std::reverse(rows.begin(), rows.end());
    int cur = forward ? 0 : int(rows.size()) - 1;
    if (from) {
        rows.prepend(*from);
        cur = 1;
    }
    setRows(std::move(rows), cur);
    behind = false;
    emit currentChanged();
}

qint64 Table::recordCount()
{
    checkOpen();
    return session().count(m_tableName, activeProgram(), m_filterTimeoutMs, timeout());
}

void Table::refresh()
{
    checkBrowseMode();
    if (m_firstPending) {
        placeOnFirst();
        emit currentChanged();
        return;
    }
    const Row *row = current();
    if (!row) {
        first();
        return;
    }
    const Row was = *row;
    if (std::optional<Row> fresh = session().readRecord(m_tableName, was.id, timeout())) {
        if (m_filtered && !filterMatches(m_program, fresh->values())) {
            first();
            return;
        }
        placeOn(*fresh);
        emit currentChanged();
        return;
    }
    // Gone: the record that followed it takes its place.
    QList<Row> rows = fetchFromCurrent(FetchMode::After, kFirstBatch);
    if (rows.isEmpty()) {
        last();
        m_eof = isEmpty();
        return;
    }
    setRows(std::move(rows), 0);
    m_bof = m_eof = false;
    emit currentChanged();
}

void Table::dropCachedRows()
{
    if (!m_open)
        return;
    // Keep only the position: what else was read may have changed.
    if (const Row *row = current()) {
        const Row keep = *row;
        const bool bof = m_bof;
        const bool eof = m_eof;
        const bool stale = m_currentStale;
        setRows({keep}, 0);
        m_bof = bof;
        m_eof = eof;
        m_currentStale = stale;
    }
    emit dataChanged();
}

void Table::transactionEnded()
{
    if (std::exchange(m_writtenInTransaction, false) && m_open)
        emit recordChanged(RecordChange{});
    if (m_open) {
        dropCachedRows();
        return;
    }
    // A view holds still through a transaction (the table may have been closed meanwhile).
    emit dataChanged();
}

void Table::noteWriteInTransaction()
{
    if (m_database && m_database->inTransaction())
        m_writtenInTransaction = true;
}

void Table::written(const RecordChange &change)
{
    if (m_database)
        m_database->tableWritten(m_tableName, this, change);
    noteWriteInTransaction();
    emit recordChanged(change);
}

void Table::writtenElsewhere(const RecordChange &change)
{
    noteWriteInTransaction();
    if (m_open && (change.before || change.after))
        emit recordChanged(change);
    dropCachedRows();
}

// --- fields ----------------------------------------------------------------------------------

Field Table::fieldByName(const QString &name)
{
    checkOpen();
    if (m_lastFieldPosition >= 0 && name == m_lastFieldName)
        return Field(this, m_lastFieldPosition);
    // Canonical spelling first: it needs no case folding.
    auto it = m_fieldPositions.constFind(name);
    if (it == m_fieldPositions.constEnd())
        it = m_fieldPositions.constFind(name.toLower());
    if (it == m_fieldPositions.constEnd())
        throw DbError(DbError::Kind::BadName, QStringLiteral("Table %1 has no field \"%2\"").arg(m_tableName, name),
                      m_tableName, name);
    m_lastFieldName = name;
    m_lastFieldPosition = *it;
    return Field(this, *it);
}

Field Table::field(int position)
{
    checkOpen();
    if (position < 0 || position >= m_def.fields.size())
        throw DbError(DbError::Kind::BadName,
                      QStringLiteral("Table %1 has no field number %2").arg(m_tableName).arg(position), m_tableName);
    return Field(this, position);
}

int Table::keyPosition(int fieldPosition) const
{
    if (m_index <= 0)
        return -1;
    const IndexDef &index = m_def.indexes[m_index - 1];
    const QString &name = m_def.fields[fieldPosition].name;
    for (qsizetype i = 0; i < index.fields.size(); ++i)
        if (index.fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString Table::value(int position) const
{
    checkOpen();
    if (position < 0 || position >= m_def.fields.size())
        return {};
    switch (m_state) {
    case State::Edit:
    case State::Insert: return m_buffer.value(position);
    case State::SetKey: {
        const int k = keyPosition(position);
        return k >= 0 ? m_keyBuffer.value(k) : QString();
    }
    default: {
        placeIfPending();
        const Row *row = current();
        return row ? row->value(position) : QString();
    }
    }
}

void Table::setValue(int position, const QString &value)
{
    checkOpen();
    if (position < 0 || position >= m_def.fields.size())
        return;
    const FieldDef &f = m_def.fields[position];
    switch (m_state) {
    case State::Edit:
    case State::Insert:
        m_buffer[position] = cutToWidth(value, f.width);
        m_modified = true;
        return;
    case State::SetKey: {
        const int k = keyPosition(position);
        if (k < 0)
            throw DbError(DbError::Kind::BadName,
                          QStringLiteral("Field %1 is not a key field of index %2 of table %3")
                              .arg(f.name, indexName().isEmpty() ? sequentialIndexName() : indexName(), m_tableName),
                          m_tableName, f.name);
        m_keyBuffer[k] = cutToWidth(value, f.width);
        return;
    }
    default:
        if (m_editLost)
            throw lostEdit(QStringLiteral("field %1 cannot be set").arg(f.name), f.name);
        throw DbError(DbError::Kind::State,
                      QStringLiteral("Table %1 is not being edited: field %2 cannot be set").arg(m_tableName, f.name),
                      m_tableName, f.name);
    }
}

// --- deleting: the cursor comes to stand on the next record ---------------------------------

void Table::deleteRecord()
{
    checkOpen();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::SetKey)
        m_state = State::Browse;
    placeIfPending();
    const Row *row = current();
    if (!row)
        throw DbError(DbError::Kind::NotFound,
                      QStringLiteral("Table %1 has no current record to delete").arg(m_tableName), m_tableName);
    SessionBackend &s = session();
    const Row gone = *row;
    s.deleteRecord(m_tableName, gone.id, timeout());
    if (m_state == State::Edit) {
        s.unlockRecord(m_tableName, m_editId);
        m_editId = 0;
        m_state = State::Browse;
        m_buffer.clear();
        m_modified = false;
    }
    // The next record takes its place; after the last one, the new last one.
    FetchRequest r = fetchRequest(FetchMode::After, kFirstBatch);
    r.key = recordKey(m_def, m_index, gone);
    r.id = gone.id;
    QList<Row> rows = s.fetch(r);
    if (!rows.isEmpty()) {
        setRows(std::move(rows), 0);
        m_bof = m_eof = false;
    } else {
        QList<Row> before = s.fetch(fetchRequest(FetchMode::Last, kFirstBatch));
        std::reverse(before.begin(), before.end());
        const bool empty = before.isEmpty();
        const int cur = int(before.size()) - 1;
        setRows(std::move(before), cur);
        m_bof = m_eof = empty;
    }
    m_batch = kFirstBatch;
    m_lastDirection = 0;
    written({gone, std::nullopt});
    emit dataChanged();
    emit currentChanged();
}

// --- filter ----------------------------------------------------------------------------------

void Table::setFilter(const QString &text)
{
    if (!m_open) {
        m_filterText = text;
        return;
    }
    FilterProgram program = text.trimmed().isEmpty() ? FilterProgram{} : qvn::db::compileFilter(m_def, text);
    checkBrowseMode();
    const QString oldText = m_filterText;
    FilterProgram oldProgram = m_program;
    m_filterText = text;
    m_program = std::move(program);
    if (m_filtered) {
        try {
            first();
        } catch (...) {
            // A filter that cannot be shown (it ran out of time) is not put in force.
            m_filterText = oldText;
            m_program = std::move(oldProgram);
            throw;
        }
        emit dataChanged();
    }
}

void Table::setFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    if (!m_open) {
        m_filtered = filtered;
        return;
    }
    checkBrowseMode();
    m_filtered = filtered;
    try {
        first();
    } catch (...) {
        m_filtered = !filtered;
        throw;
    }
    emit dataChanged();
}

Database *Table::database() const
{
    return m_database;
}

} // namespace qvn::db
