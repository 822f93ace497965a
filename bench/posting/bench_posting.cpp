// Postings (1 header, 20 lines, 20 stock updates in one transaction, through the client
// classes) over a loopback qvnserver, in one run:
//   1. one client posting, then four clients posting at once, each on its own connection:
//      postings per second (target: four clients at least as many as one), the longest a posting
//      took, and the most postings of the others that finished while one waited for the tables,
//      from its writes' reaching the server to its end (target: no more than the three that can be
//      queued before it; a posting overtaken more often waited longer than the postings before it)
//   2. the same posting on a PostgreSQL server started for the run (the Debian packages' server
//      in a temporary folder on a loopback port; skipped with a message when it is not installed,
//      or when the bench was built without libpq), through libpq, one statement per round trip,
//      default durability. It reads the posting's products in one statement (WHERE "ProdCode" =
//      ANY($1), locking them) before it moves their stock one update at a time; ours has the server
//      add to each product's stock (SessionBackend::addToField), sent without waiting.
//      Its postings taken in turn with ours and raw SQLite's (below), our posting at most 1.5
//      times its time (on a quiet disk: a busy one makes both wait for their syncs, and ours has
//      more of them); and our four clients' postings per second against its four clients'
//   3. the same posting done by raw SQLite in this process (the sqlite3 library alone, on three
//      attached table files at synchronous FULL in journal mode DELETE, one transaction): what the
//      durability of an all-or-nothing commit across table files costs by itself. Timed in turn
//      with ours, over loopback and in process, and with PostgreSQL's: raw SQLite against
//      PostgreSQL, ours against raw SQLite
//   4. the syncs to disk per posting: ours and raw SQLite's counted in this process (the engine in
//      process commits as the server does), PostgreSQL's from its WAL statistics

#include "common/BenchCommon.h"
#include "common/RawSqlite.h"

#include "platform/db/LocalEngine.h"
#include "platform/db/Schema.h"
#include "platform/db/TableFile.h"
#include "platform/remote/RemoteEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#ifdef QVN_WITH_LIBPQ
#include <libpq-fe.h>
#endif

#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace qvn;
using namespace qvn::bench;
using namespace qvn::db;

namespace {

const int kLinesPerPosting = sized(20, 3);
const int kPostings = sized(150, 2); // per client
constexpr int kClients = 4;

std::atomic<qint64> g_syncs{0};
std::atomic<int> g_nextDocument{1};

} // namespace

// SQLite syncs its files through these: counting them here counts the engine's syncs.
extern "C" int fdatasync(int fd)
{
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    ++g_syncs;
    return real(fd);
}

extern "C" int fsync(int fd)
{
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    ++g_syncs;
    return real(fd);
}

namespace {

void makeFolder(const QString &folder)
{
    if (QFile::exists(folder + QStringLiteral("/Products.FF2")))
        return;
    QList<NewRecord> records;
    for (int i = 0; i < kProducts; ++i) {
        NewRecord r{QStringLiteral("Products"), {}};
        const QHash<QString, QString> fields = productFields(i);
        for (auto it = fields.begin(); it != fields.end(); ++it)
            r.fields.append({it.key(), it.value()});
        records.append(r);
    }
    // The server lets nobody in without a user to log in as.
    records += userRecords();
    createDatabase(folder, companySchema(), records);
}

// A posting client: posts a document and returns the time it took in ms.
using Poster = std::function<double(int)>;
// Set by a client of ours after each posting: the time from its start to its commit's request, in ms, when
// the posting's writes reach the server (DocumentTables::msToCommit); 0 for a client that does not say.
thread_local double t_msToCommit = 0;

struct Outcome {
    struct Posting {
        int client;
        qint64 start;  // ns on the run's clock
        qint64 queued; // when its writes reached the server, asking for the tables
        qint64 end;
        double ms() const { return double(end - start) / 1e6; }
    };
    double seconds = 0;
    std::vector<Posting> postings;

    double perSecond() const { return double(postings.size()) / seconds; }
    std::vector<double> times() const
    {
        std::vector<double> out;
        for (const Posting &p : postings)
            out.push_back(p.ms());
        return out;
    }
    double longest() const
    {
        const std::vector<double> t = times();
        return *std::max_element(t.begin(), t.end());
    }
    // The most postings of other clients that ended while one posting waited for the tables: from its
    // request for them to its end. Before that, its client builds the posting and holds nothing, and others
    // going ahead of it meanwhile did not overtake it.
    int mostOvertaken(bool fromStart = false) const
    {
        int most = 0;
        for (const Posting &p : postings) {
            const qint64 from = fromStart ? p.start : p.queued;
            int n = 0;
            for (const Posting &q : postings)
                n += q.client != p.client && q.end > from && q.end < p.end;
            most = std::max(most, n);
        }
        return most;
    }
};

// Clients posting at once, each in a thread of its own with a client of its own (made in that
// thread: a connection belongs to the thread that made it).
Outcome postAtOnce(int clients, int postings, const std::function<Poster()> &makeClient)
{
    QElapsedTimer clock;
    clock.start();
    std::vector<std::vector<Outcome::Posting>> times(clients);
    std::vector<QString> errors(clients);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    // The clients log in one after another: the server checks one password at a time for an address, within a
    // login's time limit, and the logins are not what is measured.
    std::mutex loginTurn;
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            try {
                const Poster post = [&] {
                    const std::lock_guard turn(loginTurn);
                    return makeClient();
                }();
                post(g_nextDocument++); // warms the connection up
                ++ready;
                while (!go)
                    std::this_thread::yield();
                for (int i = 0; i < postings; ++i) {
                    const qint64 start = clock.nsecsElapsed();
                    t_msToCommit = 0;
                    post(g_nextDocument++);
                    const qint64 queued = start + qint64(t_msToCommit * 1e6);
                    times[c].push_back({c, start, queued, clock.nsecsElapsed()});
                }
            } catch (const std::exception &e) {
                errors[c] = QString::fromUtf8(e.what());
                ++ready;
            }
        });
    }
    while (ready < clients)
        std::this_thread::yield();
    QElapsedTimer t;
    t.start();
    go = true;
    for (std::thread &th : threads)
        th.join();
    Outcome out;
    out.seconds = double(t.nsecsElapsed()) / 1e9;
    for (int c = 0; c < clients; ++c) {
        if (!errors[c].isEmpty())
            throw std::runtime_error(errors[c].toStdString());
        out.postings.insert(out.postings.end(), times[c].begin(), times[c].end());
    }
    return out;
}

Poster remoteClient(const QString &endpoint)
{
    auto engine = std::shared_ptr<remote::RemoteEngine>(remote::RemoteEngine::forServer(endpoint));
    logInForBench(*engine);
    auto tables = std::make_shared<DocumentTables>(engine.get());
    // The tables go before the engine they use.
    return [engine, tables](int doc) {
        const double ms = tables->post(doc, kLinesPerPosting);
        t_msToCommit = tables->msToCommit();
        return ms;
    };
}

// Postings done in process, with the syncs they make counted.
struct Counted {
    Poster post;
    qint64 syncs = 0;
    int postings = 0;
    double perPosting() const { return postings ? double(syncs) / postings : 0; }
};

Poster counting(Counted &side)
{
    return [&side](int doc) {
        const qint64 before = g_syncs;
        const double ms = side.post(doc);
        side.syncs += g_syncs - before;
        ++side.postings;
        return ms;
    };
}

// One posting of each side in turn (each side once first to warm up; the order turns each round,
// so that no side always follows the same one), so that all meet the disk as it is at the moment:
// the median of each side.
std::vector<double> inTurn(int rounds, const std::vector<Poster> &sides)
{
    for (const Poster &post : sides)
        post(g_nextDocument++);
    std::vector<std::vector<double>> times(sides.size());
    for (int round = 0; round < rounds; ++round)
        for (size_t i = 0; i < sides.size(); ++i) {
            const size_t side = (i + size_t(round)) % sides.size();
            times[side].push_back(sides[side](g_nextDocument++));
        }
    std::vector<double> out;
    for (const std::vector<double> &t : times)
        out.push_back(median(t));
    return out;
}

#ifdef QVN_WITH_LIBPQ

QString postgresProgram(const QString &name)
{
    QProcess config;
    config.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
    if (config.waitForFinished(5000) && config.exitCode() == 0) {
        const QString bin = QString::fromLocal8Bit(config.readAllStandardOutput()).trimmed();
        if (QFile::exists(bin + u'/' + name))
            return bin + u'/' + name;
    }
    const QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString path = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(*it, name);
        if (QFile::exists(path))
            return path;
    }
    return QStandardPaths::findExecutable(name);
}

// A PostgreSQL server of its own in a temporary folder, on a loopback port; stopped at the end.
class PgServer {
public:
    // Empty when it runs; else why it does not.
    QString start()
    {
        const QString initdb = postgresProgram(QStringLiteral("initdb"));
        const QString ctl = postgresProgram(QStringLiteral("pg_ctl"));
        if (initdb.isEmpty() || ctl.isEmpty())
            return QStringLiteral("the PostgreSQL server is not installed (apt install postgresql)");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        // The server refuses to run as root: it runs as the user the package made for it.
        if (::geteuid() == 0) {
            const passwd *pw = ::getpwnam("postgres");
            if (!pw)
                return QStringLiteral("running as root and there is no user postgres to run the server as");
            if (::chown(QFile::encodeName(m_dir.path()).constData(), pw->pw_uid, pw->pw_gid) != 0)
                return QStringLiteral("cannot give the temporary folder to the user postgres");
            m_asUser = {QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")};
        }
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        const QString data = m_dir.filePath(QStringLiteral("data"));
        if (!run(initdb, {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("bench"),
                          QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8")}))
            return QStringLiteral("initdb failed: ") + m_output;
        const QString options =
            QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1").arg(m_port).arg(m_dir.path());
        if (!run(ctl, {QStringLiteral("-D"), data, QStringLiteral("-l"), m_dir.filePath(QStringLiteral("log")),
                       QStringLiteral("-o"), options, QStringLiteral("-w"), QStringLiteral("start")}))
            return QStringLiteral("the server did not start: ") + m_output;
        m_ctl = ctl;
        m_data = data;
        return {};
    }
    ~PgServer()
    {
        if (!m_ctl.isEmpty())
            run(m_ctl,
                {QStringLiteral("-D"), m_data, QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("stop")});
    }
    QByteArray conninfo() const
    {
        return QStringLiteral("host=127.0.0.1 port=%1 user=bench dbname=postgres").arg(m_port).toUtf8();
    }

private:
    bool run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (m_asUser.isEmpty())
            p.start(program, args);
        else
            p.start(QStringLiteral("runuser"), m_asUser + QStringList{program} + args);
        const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        m_output = QString::fromLocal8Bit(p.readAll()).trimmed();
        return ok;
    }

    QTemporaryDir m_dir;
    QStringList m_asUser;
    quint16 m_port = 0;
    QString m_ctl;
    QString m_data;
    QString m_output;
};

class PgConnection {
public:
    explicit PgConnection(const QByteArray &conninfo) : m_conn(PQconnectdb(conninfo.constData()))
    {
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw std::runtime_error(std::string("PostgreSQL: ") + PQerrorMessage(m_conn));
    }
    ~PgConnection() { PQfinish(m_conn); }
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    void exec(const QString &sql)
    {
        PGresult *r = PQexec(m_conn, sql.toUtf8().constData());
        check(r);
    }
    qint64 number(const QString &sql)
    {
        PGresult *r = PQexec(m_conn, sql.toUtf8().constData());
        const qint64 n = PQresultStatus(r) == PGRES_TUPLES_OK ? QByteArray(PQgetvalue(r, 0, 0)).toLongLong() : -1;
        PQclear(r);
        return n;
    }
    void prepare(const char *name, const QString &sql, int params)
    {
        check(PQprepare(m_conn, name, sql.toUtf8().constData(), params, nullptr));
    }
    // Runs a prepared statement; returns its result (the caller clears it).
    PGresult *run(const char *name, const QList<QByteArray> &values)
    {
        std::vector<const char *> v;
        for (const QByteArray &b : values)
            v.push_back(b.constData());
        PGresult *r = PQexecPrepared(m_conn, name, int(v.size()), v.data(), nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
            const std::string why = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error("PostgreSQL: " + why);
        }
        return r;
    }

private:
    void check(PGresult *r)
    {
        const ExecStatusType s = PQresultStatus(r);
        const std::string why = PQresultErrorMessage(r);
        PQclear(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
            throw std::runtime_error("PostgreSQL: " + why);
    }
    PGconn *m_conn;
};

QString quoted(const QString &name)
{
    return u'"' + name + u'"';
}

// The three tables as our table files hold them: text columns, the same indexes.
void makePgTables(PgConnection &c)
{
    for (const char *name : {"Invs", "idetail", "Products"}) {
        const TableDef &def = *companyTable(QString::fromLatin1(name));
        QStringList columns{QStringLiteral("qvn_id bigserial PRIMARY KEY")};
        for (const FieldDef &f : def.fields)
            columns.append(quoted(f.name) + QStringLiteral(" text NOT NULL DEFAULT ''"));
        c.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(def.name), columns.join(QStringLiteral(", "))));
        for (const IndexDef &i : def.indexes) {
            QStringList keys;
            for (const QString &f : i.fields)
                keys.append(quoted(def.field(f)->name));
            c.exec(QStringLiteral("CREATE %1INDEX ON %2 (%3)")
                       .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), quoted(def.name),
                            keys.join(QStringLiteral(", "))));
        }
    }
    const TableDef &products = *companyTable(QStringLiteral("Products"));
    c.exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < kProducts; ++i) {
        const QHash<QString, QString> fields = productFields(i);
        QStringList names;
        QStringList values;
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            names.append(quoted(products.field(it.key())->name));
            values.append(u'\'' + it.value() + u'\'');
        }
        c.exec(QStringLiteral("INSERT INTO \"Products\" (%1) VALUES (%2)")
                   .arg(names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
    }
    c.exec(QStringLiteral("COMMIT"));
}

QString insertSql(const TableDef &def)
{
    QStringList names;
    QStringList params;
    for (qsizetype i = 0; i < def.fields.size(); ++i) {
        names.append(quoted(def.fields[i].name));
        params.append(QStringLiteral("$%1").arg(i + 1));
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quoted(def.name), names.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
}

QList<QByteArray> inOrder(const TableDef &def, const QHash<QString, QString> &byName)
{
    QList<QByteArray> out;
    for (const FieldDef &f : def.fields)
        out.append(byName.value(f.name).toUtf8());
    return out;
}

// The posting through libpq: the statements our client classes make, one per round trip (the
// stock update: the product read and locked, then written).
Poster pgClient(const QByteArray &conninfo)
{
    auto c = std::make_shared<PgConnection>(conninfo);
    const TableDef &invs = *companyTable(QStringLiteral("Invs"));
    const TableDef &dtl = *companyTable(QStringLiteral("idetail"));
    c->prepare("header", insertSql(invs), int(invs.fields.size()));
    c->prepare("line", insertSql(dtl), int(dtl.fields.size()));
    // The first record of each code, as a key search finds it: the lowest id.
    c->prepare("products",
               QStringLiteral("SELECT qvn_id, \"ProdCode\", \"ProdOnHand\" FROM \"Products\" "
                              "WHERE \"ProdCode\" = ANY($1::text[]) ORDER BY qvn_id DESC FOR UPDATE"),
               1);
    c->prepare("stock", QStringLiteral("UPDATE \"Products\" SET \"ProdOnHand\" = $1 WHERE qvn_id = $2"), 2);
    return [c, invs, dtl](int doc) {
        QElapsedTimer t;
        t.start();
        c->exec(QStringLiteral("BEGIN"));
        PQclear(c->run("header", inOrder(invs, headerFields(doc))));
        for (int line = 1; line <= kLinesPerPosting; ++line)
            PQclear(c->run("line", inOrder(dtl, lineFields(doc, line))));
        QStringList codes;
        for (int line = 1; line <= kLinesPerPosting; ++line)
            codes.append(u'"' + lineProductCode(doc, line) + u'"');
        PGresult *found = c->run("products", {(u'{' + codes.join(u',') + u'}').toUtf8()});
        QHash<QString, std::pair<QByteArray, QString>> byCode; // code -> id, stock on hand
        for (int row = 0; row < PQntuples(found); ++row)
            byCode.insert(QString::fromUtf8(PQgetvalue(found, row, 1)),
                          {PQgetvalue(found, row, 0), QString::fromUtf8(PQgetvalue(found, row, 2))});
        PQclear(found);
        for (int line = 1; line <= kLinesPerPosting; ++line) {
            const auto product = byCode.find(lineProductCode(doc, line));
            if (product == byCode.end())
                throw std::runtime_error("product not found");
            product->second = lessOne(product->second);
            PQclear(c->run("stock", {product->second.toUtf8(), product->first}));
        }
        c->exec(QStringLiteral("COMMIT"));
        return msSince(t);
    };
}

#endif

struct Line {
    QString what;
    QString value;
    QString target = {}; // empty: none
    bool met = true;
};

} // namespace

const BenchUsage kUsage{
    .measures = "Postings of 20 lines on a loopback qvnserver, one client against four at once; the same posting on a "
                "PostgreSQL server started for the run (when built with libpq and the postgresql package is "
                "installed) and by raw SQLite in process; and the syncs to disk a posting takes.",
    .options = {kServerOption},
    .operand = kTablesFolder,
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const ServerBenchArguments args = serverBenchArguments(kUsage, app.arguments(), QStringLiteral(QVN_SERVER_PROGRAM));
    if (args.line.exitCode)
        return *args.line.exitCode;
    const QString &program = args.program;
    const QString &base = args.folder;
    return runReportingErrors([&] {
        const QString served = base + QStringLiteral("/served");
        const QString local = base + QStringLiteral("/local");
        const QString rawFolder = base + QStringLiteral("/raw");
        makeFolder(served);
        makeFolder(local);
        makeFolder(rawFolder);
        std::vector<Line> lines;
        auto number = [](double v, int decimals = 1) { return QString::number(v, 'f', decimals); };

        ServerProcess server(program, served);
        const QString endpoint = server.endpoint();
        const Outcome one = postAtOnce(1, kPostings, [&] { return remoteClient(endpoint); });
        const Outcome four = postAtOnce(kClients, kPostings, [&] { return remoteClient(endpoint); });
        const double oneMedian = median(one.times());
        const double scaling = four.perSecond() / one.perSecond();
        lines.push_back({QStringLiteral("one client: postings per second (median ms each)"),
                         QStringLiteral("%1 (%2)").arg(number(one.perSecond()), number(oneMedian, 2))});
        lines.push_back({QStringLiteral("four clients at once: postings per second"), number(four.perSecond())});
        lines.push_back({QStringLiteral("four clients against one"), number(scaling, 2), QStringLiteral(">= 1.00"),
                         scaling >= 1.0});
        lines.push_back({QStringLiteral("four clients: longest posting, ms (one client's longest)"),
                         QStringLiteral("%1 (%2)").arg(number(four.longest(), 2), number(one.longest(), 2))});
        lines.push_back({QStringLiteral("four clients: most postings of others ended while one waited"),
                         QString::number(four.mostOvertaken()), QStringLiteral("<= 3"), four.mostOvertaken() <= 3});
        lines.push_back({QStringLiteral("  (while one was built and waited)"),
                         QString::number(four.mostOvertaken(true))});

#ifdef QVN_WITH_LIBPQ
        PgServer pg;
        const QString why = pg.start();
        qint64 walBefore = 0;
        if (why.isEmpty()) {
            PgConnection setup(pg.conninfo());
            makePgTables(setup);
            walBefore = setup.number(QStringLiteral("SELECT wal_sync FROM pg_stat_wal"));
        }
#else
        const QString why = QStringLiteral("built without libpq");
#endif

        // One posting of each side in turn: ours over loopback and in process, raw SQLite's, and
        // PostgreSQL's when it runs.
        LocalEngine engine(local);
        DocumentTables tables(&engine);
        RawPosting raw(rawFolder);
        Counted ourSide{[&](int doc) { return tables.post(doc, kLinesPerPosting); }};
        Counted rawSide{[&](int doc) { return raw.post(doc, kLinesPerPosting); }};
        std::vector<Poster> sides{remoteClient(endpoint), counting(ourSide), counting(rawSide)};
#ifdef QVN_WITH_LIBPQ
        if (why.isEmpty())
            sides.push_back(pgClient(pg.conninfo()));
#endif
        const std::vector<double> medians = inTurn(kPostings, sides);
        const double ours = medians[0];
        const double oursInProcess = medians[1];
        const double rawSqlite = medians[2];
        lines.push_back({QStringLiteral("syncs to disk per posting: ours, raw SQLite"),
                         QStringLiteral("%1, %2").arg(number(ourSide.perPosting()), number(rawSide.perPosting()))});
        lines.push_back(
            {QStringLiteral("one posting in turn, median ms: ours, in process, raw SQLite"),
             QStringLiteral("%1, %2, %3").arg(number(ours, 2), number(oursInProcess, 2), number(rawSqlite, 2))});
        lines.push_back(
            {QStringLiteral("ours / raw SQLite: over loopback, in process"),
             QStringLiteral("%1, %2").arg(number(ours / rawSqlite, 2), number(oursInProcess / rawSqlite, 2))});

        if (!why.isEmpty()) {
            lines.push_back({QStringLiteral("PostgreSQL comparison"), QStringLiteral("skipped: ") + why});
        } else {
#ifdef QVN_WITH_LIBPQ
            const double theirs = medians[3];
            const Outcome pgFour = postAtOnce(kClients, kPostings, [&] { return pgClient(pg.conninfo()); });
            // The statistics of a backend reach the view when it ends and a moment after (the
            // connection of the postings in turn ends with its side).
            sides.clear();
            QThread::msleep(1500);
            PgConnection stats(pg.conninfo());
            const qint64 walAfter = stats.number(QStringLiteral("SELECT wal_sync FROM pg_stat_wal"));
            const double timeRatio = ours / theirs;
            const double throughputRatio = four.perSecond() / pgFour.perSecond();
            lines.push_back({QStringLiteral("PostgreSQL's posting in turn with those (median ms)"), number(theirs, 2)});
            lines.push_back(
                {QStringLiteral("PostgreSQL four clients: postings per second"), number(pgFour.perSecond())});
            lines.push_back({QStringLiteral("our posting time against PostgreSQL's"), number(timeRatio, 2),
                             QStringLiteral("<= 1.50"), timeRatio <= 1.5});
            lines.push_back({QStringLiteral("raw SQLite / PostgreSQL"), number(rawSqlite / theirs, 2)});
            lines.push_back(
                {QStringLiteral("our four clients' throughput against PostgreSQL's"), number(throughputRatio, 2)});
            const int pgPostings = kPostings + 1 + int(pgFour.postings.size()) + kClients;
            lines.push_back({QStringLiteral("WAL syncs per posting (PostgreSQL)"),
                             walBefore < 0 || walAfter < 0 ? QStringLiteral("not reported")
                                                           : number(double(walAfter - walBefore) / pgPostings)});
#endif
        }

        std::printf("\nPostings of 1 header, %d lines and %d stock updates over loopback (%d per client)\n\n",
                    kLinesPerPosting, kLinesPerPosting, kPostings);
        bool allMet = true;
        for (const Line &l : lines) {
            allMet = allMet && l.met;
            std::printf("%-62s %18s %14s%s\n", qPrintable(l.what), qPrintable(l.value), qPrintable(l.target),
                        l.met ? "" : "  not met");
        }
        std::printf("\n%s\n", allMet ? "Every target is met." : "Some targets are not met.");
    });
}
