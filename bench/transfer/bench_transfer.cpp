// The customer import of a 50,000-line CSV file against the floor: the sqlite3 library doing what the sqlite3
// shell's ".import" does (the file read and split into fields, one prepared INSERT a line, all in one transaction)
// into the same table with its indexes. The shell itself cannot be the floor: the indexes of the table files
// compare with the engine's own collation, which only a program that registers it can write.
//
// - Ours: the file read and split as the import dialog does it (ReadImportFile), then imported by the import's
//   rules (ImportParties: the numbers drawn from the counter, names on file extended, cuts noted, stretches
//   committed) through a qvnserver on 127.0.0.1.
// - The floor: the same file's lines inserted into Customer.FF2 by raw SQLite.
//
// Each run starts from a fresh copy of the same company (no customers), so every run does the same work; the
// copies and the server's start are not timed. The two sides run turn about, and the ratio printed is the median
// of the pairs' ratios, ours over the floor (target: at most 3), on the disk and on tmpfs.

#include "common/BenchCommon.h"
#include "common/RawSqlite.h"

#include "platform/db/TableFile.h"
#include "platform/remote/RemoteEngine.h"
#include "transfer/ImportLine.h"
#include "transfer/PartyTransfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace qvn::bench;
using namespace qvn::db;

namespace {

const int kImportLines = sized(50000, 300);
const int kPairs = sized(5, 1);

// The fields a line fills, by the import grid's position.
const char *const kGridFields[] = {"CustName", "CustNo",   "CustAdd1", "CustAdd2", "CustAdd3",   "CustAdd4",
                                   "CustShp1", "CustShp2", "CustShp3", "CustShp4", "CustPh1",    "CustPh2",
                                   "CType",    "CShortName", "MLSC",   "CEMailAdd"};

// A customer list as another program exports it: no numbers (they are drawn), a quoted name now and then.
void writeCsv(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the CSV file");
    QByteArray out;
    for (int i = 0; i < kImportLines; ++i) {
        const QString name = i % 10 == 0 ? QStringLiteral("\"Imported, Customer %1\"").arg(i)
                                         : QStringLiteral("Imported-customer-%1").arg(i);
        out += QStringLiteral("%1,,\"%2 Main Street\",\"Springfield, IL 62701\",,,\"Dock %3\",\"%4 Dock Road\","
                              "\"Springfield, IL 62702\",,(217)555-%5,,Retail,,M%6,orders%7@example.com\r\n")
                   .arg(name)
                   .arg(i % 997)
                   .arg(i % 13)
                   .arg(i % 883)
                   .arg(i % 10000, 4, 10, QLatin1Char('0'))
                   .arg(i % 7)
                   .arg(i)
                   .toUtf8();
    }
    f.write(out);
}

void makeCompany(const QString &folder)
{
    QList<NewRecord> records = userRecords();
    records << record(QStringLiteral("ccounter"), {{QStringLiteral("Ncnum"), QStringLiteral("1000")}});
    createDatabase(folder, companySchema(), records);
}

// A fresh copy of the company (its table files, and the server's key once a server made one).
void copyCompany(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList(QDir::Files))
        if (!QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name))
            throw std::runtime_error("cannot copy the company");
}

// A line's fields as the shell's CSV reader takes them (RFC 4180: quoted fields with doubled quotes).
void splitCsvLine(const char *&p, const char *end, std::vector<QByteArray> &fields)
{
    fields.clear();
    QByteArray field;
    for (;;) {
        field.clear();
        if (p < end && *p == '"') {
            ++p;
            while (p < end) {
                if (*p == '"') {
                    if (p + 1 < end && p[1] == '"') {
                        field += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                field += *p++;
            }
        }
        while (p < end && *p != ',' && *p != '\n' && *p != '\r')
            field += *p++;
        fields.push_back(field);
        if (p < end && *p == ',') {
            ++p;
            continue;
        }
        while (p < end && (*p == '\r' || *p == '\n'))
            ++p;
        return;
    }
}

// The floor: the file inserted into the table in one transaction; returns the time in ms.
double floorImport(const QString &folder, const QString &csv)
{
    const TableDef &def = *companyTable(QStringLiteral("Customer"));
    Raw raw(folder + QStringLiteral("/Customer.FF2"));
    std::vector<int> positions; // the statement's parameter of each grid position
    for (const char *field : kGridFields)
        positions.push_back(columnOf(def, field));
    sqlite3_stmt *insert = raw.prepare(insertSql(def, QStringLiteral("main")));
    QElapsedTimer t;
    t.start();
    QFile f(csv);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the CSV file");
    const QByteArray text = f.readAll();
    raw.exec(QStringLiteral("BEGIN"));
    const char *p = text.constData();
    const char *end = p + text.size();
    std::vector<QByteArray> fields;
    while (p < end) {
        splitCsvLine(p, end, fields);
        for (int i = 0; i < int(def.fields.size()); ++i)
            sqlite3_bind_text(insert, i + 1, "", 0, SQLITE_STATIC);
        for (size_t i = 0; i < fields.size() && i < positions.size(); ++i)
            sqlite3_bind_text(insert, positions[i], fields[i].constData(), int(fields[i].size()), SQLITE_TRANSIENT);
        raw.step(insert);
        sqlite3_reset(insert);
    }
    raw.exec(QStringLiteral("COMMIT"));
    return msSince(t);
}

// Ours: the file read and imported through a server on the folder; returns the time in ms.
double ourImport(const QString &program, const QString &folder, const QString &csv)
{
    ServerProcess server(program, folder);
    std::unique_ptr<qvn::remote::RemoteEngine> remote = qvn::remote::RemoteEngine::forServer(server.endpoint());
    logInForBench(*remote);
    Database db(remote.get());
    db.open();
    PartyImportOptions options;
    options.userId = QStringLiteral("A");
    options.defaultTerms = QStringLiteral("Net 30 Days");
    QElapsedTimer t;
    t.start();
    const ImportFile file = ReadImportFile(csv);
    if (!file.ok)
        throw std::runtime_error("the import could not read the CSV file");
    const ImportReport r = ImportParties(db, file.records, options, CustomerTransfer());
    const double ms = msSince(t);
    if (r.added != kImportLines)
        throw std::runtime_error("the import stored another number of customers");
    return ms;
}

struct Figures {
    double ours = 0;
    double floor = 0;
    double ratio = 0;
};

// Pairs of runs on fresh copies in folder, the sides turn about (the first pair warms up and is not counted).
Figures measurePlace(const QString &program, const QString &folder)
{
    const QString base = folder + QStringLiteral("/base");
    const QString work = folder + QStringLiteral("/work");
    const QString csv = folder + QStringLiteral("/customers.csv");
    if (!QFile::exists(base + QStringLiteral("/Customer.FF2")))
        makeCompany(base);
    writeCsv(csv);
    std::vector<double> ours, floors, ratios;
    for (int pair = 0; pair <= kPairs; ++pair) {
        double a = 0, b = 0;
        for (int side = 0; side < 2; ++side) {
            copyCompany(base, work);
            if ((side == 0) == (pair % 2 == 0))
                a = ourImport(program, work, csv);
            else
                b = floorImport(work, csv);
        }
        if (pair == 0)
            continue;
        ours.push_back(a);
        floors.push_back(b);
        ratios.push_back(a / b);
    }
    QDir(work).removeRecursively();
    return {median(ours), median(floors), median(ratios)};
}

} // namespace

const BenchUsage kUsage{
    .measures = "The customer import of a 50,000-line CSV file through a loopback qvnserver, against raw SQLite doing "
                "what the sqlite3 shell's .import does into the same table and indexes, on the disk and on tmpfs "
                "(target: at most 3).",
    .options = {kServerOption,
                {"--tmpfs", "folder", "the folder on tmpfs (default: a new folder in /dev/shm, removed at the end)"}},
    .operand = {"disk folder", "the folder on the disk (default: a temporary folder, removed at the end)"},
    .missedTargetFails = true,
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const ServerBenchArguments server = serverBenchArguments(kUsage, app.arguments(),
                                                             QStringLiteral(QVN_SERVER_PROGRAM));
    if (server.line.exitCode)
        return *server.line.exitCode;
    QTemporaryDir ownTmpfs(QStringLiteral("/dev/shm/qvn_bench_transfer-XXXXXX"));
    const QString tmpfs = server.line.value(QStringLiteral("--tmpfs"), ownTmpfs.path());
    return runReportingErrors([&] {
        std::printf("customer import of a %d-line CSV file, %d pairs of runs turn about\n", kImportLines, kPairs);
        bool met = true;
        for (const auto &[place, folder] : {std::pair{"disk", server.folder}, std::pair{"tmpfs", tmpfs}}) {
            QDir().mkpath(folder);
            const Figures f = measurePlace(server.program, folder);
            std::printf("on %s (%s)\n", place, qPrintable(folder));
            std::printf("  import on a loopback qvnserver:                   %9.2f ms (median)\n", f.ours);
            std::printf("  raw SQLite as .import (one INSERT a line, one commit): %9.2f ms (median)\n", f.floor);
            printRatio(f.ratio);
            met = met && f.ratio <= 3.0;
        }
        // A quick run only shows that the bench works; its few rows measure nothing.
        if (!quickMode() && !met)
            throw std::runtime_error("target not met");
    });
}
