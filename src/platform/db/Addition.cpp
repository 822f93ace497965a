/*
 * Decides an addition to a number kept as text, for any engine. checkAddition refuses bad
 * positions before anything is read, additionSearch is the one-row key fetch, and addedValue
 * judges the row that fetch returned and gives the text to write. Sums go through Decimal, so no
 * binary floating point touches a stored count.
 */
#include "platform/db/Addition.h"

#include "platform/core/Decimal.h"
#include "platform/core/FlagText.h"
#include "platform/db/Collation.h"
#include "platform/db/DbError.h"

namespace qvn::db {

namespace {

[[noreturn]] void noSuchField(const TableDef &def, int field)
{
    throw DbError(DbError::Kind::BadName, QStringLiteral("Table %1 has no field number %2").arg(def.name).arg(field),
                  def.name);
}

// An empty field has no digit, so it is refused here as well, not read as zero.
Decimal numberOf(const TableDef &def, int field, const QString &text)
{
    // Read as an amount box reads it: blanks around it cut, thousands separators dropped.
    const std::optional<Decimal> value = Decimal::parse(text);
    if (!value)
        throw DbError(DbError::Kind::BadValue, QStringLiteral("'%1' is not a valid floating point value.").arg(text),
                      def.name, def.fields[field].name);
    return *value;
}

bool sameKey(const TableDef &def, const FieldAddition &a, const Row &row)
{
    // Only the first n fields are compared, n being the fewer of the key values asked and the
    // index's fields, so values beyond the index are ignored.
    const QList<int> positions = keyFieldPositions(def, a.index);
    const qsizetype n = std::min(a.key.size(), positions.size());
    if (compareKeys(recordKey(def, a.index, row).mid(0, n), normalisedSearchKey(def, a.index, a.key.mid(0, n))) != 0)
        return false;
    // The landed record must also match field by field, each trimmed and in capitals on both
    // sides.
    for (qsizetype k = 0; k < n; ++k)
        if (row.value(positions[k]).trimmed().toUpper() != a.key[k].trimmed().toUpper())
            return false;
    return true;
}

} // namespace

void checkAddition(const TableDef &def, const FieldAddition &a)
{
    if (a.index < 1 || a.index > def.indexes.size())
        throw DbError(DbError::Kind::BadName,
                      QStringLiteral("Table %1 has no index number %2 to search").arg(def.name).arg(a.index), def.name);
    const int n = int(def.fields.size());
    if (a.field < 0 || a.field >= n)
        noSuchField(def, a.field);
    for (int f : a.skipWhenTrue)
        if (f < 0 || f >= n)
            noSuchField(def, f);
}

FetchRequest additionSearch(const FieldAddition &a)
{
    FetchRequest q;
    q.table = a.table;
    q.index = a.index;
    q.mode = FetchMode::AtOrAfter;
    q.key = a.key;
    q.limit = 1;
    q.timeoutMs = a.timeoutMs;
    return q;
}

std::optional<QString> addedValue(const TableDef &def, const FieldAddition &a, const std::optional<Row> &found)
{
    // Parsed before the row is looked at, so a bad amount is refused even when no record matches.
    const Decimal amount = numberOf(def, a.field, a.amount);
    if (!found || !sameKey(def, a, *found))
        return std::nullopt;
    for (int f : a.skipWhenTrue)
        if (readsAsTrue(found->value(f)))
            return std::nullopt;
    const FieldDef &field = def.fields[a.field];
    QString sum;
    try {
        // E.g. stored "12" plus amount "-2.50" gives "9.5"; a DecimalError from the sum becomes
        // BadValue on this field.
        sum = (numberOf(def, a.field, found->value(a.field)) + amount).toShortest();
    } catch (const DecimalError &e) {
        throw DbError(DbError::Kind::BadValue, QString::fromUtf8(e.what()), def.name, field.name);
    }
    // Width counts the characters of the shortest form, sign and point included: "-10.5" needs a
    // width of 5.
    if (sum.size() <= field.width)
        return sum;
    const QString message = a.tooLongMessage.isEmpty()
                                ? QStringLiteral("Field %1 of table %2 would become %3, longer than its %4 characters")
                                      .arg(field.name, def.name, sum)
                                      .arg(field.width)
                                : QString(a.tooLongMessage).arg(a.key.value(0).trimmed(), sum).arg(field.width);
    throw DbError(DbError::Kind::BadValue, message, def.name, field.name);
}

} // namespace qvn::db
