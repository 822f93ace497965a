// The remote engine (requests over TCP to a qvnserver process on 127.0.0.1) against the
// engine in process, side by side in one run, through the client classes (Database, Table),
// on two copies of the same company tables:
//   1. posting a document: 1 header, 99 lines and 99 stock updates in one transaction
//   2. opening a 100,000-row table on an index and reading its first 30 rows
//   3. 1,000 nearest-key seeks on that table
//   4. a scan of its 100,000 rows in index order
// Each figure is the median of several runs; the ratio is remote / in process (targets:
// posting and opening at most 3).
//
// Usage: qvn_bench_remote [--server <qvnserver program>] [folder]
//   folder: where the two copies of the tables are made (default: a temporary folder); a
//   folder that already holds them from an earlier run is used as it is.

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/LocalEngine.h"
#include "platform/db/Schema.h"
#include "platform/db/Table.h"
#include "platform/db/TableFile.h"
#include "platform/remote/RemoteEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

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

QHash<QString, QString> customerFields(int i)
{
    return {{QStringLiteral("CustNo"), QStringLiteral("%1A").arg(1000 + i)},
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
            {QStringLiteral("CustBal"), QStringLiteral("0.00")}};
}

QHash<QString, QString> productFields(int i)
{
    return {{QStringLiteral("ProdCode"), productCode(i)},
            {QStringLiteral("ProdDesc"), QStringLiteral("Product number %1, standard pack").arg(i)},
            {QStringLiteral("PPODesc"), QStringLiteral("Product number %1, standard pack").arg(i)},
            {QStringLiteral("ProdTaxed"), QStringLiteral("Y")},
            {QStringLiteral("PNoStock"), QStringLiteral("N")},
            {QStringLiteral("PNoDeplet"), QStringLiteral("N")},
            {QStringLiteral("ProdSell"), QStringLiteral("12.50")},
            {QStringLiteral("PCost"), QStringLiteral("7.25")},
            {QStringLiteral("ProdOnHand"), QStringLiteral("1000000")},
            {QStringLiteral("PLoc"), QStringLiteral("*none*")}};
}

QHash<QString, QString> headerFields(int doc)
{
    return {{QStringLiteral("IvNum"), QStringLiteral("A%1").arg(10000 + doc)},
            {QStringLiteral("IvTran"), QStringLiteral("I")},
            {QStringLiteral("IvDate"), QStringLiteral("03/14/2024")},
            {QStringLiteral("IvSortDt"), QStringLiteral("2024/03/14")},
            {QStringLiteral("IvCustNo"), QStringLiteral("1042A")},
            {QStringLiteral("IvSName"), QStringLiteral("Acme")},
            {QStringLiteral("iulogin"), QStringLiteral("ADMIN")},
            {QStringLiteral("IvTerms"), QStringLiteral("Net 30 Days")},
            {QStringLiteral("IvNet"), QStringLiteral("1237.50")},
            {QStringLiteral("IvTax"), QStringLiteral("99.00")},
            {QStringLiteral("IvTot"), QStringLiteral("1336.50")},
            {QStringLiteral("IvPaid"), QStringLiteral("0.00")},
            {QStringLiteral("IvBalDue"), QStringLiteral("1336.50")},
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
            {QStringLiteral("DtlType"), QStringLiteral("P")},
            {QStringLiteral("DtlPCode"), productCode((doc * kLines + line) % kProducts)},
            {QStringLiteral("DtlQuan"), QStringLiteral("1")},
            {QStringLiteral("DtlDesc"), QStringLiteral("Product, standard pack")},
            {QStringLiteral("DtlUnitPr"), QStringLiteral("12.50")},
            {QStringLiteral("DtlTaxed"), QStringLiteral("Y")},
            {QStringLiteral("DtlExtend"), QStringLiteral("12.50")},
            {QStringLiteral("DtlPCost"), QStringLiteral("7.25")}};
}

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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Runs both sides turn about (each once to warm up first); returns the medians in ms.
std::pair<double, double> measure(int runs, const std::function<double(Engine &, int)> &work, Engine &remote,
                                  Engine &local)
{
    work(remote, 0);
    work(local, 0);
    std::vector<double> r;
    std::vector<double> l;
    for (int i = 1; i <= runs; ++i) {
        if (i % 2) {
            r.push_back(work(remote, i));
            l.push_back(work(local, i));
        } else {
            l.push_back(work(local, i));
            r.push_back(work(remote, i));
        }
    }
    return {median(r), median(l)};
}

// The qvnserver process serving the remote copy; stopped with SIGTERM at the end.
class Server {
public:
    Server(const QString &program, const QString &folder)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, {folder, QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                                  QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--discovery-port"),
                                  QStringLiteral("off"), QStringLiteral("--single-user"), QStringLiteral("off")});
        QElapsedTimer t;
        t.start();
        while (!m_process.canReadLine()) {
            if (t.elapsed() > 30000 || m_process.state() == QProcess::NotRunning)
                throw std::runtime_error("qvnserver did not start");
            m_process.waitForReadyRead(100);
        }
        const QString line = QString::fromLocal8Bit(m_process.readLine());
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("TCP port (\\d+)")).match(line);
        if (!m.hasMatch())
            throw std::runtime_error("qvnserver named no port");
        m_port = m.captured(1);
    }
    ~Server()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(15000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    QString endpoint() const { return QStringLiteral("127.0.0.1:") + m_port; }

private:
    QProcess m_process;
    QString m_port;
};

struct Result {
    const char *what;
    double remote;
    double local;
    double target; // 0: none
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString program = QStringLiteral(QVN_SERVER_PROGRAM);
    if (args.size() >= 2 && args.first() == QLatin1String("--server")) {
        program = args[1];
        args = args.mid(2);
    }
    std::unique_ptr<QTemporaryDir> temp;
    QString base;
    if (!args.isEmpty()) {
        base = args.first();
        QDir().mkpath(base);
    } else {
        temp = std::make_unique<QTemporaryDir>();
        base = temp->path();
    }
    const QString localFolder = base + QStringLiteral("/local");
    const QString remoteFolder = base + QStringLiteral("/remote");
    try {
        if (!QFile::exists(localFolder + QStringLiteral("/Customer.FF2"))
            || !QFile::exists(remoteFolder + QStringLiteral("/Customer.FF2"))) {
            std::printf("Making two copies of the company tables (%d customers, %d products) in %s ...\n",
                        kCustomers, kProducts, qPrintable(base));
            std::fflush(stdout);
            makeCompany(localFolder);
            makeCompany(remoteFolder);
        }
        Server server(program, remoteFolder);
        LocalEngine local(localFolder);
        std::unique_ptr<qvn::remote::RemoteEngine> remote = qvn::remote::RemoteEngine::forServer(server.endpoint());
        remote->connectNow();
        const QStringList keys = seekKeys();
        std::vector<Result> results;

        // 1. Post a document. Each side posts its own run of documents (numbered apart).
        {
            struct Side {
                std::unique_ptr<Database> db;
                std::unique_ptr<Table> inv, lines, prod;
            };
            QHash<Engine *, std::shared_ptr<Side>> sides;
            for (Engine *e : {static_cast<Engine *>(remote.get()), static_cast<Engine *>(&local)}) {
                auto s = std::make_shared<Side>();
                s->db = std::make_unique<Database>(e);
                s->inv = std::make_unique<Table>(s->db.get(), QStringLiteral("Invs"));
                s->lines = std::make_unique<Table>(s->db.get(), QStringLiteral("idetail"));
                s->prod = std::make_unique<Table>(s->db.get(), QStringLiteral("Products"));
                s->prod->setIndexName(QStringLiteral("PCode"));
                s->inv->open();
                s->lines->open();
                s->prod->open();
                sides.insert(e, s);
            }
            auto post = [&](Engine &e, int doc) {
                Side &s = *sides.value(&e);
                QElapsedTimer t;
                t.start();
                s.db->startTransaction();
                s.inv->append();
                const QHash<QString, QString> h = headerFields(doc);
                for (auto it = h.begin(); it != h.end(); ++it)
                    s.inv->fieldByName(it.key()).setAsString(it.value());
                s.inv->post();
                for (int line = 1; line <= kLines; ++line) {
                    s.lines->append();
                    const QHash<QString, QString> l = lineFields(doc, line);
                    for (auto it = l.begin(); it != l.end(); ++it)
                        s.lines->fieldByName(it.key()).setAsString(it.value());
                    s.lines->post();
                }
                for (int line = 1; line <= kLines; ++line) {
                    s.prod->setKey();
                    s.prod->fieldByName(QStringLiteral("ProdCode")).setAsString(productCode((doc * kLines + line) % kProducts));
                    if (!s.prod->gotoKey())
                        throw std::runtime_error("product not found");
                    s.prod->edit();
                    const Field onHand = s.prod->fieldByName(QStringLiteral("ProdOnHand"));
                    onHand.setAsString(QString::number(onHand.asString().toLongLong() - 1));
                    s.prod->post();
                }
                s.db->commit();
                return msSince(t);
            };
            const auto [r, l] = measure(kPostRuns, post, *remote, local);
            results.push_back({"post a document (1 header, 99 lines, 99 stock updates)", r, l, 3.0});
        }

        // 2. Open the 100,000-row table on an index and read its first 30 rows.
        {
            auto open = [&](Engine &e, int) {
                QElapsedTimer t;
                t.start();
                auto db = std::make_unique<Database>(&e);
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
            const auto [r, l] = measure(kOpenRuns, open, *remote, local);
            results.push_back({"open a 100,000-row table on an index, read 30 rows", r, l, 3.0});
        }

        // 3 and 4 on an open table.
        {
            QHash<Engine *, std::shared_ptr<Database>> dbs;
            QHash<Engine *, std::shared_ptr<Table>> tables;
            for (Engine *e : {static_cast<Engine *>(remote.get()), static_cast<Engine *>(&local)}) {
                auto db = std::make_shared<Database>(e);
                auto table = std::make_shared<Table>(db.get(), QStringLiteral("Customer"));
                table->setIndexName(QStringLiteral("cname"));
                table->open();
                dbs.insert(e, db);
                tables.insert(e, table);
            }
            auto seeks = [&](Engine &e, int) {
                Table &table = *tables.value(&e);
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
            const auto [sr, sl] = measure(kSeekRuns, seeks, *remote, local);
            results.push_back({"1,000 nearest-key seeks", sr, sl, 0});

            auto scan = [&](Engine &e, int) {
                Table &table = *tables.value(&e);
                QElapsedTimer t;
                t.start();
                qint64 rows = 0;
                table.first();
                while (!table.eof()) {
                    g_sink += table.fieldByName(QStringLiteral("CustNo")).asString().size();
                    ++rows;
                    table.next();
                }
                if (rows != kCustomers)
                    throw std::runtime_error("a scan did not see every row");
                return msSince(t);
            };
            const auto [cr, cl] = measure(kScanRuns, scan, *remote, local);
            results.push_back({"scan 100,000 rows in index order", cr, cl, 0});
            tables.clear();
            dbs.clear();
        }

        // The cost of one round trip, for reading the figures above.
        {
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < 2000; ++i)
                g_sink += quint64(remote->clientCount());
            std::printf("\nOne round trip (a client count request): %.1f microseconds\n", msSince(t) * 1000.0 / 2000);
        }

        std::printf("\nRemote engine over loopback qvnserver against the engine in process "
                    "(medians; ratio = remote / in process)\n\n");
        std::printf("%-56s %12s %12s %7s %7s\n", "", "remote ms", "local ms", "ratio", "target");
        bool allMet = true;
        for (const Result &r : results) {
            const double ratio = r.remote / r.local;
            const bool met = r.target == 0 || ratio <= r.target;
            allMet = allMet && met;
            std::printf("%-56s %12.3f %12.3f %7.2f %7s%s\n", r.what, r.remote, r.local, ratio,
                        r.target == 0 ? "-" : qPrintable(QString::number(r.target, 'f', 2)),
                        met ? "" : "  over target");
        }
        std::printf("\n%s\n", allMet ? "Every targeted ratio is met." : "Some ratios are over their target.");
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
