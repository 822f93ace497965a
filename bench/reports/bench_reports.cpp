// Every report of the wizard as the user waits for it, on a loopback qvnserver: its generator, then the viewer taking
// its rows, running its sort and sub-total pass on the first column and drawing its first screen (offscreen). Against
// its floor: the SQL a user who wanted the report from raw SQLite would run on a copy of the same table files, giving
// the same records sorted on the same column and every sum the viewer prints (RawReports.h). The company: 100,000
// invoices of three lines (300,000 lines), 50,000 customers, 20,000 products and 20,000 purchase orders of three
// lines, over one year (ReportsCompany.h).
//
// Both sides are checked against each other: the same number of records, the same groups in the same order with the
// same sums, the same month totals and the same grand total.
//
// The two sides run turn about; each report's figure is the median of the pairs' ratios (ours / floor), target at
// most 3. The viewer is closed after each View, as the user closes it before the next, so each View makes its report
// in memory the last one gave back. Then the linearity: the Sales Report's time per listed line over the whole year
// against over its first 73 days (about a fifth of the lines), each its fastest run of nine, target at most 1.2.
//
// The first View after the program starts is paid once per process, so it is measured in processes of its own: this
// program started again, with a qvnserver of its own just started, the login done and the report wizard up, times
// its first Sales Report View (the viewer made in it, as the program makes it) and then, the viewer closed each time,
// a few more, each against its floor; target: the first at most 1.3 times the later ones. The same processes give
// what the workstation's memory grows by while that first View is made and shown, target at most 300 MB, and what
// it keeps once the viewer is closed.

#include "RawReports.h"
#include "ReportsCompany.h"

#include "common/BenchCommon.h"
#include "common/RawSqlite.h"

#include "platform/remote/RemoteEngine.h"
#include "platform/sys/Memory.h"
#include "reports/ReportGenerators.h"
#include "reports/windows/RptSelect.h"
#include "reports/windows/rtreport.h"
#include "shell/common/CompanyGlobals.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace qvn::bench;
using namespace qvn::bench::reports;

namespace {

const CompanySize kSize{sized(100000, 300), sized(50000, 100), sized(20000, 100), sized(20000, 100)};
const int kPairs = sized(5, 1);
// The linearity compares one report at two sizes, each by its fastest run of nine: on a shared machine what runs
// meanwhile only ever adds time, and a median of a few runs moved the figure by a fifth from run to run.
const int kLinearityPairs = sized(9, 1);
const QDateTime kNow(QDate(2025, 1, 15), QTime(9, 30));
const QString kFrom = QStringLiteral("01/01/2024"), kTo = QStringLiteral("12/31/2024");
// About a fifth of the year's lines, for the linearity.
const QString kFifthTo = QStringLiteral("03/13/2024");
constexpr double kTarget = 3.0;
constexpr double kLinearityTarget = 1.2;
constexpr double kMemoryTargetMb = 300;
// The first View of a fresh process against the later Views of the same process; each process's first View is
// measured once, so the bench starts a few.
constexpr double kFirstViewTarget = 1.3;
const int kFirstViewRuns = sized(3, 1);
const int kLaterViews = sized(3, 1);

QString sortKey(const QString &display)
{
    return QDate::fromString(display, QStringLiteral("MM/dd/yyyy")).toString(QStringLiteral("yyyy/MM/dd"));
}

ReportRequest requestFor(const QString &from, const QString &to)
{
    ReportRequest r;
    r.fromText = from;
    r.toText = to;
    r.dateOrder = QStringLiteral("M");
    r.companyName = QStringLiteral("Bench Company");
    r.now = kNow;
    return r;
}

// What a report prints of its records: how many, the groups in their order with their sums, the months with
// theirs, the grand total. Sums as texts of their printed decimals, without thousands separators.
struct Totals {
    qsizetype records = 0;
    QStringList groups;
    QList<QStringList> groupSums;
    QStringList months;
    QList<QStringList> monthSums;
    QStringList grand;
};

// The values of an inserted row after its label, as numbers without separators.
QStringList valuesAfter(const RowCells &cells, int label)
{
    QStringList out;
    for (int c = label + 1; c < cells.size(); ++c)
        if (!cells.at(c).trimmed().isEmpty())
            out << cells.value(c).trimmed().remove(QLatin1Char(','));
    return out;
}

Totals totalsOf(const ReportSheet &sheet)
{
    Totals t;
    QString last;
    for (qsizetype r = 1; r < sheet.rows.size(); ++r) {
        const RowCells &cells = sheet.rows.at(r).cells;
        if (sheet.rows.at(r).record) {
            ++t.records;
            const QString key = cells.value(0).trimmed().left(32);
            if (t.groups.isEmpty() || key != last)
                t.groups << key;
            last = key;
            continue;
        }
        for (int c = 0; c < cells.size(); ++c) {
            if (cells.at(c) == QLatin1String("** Totals")) {
                t.groupSums << valuesAfter(cells, c);
            } else if (cells.at(c) == QLatin1String("Month Total")) {
                t.months << cells.value(c - 1).mid(1, 7);
                t.monthSums << valuesAfter(cells, c);
            } else if (cells.at(c) == QLatin1String("Grand Total")) {
                t.grand = valuesAfter(cells, c);
            } else {
                continue;
            }
            break;
        }
    }
    return t;
}

// A sum as the viewer prints it, which never writes "-0.00".
QString printed(double value, int decimals)
{
    QString t = QString::number(value, 'f', decimals);
    if (t.startsWith(QLatin1Char('-')) && t.mid(1).toDouble() == 0)
        t.remove(0, 1);
    return t;
}

QStringList sumsOf(sqlite3_stmt *st, int first, const QList<int> &decimals)
{
    QStringList out;
    for (qsizetype i = 0; i < decimals.size(); ++i)
        out << printed(sqlite3_column_double(st, first + int(i)), decimals.at(i));
    return out;
}

void compare(const QString &report, const Totals &ours, const Totals &floor)
{
    auto fail = [&](const QString &what) {
        throw std::runtime_error(QStringLiteral("%1: %2 differ from the floor's").arg(report, what).toStdString());
    };
    if (ours.records != floor.records || ours.records == 0)
        fail(QStringLiteral("%1 records against %2").arg(ours.records).arg(floor.records));
    if (ours.groups != floor.groups)
        fail(QStringLiteral("the groups"));
    if (ours.groupSums != floor.groupSums)
        fail(QStringLiteral("the groups' sums"));
    // A report within one month prints no month totals.
    if (!ours.months.isEmpty() && (ours.months != floor.months || ours.monthSums != floor.monthSums))
        fail(QStringLiteral("the month totals"));
    if (ours.months.isEmpty() && floor.months.size() > 1)
        fail(QStringLiteral("the month totals (none printed)"));
    if (ours.grand != floor.grand)
        fail(QStringLiteral("the grand totals (%1 against %2)")
                 .arg(ours.grand.join(QLatin1Char(' ')), floor.grand.join(QLatin1Char(' '))));
}

struct Figure {
    double ours = 0;  // median ms
    double floor = 0; // median ms
    double ratio = 0; // median of the pairs' ratios
    double fastest = 0; // ours, ms
    qsizetype records = 0;
};

// A figure of this process's memory in MB: "VmRSS:" what it holds now, "VmHWM:" the most it held since
// resetMemoryPeak.
double memoryMb(const char *line)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith(line))
            return l.mid(int(qstrlen(line))).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

void resetMemoryPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void setAgingGlobals()
{
    AgingDays1 = QStringLiteral("30");
    AgingDays2 = QStringLiteral("60");
    AgingDays3 = QStringLiteral("90");
    AgingCaption1 = QStringLiteral("Current");
    AgingCaption2 = QStringLiteral("31-60");
    AgingCaption3 = QStringLiteral("61-90");
}

// The floor's connection: raw SQLite on the copy of the tables.
std::unique_ptr<Raw> openFloor(const QString &rawFolder)
{
    QDir(rawFolder).mkpath(QStringLiteral(".raw"));
    auto raw = std::make_unique<Raw>(rawFolder + QStringLiteral("/.raw/main.db"));
    // The floor's sorts and grouped tables stay in memory, as a workstation's would.
    raw->exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
    for (const char *table : {"Invs", "idetail", "PORec", "PODetRec", "Products"})
        raw->attach(rawFolder + QLatin1Char('/') + QLatin1String(table) + QStringLiteral(".FF2"),
                    QStringLiteral("t_") + QLatin1String(table));
    return raw;
}

// One View as the user waits for it: the generator, the viewer taking its rows, its pass and its first screen. The
// viewer is the one viewer() gives, taken inside the time (the program makes its viewer at the first View).
std::function<double()> viewRun(const std::function<Trtreport *()> &viewer, qvn::db::Database &db,
                                const QString &report, const QString &from, const QString &to)
{
    const ReportGenerator generator = FindReportGenerator(report);
    return [viewer, &db, generator, report, from, to]() {
        QElapsedTimer t;
        t.start();
        ReportOutcome outcome = generator(db, requestFor(from, to));
        if (!outcome.data)
            throw std::runtime_error(QStringLiteral("%1 found nothing").arg(report).toStdString());
        Trtreport *v = viewer();
        v->setReport(std::move(*outcome.data), report);
        v->show();
        g_sink += quint64(v->grab().width());
        return msSince(t);
    };
}

// The floor's statements, every column of every row read; with totals, what they give kept for the check.
std::function<double(Totals *)> floorRun(Raw &raw, const ReportFloor &f, const QString &from, const QString &to)
{
    QList<sqlite3_stmt *> statements;
    for (const QString &sql : floorQueries(f))
        statements << raw.prepare(sql);
    return [&raw, f, statements, start = sortKey(from), end = sortKey(to)](Totals *totals) {
        QElapsedTimer t;
        t.start();
        for (qsizetype i = 0; i < statements.size(); ++i) {
            sqlite3_stmt *st = statements.at(i);
            if (sqlite3_bind_parameter_count(st) >= 2) {
                bindText(st, 1, start);
                bindText(st, 2, end);
            }
            while (raw.step(st)) {
                readRowAsStored(st);
                if (!totals)
                    continue;
                if (i == 0) {
                    ++totals->records;
                    continue;
                }
                const int n = int(f.decimals.size());
                totals->groups << text(st, 0);
                totals->groupSums << sumsOf(st, 1, f.decimals);
                totals->grand = sumsOf(st, 1 + n, f.decimals);
                const QString key = text(st, 0);
                const QString month = key.mid(5, 2) + QLatin1Char('/') + key.left(4);
                if (f.months && (totals->months.isEmpty() || totals->months.last() != month)) {
                    totals->months << month;
                    totals->monthSums << sumsOf(st, 1 + 2 * n, f.decimals);
                }
            }
            sqlite3_reset(st);
        }
        return msSince(t);
    };
}

ReportFloor salesFloor()
{
    for (const ReportFloor &f : reportFloors())
        if (f.report == QLatin1String("Sales Report"))
            return f;
    throw std::runtime_error("no floor of the Sales Report");
}

// The first View's process: what it prints, one line each, for the bench that started it.
constexpr char kFirstViewOption[] = "--first-view";

// The first Sales Report View of a fresh process, as after QVNStock starts: its own qvnserver just started, the login
// done and the report wizard up; then the viewer closed and the report viewed again, as a user does, each View paired
// with its floor. The floor's first run is a fresh connection's. Prints "first <ours ms> <floor ms>", a line "later
// <ours ms> <floor ms>" per later View, and "memory <peak> <shown> <closed> <shown again>": MB above what the process
// held before the first View.
void firstViewProcess(const QString &program, const QString &folder)
{
    setAgingGlobals();
    ServerProcess server(program, folder + QStringLiteral("/reports-core"));
    std::unique_ptr<qvn::remote::RemoteEngine> remote = qvn::remote::RemoteEngine::forServer(server.endpoint());
    logInForBench(*remote);
    qvn::db::Database db(remote.get());
    db.open();
    std::unique_ptr<Raw> raw = openFloor(folder + QStringLiteral("/reports-raw"));
    const ReportFloor f = salesFloor();
    const auto floorSide = floorRun(*raw, f, kFrom, kTo);

    QTemporaryDir uls;
    auto viewer = [&uls] {
        const bool made = rtreport == nullptr;
        Trtreport *v = ReportViewer();
        if (made) {
            v->setFontFolder(uls.path());
            v->resize(1000, 700);
        }
        return v;
    };
    const auto view = viewRun(viewer, db, f.report, kFrom, kTo);
    ReportWizard()->show();
    QApplication::processEvents();

    resetMemoryPeak();
    const double before = memoryMb("VmRSS:");
    const double first = view();
    const double peak = memoryMb("VmHWM:") - before, shown = memoryMb("VmRSS:") - before;
    const Totals oursTotals = totalsOf(rtreport->sheet());
    rtreport->close();
    QApplication::processEvents();
    const double closed = memoryMb("VmRSS:") - before;
    Totals floorTotals;
    const double firstFloor = floorSide(&floorTotals);
    compare(f.report, oursTotals, floorTotals);
    std::printf("first %.1f %.1f\n", first, firstFloor);

    double shownAgain = 0;
    for (int i = 0; i < kLaterViews; ++i) {
        double x = 0, y = 0;
        if (i % 2) {
            y = floorSide(nullptr);
            x = view();
        } else {
            x = view();
            y = floorSide(nullptr);
        }
        if (i == 0)
            shownAgain = memoryMb("VmRSS:") - before;
        rtreport->close();
        QApplication::processEvents();
        std::printf("later %.1f %.1f\n", x, y);
    }
    std::printf("memory %.0f %.0f %.0f %.0f\n", peak, shown, closed, shownAgain);
    std::fflush(stdout);
    delete rtreport;
    rtreport = nullptr;
    delete RptSelect;
    RptSelect = nullptr;
}

struct FirstView {
    double first = 0, firstFloor = 0;
    std::vector<double> later, laterFloor, laterRatios;
    double peak = 0, shown = 0, closed = 0, shownAgain = 0;

    double laterMedian() const { return median(later); }
    double firstOverLater() const { return first / laterMedian(); }
};

// One first View in a process of its own: this program started again in kFirstViewOption's mode.
FirstView runFirstViewProcess(const QString &program, const QString &folder)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QLatin1String(kFirstViewOption), program, folder});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("the first View's process failed");
    FirstView out;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        if (w.value(0) == "first") {
            out.first = w.value(1).toDouble();
            out.firstFloor = w.value(2).toDouble();
        } else if (w.value(0) == "later") {
            out.later.push_back(w.value(1).toDouble());
            out.laterFloor.push_back(w.value(2).toDouble());
            out.laterRatios.push_back(out.later.back() / out.laterFloor.back());
        } else if (w.value(0) == "memory") {
            out.peak = w.value(1).toDouble();
            out.shown = w.value(2).toDouble();
            out.closed = w.value(3).toDouble();
            out.shownAgain = w.value(4).toDouble();
        }
    }
    if (out.first <= 0 || out.later.empty())
        throw std::runtime_error("the first View's process printed no figures");
    return out;
}

// "a to b" of the figures, or the one figure.
QString spread(std::vector<double> v, int decimals = 2)
{
    std::sort(v.begin(), v.end());
    const QString lo = QString::number(v.front(), 'f', decimals), hi = QString::number(v.back(), 'f', decimals);
    return lo == hi ? lo : lo + QStringLiteral(" to ") + hi;
}

} // namespace

const BenchUsage kUsage{
    .measures = "Every report of the wizard from View to the viewer's first screen on a loopback qvnserver, against "
                "the SQL giving the same records and sums in raw SQLite on a copy of the same tables (target: at most "
                "3); the Sales Report's time per line over a fifth of the year and the whole of it (at most 1.2); the "
                "first View of a fresh process against the later ones (at most 1.3) and the memory it takes (at most "
                "300 MB).",
    .options = {kServerOption},
    .operand = kTablesFolder,
    .missedTargetFails = true,
};

int main(int argc, char *argv[])
{
    // The workstation's heap as QVNStock keeps it.
    qvn::sys::KeepFreedMemoryForReuse();
    // The bench's own first-View processes, started by it alone (not in its usage).
    const QStringList arguments = benchArguments(argc, argv);
    const bool firstView = arguments.value(1) == QLatin1String(kFirstViewOption);
    ServerBenchArguments args;
    if (!firstView) {
        args = serverBenchArguments(kUsage, arguments, QStringLiteral(QVN_SERVER_PROGRAM));
        if (args.line.exitCode)
            return *args.line.exitCode;
    }
    // The viewer draws its first screen as it would on a screen; no display is needed for it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (firstView)
        return runReportingErrors([&] { firstViewProcess(arguments.value(2), arguments.value(3)); });
    const QString coreFolder = args.folder + QStringLiteral("/reports-core");
    const QString rawFolder = args.folder + QStringLiteral("/reports-raw");
    return runReportingErrors([&] {
        makeTablesOnce({coreFolder, rawFolder}, QStringLiteral("PODetRec.FF2"),
                       QStringLiteral("%1 invoices of %2 lines, %3 customers, %4 products, %5 purchase orders")
                           .arg(kSize.invoices)
                           .arg(kLinesEach)
                           .arg(kSize.customers)
                           .arg(kSize.products)
                           .arg(kSize.orders),
                       [](const QString &folder) { makeReportsCompany(folder, kSize); });
        setAgingGlobals();

        // The first Views, each in a process of its own with a server of its own, before this process starts its
        // server on the same tables.
        std::vector<FirstView> firstViews;
        for (int i = 0; i < kFirstViewRuns; ++i)
            firstViews.push_back(runFirstViewProcess(args.program, args.folder));

        ServerProcess server(args.program, coreFolder);
        std::unique_ptr<qvn::remote::RemoteEngine> remote = qvn::remote::RemoteEngine::forServer(server.endpoint());
        logInForBench(*remote);
        qvn::db::Database db(remote.get());
        db.open();
        std::unique_ptr<Raw> raw = openFloor(rawFolder);

        QTemporaryDir uls;
        Trtreport viewer;
        viewer.setFontFolder(uls.path());
        viewer.resize(1000, 700);

        auto measure = [&](const ReportFloor &f, const QString &from, const QString &to, int pairs) {
            const auto view = viewRun([&viewer] { return &viewer; }, db, f.report, from, to);
            // Each View closed as the user closes it before the next (not timed): the report goes with the viewer,
            // and the next View makes its own.
            Totals oursTotals;
            auto oursSide = [&] {
                const double ms = view();
                oursTotals = totalsOf(viewer.sheet());
                viewer.close();
                return ms;
            };
            const auto floorSide = floorRun(*raw, f, from, to);
            Totals floorTotals;
            floorSide(&floorTotals); // warms up both sides, and gives the floor's totals
            oursSide();
            std::vector<double> a, b, ratios;
            for (int i = 0; i < pairs; ++i) {
                double x = 0, y = 0;
                if (i % 2) {
                    y = floorSide(nullptr);
                    x = oursSide();
                } else {
                    x = oursSide();
                    y = floorSide(nullptr);
                }
                a.push_back(x);
                b.push_back(y);
                ratios.push_back(x / y);
            }
            compare(f.report, oursTotals, floorTotals);
            return Figure{median(a), median(b), median(ratios), *std::min_element(a.begin(), a.end()),
                          oursTotals.records};
        };

        const QList<ReportFloor> floors = reportFloors();
        const ReportFloor sales = salesFloor();

        std::printf("%-26s %9s %11s %11s %7s\n", "report", "records", "ours ms", "floor ms", "ratio");
        int missed = 0;
        for (const ReportFloor &f : floors) {
            const Figure fig = measure(f, kFrom, kTo, kPairs);
            const bool met = fig.ratio <= kTarget;
            missed += met ? 0 : 1;
            std::printf("%-26s %9lld %11.1f %11.1f %7.2f%s\n", qPrintable(f.report), qlonglong(fig.records), fig.ours,
                        fig.floor, fig.ratio, met ? "" : "  (target at most 3 missed)");
            std::fflush(stdout);
        }

        // The linearity of the largest report.
        const Figure fifth = measure(sales, kFrom, kFifthTo, kLinearityPairs);
        const Figure whole = measure(sales, kFrom, kTo, kLinearityPairs);
        const double linearity = (whole.fastest / double(whole.records)) / (fifth.fastest / double(fifth.records));
        std::printf("Sales Report per listed line (fastest of %d runs): %.2f us over %lld lines, %.2f us over %lld "
                    "lines: %.2f times (target at most %.1f)%s\n",
                    kLinearityPairs, 1000 * whole.fastest / double(whole.records), qlonglong(whole.records),
                    1000 * fifth.fastest / double(fifth.records), qlonglong(fifth.records), linearity, kLinearityTarget,
                    linearity <= kLinearityTarget ? "" : ", missed");

        // The first View of a fresh process beside the later ones of the same process.
        std::printf(
            "\nSales Report, the first View after the program starts (a fresh process, its server just started) "
            "and the later Views of the same process (median of %d), each against its floor:\n",
            kLaterViews);
        std::printf("%-5s %10s %10s %7s %10s %10s %7s %12s\n", "run", "first ms", "floor ms", "ratio", "later ms",
                    "floor ms", "ratio", "first/later");
        std::vector<double> firstRatios, laterRatios, firstOverLater, firstSeconds, laterSeconds;
        std::vector<double> peaks, shown, closed, shownAgain;
        for (std::size_t i = 0; i < firstViews.size(); ++i) {
            const FirstView &r = firstViews[i];
            firstRatios.push_back(r.first / r.firstFloor);
            firstSeconds.push_back(r.first / 1000);
            laterSeconds.push_back(r.laterMedian() / 1000);
            laterRatios.push_back(median(r.laterRatios));
            firstOverLater.push_back(r.firstOverLater());
            peaks.push_back(r.peak);
            shown.push_back(r.shown);
            closed.push_back(r.closed);
            shownAgain.push_back(r.shownAgain);
            std::printf("%-5zu %10.1f %10.1f %7.2f %10.1f %10.1f %7.2f %12.2f\n", i + 1, r.first, r.firstFloor,
                        firstRatios.back(), r.laterMedian(), median(r.laterFloor), laterRatios.back(),
                        firstOverLater.back());
        }
        const bool firstMet = median(firstOverLater) <= kFirstViewTarget && median(firstRatios) <= kTarget;
        std::printf("Sales Report, the first View of a fresh process: %s of its floor (%s s); the later Views: %s of "
                    "theirs (%s s); the first over the later: %s (target at most %.1f, the first at most %.0f of its "
                    "floor)%s\n",
                    qPrintable(spread(firstRatios)), qPrintable(spread(firstSeconds)), qPrintable(spread(laterRatios)),
                    qPrintable(spread(laterSeconds)), qPrintable(spread(firstOverLater)), kFirstViewTarget, kTarget,
                    firstMet ? "" : ", missed");
        const double peakMb = *std::max_element(peaks.begin(), peaks.end());
        const double shownMb = *std::max_element(shown.begin(), shown.end());
        const bool memoryMet = peakMb <= kMemoryTargetMb && shownMb <= kMemoryTargetMb;
        std::printf("Sales Report's memory at the first View: %s MB more at the peak, %s MB more while shown (target "
                    "at most %.0f MB)%s; %s MB more once the viewer is closed; %s MB more while a second View is "
                    "shown\n",
                    qPrintable(spread(peaks, 0)), qPrintable(spread(shown, 0)), kMemoryTargetMb,
                    memoryMet ? "" : ", missed", qPrintable(spread(closed, 0)), qPrintable(spread(shownAgain, 0)));
        // A quick run only shows that the bench works; its few rows measure nothing.
        if (!quickMode() && (missed > 0 || linearity > kLinearityTarget || !firstMet || !memoryMet))
            throw std::runtime_error("target not met");
    });
}
