#pragma once

// What the bench programs share: the company tables they make, the document they post, the
// keys they seek, the workloads run through the client classes, and the timing; their command line is
// BenchCommandLine.h's.

#include "common/BenchCommandLine.h"
#include "platform/db/Backend.h"
#include "platform/db/Database.h"
#include "platform/db/Schema.h"
#include "platform/db/Table.h"
#include "platform/db/TableFile.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QProcess;

namespace qvn::db {
class Engine;
}

namespace qvn::bench {

// The quick mode (the environment variable QVN_BENCH_QUICK set, as the tests run every bench): a few rows and one
// round, so that a bench that stops working is seen, never what it measures. full, or quick in the quick mode.
bool quickMode();
int sized(int full, int quick);

inline const int kCustomers = sized(100000, 300);
inline const int kProducts = sized(1000, 100);
inline const int kLines = sized(99, 5);
inline const int kSeeks = sized(1000, 20);
inline const int kFirstRows = 30;

inline const int kPostRuns = sized(15, 1);
inline const int kOpenRuns = sized(40, 1);
inline const int kSeekRuns = sized(5, 1);
inline const int kScanRuns = sized(5, 1);

extern quint64 g_sink; // keeps the compiler from dropping reads

QString productCode(int i);
// The product a document's line takes (and whose stock it lowers).
QString lineProductCode(int doc, int line);
QString lessOne(const QString &onHand);

// One record's values by field name.
QHash<QString, QString> customerFields(int i);
QHash<QString, QString> productFields(int i);
QHash<QString, QString> headerFields(int doc);
QHash<QString, QString> lineFields(int doc, int line);

// The keys of the seeks: a word, or a word and the start of a second one, in any case.
QStringList seekKeys();

// A record of table with the values by field name, for createDatabase.
db::NewRecord record(const QString &table, const QHash<QString, QString> &fields);

// The user the benches log in as (the company asks a password).
inline constexpr char kBenchLogin[] = "ADMIN";
inline constexpr char kBenchPassword[] = "bench-pw-1";

// Makes the company tables in folder with kCustomers customers, kProducts products and the user
// kBenchLogin.
void makeCompany(const QString &folder);
// Makes a new company in folder as "qvnserver --init" makes it, kBenchLogin's password kBenchPassword hashed at the
// cost the program uses.
void makeCompanyToLogInTo(const QString &folder);

// The tables and records a folder of the bench's own tables needs so that a server lets the bench in:
// the company record (a password asked) and the user kBenchLogin.
QList<db::TableDef> userTables();
QList<db::NewRecord> userRecords();

// Logs the engine in as kBenchLogin; throws std::runtime_error when refused.
void logInForBench(db::Engine &engine);

// Makes the two copies of the company tables unless both are there from an earlier run.
void makeTwoCopies(const QString &base, const QString &first, const QString &second);
// Makes a bench's own tables with make in each of folders where the table file marker is not there from an earlier
// run, saying what it makes (what goes between the brackets of "Making the tables (...) in <folder> ...").
void makeTablesOnce(const QStringList &folders, const QString &marker, const QString &what,
                    const std::function<void(const QString &)> &make);

// The tables posting a document touches, open on one engine.
class DocumentTables {
public:
    explicit DocumentTables(qvn::db::Engine *engine);
    // Posts document doc (1 header, lines lines, lines stock updates) in one transaction;
    // returns the time taken in ms.
    double post(int doc, int lines = kLines);
    // The time from the start of the last posting to its commit's request, in ms. Over a server the
    // posting's writes go out with that request (they are sent without waiting, and a posting's are
    // far fewer than a send's worth), so only from then on does the posting wait for the tables.
    double msToCommit() const { return m_msToCommit; }

private:
    qvn::db::Database m_db;
    qvn::db::Table m_inv;
    qvn::db::Table m_lines;
    qvn::db::Table m_prod;
    double m_msToCommit = 0;
};

// Opens Customer on its name index and reads the first kFirstRows rows; returns the time in ms
// (closing is not counted). On a new session of the engine, or on an open database (a warm
// session).
double openAndReadFirstRows(qvn::db::Engine &engine);
double openAndReadFirstRows(qvn::db::Database &database);
// The customer table open on its name index, for the seeks and the scan.
struct OpenCustomers {
    explicit OpenCustomers(qvn::db::Engine *engine);
    qvn::db::Database db;
    qvn::db::Table table;
};
// One nearest-key seek per key on an open customer table; returns the time in ms.
double nearestSeeks(qvn::db::Table &table, const QStringList &keys);
// Reads every row of an open customer table in index order, counting them in rows; returns the
// time in ms.
double scanInOrder(qvn::db::Table &table, qint64 &rows);

double median(std::vector<double> v);
// Prints the ratio of a side to raw SQLite doing the same work, and whether it meets its target (at most 3 unless
// another is given).
void printRatio(double ratio, double target = 3.0);
double msSince(const QElapsedTimer &t);

// Runs both sides turn about (each once to warm up first); returns the medians in ms.
std::pair<double, double> measure(int runs, const std::function<double(int)> &first,
                                  const std::function<double(int)> &second);
// The same, as pairs: each pair runs both sides back to back, which side first alternating from pair to pair, so
// what the machine does meanwhile weighs on both sides of a pair alike. The ratio is the median of the pairs'
// ratios (first / second).
struct PairedFigures {
    double first = 0;  // median, ms
    double second = 0; // median, ms
    double ratio = 0;
};
PairedFigures measurePairs(int pairs, const std::function<double(int)> &first,
                           const std::function<double(int)> &second);

// A qvnserver process serving folder on 127.0.0.1 (a port the system picks), stopped with
// SIGTERM when the object goes.
class ServerProcess {
public:
    ServerProcess(const QString &program, const QString &folder);
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;
    QString endpoint() const { return QStringLiteral("127.0.0.1:") + m_port; }
    qint64 pid() const;

private:
    std::unique_ptr<QProcess> m_process;
    QString m_port;
};

// Runs the bench body, reporting an error on stderr; returns the exit code.
int runReportingErrors(const std::function<void()> &body);

} // namespace qvn::bench
