/*
 * Carries out the local engine's session requests on SQLite, together with the per-folder state
 * that its sessions share. Each request gets its table through use and runs a prepared statement
 * through Run. Writes take a WriteTurn before they touch a table. Filter programs are checked,
 * turned into parameterised SQL by filterSql and bound by bindFilter in the same order. Record
 * locks sit in a lock table inside the folder state. Whole-table counts are cached there under
 * versions, so no count read in the middle of a commit is kept. A commit carrying an id records
 * it, so transactionCommitted can answer afterwards.
 */
#include "platform/db/LocalEngineInternal.h"

#include "platform/db/Counter.h"
#include "platform/db/DbError.h"
#include "platform/db/Filter.h"
#include "platform/db/TableFile.h"
#include "platform/db/UserRightsSession.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QVarLengthArray>

#include <algorithm>
#include <map>

namespace qvn::db {

namespace detail {

namespace {

// Serves filterSql both for comparisons and for connectives; an op outside the list gives empty
// text.
QString opSql(FilterTerm::Op op)
{
    switch (op) {
    case FilterTerm::Op::Eq: return QStringLiteral("=");
    case FilterTerm::Op::Ne: return QStringLiteral("<>");
    case FilterTerm::Op::Lt: return QStringLiteral("<");
    case FilterTerm::Op::Gt: return QStringLiteral(">");
    case FilterTerm::Op::Le: return QStringLiteral("<=");
    case FilterTerm::Op::Ge: return QStringLiteral(">=");
    case FilterTerm::Op::And: return QStringLiteral("AND");
    case FilterTerm::Op::Or: return QStringLiteral("OR");
    }
    return {};
}

// The text of a column of the row a statement stands on, valid until it steps on. Taken through the column's value:
// sqlite3_column_text and sqlite3_column_bytes would each check the statement again, for every value a fetch reads.
// The value is the unprotected kind, which is sound here because a session's connection is used by one thread at a
// time.
QByteArrayView columnText(sqlite3_stmt *st, int column)
{
    // sqlite3_value_text is called before sqlite3_value_bytes, so the byte count is that of the
    // UTF-8 text the value was converted to.
    sqlite3_value *v = sqlite3_column_value(st, column);
    const char *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return QByteArrayView(text, sqlite3_value_bytes(v));
}

} // namespace

Row LocalSession::readRow(sqlite3_stmt *st, const Tab &t) const
{
    // The text pointers stay valid until the statement steps on: one copy into the row's block.
    const int n = int(t.def.fields.size());
    // Column 0 is qvn_id, so field i is read from column i + 1.
    QVarLengthArray<QByteArrayView, 64> values(n);
    for (int i = 0; i < n; ++i)
        values[i] = columnText(st, i + 1);
    return Row::fromUtf8(sqlite3_column_int64(st, 0), values.constData(), n);
}

Row LocalSession::readFields(sqlite3_stmt *st, const Tab &t, const QList<int> &fields) const
{
    const int n = int(t.def.fields.size());
    // Spelled out: the array leaves its elements of a plain type uninitialised.
    QVarLengthArray<QByteArrayView, 64> values(n, QByteArrayView());
    for (qsizetype i = 0; i < fields.size(); ++i)
        values[fields[i]] = columnText(st, int(i) + 1);
    return Row::fromUtf8(sqlite3_column_int64(st, 0), values.constData(), n);
}

void LocalSession::checkFields(const Tab &t, const QList<int> &fields) const
{
    const qsizetype n = t.def.fields.size();
    // named records the field numbers already seen, so {2, 2} fails on its second entry with
    // "twice". An empty list passes.
    QVarLengthArray<bool, 64> named(n, false);
    for (int f : fields) {
        if (f < 0 || f >= n || named[f])
            throw DbError(DbError::Kind::BadName,
                          QStringLiteral("A read of table %1 names field number %2 %3")
                              .arg(t.def.name)
                              .arg(f)
                              .arg(f < 0 || f >= n ? QStringLiteral("that it does not have") : QStringLiteral("twice")),
                          t.def.name);
        named[f] = true;
    }
}

QStringList LocalSession::storedValues(const Tab &t, const QStringList &values) const
{
    QStringList out;
    out.reserve(t.def.fields.size());
    for (qsizetype i = 0; i < t.def.fields.size(); ++i)
        out.append(cutToWidth(values.value(i), t.def.fields[i].width));
    return out;
}

void LocalSession::checkRequired(const Tab &t, const QStringList &values) const
{
    // This runs on the values as they will be stored, after cutting to width.
    for (qsizetype i = 0; i < t.def.fields.size(); ++i)
        if (t.def.fields[i].required && values[i].isEmpty())
            throw DbError(
                DbError::Kind::Required,
                QStringLiteral("Field %1 of table %2 must have a value").arg(t.def.fields[i].name, t.def.name),
                t.def.name, t.def.fields[i].name);
}

void LocalSession::checkNotLockedByOther(const Tab &t, qint64 id)
{
    // The lock table's mutex is held only for the lookup. A lock held by this session (m_id) does
    // not block it.
    std::lock_guard guard(m_shared->locks->mutex);
    const auto it = m_shared->locks->owners.constFind(lockKey(t));
    if (it == m_shared->locks->owners.constEnd())
        return;
    const auto r = it->constFind(id);
    if (r != it->constEnd() && r.value() != m_id)
        throw DbError(DbError::Kind::Locked,
                      QStringLiteral("The record of table %1 is locked by another user").arg(t.def.name), t.def.name);
}

void LocalSession::duplicate(const Tab &t, const QStringList &values)
{
    QString name;
    QString key;
    // Index numbers count from 1 here, with 0 left for the order without a key (see select), hence
    // i + 1. The message names the first unique index of the definition and the key of the values
    // in it. When no index is unique, both name and key stay empty.
    for (qsizetype i = 0; i < t.def.indexes.size(); ++i) {
        if (!t.def.indexes[i].unique)
            continue;
        name = t.def.indexes[i].name;
        key = recordKey(t.def, int(i) + 1, values).join(QLatin1String(", "));
        break;
    }
    throw DbError(DbError::Kind::Duplicate,
                  QStringLiteral("Table %1 already holds the key \"%2\" in index %3").arg(t.def.name, key, name),
                  t.def.name, name);
}

void LocalSession::checkFilter(const Tab &t, const FilterProgram &program) const
{
    // Programs can reach a session without going through compileFilter. Since filterSql and
    // bindFilter pop and index without further checks, the program is validated here first.
    if (!isValidFilterProgram(program, int(t.def.fields.size())))
        throw DbError(DbError::Kind::BadFilter,
                      QStringLiteral("The filter on table %1 is not well formed").arg(t.def.name), t.def.name);
}

QString LocalSession::filterSql(const Tab &t, const FilterProgram &program, int firstParam) const
{
    // Parentheses only where OR stands inside AND: a long chain of ORs stays flat, so SQLite's
    // parser is not driven into deep nesting.
    struct Part {
        QString sql;
        bool isOr;
    };
    // Each Part is the SQL of one stack entry, plus whether its top connective is OR. For a, b,
    // OR, c, AND: a and b combine into "a OR b" (isOr). Joining that with c under AND wraps it,
    // giving "(a OR b) AND c". Parameter numbers are handed out in program order from firstParam.
    QList<Part> stack;
    int param = firstParam;
    for (const FilterTerm &term : program) {
        if (term.op == FilterTerm::Op::And || term.op == FilterTerm::Op::Or) {
            const Part b = stack.takeLast();
            const Part a = stack.takeLast();
            const bool isOr = term.op == FilterTerm::Op::Or;
            auto operand = [isOr](const Part &p) {
                // Only an OR operand inside an AND gets parentheses. OR is associative, and AND
                // binds tighter than OR in SQL, so no other pairing needs them.
                return (!isOr && p.isOr) ? QLatin1Char('(') + p.sql + QLatin1Char(')') : p.sql;
            };
            stack.append({operand(a) + QLatin1Char(' ') + opSql(term.op) + QLatin1Char(' ') + operand(b), isOr});
        } else {
            stack.append({QStringLiteral("%1 COLLATE BINARY %2 ?%3")
                              .arg(quoteIdentifier(t.def.fields[term.field].name), opSql(term.op))
                              .arg(param++),
                          false});
        }
    }
    // The whole condition is wrapped so that a caller can join it to another condition with AND.
    return stack.isEmpty() ? QString() : QLatin1Char('(') + stack.first().sql + QLatin1Char(')');
}

void LocalSession::bindFilter(Run &run, const FilterProgram &program, int firstParam) const
{
    int param = firstParam;
    // bindFilter walks the program in the same order as filterSql, so the k-th comparison's value
    // lands on parameter firstParam + k - 1.
    for (const FilterTerm &term : program)
        if (term.op != FilterTerm::Op::And && term.op != FilterTerm::Op::Or)
            run.bind(param++, term.value);
}

// --- requests --------------------------------------------------------------------------------

TableDef LocalSession::openTable(const QString &table, int timeoutMs)
{
    // Opening a table is only what use does for it; the table's definition is returned.
    return use(table, timeoutMs).def;
}

void LocalSession::closeTable(const QString &)
{
    // The file stays attached until another one needs its place.
}

QList<Row> LocalSession::fetch(const FetchRequest &r)
{
    QList<Row> rows;
    // A batch is usually full; a filter may cut it short.
    rows.reserve(std::min(qBound(1, r.limit, MaxFetchRows), 1024));
    select(r, [&](sqlite3_stmt *st, const Tab &t) {
        rows.append(r.fields.isEmpty() ? readRow(st, t) : readFields(st, t, r.fields));
    });
    return rows;
}

void LocalSession::fetchEach(const FetchRequest &r, RowSink &sink)
{
    QVarLengthArray<QByteArrayView, 64> values;
    select(r, [&](sqlite3_stmt *st, const Tab &t) {
        // The sink gets the column texts in column order, in request order when fields are named,
        // without copying them. The views are valid only during the call.
        const int count = int(r.fields.isEmpty() ? t.def.fields.size() : r.fields.size());
        values.resize(count);
        for (int i = 0; i < count; ++i)
            values[i] = columnText(st, i + 1);
        sink.row(sqlite3_column_int64(st, 0), values.constData(), count);
    });
}

void LocalSession::select(const FetchRequest &r, const std::function<void(sqlite3_stmt *, const Tab &)> &take)
{
    Tab &t = use(r.table, r.timeoutMs);
    // t.indexes holds one entry more than the definition. Number 0 is named "0" in messages and
    // has no key columns, and each defined index follows it, hence the inclusive bound.
    if (r.index < 0 || r.index > t.def.indexes.size())
        throw DbError(DbError::Kind::BadName,
                      QStringLiteral("Table %1 has no index number %2").arg(t.def.name).arg(r.index), t.def.name);
    checkFilter(t, r.filter);
    checkFields(t, r.fields);
    // A limit of zero or below still fetches one row.
    const int limit = qBound(1, r.limit, MaxFetchRows);
    const IndexSql &ix = t.indexes[r.index];
    const qsizetype keyCount = ix.keyColumns.size();
    const bool filtered = !r.filter.isEmpty();
    FilterLimit limitGuard(*this, filtered, r.filterTimeoutMs);

    int got = 0;
    // Runs "SELECT ... WHERE <where> ORDER BY <order> LIMIT ?1" with the key values bound from
    // ?2 on, then the id, then the filter values. Without a filter the statement is found by its
    // shape, so the SQL text (made by `clauses`) is only built the first time a shape runs.
    enum Shape : quint32 { First, Last, IdAfter, IdBefore, EqAfter, GtAfter, EqBefore, LtBefore, AtOrAfter };
    // A fetch that names its fields reads those columns only; its statements are found by their
    // text like filtered ones.
    const bool projected = !r.fields.isEmpty();
    QString columns = t.columns;
    if (projected) {
        columns = QStringLiteral("qvn_id");
        for (int f : r.fields)
            columns += QStringLiteral(", ") + quoteIdentifier(t.def.fields[f].name);
    }
    auto query = [&](Shape shape, const QStringList &key, bool withId, int want, auto clauses) {
        // Parameters are ?1 for the limit, then ?2 onward for the key values, then the id, then
        // the filter values from next. With two key values and an id, next is 2 + 2 + 1 = 5.
        const int next = 2 + int(key.size()) + (withId ? 1 : 0);
        auto build = [&](const QString &filter) {
            const auto [where, order] = clauses();
            QString cond = where;
            if (!filter.isEmpty())
                cond = cond.isEmpty() ? filter : QStringLiteral("(%1) AND %2").arg(cond, filter);
            return QStringLiteral("SELECT %1 FROM %2%3%4 ORDER BY %5 LIMIT ?1")
                .arg(columns, t.from, filter.isEmpty() ? ix.hint : QString(),
                     cond.isEmpty() ? QString() : QStringLiteral(" WHERE ") + cond, order);
        };
        sqlite3_stmt *st = nullptr;
        if (filtered || projected) {
            st = statement(t, build(filtered ? filterSql(t, r.filter, next) : QString()));
        } else {
            // The shape's key packs the index number from bit 12, the shape into bits 6 to 11 and
            // the key count into the low six bits. For index 2, EqAfter (4) and three key values:
            // (2 << 12) | (4 << 6) | 3 = 8451.
            const quint32 id = (quint32(r.index) << 12) | (quint32(shape) << 6) | quint32(key.size());
            st = t.shapes.value(id);
            if (!st) {
                st = statement(t, build({}));
                t.shapes.insert(id, st);
            }
        }
        Run run(*this, &t, st);
        // want is the LIMIT. For the second query of After or Before it is what the first query
        // left over.
        run.bind(1, qint64(want));
        int p = 2;
        for (const QString &k : key)
            run.bind(p++, k);
        if (withId)
            run.bind(p++, r.id);
        if (filtered)
            bindFilter(run, r.filter, next);
        while (run.step()) {
            take(run.statement(), t);
            // got counts rows over every query this call runs, which decides whether the second
            // search is needed.
            ++got;
        }
    };
    // One key column gives a plain column and "?2". Several give SQL row values such as "(a, b)"
    // and "(?2, ?3)", which SQLite compares column by column from the left.
    auto keyVector = [&](qsizetype n) {
        QStringList cols = ix.keyColumns.mid(0, n);
        QStringList params;
        for (qsizetype i = 0; i < n; ++i)
            params.append(QStringLiteral("?%1").arg(i + 2));
        if (n == 1)
            return qMakePair(cols.first(), params.first());
        return qMakePair(QLatin1Char('(') + cols.join(QLatin1String(", ")) + QLatin1Char(')'),
                         QLatin1Char('(') + params.join(QLatin1String(", ")) + QLatin1Char(')'));
    };
    // Throws whenever the number of key values given differs from n.
    auto needKey = [&](qsizetype n) {
        if (r.key.size() != n)
            throw DbError(DbError::Kind::BadValue,
                          QStringLiteral("A position in index %1 of table %2 needs %3 key values")
                              .arg(r.index == 0 ? QStringLiteral("0") : t.def.indexes[r.index - 1].name, t.def.name)
                              .arg(n),
                          t.def.name);
    };
    using Clauses = QPair<QString, QString>;

    switch (r.mode) {
    case FetchMode::First: query(First, {}, false, limit, [&] { return Clauses{{}, ix.orderAsc}; }); break;
    case FetchMode::Last: query(Last, {}, false, limit, [&] { return Clauses{{}, ix.orderDesc}; }); break;
    case FetchMode::After:
    case FetchMode::Before: {
        const bool forward = r.mode == FetchMode::After;
        const QLatin1StringView cmp(forward ? ">" : "<");
        // An index without key columns positions by id alone: "qvn_id > ?2" forward, "qvn_id < ?2"
        // backward.
        if (keyCount == 0) {
            query(forward ? IdAfter : IdBefore, {}, true, limit, [&] {
                return Clauses{QStringLiteral("qvn_id %1 ?2").arg(cmp), forward ? ix.orderAsc : ix.orderDesc};
            });
            break;
        }
        needKey(keyCount);
        const QStringList key = searchKey(ix, r.key);
        // First the rest of the records with the position's key (in id order), then the keys
        // beyond it: both searches go straight to their start in the index.
        query(forward ? EqAfter : EqBefore, key, true, limit, [&] {
            const auto [cols, params] = keyVector(keyCount);
            // For a forward search over two key columns this reads "(a, b) = (?2, ?3) AND qvn_id >
            // ?4", ordered by qvn_id.
            return Clauses{QStringLiteral("%1 = %2 AND qvn_id %3 ?%4").arg(cols, params, cmp).arg(keyCount + 2),
                           forward ? QStringLiteral("qvn_id") : QStringLiteral("qvn_id DESC")};
        });
        // Runs only when the equal-key rows did not fill the limit. It binds the key without the
        // id, giving "(a, b) > (?2, ?3)" in index order.
        if (got < limit)
            query(forward ? GtAfter : LtBefore, key, false, limit - got, [&] {
                const auto [cols, params] = keyVector(keyCount);
                return Clauses{QStringLiteral("%1 %2 %3").arg(cols, cmp, params), forward ? ix.orderAsc : ix.orderDesc};
            });
        break;
    }
    case FetchMode::AtOrAfter: {
        if (keyCount == 0)
            throw DbError(DbError::Kind::State,
                          QStringLiteral("Table %1: the sequential index has no key to search").arg(t.def.name),
                          t.def.name);
        // A prefix of the key is accepted: any count from one to keyCount. An empty key, or one
        // that is too long, reaches needKey, which then always throws. The vector is built over
        // key.size() columns, so a one-value prefix gives "a >= ?2".
        if (r.key.isEmpty() || r.key.size() > keyCount)
            needKey(keyCount);
        const QStringList key = searchKey(ix, r.key);
        query(AtOrAfter, key, false, limit, [&] {
            const auto [cols, params] = keyVector(key.size());
            return Clauses{QStringLiteral("%1 >= %2").arg(cols, params), ix.orderAsc};
        });
        break;
    }
    }
}

qint64 LocalSession::count(const QString &table, const FilterProgram &filter, int filterTimeoutMs, int timeoutMs)
{
    Tab &t = use(table, timeoutMs);
    checkFilter(t, filter);
    const bool filtered = !filter.isEmpty();
    FilterLimit limitGuard(*this, filtered, filterTimeoutMs);
    const QString sql = filtered
                            ? QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(t.from, filterSql(t, filter, 1))
                            : QStringLiteral("SELECT count(*) FROM %1").arg(t.from);
    if (filtered) {
        Run run(*this, &t, statement(t, sql));
        bindFilter(run, filter, 1);
        return run.step() ? sqlite3_column_int64(run.statement(), 0) : 0;
    }
    // The whole table: from the folder's record counts, and this transaction's own change.
    const auto own = m_countChanges.constFind(t.countKey);
    const CountChange change = own == m_countChanges.constEnd() ? CountChange{} : *own;
    if (change.absolute)
        return change.value;
    const FolderState::CountEntry known = m_shared->state->cachedCount(t.countKey);
    // A cached count below zero stands for "not known", as beginCountChange leaves it.
    if (known.count >= 0)
        return known.count + change.value;
    qint64 n = 0;
    {
        Run run(*this, &t, statement(t, sql));
        n = run.step() ? sqlite3_column_int64(run.statement(), 0) : 0;
    }
    // The SELECT also sees this transaction's own uncommitted rows, so the own change is taken out
    // before caching. With a change of +2 and a result of 12, 10 is cached. keepCount takes it
    // only if the version read before the query still holds.
    m_shared->state->keepCount(t.countKey, n - change.value, known.version);
    return n;
}

std::optional<Row> LocalSession::readRecord(const QString &table, qint64 id, int timeoutMs)
{
    Tab &t = use(table, timeoutMs);
    // Gives nullopt when no record has that id.
    Run run(*this, &t, statement(t, QStringLiteral("SELECT %1 FROM %2 WHERE qvn_id = ?1").arg(t.columns, t.from)));
    run.bind(1, id);
    if (!run.step())
        return std::nullopt;
    return readRow(run.statement(), t);
}

Row LocalSession::insertRecord(const QString &table, const QStringList &values, int timeoutMs)
{
    Tab &t = use(table, timeoutMs);
    // Inserts and deletes go through a turn that changes the count, and updates through one that
    // keeps it. done is reached only after the row has been written, adding one to the count.
    WriteTurn turn(*this, t, WriteTurn::Count::Changes);
    const QStringList stored = storedValues(t, values);
    checkRequired(t, stored);
    // Id 0 stands in until the insert has run, when the connection's last inserted rowid replaces
    // it.
    Row row(0, stored);
    writeRow(t, t.insertSql, row, stored, false);
    row.id = sqlite3_last_insert_rowid(m_db);
    turn.done(false, 1);
    return row;
}

void LocalSession::writeRow(Tab &t, const QString &sql, const Row &row, const QStringList &stored, bool bindId)
{
    Run run(*this, &t, statement(t, sql));
    // The row's own UTF-8 bytes are bound. An update takes the id after the fields, as parameter
    // size + 1.
    for (qsizetype i = 0; i < row.size(); ++i)
        run.bindUtf8(int(i) + 1, row.utf8(i));
    if (bindId)
        run.bind(int(row.size()) + 1, row.id);
    try {
        run.step();
    } catch (const DbError &e) {
        // duplicate throws its own error naming the index and key, so the rethrow is reached only
        // for other kinds.
        if (e.kind() == DbError::Kind::Duplicate)
            duplicate(t, stored);
        throw;
    }
}

Row LocalSession::updateRecord(const QString &table, qint64 id, const QStringList &values, int timeoutMs)
{
    Tab &t = use(table, timeoutMs);
    WriteTurn turn(*this, t, WriteTurn::Count::Same);
    // The lock check comes after the write turn has been taken.
    checkNotLockedByOther(t, id);
    const QStringList stored = storedValues(t, values);
    checkRequired(t, stored);
    const Row row(id, stored);
    writeRow(t, t.updateSql, row, stored, true);
    // No changed row means no record with that id.
    if (sqlite3_changes(m_db) == 0)
        throw DbError(DbError::Kind::NotFound,
                      QStringLiteral("The record of table %1 was deleted by another user").arg(t.def.name), t.def.name);
    return row;
}

Row LocalSession::updateFields(const QString &table, qint64 id, const QList<int> &fields, const QStringList &values,
                               int timeoutMs)
{
    return *setFields(table, id, fields, values, timeoutMs, true);
}

void LocalSession::writeFields(const QString &table, qint64 id, const QList<int> &fields, const QStringList &values,
                               int timeoutMs)
{
    setFields(table, id, fields, values, timeoutMs, false);
}

std::optional<Row> LocalSession::setFields(const QString &table, qint64 id, const QList<int> &fields,
                                           const QStringList &values, int timeoutMs, bool readBack)
{
    Tab &t = use(table, timeoutMs);
    const int n = int(t.def.fields.size());
    // The last value given for a field is the one written.
    QList<int> positions;
    QStringList stored;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const int f = fields[i];
        if (f < 0 || f >= n)
            throw DbError(DbError::Kind::BadName,
                          QStringLiteral("Table %1 has no field number %2").arg(t.def.name).arg(f), t.def.name);
        const QString v = cutToWidth(values.value(i), t.def.fields[f].width);
        if (t.def.fields[f].required && v.isEmpty())
            throw DbError(
                DbError::Kind::Required,
                QStringLiteral("Field %1 of table %2 must have a value").arg(t.def.fields[f].name, t.def.name),
                t.def.name, t.def.fields[f].name);
        const qsizetype at = positions.indexOf(f);
        if (at >= 0) {
            stored[at] = v;
        } else {
            positions.append(f);
            stored.append(v);
        }
    }
    WriteTurn turn(*this, t, WriteTurn::Count::Same);
    checkNotLockedByOther(t, id);
    // With nothing to set, the record is only read, to report NotFound when it is gone. This read
    // happens even when readBack is false.
    if (positions.isEmpty()) {
        if (std::optional<Row> row = readRecord(table, id, timeoutMs))
            return readBack ? row : std::nullopt;
        throw DbError(DbError::Kind::NotFound,
                      QStringLiteral("The record of table %1 was deleted by another user").arg(t.def.name), t.def.name);
    }
    // Only the named columns are set, so SQLite rewrites only the indexes that hold one of them. The statement of
    // a single field (the common case: an age, a quantity) is found by its shape without building its text.
    constexpr quint32 kFieldUpdate = 0x80000000u;
    constexpr quint32 kRecordById = 0x40000000u;
    // Only single-field statements are kept in the table's shapes, under kFieldUpdate plus the
    // field number. Others are built from their text each time.
    sqlite3_stmt *update = positions.size() == 1 ? t.shapes.value(kFieldUpdate | quint32(positions[0])) : nullptr;
    if (!update) {
        QString sets;
        for (qsizetype i = 0; i < positions.size(); ++i) {
            if (i > 0)
                sets += QLatin1String(", ");
            // For positions {2, 5} the statement sets the second field to ?1 and the fifth to ?2,
            // with ?3 binding the id.
            sets += QStringLiteral("%1 = ?%2").arg(quoteIdentifier(t.def.fields[positions[i]].name)).arg(i + 1);
        }
        update = statement(
            t, QStringLiteral("UPDATE %1 SET %2 WHERE qvn_id = ?%3").arg(t.from, sets).arg(positions.size() + 1));
        if (positions.size() == 1)
            t.shapes.insert(kFieldUpdate | quint32(positions[0]), update);
    }
    {
        Run run(*this, &t, update);
        for (qsizetype i = 0; i < stored.size(); ++i)
            run.bind(int(i) + 1, stored[i]);
        run.bind(int(stored.size()) + 1, id);
        try {
            run.step();
        } catch (const DbError &e) {
            if (e.kind() != DbError::Kind::Duplicate)
                throw;
            // The message needs the record's whole key, so the current record is read and the new
            // values are laid over it. If it is gone, n empty values stand in. duplicate throws,
            // so the catch never falls through.
            std::optional<Row> was = readRecord(table, id, timeoutMs);
            QStringList whole = was ? was->values() : QStringList(n);
            for (qsizetype i = 0; i < positions.size(); ++i)
                whole[positions[i]] = stored[i];
            duplicate(t, whole);
        }
    }
    if (sqlite3_changes(m_db) == 0)
        throw DbError(DbError::Kind::NotFound,
                      QStringLiteral("The record of table %1 was deleted by another user").arg(t.def.name), t.def.name);
    if (!readBack)
        return std::nullopt;
    // Read back under the same write turn, so it is the record as this update left it. (RETURNING would hand the
    // same row through a temporary table made and dropped for every update.)
    sqlite3_stmt *read = t.shapes.value(kRecordById);
    if (!read) {
        read = statement(t, QStringLiteral("SELECT %1 FROM %2 WHERE qvn_id = ?1").arg(t.columns, t.from));
        t.shapes.insert(kRecordById, read);
    }
    Run run(*this, &t, read);
    run.bind(1, id);
    if (!run.step())
        throw DbError(DbError::Kind::NotFound,
                      QStringLiteral("The record of table %1 was deleted by another user").arg(t.def.name), t.def.name);
    return readRow(run.statement(), t);
}

void LocalSession::deleteRecord(const QString &table, qint64 id, int timeoutMs)
{
    Tab &t = use(table, timeoutMs);
    WriteTurn turn(*this, t, WriteTurn::Count::Changes);
    checkNotLockedByOther(t, id);
    {
        Run run(*this, &t, statement(t, QStringLiteral("DELETE FROM %1 WHERE qvn_id = ?1").arg(t.from)));
        run.bind(1, id);
        run.step();
    }
    if (sqlite3_changes(m_db) == 0)
        throw DbError(DbError::Kind::NotFound,
                      QStringLiteral("The record of table %1 was deleted by another user").arg(t.def.name), t.def.name);
    // The count falls by one, only after a row was actually deleted.
    turn.done(false, -1);
}

void LocalSession::emptyTable(const QString &table, int timeoutMs)
{
    Tab &t = use(table, timeoutMs);
    WriteTurn turn(*this, t, WriteTurn::Count::Changes);
    {
        // Emptying is refused while any record of the table is locked by another session; this
        // session's own locks do not stop it.
        std::lock_guard guard(m_shared->locks->mutex);
        const auto it = m_shared->locks->owners.constFind(lockKey(t));
        if (it != m_shared->locks->owners.constEnd())
            for (quint64 owner : *it)
                if (owner != m_id)
                    throw DbError(
                        DbError::Kind::Locked,
                        QStringLiteral("Table %1 cannot be emptied: another user is editing a record").arg(t.def.name),
                        t.def.name);
    }
    {
        Run run(*this, &t, statement(t, QStringLiteral("DELETE FROM %1").arg(t.from)));
        run.step();
    }
    // An absolute change to zero: after the commit the table's count is known to be 0.
    turn.done(true, 0);
}

void LocalSession::lockRecord(const QString &table, qint64 id)
{
    // The table name is lower-cased, so locks match regardless of how the name is spelled. Locking
    // again a record this session already holds only rewrites its own entry. Whether the record
    // exists is not checked.
    const QString key = table.toLower();
    std::lock_guard guard(m_shared->locks->mutex);
    auto &byId = m_shared->locks->owners[key];
    const auto it = byId.constFind(id);
    if (it != byId.constEnd() && it.value() != m_id)
        throw DbError(DbError::Kind::Locked,
                      QStringLiteral("The record of table %1 is locked by another user").arg(table), table);
    byId.insert(id, m_id);
}

void LocalSession::unlockRecord(const QString &table, qint64 id)
{
    std::lock_guard guard(m_shared->locks->mutex);
    const auto it = m_shared->locks->owners.find(table.toLower());
    if (it == m_shared->locks->owners.end())
        return;
    const auto r = it->constFind(id);
    // Only a lock held by this session is removed; unlocking a record locked by another session,
    // or not locked at all, does nothing.
    if (r != it->constEnd() && r.value() == m_id)
        it->remove(id);
}

void LocalSession::beginTransaction(int timeoutMs)
{
    if (m_inTransaction)
        throw DbError(DbError::Kind::State, QStringLiteral("A transaction is already active"));
    beginRequest(timeoutMs);
    // Turns still kept from the transaction before would be taken for this one's.
    handOnTables();
    exec(QStringLiteral("BEGIN"));
    // The flag is set only once BEGIN has succeeded.
    m_inTransaction = true;
}

void LocalSession::commitTransaction(int timeoutMs)
{
    if (!m_inTransaction)
        throw DbError(DbError::Kind::State, QStringLiteral("No transaction is active"));
    beginRequest(timeoutMs);
    // Readers work the counts out for themselves while the commit makes the changes visible.
    FolderState &folder = *m_shared->state;
    // beginCountChange returns each count key's cached count and marks it unknown while the commit
    // runs. Both loops walk m_countChanges in the same order, so before[i] lines up with its key.
    QList<qint64> before;
    for (auto it = m_countChanges.cbegin(); it != m_countChanges.cend(); ++it)
        before.append(folder.beginCountChange(it.key()));
    const int rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    qsizetype i = 0;
    for (auto it = m_countChanges.cbegin(); it != m_countChanges.cend(); ++it, ++i) {
        // On success the cached count moves by the transaction's change: a cached 10 with +3
        // becomes 13. On failure the old count is put back unchanged.
        if (rc == SQLITE_OK)
            folder.endCountChange(it.key(), before[i], it->absolute, it->value);
        else
            folder.endCountChange(it.key(), before[i], false, 0);
    }
    if (rc != SQLITE_OK) {
        // Only when SQLite has already left the transaction (autocommit is back) does the
        // session's transaction end. Otherwise it stays open for a rollback.
        if (sqlite3_get_autocommit(m_db))
            endTransaction();
        fail(rc, nullptr, QStringLiteral("The transaction cannot be committed"));
    }
    endTransaction();
}

namespace {

// Runs one statement of the session's commit record database with text parameters; true when it
// gave a row.
bool stepCommitRecord(sqlite3 *db, const char *sql, const QList<QByteArray> &texts, qint64 number, int &rc)
{
    // The statement is prepared and finalized on every call. Texts bind from parameter 1, then the
    // number, if it is zero or more. rc comes back SQLITE_OK for both a row and done.
    sqlite3_stmt *st = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK)
        return false;
    int i = 0;
    for (const QByteArray &t : texts)
        sqlite3_bind_text(st, ++i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    if (number >= 0)
        sqlite3_bind_int64(st, ++i, number);
    rc = sqlite3_step(st);
    const bool row = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        rc = SQLITE_OK;
    sqlite3_finalize(st);
    return row;
}

} // namespace

void LocalSession::commitTransactionAs(int timeoutMs, const QString &transactionId)
{
    // An empty id commits without recording anything.
    if (transactionId.isEmpty()) {
        commitTransaction(timeoutMs);
        return;
    }
    if (!m_inTransaction)
        throw DbError(DbError::Kind::State, QStringLiteral("No transaction is active"));
    FolderState &folder = *m_shared->state;
    {
        // The id is marked as committing under idMutex before anything else. An id already
        // answered "not committed" by transactionCommitted is refused, so that answer stays true.
        std::lock_guard guard(folder.idMutex);
        if (folder.abandonedIds.contains(transactionId))
            throw DbError(DbError::Kind::State,
                          QStringLiteral("The transaction was given up by its workstation and is not committed"));
        folder.committingIds.insert(transactionId);
    }
    // The destructor runs on every way out, including throws: it takes the id off the committing
    // set and wakes any transactionCommitted waiting for it.
    struct Settled {
        FolderState &folder;
        const QString &id;
        ~Settled()
        {
            std::lock_guard guard(folder.idMutex);
            folder.committingIds.remove(id);
            folder.idChanged.notify_all();
        }
    } settled{folder, transactionId};
    beginRequest(timeoutMs);
    // The commit record is written by every commit that carries an id: it takes its turn last, after
    // every table file, so no circle of waits can form through it.
    folder.takeWriteLock(m_id, m_shared->commitPath, QStringLiteral("commit record"), m_wait);
    if (!m_writeLocks.contains(m_shared->commitPath))
        m_writeLocks.append(m_shared->commitPath);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    int rc = SQLITE_OK;
    // Old ids are pruned only when the folder state says a pruning is due, removing stamps older
    // than now minus the keeping time. The new id is inserted only if the pruning did not fail.
    // Both run inside the open transaction, before COMMIT.
    if (folder.commitIdsPruneDue(now, kCommitIdPruneSeconds))
        stepCommitRecord(m_db, "DELETE FROM main.qvn_commit_ids WHERE stamp < ?", {}, now - kCommitIdKeepSeconds, rc);
    if (rc == SQLITE_OK)
        stepCommitRecord(m_db, "INSERT INTO main.qvn_commit_ids(id, stamp) VALUES(?, ?)", {transactionId.toUtf8()}, now,
                         rc);
    statementDone();
    if (rc != SQLITE_OK)
        fail(rc, nullptr, QStringLiteral("The transaction cannot be committed"));
    commitTransaction(timeoutMs);
}

std::optional<bool> LocalSession::transactionCommitted(const QString &transactionId, int timeoutMs)
{
    FolderState &folder = *m_shared->state;
    // A commit of the same id still running in another session of this folder is waited for, up to
    // timeoutMs, with a negative time treated as 0. When it does not end in time, Timeout is
    // thrown.
    beginRequest(timeoutMs);
    std::unique_lock lock(folder.idMutex);
    // A commit of that id under way is waited for: its outcome is the answer.
    if (!folder.idChanged.wait_for(lock, std::chrono::milliseconds(qMax(timeoutMs, 0)),
                                   [&] { return !folder.committingIds.contains(transactionId); }))
        throw DbError(DbError::Kind::Timeout,
                      QStringLiteral("The commit in question did not end within %1 ms").arg(timeoutMs));
    int rc = SQLITE_OK;
    // The lookup runs while idMutex is held. No commit of this id can mark itself committing
    // between the lookup and the marking below.
    const bool found = stepCommitRecord(m_db, "SELECT 1 FROM main.qvn_commit_ids WHERE id = ?",
                                        {transactionId.toUtf8()}, -1, rc);
    statementDone();
    if (rc != SQLITE_OK)
        fail(rc, nullptr, QStringLiteral("The commit record cannot be read"));
    if (!found && !folder.abandonedIds.contains(transactionId)) {
        // From now on the answer must stay "not committed".
        folder.abandonedIds.insert(transactionId);
        folder.abandonedOrder.push_back(transactionId);
        // At most 10000 given-up ids are remembered; the oldest is dropped first.
        if (folder.abandonedOrder.size() > 10000) {
            folder.abandonedIds.remove(folder.abandonedOrder.front());
            folder.abandonedOrder.pop_front();
        }
    }
    return found;
}

void LocalSession::rollbackTransaction()
{
    if (!m_inTransaction)
        return;
    // ROLLBACK is sent only while SQLite still holds a transaction; its result is not looked at,
    // and the session's transaction ends either way.
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    endTransaction();
}

Row LocalSession::drawCounter(const QString &table, int timeoutMs)
{
    // Without a caller's transaction, the read of the last number and the insert of the next run
    // in a transaction of their own, which is committed or rolled back here. Inside a caller's
    // transaction they simply join it.
    const bool own = !m_inTransaction;
    if (own) {
        beginRequest(timeoutMs);
        handOnTables();
        exec(QStringLiteral("BEGIN"));
        m_inTransaction = true;
    }
    try {
        Tab &t = use(table, timeoutMs);
        // The counter is the table's first field, read from the record with the highest id.
        const FieldDef &field = t.def.fields.first();
        QString last;
        {
            Run run(*this, &t,
                    statement(t, QStringLiteral("SELECT %1 FROM %2 ORDER BY qvn_id DESC LIMIT 1")
                                     .arg(quoteIdentifier(field.name), t.from)));
            if (!run.step())
                throw DbError(DbError::Kind::NotFound, QStringLiteral("The counter table %1 is empty").arg(t.def.name),
                              t.def.name);
            last = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(run.statement(), 0)),
                                     sqlite3_column_bytes(run.statement(), 0));
        }
        const std::optional<QString> next = nextCounterValue(last);
        if (!next)
            throw DbError(
                DbError::Kind::BadValue,
                QStringLiteral("The last number in counter table %1 is not a number: \"%2\"").arg(t.def.name, last),
                t.def.name, field.name);
        // Every field but the counter is stored empty.
        QStringList values(t.def.fields.size());
        values[0] = *next;
        Row row = insertRecord(table, values, timeoutMs);
        if (own)
            commitTransaction(timeoutMs);
        return row;
    } catch (...) {
        if (own)
            rollbackTransaction();
        throw;
    }
}

} // namespace detail

namespace detail {

FolderState::CountEntry FolderState::cachedCount(const QString &key)
{
    std::lock_guard guard(m_countMutex);
    // A key not seen yet gives a default-constructed entry.
    return m_counts.value(key);
}

void FolderState::keepCount(const QString &key, qint64 count, quint64 version)
{
    std::lock_guard guard(m_countMutex);
    CountEntry &e = m_counts[key];
    // The count is taken only if no count change began or ended since the reader read the version,
    // and the count is still unknown. A reader at version 4 is dropped once a commit has moved it
    // to 5 and then 6.
    if (e.version == version && e.count < 0)
        e.count = count;
}

qint64 FolderState::beginCountChange(const QString &key)
{
    std::lock_guard guard(m_countMutex);
    CountEntry &e = m_counts[key];
    const qint64 old = e.count;
    e.count = -1;
    // The version rises both here and at the end, so no count computed across either step is kept.
    ++e.version;
    return old;
}

void FolderState::endCountChange(const QString &key, qint64 old, bool absolute, qint64 value)
{
    std::lock_guard guard(m_countMutex);
    CountEntry &e = m_counts[key];
    ++e.version;
    // An absolute change sets the value. Otherwise a known old count moves by the change (10 with
    // -1 gives 9), and an unknown one stays unknown.
    e.count = absolute ? value : (old >= 0 ? old + value : -1);
}

std::shared_ptr<FolderState> folderState(const QString &canonicalFolder)
{
    // Held while a new state is made, so a second engine starting on the folder meanwhile
    // waits until the first has settled it.
    static std::mutex mutex;
    // The registry holds weak pointers, so a folder's state lives only while some engine holds it.
    // Expired entries are removed whenever a new state is made.
    static std::map<QString, std::weak_ptr<FolderState>> registry;
    std::lock_guard guard(mutex);
    std::shared_ptr<FolderState> state = registry[canonicalFolder].lock();
    if (state)
        return state;
    std::erase_if(registry, [](const auto &entry) { return entry.second.expired(); });
    state = std::make_shared<FolderState>();
    state->folder = canonicalFolder;
    // The files first: nobody else may be in the middle of a commit while this one settles.
    state->files.lockFolder(canonicalFolder);
    settleFolder(canonicalFolder);
    registry[canonicalFolder] = state;
    return state;
}

} // namespace detail

namespace {

// SQLite's memory statistics take one mutex of the whole process on every allocation, which every session's
// thread then queues for, and nothing here reads them. It can be told so only before its first use, which is
// the engine's first look at its folder.
void leaveOutMemoryStatistics()
{
    // A static local, so sqlite3_config runs once per process, and C++ makes that first call
    // thread-safe.
    static const int once = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(once);
}

} // namespace

LocalEngine::LocalEngine(const QString &dataFolder) : m_shared(std::make_shared<detail::EngineShared>())
{
    leaveOutMemoryStatistics();
    const QFileInfo info(dataFolder);
    if (!info.isDir())
        throw DbError(DbError::Kind::Io, QStringLiteral("The data folder %1 does not exist").arg(dataFolder), {},
                      dataFolder);
    // The canonical path makes different spellings of one folder share one folder state.
    m_shared->folder = info.canonicalFilePath();
    m_shared->state = detail::folderState(m_shared->folder);
    // An aliasing shared pointer: it points at the state's lock table and keeps the whole state
    // alive.
    m_shared->locks = std::shared_ptr<detail::LockTable>(m_shared->state, &m_shared->state->records);
    m_shared->commitPath = QDir(m_shared->folder).filePath(QStringLiteral(".qvnsys/commit.db"));
}

LocalEngine::~LocalEngine()
{
    // The destructor blocks until every task thread of the engine has ended, woken through
    // taskThreadEnded.
    std::unique_lock lock(m_shared->mutex);
    m_shared->taskThreadEnded.wait(lock, [this] { return m_shared->taskThreads == 0; });
}

QString LocalEngine::dataFolder() const
{
    return m_shared->folder;
}

LoginRefusal LocalEngine::logIn(const LoginRequest &request)
{
    // The login is checked on a temporary session. The user is kept only when nothing refused it,
    // and sessions made afterwards run under that user.
    detail::LocalSession session(m_shared);
    const LoginCheck check = checkLogin(session, request, kLoginTimeoutMs);
    if (check.refusal == LoginRefusal::None) {
        std::lock_guard guard(m_userMutex);
        m_user = check.user;
    }
    return check.refusal;
}

std::unique_ptr<SessionBackend> LocalEngine::createSession()
{
    auto session = std::make_unique<detail::LocalSession>(m_shared);
    std::lock_guard guard(m_userMutex);
    // Once a user has logged in, each session is wrapped by userSession, which is given a way to
    // make further plain local sessions on the same shared state.
    if (m_user)
        return userSession(std::move(session), *m_user,
                           [shared = m_shared] { return std::make_unique<detail::LocalSession>(shared); });
    return session;
}

int LocalEngine::clientCount()
{
    std::lock_guard guard(m_shared->mutex);
    // The count is read under the shared mutex.
    return m_shared->sessions;
}

} // namespace qvn::db
