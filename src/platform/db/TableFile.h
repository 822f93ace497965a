#pragma once
// Layout of one table file ("<TableName>.FF2", an SQLite database in rollback-journal mode) and
// the creation of a new database folder.
//
// A table file is self-contained: besides the records it holds its own definition (field names,
// widths, required fields, indexes with their canonical names), so it can be opened and checked
// without the program's schema.
//   qvn_meta(key, value)   "format" = "qvn-table 1", "definition" = the TableDef as JSON
//   "<TableName>"          qvn_id INTEGER PRIMARY KEY AUTOINCREMENT (insertion order, never
//                          reused), then one TEXT column per field, named as the field, all
//                          with the engine's key collation, never NULL (empty text instead)
//   qvn_trim_<Field>       a generated column (the value without surrounding blanks) for each
//                          field of an index that ignores surrounding blanks
//   "ix_<IndexName>"       one SQLite index per index, on its key columns; SQLite keeps equal
//                          keys in id order, which is the insertion order

#include "platform/db/Schema.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

struct sqlite3;

namespace qvn::db {

// A restore of the backup program writes this marker into the data folder before it replaces the
// first table file and removes it after the last: while it is there the folder holds some tables
// from the archive and some from before, and no engine opens it.
inline constexpr char RestoreMarkerName[] = "QVNRESTORE.INCOMPLETE";
// The private folder in the data folder where a restore takes the archive's table files out whole
// before any of them replaces a table.
inline constexpr char RestoreWorkFolderName[] = ".qvnrestore";

// A record to put in a new table: field name (any case) and value; fields not named are empty.
struct NewRecord {
    QString table;
    QList<QPair<QString, QString>> fields;
};

// Creates a database folder: one table file per definition, with its indexes and the given
// records (in the given order, values cut to their widths). The folder is created when missing;
// a folder that already holds table files ("*.FF2" in any case) is refused (DbError Io), and
// bad definitions or records are refused (BadName) before anything is written. The files are
// built aside and moved into the folder only when all of them are complete.
void createDatabase(const QString &folder, const QList<TableDef> &tables, const QList<NewRecord> &records = {});

// True when the folder holds a file whose name ends in ".FF2" (any case).
bool folderHoldsTableFiles(const QString &folder);

// The path of the file of a table in a folder, found without regard to case (an exact match is
// preferred); empty when there is none.
QString findTableFile(const QString &folder, const QString &table);

// Whether a name can be a table, field or index name: letters, digits and "_", not starting
// with a digit, not starting with "qvn_" (kept for the engine's own columns).
bool isValidObjectName(const QString &name);

namespace detail {

inline constexpr const char kMetaFormat[] = "qvn-table 1";

QByteArray definitionToJson(const TableDef &def);
// Throws DbError Io naming the file when the text is not a valid definition.
TableDef definitionFromJson(const QByteArray &json, const QString &fileName);
// Throws DbError BadName when the definition cannot be built.
void checkDefinition(const TableDef &def);

QString quoteIdentifier(const QString &name);
QString trimColumnName(const QString &field);
QString indexSqlName(const QString &index);
// The SQL column that holds key field `field` of an index (the generated column when the index
// ignores surrounding blanks).
QString keyColumn(const IndexDef &index, const QString &canonicalField);

// Registers the key collation on a connection.
void registerCollation(sqlite3 *db);

} // namespace detail

} // namespace qvn::db
