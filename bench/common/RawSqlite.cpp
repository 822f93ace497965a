/*
 * Wraps one SQLite connection for the raw side of the benches: it opens a main file, attaches
 * table files under aliases, and owns every statement it prepares until it closes. The free
 * helpers bind text, read rows into g_sink, and build column lists, INSERT text and value lists
 * from a TableDef, all in the table's field order, so that a row read with columnList holds field
 * i at column i + 1. RawPosting ties them together: its constructor attaches Invs, idetail and
 * Products and prepares four statements once, and each post reuses them inside one transaction.
 */
#include "common/RawSqlite.h"

#include "common/BenchCommon.h"
#include "platform/db/TableFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <stdexcept>

namespace qvn::bench {

namespace {

// Takes SQLite's last message on db, so it must be called before anything else runs on that
// connection.
[[noreturn]] void die(sqlite3 *db, const char *what)
{
    throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

} // namespace

Raw::Raw(const QString &mainFile)
{
    // NOMUTEX drops SQLite's per-connection locking, so the connection must not be used from two
    // threads at once; a failed open can still leave a handle whose message die reports.
    if (sqlite3_open_v2(QFile::encodeName(mainFile).constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        die(m_db, "open");
    // Registered before any statement is prepared, since a statement naming a collation the
    // connection does not know fails to prepare.
    db::detail::registerCollation(m_db);
    // synchronous is per schema: this sets it for main only, and attach sets it for each attached
    // file.
    exec(QStringLiteral("PRAGMA synchronous=FULL"));
}

Raw::~Raw()
{
    // Statements are finalized first; with any left open, sqlite3_close_v2 would keep the
    // connection alive until they went.
    for (sqlite3_stmt *st : m_statements)
        sqlite3_finalize(st);
    sqlite3_close_v2(m_db);
}

void Raw::exec(const QString &sql)
{
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        die(m_db, "exec");
}

void Raw::attach(const QString &file, const QString &alias)
{
    // The path is bound as parameter ?1, so quotes in it need no escaping; the alias is spliced
    // into the SQL text.
    sqlite3_stmt *st = prepare(QStringLiteral("ATTACH ?1 AS %1").arg(alias));
    const QByteArray path = QFile::encodeName(file);
    sqlite3_bind_text(st, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE)
        die(m_db, "attach");
    exec(QStringLiteral("PRAGMA %1.synchronous=FULL").arg(alias));
}

sqlite3_stmt *Raw::prepare(const QString &sql)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    // SQLITE_PREPARE_PERSISTENT marks the statement as kept for many runs, which is how post
    // reuses it.
    if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) !=
        SQLITE_OK)
        die(m_db, "prepare");
    // Kept so the destructor finalizes it; the shown callers only reset statements.
    m_statements.push_back(st);
    return st;
}

bool Raw::step(sqlite3_stmt *st)
{
    // Any result other than a row or done throws, leaving the statement unreset.
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        die(m_db, "step");
    return false;
}

void bindAll(sqlite3_stmt *st, const QStringList &values, int first)
{
    // values[i] goes to parameter first + i: with first 1, three values fill ?1, ?2 and ?3.
    // SQLITE_TRANSIENT has SQLite copy v, which dies at the end of each turn.
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QByteArray v = values[i].toUtf8();
        sqlite3_bind_text(st, first + int(i), v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
}

void readRow(sqlite3_stmt *st)
{
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
        const unsigned char *t = sqlite3_column_text(st, i);
        // Adds each column's byte length and first byte to g_sink so the reads are not optimised
        // away; a NULL column adds 0.
        g_sink += sqlite3_column_bytes(st, i) + (t ? t[0] : 0);
    }
}

void readRowAsStored(sqlite3_stmt *st)
{
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
        // Switching on the stored type keeps SQLite from turning numbers into text; a float is
        // truncated into the sink.
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: g_sink += quint64(sqlite3_column_int64(st, i)); break;
        case SQLITE_FLOAT: g_sink += quint64(sqlite3_column_double(st, i)); break;
        case SQLITE_NULL: break;
        default: {
            const unsigned char *t = sqlite3_column_text(st, i);
            g_sink += sqlite3_column_bytes(st, i) + (t ? t[0] : 0);
        }
        }
    }
}

QString columnList(const db::TableDef &def, const QString &prefix)
{
    // qvn_id comes first, so columnOf's i + 1 is right for field i, with the id at column 0.
    QStringList cols{prefix + QStringLiteral("qvn_id")};
    for (const db::FieldDef &f : def.fields)
        cols.append(prefix + db::detail::quoteIdentifier(f.name));
    return cols.join(QLatin1String(", "));
}

db::TableDef withFieldsOnly(const db::TableDef &def, const QStringList &fields)
{
    // The copy keeps the name and indexes; only fields are filtered, matched in any case, and a
    // requested name the table lacks is dropped without an error.
    db::TableDef out = def;
    out.fields.clear();
    for (const db::FieldDef &f : def.fields)
        if (fields.contains(f.name, Qt::CaseInsensitive))
            out.fields.append(f);
    return out;
}

QString insertSql(const db::TableDef &def, const QString &alias)
{
    QStringList cols;
    QStringList params;
    for (qsizetype i = 0; i < def.fields.size(); ++i) {
        cols.append(db::detail::quoteIdentifier(def.fields[i].name));
        // For fields A, B and C this gives INSERT INTO alias.<table>(A, B, C) VALUES(?1, ?2, ?3),
        // with the names quoted.
        params.append(QStringLiteral("?%1").arg(i + 1));
    }
    return QStringLiteral("INSERT INTO %1.%2(%3) VALUES(%4)")
        .arg(alias, db::detail::quoteIdentifier(def.name), cols.join(QLatin1String(", ")),
             params.join(QLatin1String(", ")));
}

QStringList inOrder(const db::TableDef &def, const QHash<QString, QString> &byName)
{
    QStringList out;
    for (const db::FieldDef &f : def.fields)
        out.append(byName.value(f.name));
    return out;
}

QString text(sqlite3_stmt *st, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, column)),
                             sqlite3_column_bytes(st, column));
}

void bindText(sqlite3_stmt *st, int index, const QString &value)
{
    const QByteArray v = value.toUtf8();
    sqlite3_bind_text(st, index, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}

int columnOf(const db::TableDef &def, const char *field)
{
    // i + 1 because columnList puts qvn_id at column 0.
    for (int i = 0; i < int(def.fields.size()); ++i)
        if (def.fields[i].name.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
            return i + 1;
    throw std::runtime_error(std::string("no field ") + field);
}

const db::IndexDef &indexOf(const db::TableDef &def, const QString &index)
{
    const auto it = std::find_if(def.indexes.begin(), def.indexes.end(), [&](const db::IndexDef &i) {
        return i.name.compare(index, Qt::CaseInsensitive) == 0;
    });
    if (it == def.indexes.end())
        throw std::runtime_error("no index " + index.toStdString());
    return *it;
}

namespace {

QString rawMainFile(const QString &folder)
{
    // The main file sits in a .raw subfolder, made when missing, apart from the table files it
    // attaches.
    QDir(folder).mkpath(QStringLiteral(".raw"));
    return folder + QStringLiteral("/.raw/main.db");
}

} // namespace

RawPosting::RawPosting(const QString &folder) : m_raw(rawMainFile(folder))
{
    m_raw.attach(folder + QStringLiteral("/Invs.FF2"), QStringLiteral("inv"));
    m_raw.attach(folder + QStringLiteral("/idetail.FF2"), QStringLiteral("dtl"));
    m_raw.attach(folder + QStringLiteral("/Products.FF2"), QStringLiteral("prod"));
    // journal_mode, like synchronous, is set per schema, so each alias is set on its own.
    for (const char *alias : {"inv", "dtl", "prod"})
        m_raw.exec(QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(QLatin1String(alias)));
    const db::TableDef &products = *db::companyTable(QStringLiteral("Products"));
    m_header = m_raw.prepare(insertSql(*db::companyTable(QStringLiteral("Invs")), QStringLiteral("inv")));
    m_line = m_raw.prepare(insertSql(*db::companyTable(QStringLiteral("idetail")), QStringLiteral("dtl")));
    // Finds the first product with the code through the PCode index; ordering by code, then
    // qvn_id, picks the lowest id among duplicate codes.
    m_findProduct = m_raw.prepare(
        QStringLiteral("SELECT %1 FROM prod.Products INDEXED BY %2 WHERE %3 = ?1 ORDER BY %3, qvn_id LIMIT 1")
            .arg(columnList(products), db::detail::indexSqlName(QStringLiteral("PCode")),
                 db::detail::trimColumnName(QStringLiteral("ProdCode"))));
    m_stock = m_raw.prepare(QStringLiteral("UPDATE prod.Products SET ProdOnHand = ?1 WHERE qvn_id = ?2"));
    // Where ProdOnHand falls in a row of m_findProduct, which selects columnList(products).
    m_onHandColumn = columnOf(products, "ProdOnHand");
}

double RawPosting::post(int doc, int lines)
{
    // Looked up once for every call; these are the definitions the statements were prepared from,
    // so inOrder lines up with their parameters.
    static const db::TableDef &invs = *db::companyTable(QStringLiteral("Invs"));
    static const db::TableDef &dtl = *db::companyTable(QStringLiteral("idetail"));
    QElapsedTimer t;
    t.start();
    // Header, lines and stock updates share one transaction, so the file syncs wait for COMMIT.
    m_raw.exec(QStringLiteral("BEGIN"));
    bindAll(m_header, inOrder(invs, headerFields(doc)));
    m_raw.step(m_header);
    // Reset so the statement can run again; its bindings stay until rebound.
    sqlite3_reset(m_header);
    for (int line = 1; line <= lines; ++line) {
        bindAll(m_line, inOrder(dtl, lineFields(doc, line)));
        m_raw.step(m_line);
        sqlite3_reset(m_line);
    }
    // Stock moves come after all the inserts: one find and one update per line, each product's
    // on-hand passed through lessOne.
    for (int line = 1; line <= lines; ++line)
        moveStock(m_raw, m_findProduct, m_stock, m_onHandColumn, lineProductCode(doc, line), lessOne);
    m_raw.exec(QStringLiteral("COMMIT"));
    return msSince(t);
}

} // namespace qvn::bench
