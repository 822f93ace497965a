// The data-bound grid (TableModel with a QTableView linked to the table) over a customer table of
// 10,000, 100,000 and 1,000,000 rows, in process and over a loopback qvnserver, as a user with a
// large company meets it:
//   1. opening the table on its name index with the grid attached, and the first screen drawn
//   2. a nearest-key search for a name in the middle of the order, and the screen drawn
//   3. editing the record found and saving it with the grid attached, and the screen drawn
// Each figure is the median of several runs; the ratio is each size's figure against the one at
// 10,000 rows (target: at most 1.5, the grid's cost flat in the table's size), and at 1,000,000
// rows in process a figure under 50 ms.

#include "common/BenchCommon.h"

#include "platform/db/Collation.h"
#include "platform/db/LocalEngine.h"
#include "platform/db/TableFile.h"
#include "platform/remote/RemoteEngine.h"
#include "platform/ui/TableModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace qvn;
using namespace qvn::bench;
using namespace qvn::db;

namespace {

const int kSizes[] = {sized(10000, 200), sized(100000, 300), sized(1000000, 400)};
const int kRuns = sized(21, 1);

const char *const kFirst[] = {"Acme",    "Baker", "Central", "Delta", "Eastern", "Fair",   "Global", "Harbor",
                              "Island",  "Jade",  "Kent",    "Lake",  "Metro",   "North",  "Oak",    "Pine",
                              "Quality", "River", "Summit",  "Tri",   "Union",   "Valley", "West",   "York"};
const char *const kSecond[] = {"Books", "Builders", "Electric", "Farms",  "Foods",   "Hardware", "Motors",
                               "Paper", "Partners", "Services", "Supply", "Systems", "Tools",    "Trading"};

TableDef customersDef()
{
    TableDef t;
    t.name = QStringLiteral("Customer");
    t.fields = {{QStringLiteral("CustNo"), 10, false},  {QStringLiteral("CustName"), 40, false},
                {QStringLiteral("City"), 30, false},    {QStringLiteral("Phone"), 20, false},
                {QStringLiteral("Balance"), 12, false}, {QStringLiteral("Notes"), 60, false}};
    t.indexes = {{QStringLiteral("cname"), {QStringLiteral("CustName")}, false, false},
                 {QStringLiteral("cno"), {QStringLiteral("CustNo")}, true, true}};
    return t;
}

// Names spread over the whole order: a word, a second word and a number, drawn by a permutation.
QString customerName(int i, int size)
{
    const qint64 p = qint64(i) * 7919 % size;
    return QStringLiteral("%1 %2 %3")
        .arg(QLatin1String(kFirst[p % 24]), QLatin1String(kSecond[(p / 24) % 14]))
        .arg(p, 7, 10, QLatin1Char('0'));
}

// Makes the table with its rows, written straight into the table file (an engine would take
// minutes for a million).
void makeTable(const QString &folder, int size)
{
    if (QFile::exists(folder + QStringLiteral("/Customer.FF2")))
        return;
    std::printf("Making a customer table of %d rows in %s ...\n", size, qPrintable(folder));
    std::fflush(stdout);
    createDatabase(folder, QList<TableDef>{customersDef()} + userTables(), userRecords());
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(folder + QStringLiteral("/Customer.FF2")).constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open the new table file");
    detail::registerCollation(db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Customer(CustNo, CustName, City, Phone, Balance, Notes) VALUES(?1, ?2, ?3, ?4, "
                       "?5, ?6)",
                       -1, &st, nullptr);
    for (int i = 0; i < size; ++i) {
        const QByteArray values[] = {
            QByteArray::number(100000 + i),   customerName(i, size).toUtf8(),
            QByteArrayLiteral("Springfield"), QByteArray("(217) 555-") + QByteArray::number(i % 10000),
            QByteArrayLiteral("0.00"),        QByteArrayLiteral("Deliveries before noon; call ahead.")};
        for (int v = 0; v < 6; ++v)
            sqlite3_bind_text(st, v + 1, values[v].constData(), int(values[v].size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_close(db);
}

// A grid as a manager window has one: the table on its name index, the model, a view.
struct Grid {
    explicit Grid(Engine *engine) : db(engine), table(&db, QStringLiteral("Customer"))
    {
        table.setIndexName(QStringLiteral("cname"));
        table.open();
        model = std::make_unique<ui::TableModel>(&table, QList<ui::TableColumn>{{QStringLiteral("CustName"), {}},
                                                                                {QStringLiteral("CustNo"), {}},
                                                                                {QStringLiteral("City"), {}},
                                                                                {QStringLiteral("Balance"), {}}});
        view.resize(900, 600);
        link = std::make_unique<ui::TableViewLink>(&view, model.get());
    }
    // Draws the screen, as the view does when the event loop gets to it.
    void draw() { g_sink += quint64(view.grab().width()); }

    Database db;
    Table table;
    std::unique_ptr<ui::TableModel> model;
    QTableView view;
    std::unique_ptr<ui::TableViewLink> link;
};

// Keys in the middle of the order: the middle words, with a number.
QString middleKey(int run)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(kFirst[10 + run % 4]), QLatin1String(kSecond[run % 14]));
}

struct Figures {
    double open = 0;
    double seek = 0;
    double save = 0;
};

Figures measureGrid(Engine &engine)
{
    std::vector<double> open;
    std::vector<double> seek;
    std::vector<double> save;
    for (int run = 0; run <= kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        Grid grid(&engine);
        grid.draw();
        const double opened = msSince(t);

        t.restart();
        grid.table.setKey();
        grid.table.fieldByName(QStringLiteral("CustName")).setAsString(middleKey(run));
        grid.table.gotoNearest();
        grid.draw();
        const double sought = msSince(t);

        t.restart();
        grid.table.edit();
        grid.table.fieldByName(QStringLiteral("Balance")).setAsString(QString::number(run) + QStringLiteral(".00"));
        grid.table.post();
        grid.draw();
        const double saved = msSince(t);
        if (run > 0) { // the first run warms up
            open.push_back(opened);
            seek.push_back(sought);
            save.push_back(saved);
        }
    }
    return {median(open), median(seek), median(save)};
}

} // namespace

const BenchUsage kUsage{
    .measures = "The data-bound grid over a customer table of 10,000, 100,000 and 1,000,000 rows, in process and over "
                "a loopback qvnserver: opening it with the first screen drawn, a nearest-key search and an edit saved, "
                "each size against 10,000 rows (target: at most 1.5), and in process at 1,000,000 rows under 50 ms.",
    .options = {kServerOption},
    .operand = kTablesFolder,
};

int main(int argc, char *argv[])
{
    const ServerBenchArguments args = serverBenchArguments(kUsage, benchArguments(argc, argv),
                                                           QStringLiteral(QVN_SERVER_PROGRAM));
    if (args.line.exitCode)
        return *args.line.exitCode;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString &program = args.program;
    const QString &base = args.folder;
    return runReportingErrors([&] {
        std::vector<std::pair<Figures, Figures>> figures; // in process, over loopback
        for (int size : kSizes) {
            const QString folder = base + QStringLiteral("/grid%1").arg(size);
            QDir().mkpath(folder);
            makeTable(folder, size);
            Figures local;
            {
                LocalEngine engine(folder);
                local = measureGrid(engine);
            }
            ServerProcess server(program, folder);
            std::unique_ptr<remote::RemoteEngine> engine = remote::RemoteEngine::forServer(server.endpoint());
            logInForBench(*engine);
            figures.push_back({local, measureGrid(*engine)});
        }

        std::printf("\nThe grid over a table of 10,000 to 1,000,000 rows (medians of %d runs, ms; ratio = against "
                    "10,000 rows, target <= 1.50; in process at 1,000,000 rows target < 50 ms)\n\n",
                    kRuns);
        std::printf("%-42s %10s %10s %10s %7s %7s\n", "", "10,000", "100,000", "1,000,000", "ratio", "ratio");
        bool allMet = true;
        auto line = [&](const char *what, bool remote, double Figures::*field) {
            double v[3];
            for (int i = 0; i < 3; ++i)
                v[i] = (remote ? figures[i].second : figures[i].first).*field;
            const double r1 = v[1] / v[0];
            const double r2 = v[2] / v[0];
            const bool met = r1 <= 1.5 && r2 <= 1.5 && (remote || v[2] < 50);
            allMet = allMet && met;
            std::printf("%-42s %10.3f %10.3f %10.3f %7.2f %7.2f%s\n", what, v[0], v[1], v[2], r1, r2,
                        met ? "" : "  over target");
        };
        line("open and first screen, in process", false, &Figures::open);
        line("seek to a middle key, in process", false, &Figures::seek);
        line("edit and save with the grid, in process", false, &Figures::save);
        line("open and first screen, over loopback", true, &Figures::open);
        line("seek to a middle key, over loopback", true, &Figures::seek);
        line("edit and save with the grid, over loopback", true, &Figures::save);
        std::printf("\n%s\n", allMet ? "Every target is met." : "Some figures are over their target.");
    });
}
