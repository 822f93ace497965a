// The table engine against raw SQLite, side by side in one run, on two copies of the same
// company tables (same table files, same indexes, same key collation):
//   1. posting a document: 1 header, 99 lines and 99 stock updates in one transaction
//   2. opening a 100,000-row table on an index and reading its first 30 rows
//   3. 1,000 nearest-key seeks on that table
//   4. a scan of its 100,000 rows in index order
// Raw SQLite runs the same statements, prepared, in one transaction where there is one, and
// reads every column of every row it gets (the engine delivers whole records). Each figure is
// the median of several runs; the ratio is engine / raw SQLite (target: at most 1.5).
//
// Usage: qvn_bench_engine [--case post|open|seek|scan] [folder]
//   folder: where the two copies of the tables are made (default: a temporary folder); a folder
//   that already holds them from an earlier run is used as it is. --case runs one case only
//   (for profiling).

#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/LocalEngine.h"
#include "platform/db/Schema.h"
#include "platform/db/Table.h"
#include "platform/db/TableFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace qvn::db;

namespace {

constexpr int kCustomers = 100000;
constexpr int kProducts = 1000;
constexpr int kLines = 99;
constexpr int kSeeks = 1000;
constexpr int kFirstRows = 30;

constexpr int kPostRuns = 15;
constexpr int kOpenRuns = 40;
constexpr int kSeekRuns = 5;
constexpr int kScanRuns = 5;

quint64 g_sink = 0; // keeps the compiler from dropping reads

const char *const kWords1[] = {"Acme", "baker", "Central", "delta", "Eastern", "fair", "Global", "harbor",
                               "Island", "jade", "Kent", "lake", "Metro", "north", "Oak", "pine",
                               "Quality", "river", "Summit", "tri", "Union", "valley", "West", "york"};
const char *const kWords2[] = {"Supply", "services", "Trading", "farms", "Motors", "foods", "Electric",
                               "builders", "Paper", "systems", "Hardware", "partners", "Tools", "books"};

QString customerName(int i)
{
    const int p = int(qint64(i) * 7919 % kCustomers);
    return QStringLiteral("%1 %2 %3")
        .arg(QLatin1String(kWords1[p % 24]), QLatin1String(kWords2[(p / 24) % 14]))
        .arg(p, 5, 10, QLatin1Char('0'));
}

QString productCode(int i)
{
    return QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0'));
}

// Values by field name -> values in the table's field order.
QStringList inOrder(const TableDef &def, const QHash<QString, QString> &byName)
{
    QStringList out;
    for (const FieldDef &f : def.fields)
        out.append(byName.value(f.name));
    return out;
}

QHash<QString, QString> customerFields(int i)
{
    const QString no = QStringLiteral("%1A").arg(1000 + i);
    return {{QStringLiteral("CustNo"), no},
            {QStringLiteral("CustName"), customerName(i)},
            {QStringLiteral("CShortName"), customerName(i).left(10)},
            {QStringLiteral("CType"), QStringLiteral("Retail")},
            {QStringLiteral("CPayTerms"), QStringLiteral("Net 30 Days")},
            {QStringLiteral("CustAdd1"), customerName(i)},
            {QStringLiteral("CustAdd2"), QStringLiteral("%1 Main Street").arg(i % 997)},
            {QStringLiteral("CustAdd3"), QStringLiteral("Springfield, IL 62701")},
            {QStringLiteral("CustShp1"), customerName(i)},
            {QStringLiteral("CustShp2"), QStringLiteral("%1 Dock Road").arg(i % 883)},
            {QStringLiteral("CustShp3"), QStringLiteral("Springfield, IL 62702")},
            {QStringLiteral("CustPh1"), QStringLiteral("(217) 555-%1").arg(i % 10000, 4, 10, QLatin1Char('0'))},
            {QStringLiteral("CEMailAdd"), QStringLiteral("orders%1@example.com").arg(i)},
            {QStringLiteral("CNotes"), QStringLiteral("Deliveries before noon; call ahead.")},
            {QStringLiteral("CTaxed"), QStringLiteral("N")},
            {QStringLiteral("CCreditL"), QStringLiteral("5000.00")},
            {QStringLiteral("CCredHold"), QStringLiteral("N")},
            {QStringLiteral("CE1"), QStringLiteral("N")},
            {QStringLiteral("CE2"), QStringLiteral("N")},
            {QStringLiteral("CustBal"), QStringLiteral("0.00")},
            {QStringLiteral("CAgeCur"), QStringLiteral("0.00")},
            {QStringLiteral("CAge3060"), QStringLiteral("0.00")},
            {QStringLiteral("CAge6090"), QStringLiteral("0.00")},
            {QStringLiteral("CAgeOver90"), QStringLiteral("0.00")}};
}

QHash<QString, QString> productFields(int i)
{
    return {{QStringLiteral("ProdCode"), productCode(i)},
            {QStringLiteral("ProdDesc"), QStringLiteral("Product number %1, standard pack").arg(i)},
            {QStringLiteral("PPODesc"), QStringLiteral("Product number %1, standard pack").arg(i)},
            {QStringLiteral("ProdTaxed"), QStringLiteral("Y")},
            {QStringLiteral("PPOTaxed"), QStringLiteral("Y")},
            {QStringLiteral("PNoStock"), QStringLiteral("N")},
            {QStringLiteral("PNoDeplet"), QStringLiteral("N")},
            {QStringLiteral("ProdSell"), QStringLiteral("12.50")},
            {QStringLiteral("PCost"), QStringLiteral("7.25")},
            {QStringLiteral("ProdOnHand"), QStringLiteral("1000000")},
            {QStringLiteral("PLoc"), QStringLiteral("*none*")}};
}

QHash<QString, QString> headerFields(int doc)
{
    const QString num = QStringLiteral("A%1").arg(10000 + doc);
    return {{QStringLiteral("IvNum"), num},
            {QStringLiteral("IvTran"), QStringLiteral("I")},
            {QStringLiteral("IvDate"), QStringLiteral("03/14/2024")},
            {QStringLiteral("IvMM"), QStringLiteral("03")},
            {QStringLiteral("IvDD"), QStringLiteral("14")},
            {QStringLiteral("IvYY"), QStringLiteral("2024")},
            {QStringLiteral("IvSortDt"), QStringLiteral("2024/03/14")},
            {QStringLiteral("IvCustNo"), QStringLiteral("1042A")},
            {QStringLiteral("IvSName"), QStringLiteral("Acme")},
            {QStringLiteral("iulogin"), QStringLiteral("ADMIN")},
            {QStringLiteral("IvTerms"), QStringLiteral("Net 30 Days")},
            {QStringLiteral("IvSKey"), QStringLiteral("*none*")},
            {QStringLiteral("IvNet"), QStringLiteral("1237.50")},
            {QStringLiteral("IvTax"), QStringLiteral("99.00")},
            {QStringLiteral("IvTot"), QStringLiteral("1336.50")},
            {QStringLiteral("IvPaid"), QStringLiteral("0.00")},
            {QStringLiteral("IvBalDue"), QStringLiteral("1336.50")},
            {QStringLiteral("IvTaxRt"), QStringLiteral("8.00")},
            {QStringLiteral("IvPdDate"), QStringLiteral(" ")},
            {QStringLiteral("IvPostFlg"), QStringLiteral(" ")},
            {QStringLiteral("iagedays"), QStringLiteral("0")},
            {QStringLiteral("IvShip1"), QStringLiteral("Acme Supply")},
            {QStringLiteral("IvShip2"), QStringLiteral("12 Main Street")},
            {QStringLiteral("IvPrinted"), QStringLiteral("N")}};
}

QHash<QString, QString> lineFields(int doc, int line)
{
    const QString num = QStringLiteral("A%1").arg(10000 + doc);
    return {{QStringLiteral("DtlInvNum"), num},
            {QStringLiteral("Dtllineno"), num + QStringLiteral("%1").arg(line, 2, 10, QLatin1Char('0'))},
            {QStringLiteral("DtlDate"), QStringLiteral("2024/03/14")},
            {QStringLiteral("DtlCustNo"), QStringLiteral("1042A")},
            {QStringLiteral("DtlSName"), QStringLiteral("Acme")},
            {QStringLiteral("DtlType"), QStringLiteral("P")},
            {QStringLiteral("DtlPCode"), productCode((doc * kLines + line) % kProducts)},
            {QStringLiteral("DtlQuan"), QStringLiteral("1")},
            {QStringLiteral("DtlDesc"), QStringLiteral("Product, standard pack")},
            {QStringLiteral("DtlUnitPr"), QStringLiteral("12.50")},
            {QStringLiteral("DtlTaxed"), QStringLiteral("Y")},
            {QStringLiteral("DtlExtend"), QStringLiteral("12.50")},
            {QStringLiteral("DtlPCost"), QStringLiteral("7.25")},
            {QStringLiteral("DtlPLoc"), QStringLiteral(" ")},
            {QStringLiteral("DtlCoNum"), QStringLiteral(" ")}};
}

QString lessOne(const QString &onHand)
{
    return QString::number(onHand.toLongLong() - 1);
}

// The keys of the seeks: a word, or a word and the start of a second one, in any case.
QStringList seekKeys()
{
    QStringList keys;
    quint64 s = 12345;
    for (int i = 0; i < kSeeks; ++i) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        const quint32 r = quint32(s >> 33);
        QString k = QLatin1String(kWords1[r % 24]);
        if (r & 0x100)
            k += QLatin1Char(' ') + QString::fromLatin1(kWords2[(r >> 9) % 14]).left(int((r >> 13) % 5) + 1);
        keys.append((r & 0x10000) ? k.toUpper() : k);
    }
    return keys;
}

void makeCompany(const QString &folder)
{
    QList<NewRecord> records;
    records.reserve(kCustomers + kProducts);
    auto add = [&](const QString &table, const QHash<QString, QString> &fields) {
        NewRecord r{table, {}};
        for (auto it = fields.begin(); it != fields.end(); ++it)
            r.fields.append({it.key(), it.value()});
        records.append(r);
    };
    for (int i = 0; i < kCustomers; ++i)
        add(QStringLiteral("Customer"), customerFields(i));
    for (int i = 0; i < kProducts; ++i)
        add(QStringLiteral("Products"), productFields(i));
    createDatabase(folder, companySchema(), records);
}

// --- raw SQLite ------------------------------------------------------------------------------

[[noreturn]] void die(sqlite3 *db, const char *what)
{
    throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

class Raw {
public:
    explicit Raw(const QString &mainFile)
    {
        if (sqlite3_open_v2(QFile::encodeName(mainFile).constData(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK)
            die(m_db, "open");
        detail::registerCollation(m_db);
        exec("PRAGMA synchronous=FULL");
    }
    ~Raw()
    {
        for (sqlite3_stmt *st : m_statements)
            sqlite3_finalize(st);
        sqlite3_close_v2(m_db);
    }
    Raw(const Raw &) = delete;
    Raw &operator=(const Raw &) = delete;

    void exec(const QString &sql)
    {
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            die(m_db, "exec");
    }
    void attach(const QString &file, const QString &alias)
    {
        sqlite3_stmt *st = prepare(QStringLiteral("ATTACH ?1 AS %1").arg(alias));
        const QByteArray path = QFile::encodeName(file);
        sqlite3_bind_text(st, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE)
            die(m_db, "attach");
        exec(QStringLiteral("PRAGMA %1.synchronous=FULL").arg(alias));
    }
    sqlite3_stmt *prepare(const QString &sql)
    {
        sqlite3_stmt *st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr)
            != SQLITE_OK)
            die(m_db, "prepare");
        m_statements.push_back(st);
        return st;
    }
    bool step(sqlite3_stmt *st)
    {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            die(m_db, "step");
        return false;
    }
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
    std::vector<sqlite3_stmt *> m_statements;
};

void bindAll(sqlite3_stmt *st, const QStringList &values, int first = 1)
{
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QByteArray v = values[i].toUtf8();
        sqlite3_bind_text(st, first + int(i), v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
}

// Reads every column of the current row, as the engine hands over whole records.
void readRow(sqlite3_stmt *st)
{
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
        const unsigned char *t = sqlite3_column_text(st, i);
        g_sink += sqlite3_column_bytes(st, i) + (t ? t[0] : 0);
    }
}

QString columnList(const TableDef &def, const QString &prefix = {})
{
    QStringList cols{prefix + QStringLiteral("qvn_id")};
    for (const FieldDef &f : def.fields)
        cols.append(prefix + detail::quoteIdentifier(f.name));
    return cols.join(QLatin1String(", "));
}

QString insertSql(const TableDef &def, const QString &alias)
{
    QStringList cols;
    QStringList params;
    for (qsizetype i = 0; i < def.fields.size(); ++i) {
        cols.append(detail::quoteIdentifier(def.fields[i].name));
        params.append(QStringLiteral("?%1").arg(i + 1));
    }
    return QStringLiteral("INSERT INTO %1.%2(%3) VALUES(%4)")
        .arg(alias, detail::quoteIdentifier(def.name), cols.join(QLatin1String(", ")), params.join(QLatin1String(", ")));
}

// --- timing ----------------------------------------------------------------------------------

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs engine and raw turn about (each once to warm up first); returns the medians in ms.
std::pair<double, double> measure(int runs, const std::function<double(int)> &engine,
                                  const std::function<double(int)> &raw)
{
    engine(0);
    raw(0);
    std::vector<double> e;
    std::vector<double> r;
    for (int i = 1; i <= runs; ++i) {
        if (i % 2) {
            e.push_back(engine(i));
            r.push_back(raw(i));
        } else {
            r.push_back(raw(i));
            e.push_back(engine(i));
        }
    }
    return {median(e), median(r)};
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

struct Result {
    const char *what;
    double engine;
    double raw;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::unique_ptr<QTemporaryDir> temp;
    QString base;
    QString only;
    QStringList args = app.arguments().mid(1);
    if (args.size() >= 2 && args.first() == QLatin1String("--case")) {
        only = args[1];
        args = args.mid(2);
    }
    auto runs = [&](const char *name) { return only.isEmpty() || only == QLatin1String(name); };
    if (!args.isEmpty()) {
        base = args.first();
        QDir().mkpath(base);
    } else {
        temp = std::make_unique<QTemporaryDir>();
        base = temp->path();
    }
    const QString engineFolder = base + QStringLiteral("/engine");
    const QString rawFolder = base + QStringLiteral("/raw");
    try {
        if (!QFile::exists(engineFolder + QStringLiteral("/Customer.FF2"))
            || !QFile::exists(rawFolder + QStringLiteral("/Customer.FF2"))) {
            std::printf("Making two copies of the company tables (%d customers, %d products) in %s ...\n",
                        kCustomers, kProducts, qPrintable(base));
            std::fflush(stdout);
            makeCompany(engineFolder);
            makeCompany(rawFolder);
        }
        QDir(rawFolder).mkpath(QStringLiteral(".raw"));
        const QString rawMain = rawFolder + QStringLiteral("/.raw/main.db");

        const TableDef &invs = *companyTable(QStringLiteral("Invs"));
        const TableDef &dtl = *companyTable(QStringLiteral("idetail"));
        const TableDef &prods = *companyTable(QStringLiteral("Products"));
        const TableDef &cust = *companyTable(QStringLiteral("Customer"));
        const QStringList keys = seekKeys();

        LocalEngine engine(engineFolder);
        std::vector<Result> results;

        // 1. Post a document.
        if (runs("post")) {
            Database db(&engine);
            Table inv(&db, QStringLiteral("Invs"));
            Table lines(&db, QStringLiteral("idetail"));
            Table prod(&db, QStringLiteral("Products"));
            prod.setIndexName(QStringLiteral("PCode"));
            inv.open();
            lines.open();
            prod.open();

            Raw raw(rawMain);
            raw.attach(rawFolder + QStringLiteral("/Invs.FF2"), QStringLiteral("inv"));
            raw.attach(rawFolder + QStringLiteral("/idetail.FF2"), QStringLiteral("dtl"));
            raw.attach(rawFolder + QStringLiteral("/Products.FF2"), QStringLiteral("prod"));
            sqlite3_stmt *insHeader = raw.prepare(insertSql(invs, QStringLiteral("inv")));
            sqlite3_stmt *insLine = raw.prepare(insertSql(dtl, QStringLiteral("dtl")));
            sqlite3_stmt *findProd = raw.prepare(
                QStringLiteral("SELECT %1 FROM prod.Products INDEXED BY %2 WHERE %3 = ?1 ORDER BY %3, qvn_id LIMIT 1")
                    .arg(columnList(prods), detail::indexSqlName(QStringLiteral("PCode")),
                         detail::trimColumnName(QStringLiteral("ProdCode"))));
            sqlite3_stmt *updProd = raw.prepare(
                QStringLiteral("UPDATE prod.Products SET ProdOnHand = ?1 WHERE qvn_id = ?2"));
            const int onHandColumn = 1 + int(std::find_if(prods.fields.begin(), prods.fields.end(),
                                                            [](const FieldDef &f) { return f.name == QLatin1String("ProdOnHand"); })
                                             - prods.fields.begin());

            auto enginePost = [&](int doc) {
                QElapsedTimer t;
                t.start();
                db.startTransaction();
                inv.append();
                const QHash<QString, QString> h = headerFields(doc);
                for (auto it = h.begin(); it != h.end(); ++it)
                    inv.fieldByName(it.key()).setAsString(it.value());
                inv.post();
                for (int line = 1; line <= kLines; ++line) {
                    lines.append();
                    const QHash<QString, QString> l = lineFields(doc, line);
                    for (auto it = l.begin(); it != l.end(); ++it)
                        lines.fieldByName(it.key()).setAsString(it.value());
                    lines.post();
                }
                for (int line = 1; line <= kLines; ++line) {
                    prod.setKey();
                    prod.fieldByName(QStringLiteral("ProdCode")).setAsString(productCode((doc * kLines + line) % kProducts));
                    if (!prod.gotoKey())
                        throw std::runtime_error("product not found");
                    prod.edit();
                    const Field onHand = prod.fieldByName(QStringLiteral("ProdOnHand"));
                    onHand.setAsString(lessOne(onHand.asString()));
                    prod.post();
                }
                db.commit();
                return msSince(t);
            };
            auto rawPost = [&](int doc) {
                QElapsedTimer t;
                t.start();
                raw.exec(QStringLiteral("BEGIN"));
                bindAll(insHeader, inOrder(invs, headerFields(doc)));
                raw.step(insHeader);
                sqlite3_reset(insHeader);
                for (int line = 1; line <= kLines; ++line) {
                    bindAll(insLine, inOrder(dtl, lineFields(doc, line)));
                    raw.step(insLine);
                    sqlite3_reset(insLine);
                }
                for (int line = 1; line <= kLines; ++line) {
                    const QByteArray code = productCode((doc * kLines + line) % kProducts).toUtf8();
                    sqlite3_bind_text(findProd, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
                    if (!raw.step(findProd))
                        throw std::runtime_error("product not found");
                    readRow(findProd);
                    const qint64 id = sqlite3_column_int64(findProd, 0);
                    const QString onHand = QString::fromUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(findProd, onHandColumn)),
                        sqlite3_column_bytes(findProd, onHandColumn));
                    sqlite3_reset(findProd);
                    const QByteArray next = lessOne(onHand).toUtf8();
                    sqlite3_bind_text(updProd, 1, next.constData(), int(next.size()), SQLITE_TRANSIENT);
                    sqlite3_bind_int64(updProd, 2, id);
                    raw.step(updProd);
                    sqlite3_reset(updProd);
                }
                raw.exec(QStringLiteral("COMMIT"));
                return msSince(t);
            };
            const auto [e, r] = measure(kPostRuns, enginePost, rawPost);
            results.push_back({"post a document (1 header, 99 lines, 99 stock updates)", e, r});
        }

        // 2. Open the 100,000-row table on an index and read its first 30 rows.
        if (runs("open")) {
            auto engineOpen = [&](int) {
                QElapsedTimer t;
                t.start();
                auto db = std::make_unique<Database>(&engine);
                auto table = std::make_unique<Table>(db.get(), QStringLiteral("Customer"));
                table->setIndexName(QStringLiteral("cname"));
                table->open();
                for (int i = 0; i < kFirstRows && !table->eof(); ++i) {
                    g_sink += table->fieldByName(QStringLiteral("CustName")).asString().size();
                    table->next();
                }
                const double ms = msSince(t);
                table.reset();
                db.reset();
                return ms;
            };
            auto rawOpen = [&](int) {
                QElapsedTimer t;
                t.start();
                auto raw = std::make_unique<Raw>(rawMain);
                raw->attach(rawFolder + QStringLiteral("/Customer.FF2"), QStringLiteral("c"));
                sqlite3_stmt *st = raw->prepare(
                    QStringLiteral("SELECT %1 FROM c.Customer INDEXED BY %2 ORDER BY CustName, qvn_id LIMIT ?1")
                        .arg(columnList(cust), detail::indexSqlName(QStringLiteral("cname"))));
                sqlite3_bind_int(st, 1, kFirstRows);
                while (raw->step(st))
                    readRow(st);
                sqlite3_reset(st);
                const double ms = msSince(t);
                raw.reset();
                return ms;
            };
            const auto [e, r] = measure(only.isEmpty() ? kOpenRuns : 2000, engineOpen, rawOpen);
            results.push_back({"open a 100,000-row table on an index, read 30 rows", e, r});
        }

        // 3 and 4 on an open table (engine) and an open connection (raw).
        if (runs("seek") || runs("scan")) {
            Database db(&engine);
            Table table(&db, QStringLiteral("Customer"));
            table.setIndexName(QStringLiteral("cname"));
            table.open();
            Raw raw(rawMain);
            raw.attach(rawFolder + QStringLiteral("/Customer.FF2"), QStringLiteral("c"));
            sqlite3_stmt *seek = raw.prepare(
                QStringLiteral("SELECT %1 FROM c.Customer INDEXED BY %2 WHERE CustName >= ?1 "
                               "ORDER BY CustName, qvn_id LIMIT 1")
                    .arg(columnList(cust), detail::indexSqlName(QStringLiteral("cname"))));
            sqlite3_stmt *scan = raw.prepare(
                QStringLiteral("SELECT %1 FROM c.Customer INDEXED BY %2 ORDER BY CustName, qvn_id")
                    .arg(columnList(cust), detail::indexSqlName(QStringLiteral("cname"))));

            auto engineSeeks = [&](int) {
                QElapsedTimer t;
                t.start();
                for (const QString &k : keys) {
                    table.setKey();
                    table.fieldByName(QStringLiteral("CustName")).setAsString(k);
                    table.gotoNearest();
                    g_sink += table.fieldByName(QStringLiteral("CustNo")).asString().size();
                }
                return msSince(t);
            };
            auto rawSeeks = [&](int) {
                QElapsedTimer t;
                t.start();
                for (const QString &k : keys) {
                    const QByteArray v = k.toUtf8();
                    sqlite3_bind_text(seek, 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
                    if (raw.step(seek))
                        readRow(seek);
                    sqlite3_reset(seek);
                }
                return msSince(t);
            };
            if (runs("seek")) {
                const auto [se, sr] = measure(only.isEmpty() ? kSeekRuns : 100, engineSeeks, rawSeeks);
                results.push_back({"1,000 nearest-key seeks", se, sr});
            }

            qint64 engineRows = 0;
            qint64 rawRows = 0;
            auto engineScan = [&](int) {
                QElapsedTimer t;
                t.start();
                engineRows = 0;
                table.first();
                while (!table.eof()) {
                    g_sink += table.fieldByName(QStringLiteral("CustNo")).asString().size();
                    ++engineRows;
                    table.next();
                }
                return msSince(t);
            };
            auto rawScan = [&](int) {
                QElapsedTimer t;
                t.start();
                rawRows = 0;
                while (raw.step(scan)) {
                    readRow(scan);
                    ++rawRows;
                }
                sqlite3_reset(scan);
                return msSince(t);
            };
            if (runs("scan")) {
                const auto [ce, cr] = measure(only.isEmpty() ? kScanRuns : 20, engineScan, rawScan);
                if (engineRows != kCustomers || rawRows != kCustomers)
                    throw std::runtime_error("the scans did not see every row");
                results.push_back({"scan 100,000 rows in index order", ce, cr});
            }
        }

        std::printf("\nEngine against raw SQLite %s (medians; ratio = engine / raw, target <= 1.50)\n\n",
                    sqlite3_libversion());
        std::printf("%-56s %12s %12s %7s\n", "", "engine ms", "raw ms", "ratio");
        bool allMet = true;
        for (const Result &r : results) {
            const double ratio = r.engine / r.raw;
            allMet = allMet && ratio <= 1.5;
            std::printf("%-56s %12.3f %12.3f %7.2f%s\n", r.what, r.engine, r.raw, ratio,
                        ratio <= 1.5 ? "" : "  over target");
        }
        std::printf("\n%s\n", allMet ? "Every ratio is within the target." : "Some ratios are over the target.");
        if (g_sink == 42)
            std::printf(" ");
    } catch (const DbError &e) {
        std::fprintf(stderr, "engine error: %s\n", e.what());
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
