/*
 * Implements Row's packed storage and the SessionBackend defaults built on the pure virtual calls.
 * A Row keeps the cumulative end offsets of its values, then all their UTF-8 text, in one block
 * that every reader slices. updateFields reads then writes whole records, fetchMany and fetchEach
 * loop over fetch, and addToField joins the Addition.h rules to fetch and updateFields.
 */
#include "platform/db/Backend.h"

#include "platform/db/Addition.h"
#include "platform/db/DbError.h"
#include "platform/db/UserAccess.h"

#include <QVarLengthArray>

#include <cstring>

namespace qvn::db {

Row::Row(qint64 id, const QStringList &values) : id(id)
{
    setValues(values);
}

Row Row::fromUtf8(qint64 id, const QByteArrayView *values, qsizetype count)
{
    Row r;
    r.id = id;
    r.m_count = count;
    if (count == 0)
        return r;
    qsizetype total = 0;
    for (qsizetype i = 0; i < count; ++i)
        total += values[i].size();
    // E.g. values "ab", "", "c" give ends 2, 2, 3, then the text "abc" after the header of three
    // ints.
    const qsizetype head = count * qsizetype(sizeof(int));
    r.m_data.resize(head + total);
    char *out = r.m_data.data();
    qsizetype at = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (!values[i].isEmpty())
            memcpy(out + head + at, values[i].data(), size_t(values[i].size()));
        at += values[i].size();
        const int end = int(at);
        memcpy(out + i * qsizetype(sizeof(int)), &end, sizeof end);
    }
    return r;
}

QByteArrayView Row::utf8(qsizetype i) const
{
    if (i < 0 || i >= m_count)
        return {};
    const char *data = m_data.constData();
    int begin = 0;
    int end = 0;
    // The first value starts at 0, any other where the previous one ended; in the example value 1
    // is the empty span 2..2.
    if (i > 0)
        memcpy(&begin, data + (i - 1) * qsizetype(sizeof(int)), sizeof begin);
    memcpy(&end, data + i * qsizetype(sizeof(int)), sizeof end);
    return QByteArrayView(data + m_count * qsizetype(sizeof(int)) + begin, end - begin);
}

QStringList Row::values() const
{
    QStringList out;
    out.reserve(m_count);
    for (qsizetype i = 0; i < m_count; ++i)
        out.append(value(i));
    return out;
}

void Row::setValues(const QStringList &values)
{
    QVarLengthArray<QByteArray, 32> utf8;
    QVarLengthArray<QByteArrayView, 32> views;
    utf8.reserve(values.size());
    for (const QString &v : values)
        utf8.append(v.toUtf8());
    // Views are taken only once every array is in place, so none points into storage a later
    // append could move.
    for (const QByteArray &b : utf8)
        views.append(b);
    // Assigning the new row replaces the id too, so it is kept and passed back in.
    const qint64 keep = id;
    *this = fromUtf8(keep, views.constData(), views.size());
}

Row SessionBackend::updateFields(const QString &table, qint64 id, const QList<int> &fields, const QStringList &values,
                                 int timeoutMs)
{
    const std::optional<Row> stored = readRecord(table, id, timeoutMs);
    if (!stored)
        throw DbError(DbError::Kind::NotFound,
                      QStringLiteral("The record of table %1 was deleted by another user").arg(table), table);
    QStringList whole = stored->values();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // Positions are checked against the stored record's value count; a missing value becomes
        // empty text.
        if (fields[i] < 0 || fields[i] >= whole.size())
            throw DbError(DbError::Kind::BadName,
                          QStringLiteral("Table %1 has no field number %2").arg(table).arg(fields[i]), table);
        whole[fields[i]] = values.value(i);
    }
    // The whole record goes back, so what another session wrote to another field since the read is
    // overwritten.
    return updateRecord(table, id, whole, timeoutMs);
}

QList<QList<Row>> SessionBackend::fetchMany(const QList<FetchRequest> &requests)
{
    QList<QList<Row>> answers;
    answers.reserve(requests.size());
    for (const FetchRequest &request : requests)
        answers.append(fetch(request));
    return answers;
}

void SessionBackend::fetchEach(const FetchRequest &request, RowSink &sink)
{
    // Every row is fetched before the first is handed on; the views stay valid while rows lives.
    const QList<Row> rows = fetch(request);
    const QList<int> &fields = request.fields;
    QVarLengthArray<QByteArrayView, 64> values;
    for (const Row &row : rows) {
        // With no fields named every value goes out; otherwise only the named positions, in their
        // order.
        const qsizetype count = fields.isEmpty() ? row.size() : fields.size();
        values.resize(count);
        for (qsizetype i = 0; i < count; ++i)
            values[i] = row.utf8(fields.isEmpty() ? i : fields[i]);
        sink.row(row.id, values.constData(), count);
    }
}

void SessionBackend::addToField(const FieldAddition &addition)
{
    const TableDef def = openTable(addition.table, addition.timeoutMs);
    // Positions are refused before the fetch, so a bad index never reaches the search.
    checkAddition(def, addition);
    const QList<Row> rows = fetch(additionSearch(addition));
    const std::optional<Row> found = rows.isEmpty() ? std::nullopt : std::optional<Row>(rows.first());
    // A value comes back only when a row was found, so found holds a record here; only the one
    // field is written.
    if (const std::optional<QString> value = addedValue(def, addition, found))
        updateFields(addition.table, found->id, {addition.field}, {*value}, addition.timeoutMs);
}

void SessionBackend::setPassword(const QString &login, const QString &password, int timeoutMs)
{
    storePassword(*this, login, password, timeoutMs);
}

} // namespace qvn::db
