/*
 * Changes a company's table files in this process before a server opens the folder, and reads them
 * back while a server holds it. Writes go through editTable or appendRecords, each of which opens
 * its own engine, database and table on the folder and closes them before it returns. Reads from
 * disk go through rowsOnDisk, which takes each file's column list from the definition stored in
 * the file itself. For the pwords table, setFields and readFields work on the row whose plogin is
 * ADMIN; for any other table they work on the first record.
 */
#include "support/CompanyTables.h"

#include "support/ServerProcess.h"

#include "platform/core/DateFormat.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/LocalEngine.h"
#include "platform/db/Schema.h"
#include "platform/db/TableFile.h"

#include <QFile>
#include <QUrl>

#include <sqlite3.h>

#include <QDate>

namespace qvn::test {

namespace {

// True for pwords in any letter case; the helpers below then aim at the ADMIN row instead of the
// first record.
bool isUsers(const QString &table)
{
    return table.compare(QLatin1String("pwords"), Qt::CaseInsensitive) == 0;
}

// A table file's rows as they are on disk, read without an engine: the engine holds the files of its folder
// for itself, and a running server holds them for its own engine. That process keeps SQLite's lock on each
// file it has used, so the file is read without taking one: only while nothing writes it.
QList<db::Row> rowsOnDisk(const QString &dataFolder, const QString &table)
{
    // An empty path counts as no file and ends the program below, as does a file SQLite cannot
    // open.
    const QString path = db::findTableFile(dataFolder, table);
    sqlite3 *handle = nullptr;
    // The path is given as a file URI because SQLite reads the nolock=1 parameter only from a URI
    // opened with SQLITE_OPEN_URI.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + "?nolock=1";
    if (path.isEmpty() || sqlite3_open_v2(uri.constData(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
                              SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, and closing a null handle
        // does nothing, so the handle is closed in either case.
        sqlite3_close_v2(handle);
        qFatal("cannot read the table file of %s in %s", qPrintable(table), qPrintable(dataFolder));
    }
    // The engine's collation is registered on this connection too, so that statements on columns
    // or indexes declared with it work here as they do in the engine.
    db::detail::registerCollation(handle);
    auto text = [](sqlite3_stmt *st, int column) {
        // The byte count sets the length, so the value is read whole; a NULL column gives a null
        // pointer and 0 bytes, which become an empty string.
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, column)),
                                 sqlite3_column_bytes(st, column));
    };
    sqlite3_stmt *st = nullptr;
    // The columns come from the definition stored in the file, not from the compiled schema, so
    // they match the file as it was written.
    sqlite3_prepare_v2(handle, "SELECT value FROM qvn_meta WHERE key = 'definition'", -1, &st, nullptr);
    if (sqlite3_step(st) != SQLITE_ROW)
        qFatal("%s has no definition", qPrintable(path));
    const db::TableDef def = db::detail::definitionFromJson(text(st, 0).toUtf8(), path);
    sqlite3_finalize(st);
    QStringList columns;
    for (const db::FieldDef &f : def.fields)
        columns << db::detail::quoteIdentifier(f.name);
    // qvn_id is column 0, so field i of the definition is read from column i + 1. Ordering by
    // qvn_id keeps the row order the same between calls.
    const QByteArray sql = QStringLiteral("SELECT qvn_id, %1 FROM %2 ORDER BY qvn_id")
                               .arg(columns.join(QLatin1String(", ")), db::detail::quoteIdentifier(def.name))
                               .toUtf8();
    QList<db::Row> rows;
    sqlite3_prepare_v2(handle, sql.constData(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList values;
        for (int i = 0; i < def.fields.size(); ++i)
            values << text(st, i + 1);
        rows.append(db::Row(sqlite3_column_int64(st, 0), values));
    }
    sqlite3_finalize(st);
    sqlite3_close_v2(handle);
    return rows;
}

// Seeks the pwords row whose plogin is ADMIN through the plog index. Returns false when the lookup
// finds no such row.
bool gotoAdmin(db::Table &t)
{
    t.setIndexName(QStringLiteral("plog"));
    t.setKey();
    t.fieldByName(QStringLiteral("plogin")).setAsString(QStringLiteral("ADMIN"));
    return t.gotoKey();
}

} // namespace

// Matches the name exactly, letter case included, against the compiled company schema. An unknown
// table gives a null definition and skips the loop; that, or an unknown field, reaches qFatal, so
// a caller that gets a result always gets a valid index.
int companyField(const char *table, const char *field)
{
    const db::TableDef *def = db::companyTable(QString::fromLatin1(table));
    for (qsizetype i = 0; def && i < def->fields.size(); ++i)
        if (def->fields[i].name == QLatin1String(field))
            return int(i);
    qFatal("no field %s in table %s", field, table);
}

QStringList withField(QStringList values, const char *table, const char *field, const QString &value)
{
    // values must already reach that index; operator[] does not grow the list.
    values[companyField(table, field)] = value;
    return values;
}

QList<db::Row> rowsOf(db::SessionBackend &session, const QString &table)
{
    db::FetchRequest q;
    q.table = table;
    // The fetch is capped at MaxFetchRows, so it returns every record only for tables no larger
    // than that.
    q.limit = db::MaxFetchRows;
    return session.fetch(q);
}

QList<db::Row> rowsOf(const QString &dataFolder, const QString &table)
{
    return rowsOnDisk(dataFolder, table);
}

void editTable(const QString &dataFolder, const QString &table, const std::function<void(db::Table &)> &change)
{
    // The engine, database and table exist only for this call and are closed before it returns, so
    // nothing in this process holds the folder afterwards.
    db::LocalEngine engine(dataFolder);
    db::Database db(&engine);
    db::Table t(&db, table);
    t.open();
    t.first();
    change(t);
    t.close();
    db.close();
}

void appendRecords(const QString &dataFolder, const QString &table, const QList<FieldValues> &records)
{
    db::LocalEngine engine(dataFolder);
    db::Database db(&engine);
    db::Table t(&db, table);
    t.open();
    // All records are committed together in one transaction. Fields a record does not name are
    // left as append made them.
    db.startTransaction();
    for (const FieldValues &record : records) {
        t.append();
        for (const auto &f : record)
            t.fieldByName(f.first).setAsString(f.second);
        t.post();
    }
    db.commit();
    t.close();
    db.close();
}

void appendOpenInvoice(const QString &dataFolder, const QString &number, int daysOld, const QString &balance)
{
    // Dates are written month first; daysOld 0 gives today's date.
    const QString date = formatShortDate(QDate::currentDate().addDays(-daysOld), ShortDatePattern::MonthFirst);
    appendRecords(dataFolder, QStringLiteral("Invs"),
                  {{{"IvNum", number}, {"IvTran", "I"}, {"IvDate", date}, {"IvBalDue", balance}}});
}

void appendPaidInvoices(const QString &dataFolder, int count)
{
    // 400 days back makes every one of these older than a year. Each has a zero balance, a paid
    // date and posting flag P. A count of 0 commits an empty transaction.
    const QString date = formatShortDate(QDate::currentDate().addDays(-400), ShortDatePattern::MonthFirst);
    QList<FieldValues> rows;
    for (int i = 1; i <= count; ++i)
        rows << FieldValues{{"IvNum", QStringLiteral("P%1").arg(i)},
                            {"IvTran", "I"},
                            {"IvDate", date},
                            {"IvBalDue", "0.00"},
                            {"IvPdDate", "2023/07/01"},
                            {"IvPostFlg", "P"}};
    appendRecords(dataFolder, QStringLiteral("Invs"), rows);
}

void setFields(const QString &dataFolder, const QString &table, const QList<QPair<QString, QString>> &fields)
{
    // For pwords the table moves from its first record to the ADMIN row, and a folder without that
    // row ends the program; any other table is edited on its first record.
    editTable(dataFolder, table, [&](db::Table &t) {
        if (isUsers(table) && !gotoAdmin(t))
            qFatal("no ADMIN row");
        t.edit();
        for (const auto &f : fields)
            t.fieldByName(f.first).setAsString(f.second);
        t.post();
    });
}

QStringList readFields(const ServerProcess &server, const QString &table, const QStringList &fields)
{
    // Fields are matched to the compiled schema's names without regard to letter case. A name the
    // schema lacks adds nothing, so the result can be shorter than fields.
    const db::TableDef *def = db::companyTable(table);
    const QList<db::Row> rows = rowsOnDisk(server.dataFolder(), table);
    for (const db::Row &row : rows) {
        // plogin is trimmed before it is compared, so a padded stored value still matches ADMIN.
        // Rows of other tables are never skipped, so the first row is taken.
        if (isUsers(table) && row.value(companyField("pwords", "plogin")).trimmed() != QLatin1String("ADMIN"))
            continue;
        QStringList values;
        for (const QString &f : fields)
            for (qsizetype i = 0; i < def->fields.size(); ++i)
                if (def->fields[i].name.compare(f, Qt::CaseInsensitive) == 0)
                    values << row.value(int(i));
        return values;
    }
    // Reached only when no row qualifies: an empty table, or pwords with no ADMIN row.
    return {};
}

} // namespace qvn::test
