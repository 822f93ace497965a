/*
 * Creates and reads table files, each a SQLite database holding a qvn_meta table (a format marker
 * and the definition as JSON) and one data table with an autoincrement qvn_id and one TEXT column
 * per field under the key collation. Indexes that trim blanks key on generated columns holding the
 * trimmed value. checkDefinition is the one rule set: createDatabase applies it before writing,
 * and definitionFromJson applies it to what it reads back. createDatabase checks every definition
 * and initial record first, builds each file in a staging folder inside the target folder, and
 * then renames the files into place.
 */
#include "platform/db/TableFile.h"

#include "platform/db/Collation.h"
#include "platform/db/DbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace qvn::db {

namespace detail {

// Doubles each embedded double quote and wraps the result in double quotes, so a"b becomes "a""b"
// and any name is usable as an SQL identifier.
QString quoteIdentifier(const QString &name)
{
    QString out = name;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// The generated column holding a field's trimmed value; the qvn_ prefix is one isValidObjectName
// refuses for user names, so it cannot clash with a field.
QString trimColumnName(const QString &field)
{
    return quoteIdentifier(QLatin1String("qvn_trim_") + field);
}

// The prefix keeps an index from sharing the table's name, since SQLite keeps tables and indexes
// in one namespace per file.
QString indexSqlName(const QString &index)
{
    return quoteIdentifier(QLatin1String("ix_") + index);
}

// An index that trims blanks keys on the generated trimmed column, so "AB " and "AB" give the same
// key; other indexes key on the field's own column.
QString keyColumn(const IndexDef &index, const QString &canonicalField)
{
    return index.trimBlanks ? trimColumnName(canonicalField) : quoteIdentifier(canonicalField);
}

namespace {

// SQLite hands the two values as UTF-8 bytes with their lengths and no terminating zero, so the
// lengths are passed on as given.
int collationCallback(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    return compareKeyUtf8(static_cast<const char *>(a), lengthA, static_cast<const char *>(b), lengthB);
}

} // namespace

// Every column is declared with this collation, so each connection to a table file must register
// it before using those columns.
void registerCollation(sqlite3 *db)
{
    sqlite3_create_collation_v2(db, kCollationName, SQLITE_UTF8, nullptr, collationCallback, nullptr);
}

// The fields and indexes are written as arrays in definition order, so a field's array place is
// its position.
QByteArray definitionToJson(const TableDef &def)
{
    QJsonObject o;
    o.insert(QStringLiteral("table"), def.name);
    o.insert(QStringLiteral("timeoutMs"), def.timeoutMs);
    o.insert(QStringLiteral("designIndex"), def.designIndex);
    QJsonArray fields;
    for (const FieldDef &f : def.fields) {
        QJsonObject fo;
        fo.insert(QStringLiteral("name"), f.name);
        fo.insert(QStringLiteral("width"), f.width);
        fo.insert(QStringLiteral("required"), f.required);
        fields.append(fo);
    }
    o.insert(QStringLiteral("fields"), fields);
    QJsonArray indexes;
    for (const IndexDef &i : def.indexes) {
        QJsonObject io;
        io.insert(QStringLiteral("name"), i.name);
        io.insert(QStringLiteral("fields"), QJsonArray::fromStringList(i.fields));
        io.insert(QStringLiteral("unique"), i.unique);
        io.insert(QStringLiteral("trimBlanks"), i.trimBlanks);
        indexes.append(io);
    }
    o.insert(QStringLiteral("indexes"), indexes);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Any definition that does not parse or breaks a rule of checkDefinition is reported as an Io
// error saying the file is not a table file, not as a BadName. Missing keys take defaults: a
// missing width reads as 0 and then fails the check.
TableDef definitionFromJson(const QByteArray &json, const QString &fileName)
{
    auto bad = [&fileName]() {
        return DbError(DbError::Kind::Io,
                       QStringLiteral("The file %1 is not a table file: its definition cannot be read").arg(fileName),
                       {}, fileName);
    };
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw bad();
    const QJsonObject o = doc.object();
    TableDef def;
    def.name = o.value(QStringLiteral("table")).toString();
    // A file without a time-out gets 10000 ms, the table's own default.
    def.timeoutMs = o.value(QStringLiteral("timeoutMs")).toInt(10000);
    def.designIndex = o.value(QStringLiteral("designIndex")).toString();
    for (const QJsonValue &v : o.value(QStringLiteral("fields")).toArray()) {
        const QJsonObject fo = v.toObject();
        def.fields.append(FieldDef{fo.value(QStringLiteral("name")).toString(),
                                   fo.value(QStringLiteral("width")).toInt(),
                                   fo.value(QStringLiteral("required")).toBool()});
    }
    for (const QJsonValue &v : o.value(QStringLiteral("indexes")).toArray()) {
        const QJsonObject io = v.toObject();
        IndexDef i;
        i.name = io.value(QStringLiteral("name")).toString();
        for (const QJsonValue &f : io.value(QStringLiteral("fields")).toArray())
            i.fields.append(f.toString());
        i.unique = io.value(QStringLiteral("unique")).toBool();
        i.trimBlanks = io.value(QStringLiteral("trimBlanks")).toBool();
        def.indexes.append(i);
    }
    try {
        checkDefinition(def);
    } catch (const DbError &) {
        throw bad();
    }
    return def;
}

// Throws BadName naming the table and the offending name. Field names and index names must each be
// unique without regard to case, but a field and an index may share a name, since they are checked
// in separate sets.
void checkDefinition(const TableDef &def)
{
    auto fail = [&def](const QString &what, const QString &name) {
        throw DbError(DbError::Kind::BadName, QStringLiteral("Table definition %1: %2").arg(def.name, what), def.name,
                      name);
    };
    if (!isValidObjectName(def.name))
        fail(QStringLiteral("\"%1\" cannot be a table name").arg(def.name), def.name);
    if (def.fields.isEmpty())
        fail(QStringLiteral("it has no fields"), {});
    QSet<QString> seen;
    for (const FieldDef &f : def.fields) {
        if (!isValidObjectName(f.name))
            fail(QStringLiteral("\"%1\" cannot be a field name").arg(f.name), f.name);
        if (f.width <= 0)
            fail(QStringLiteral("field %1 has no width").arg(f.name), f.name);
        if (seen.contains(f.name.toLower()))
            fail(QStringLiteral("field %1 is listed twice").arg(f.name), f.name);
        seen.insert(f.name.toLower());
    }
    QSet<QString> indexNames;
    for (const IndexDef &i : def.indexes) {
        if (!isValidObjectName(i.name))
            fail(QStringLiteral("\"%1\" cannot be an index name").arg(i.name), i.name);
        if (indexNames.contains(i.name.toLower()))
            fail(QStringLiteral("index %1 is listed twice").arg(i.name), i.name);
        indexNames.insert(i.name.toLower());
        if (i.fields.isEmpty())
            fail(QStringLiteral("index %1 has no key fields").arg(i.name), i.name);
        for (const QString &f : i.fields)
            if (!def.field(f))
                fail(QStringLiteral("index %1 names the unknown field %2").arg(i.name, f), f);
    }
    // An empty design index means none; any other must name one of the indexes.
    if (!def.designIndex.isEmpty() && def.indexPosition(def.designIndex) < 0)
        fail(QStringLiteral("the design index %1 does not exist").arg(def.designIndex), def.designIndex);
}

} // namespace detail

// 1 to 64 ASCII letters, digits or underscores, not starting with a digit, and not starting with
// qvn_ in any case, a prefix the file itself uses. For example, Cust_1 passes, while 1Cust and
// QVN_x fail.
bool isValidObjectName(const QString &name)
{
    if (name.isEmpty() || name.size() > 64 || name[0].isDigit())
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
        if (!ok)
            return false;
    }
    return !name.startsWith(QLatin1String("qvn_"), Qt::CaseInsensitive);
}

// Counts any file ending in .FF2 in any case, hidden ones included; the contents of subfolders are
// not looked at.
bool folderHoldsTableFiles(const QString &folder)
{
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &n : names)
        if (n.endsWith(QLatin1String(".FF2"), Qt::CaseInsensitive))
            return true;
    return false;
}

// Tries the exact spelling first, then the first entry equal to it without regard to case, so a
// table is found on case-sensitive file systems too. Returns "" when there is none.
QString findTableFile(const QString &folder, const QString &table)
{
    const QDir dir(folder);
    const QString wanted = table + QLatin1String(".FF2");
    if (QFileInfo(dir.filePath(wanted)).isFile())
        return dir.filePath(wanted);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &n : names)
        if (n.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(n);
    return {};
}

namespace {

using namespace detail;

// A definition with every name in the spelling of its field list (index key fields may have
// been written in another case).
TableDef canonical(const TableDef &def)
{
    // Relies on checkDefinition having passed: every key field exists, and the design index's
    // position is at least 1, because position 0 is the insertion order, hence the -1.
    TableDef out = def;
    for (IndexDef &i : out.indexes)
        for (QString &f : i.fields)
            f = def.field(f)->name;
    if (!out.designIndex.isEmpty())
        out.designIndex = def.indexes[def.indexPosition(def.designIndex) - 1].name;
    return out;
}

// Runs one or more statements; any failure becomes an Io error carrying SQLite's message, and that
// message is freed before the throw.
void execOrThrow(sqlite3 *db, const QString &sql, const QString &file)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "unknown error");
        sqlite3_free(err);
        throw DbError(DbError::Kind::Io, QStringLiteral("The table file %1 cannot be written: %2").arg(file, msg), {},
                      file);
    }
}

// Builds the whole file in one transaction. Closer closes the connection on every exit, a throw
// included, so an uncommitted file is never left open.
void writeTableFile(const QString &path, const TableDef &def, const QList<QStringList> &rows)
{
    const QString fileName = QFileInfo(path).fileName();
    sqlite3 *db = nullptr;
    // Extended result codes are asked for here, which is why the insert loop masks the code with
    // 0xFF before comparing it.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE, nullptr) != SQLITE_OK) {
        // A failed open may still allocate a handle that needs closing; when it does not, db stays
        // null.
        const QString msg = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        throw DbError(DbError::Kind::Io, QStringLiteral("The table file %1 cannot be created: %2").arg(fileName, msg),
                      {}, fileName);
    }
    struct Closer {
        sqlite3 *db;
        ~Closer() { sqlite3_close_v2(db); }
    } closer{db};
    registerCollation(db);
    // DELETE journaling with full sync, and BEGIN makes the schema, the metadata and the initial
    // rows one commit.
    execOrThrow(db, QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; BEGIN"), fileName);

    QString sql = QStringLiteral("CREATE TABLE qvn_meta(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);");
    // AUTOINCREMENT keeps qvn_id from reusing the id of a deleted record; each field is NOT NULL
    // DEFAULT '', so a field never set reads as "".
    sql += QStringLiteral("CREATE TABLE %1(qvn_id INTEGER PRIMARY KEY AUTOINCREMENT").arg(quoteIdentifier(def.name));
    for (const FieldDef &f : def.fields)
        sql += QStringLiteral(", %1 TEXT COLLATE %2 NOT NULL DEFAULT ''")
                   .arg(quoteIdentifier(f.name), QLatin1String(kCollationName));
    // A field keyed by several trimming indexes gets only one generated column.
    QSet<QString> trimmed;
    for (const IndexDef &i : def.indexes) {
        if (!i.trimBlanks)
            continue;
        for (const QString &f : i.fields) {
            if (trimmed.contains(f))
                continue;
            trimmed.insert(f);
            sql += QStringLiteral(", %1 TEXT COLLATE %2 GENERATED ALWAYS AS (trim(%3)) VIRTUAL")
                       .arg(trimColumnName(f), QLatin1String(kCollationName), quoteIdentifier(f));
        }
    }
    sql += QStringLiteral(");");
    // A unique index makes SQLite refuse a second record with an equal key under the collation;
    // for the initial rows that refusal becomes Duplicate.
    for (const IndexDef &i : def.indexes) {
        QStringList cols;
        for (const QString &f : i.fields)
            cols.append(keyColumn(i, f));
        sql += QStringLiteral("CREATE %1INDEX %2 ON %3(%4);")
                   .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), indexSqlName(i.name),
                        quoteIdentifier(def.name), cols.join(QLatin1String(", ")));
    }
    execOrThrow(db, sql, fileName);

    // The key is a string literal that outlives the statement, so it is bound as static; the value
    // is copied.
    auto insertMeta = [&](const char *key, const QByteArray &value) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO qvn_meta(key, value) VALUES(?1, ?2)", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            throw DbError(DbError::Kind::Io, QStringLiteral("The table file %1 cannot be written").arg(fileName), {},
                          fileName);
    };
    insertMeta("format", QByteArray(kMetaFormat));
    insertMeta("definition", definitionToJson(def));

    // Each row holds the values in field order; a missing value reads as "", and each value is cut
    // to its field's width before it is bound.
    if (!rows.isEmpty()) {
        QStringList cols;
        QStringList params;
        for (qsizetype i = 0; i < def.fields.size(); ++i) {
            cols.append(quoteIdentifier(def.fields[i].name));
            params.append(QStringLiteral("?%1").arg(i + 1));
        }
        const QByteArray ins = QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                                   .arg(quoteIdentifier(def.name), cols.join(QLatin1String(", ")),
                                        params.join(QLatin1String(", ")))
                                   .toUtf8();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, ins.constData(), -1, &st, nullptr);
        for (const QStringList &row : rows) {
            for (qsizetype i = 0; i < def.fields.size(); ++i) {
                const QByteArray v = cutToWidth(row.value(i), def.fields[i].width).toUtf8();
                sqlite3_bind_text(st, int(i + 1), v.constData(), int(v.size()), SQLITE_TRANSIENT);
            }
            const int rc = sqlite3_step(st);
            sqlite3_reset(st);
            if (rc != SQLITE_DONE) {
                const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
                sqlite3_finalize(st);
                // The primary code is the low byte of an extended code, so any constraint failure,
                // a unique key among them, counts as a duplicate.
                const bool dup = (rc & 0xFF) == SQLITE_CONSTRAINT;
                throw DbError(dup ? DbError::Kind::Duplicate : DbError::Kind::Io,
                              QStringLiteral("An initial record of table %1 cannot be stored: %2").arg(def.name, msg),
                              def.name);
            }
        }
        sqlite3_finalize(st);
    }
    execOrThrow(db, QStringLiteral("COMMIT"), fileName);
}

} // namespace

void createDatabase(const QString &folder, const QList<TableDef> &tables, const QList<NewRecord> &records)
{
    // Everything is checked before the first file is written.
    QList<TableDef> defs;
    // Lower-case table name to its place in defs, which holds the canonical copies.
    QHash<QString, qsizetype> byName;
    for (const TableDef &t : tables) {
        checkDefinition(t);
        if (byName.contains(t.name.toLower()))
            throw DbError(DbError::Kind::BadName, QStringLiteral("Table %1 is listed twice").arg(t.name), t.name);
        byName.insert(t.name.toLower(), defs.size());
        defs.append(canonical(t));
    }
    QList<QList<QStringList>> rows(defs.size());
    // Field names match without regard to case; a field named twice in a record keeps its later
    // value. Required fields are checked after all values are placed, so an empty value fails the
    // same way as an absent one.
    for (const NewRecord &r : records) {
        const auto it = byName.constFind(r.table.toLower());
        if (it == byName.constEnd())
            throw DbError(DbError::Kind::BadName,
                          QStringLiteral("An initial record names the unknown table %1").arg(r.table), r.table);
        const TableDef &def = defs[*it];
        QStringList values(def.fields.size());
        for (const auto &[field, value] : r.fields) {
            int pos = -1;
            for (qsizetype i = 0; i < def.fields.size(); ++i)
                if (def.fields[i].name.compare(field, Qt::CaseInsensitive) == 0)
                    pos = int(i);
            if (pos < 0)
                throw DbError(DbError::Kind::BadName, QStringLiteral("Table %1 has no field %2").arg(def.name, field),
                              def.name, field);
            values[pos] = value;
        }
        for (qsizetype i = 0; i < def.fields.size(); ++i)
            if (def.fields[i].required && values[i].isEmpty())
                throw DbError(
                    DbError::Kind::Required,
                    QStringLiteral("Field %1 of table %2 must have a value").arg(def.fields[i].name, def.name),
                    def.name, def.fields[i].name);
        rows[*it].append(values);
    }

    // The folder is created when missing, and refused when it already holds table files.
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder))
        throw DbError(DbError::Kind::Io, QStringLiteral("The folder %1 cannot be created").arg(folder), {}, folder);
    if (folderHoldsTableFiles(folder))
        throw DbError(DbError::Kind::Io, QStringLiteral("The folder %1 already holds table files").arg(folder), {},
                      folder);

    // Built aside, so a failure leaves no partial database behind to block the next attempt.
    QTemporaryDir staging(dir.filePath(QStringLiteral(".qvn-new-XXXXXX")));
    if (!staging.isValid())
        throw DbError(DbError::Kind::Io, QStringLiteral("The folder %1 cannot be written").arg(folder), {}, folder);
    for (qsizetype i = 0; i < defs.size(); ++i) {
        const QString path = staging.filePath(defs[i].name + QLatin1String(".FF2"));
        writeTableFile(path, defs[i], rows[i]);
        // Customer data is as private as the password hashes; SQLite gives a journal the
        // permissions of its table file.
        if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner))
            throw DbError(DbError::Kind::Io,
                          QStringLiteral("The table file %1 cannot be made private").arg(QFileInfo(path).fileName()),
                          defs[i].name);
    }

    // Checked again after the files are built, in case table files appeared in the folder in the
    // meantime.
    if (folderHoldsTableFiles(folder))
        throw DbError(DbError::Kind::Io, QStringLiteral("The folder %1 already holds table files").arg(folder), {},
                      folder);
    for (const TableDef &def : defs) {
        const QString name = def.name + QLatin1String(".FF2");
        // Each file is moved into the folder under its canonical table name plus .FF2.
        if (!QFile::rename(staging.filePath(name), dir.filePath(name)))
            throw DbError(DbError::Kind::Io,
                          QStringLiteral("The table file %1 cannot be moved into %2").arg(name, folder), def.name,
                          name);
    }
}

} // namespace qvn::db
