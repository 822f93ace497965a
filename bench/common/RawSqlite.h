#pragma once
// Raw SQLite on the company's table files, for the benches that measure the engine against the same work done
// directly: one connection with the tables attached, statements prepared once, the engine's collation and sync
// settings, and every column of every row read (the engine delivers whole records).

#include "platform/db/Schema.h"

#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <stdexcept>
#include <vector>

namespace qvn::bench {

class Raw {
public:
    explicit Raw(const QString &mainFile);
    ~Raw();
    Raw(const Raw &) = delete;
    Raw &operator=(const Raw &) = delete;

    void exec(const QString &sql);
    void attach(const QString &file, const QString &alias);
    sqlite3_stmt *prepare(const QString &sql);
    // true for a row, false when done; throws on an error.
    bool step(sqlite3_stmt *st);
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
    std::vector<sqlite3_stmt *> m_statements;
};

void bindAll(sqlite3_stmt *st, const QStringList &values, int first = 1);
// Reads every column of the current row.
void readRow(sqlite3_stmt *st);
// The same, each column as SQLite holds it: a text as text, a number as a number (a query's sums and the amounts it
// computes are not made text first).
void readRowAsStored(sqlite3_stmt *st);
// "qvn_id" and the table's fields, quoted, each with the prefix.
QString columnList(const db::TableDef &def, const QString &prefix = {});
// The table with only the named fields (in the table's order), for a read of the columns a job asks the engine for:
// columnList and columnOf on it select and find just those.
db::TableDef withFieldsOnly(const db::TableDef &def, const QStringList &fields);
// INSERT of every field of the table into alias.table, parameters ?1..?n in field order.
QString insertSql(const db::TableDef &def, const QString &alias);
// Values by field name -> values in the table's field order.
QStringList inOrder(const db::TableDef &def, const QHash<QString, QString> &byName);

// The text of a column of the current row.
QString text(sqlite3_stmt *st, int column);
void bindText(sqlite3_stmt *st, int index, const QString &value);
// The column of field in a row read with columnList (qvn_id comes first); throws when the table has no such field.
int columnOf(const db::TableDef &def, const char *field);
// The table's index of that name, in any case; throws when there is none.
const db::IndexDef &indexOf(const db::TableDef &def, const QString &index);

// Finds a product by its code with `find` (?1 the code; its row read whole) and writes back what `newStock` makes
// of its stock with `update` (?1 the stock, ?2 the row's id).
template <typename NewStock>
void moveStock(Raw &raw, sqlite3_stmt *find, sqlite3_stmt *update, int onHandColumn, const QString &code,
               NewStock newStock)
{
    bindText(find, 1, code);
    if (!raw.step(find))
        throw std::runtime_error("product not found");
    readRow(find);
    const qint64 id = sqlite3_column_int64(find, 0);
    const QString onHand = text(find, onHandColumn);
    sqlite3_reset(find);
    bindText(update, 1, newStock(onHand));
    sqlite3_bind_int64(update, 2, id);
    raw.step(update);
    sqlite3_reset(update);
}

// The posting of DocumentTables done by raw SQLite on a folder's table files: Invs, idetail and Products attached
// to a main file of its own (at synchronous FULL, journal mode DELETE, as the engine keeps them), one transaction,
// each line's product found by its code and its stock written back.
class RawPosting {
public:
    explicit RawPosting(const QString &folder);
    // Posts document doc; returns the time taken in ms.
    double post(int doc, int lines);

private:
    Raw m_raw;
    sqlite3_stmt *m_header = nullptr;
    sqlite3_stmt *m_line = nullptr;
    sqlite3_stmt *m_findProduct = nullptr;
    sqlite3_stmt *m_stock = nullptr;
    int m_onHandColumn = 0;
};

} // namespace qvn::bench
