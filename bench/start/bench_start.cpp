// Start to the login dialog: QVNStock started in a company folder laid out as the run command lays it out (the
// company database, the shipped default settings), with a server of the bench's own serving the data folder on a
// port the system picks, timed from the start of its process to the first painting of its login dialog, against a
// bare Qt program that shows one dialog, timed the same way. The folder holds no local server marker
// ("lastserv.dat"): with one, a QVNStock that found no server holding the data folder would start one on the
// default ports, beside whatever this machine serves there; the bench refuses a folder that holds one. A probe Qt loads into both programs (StartProbe.cpp) reports the painting and
// ends the process there, so neither program is changed for the measurement.
//
// The two programs start in alternating pairs; the ratio is the median of the pairs' ratios, QVNStock / bare Qt
// (target: at most 1.5). The platform is the one QT_QPA_PLATFORM names: run it under a display (xcb) for the
// figure a user feels; the tests run it offscreen.

#include "common/BenchCommon.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>

using namespace qvn::bench;

namespace {

const int kRuns = sized(15, 1);
constexpr int kStartTimeoutMs = 60000;
const QByteArray kFirstDialogLine = QByteArrayLiteral("qvn-first-dialog");

// The local server marker in folder, if there is one.
QString markerIn(const QString &folder)
{
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (name.compare(QLatin1String("lastserv.dat"), Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(name);
    return {};
}

// A company database with its ADMIN user, the shipped defaults beside it and the workstation's settings folder:
// what the run command makes before it starts QVNStock, but the local server marker.
void layOutCompany(const QString &folder, const QString &serverProgram)
{
    if (const QString marker = markerIn(folder); !marker.isEmpty())
        throw std::runtime_error(marker.toStdString() +
                                 " would have QVNStock start a server on the default ports: remove it, or give "
                                 "the bench another folder");
    const QString data = folder + QStringLiteral("/data");
    if (QDir(data).entryList({QStringLiteral("*.FF2")}, QDir::Files).isEmpty()) {
        QProcess init;
        init.start(serverProgram,
                   {QStringLiteral("--init"), data, QStringLiteral("--company"), QStringLiteral("Bench Company"),
                    QStringLiteral("--admin-password"), QStringLiteral("-")});
        init.write(QByteArray(kBenchPassword) + '\n');
        init.closeWriteChannel();
        if (!init.waitForFinished(120000) || init.exitCode() != 0)
            throw std::runtime_error("qvnserver --init failed: " + init.readAllStandardError().toStdString());
    }
    const QDir defaults(QStringLiteral(QVN_SHIPPED_DEFAULTS));
    for (const QString &name : defaults.entryList(QDir::Files)) {
        const QString target = folder + QLatin1Char('/') + name;
        if (!QFileInfo::exists(target) && !QFile::copy(defaults.filePath(name), target))
            throw std::runtime_error("could not copy the shipped defaults");
    }
    QDir().mkpath(folder + QStringLiteral("/uls"));
}

// Starts program in folder with the probe and returns the time to its first dialog's painting in ms.
double timeToFirstDialog(const QString &program, const QString &folder, const QProcessEnvironment &env)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    process.start(program, {});
    QByteArray out;
    while (!out.contains(kFirstDialogLine)) {
        if (t.elapsed() > kStartTimeoutMs) {
            process.kill();
            process.waitForFinished(5000);
            throw std::runtime_error(QFileInfo(program).fileName().toStdString() + " showed no dialog");
        }
        if (!process.waitForReadyRead(1000) && process.state() == QProcess::NotRunning && !process.bytesAvailable())
            throw std::runtime_error(QFileInfo(program).fileName().toStdString() + " ended before its first dialog");
        out += process.readAllStandardOutput();
    }
    const double ms = msSince(t);
    process.waitForFinished(kStartTimeoutMs);
    return ms;
}

} // namespace

const BenchUsage kUsage{
    .measures = "Start to the login dialog: QVNStock started in a company folder with a server of the bench's own "
                "serving its data, timed from the start of its process to the first painting of its login dialog, "
                "against a bare Qt program showing one dialog, in alternating pairs (target: at most 1.5). The "
                "platform is the one QT_QPA_PLATFORM names: run it under a display (xcb) for the figure a user feels.",
    .options = {{"--program", "QVNStock program", "the QVNStock started (default: the one built with the bench)"},
                {"--bare", "bare dialog program", "the bare Qt program (default: the one built with the bench)"},
                kServerOption},
    .operand = {"folder", "where the company folder is laid out (default: a temporary folder, removed at the end); "
                          "a company there from an earlier run is used as it is; a folder holding a local server "
                          "marker (lastserv.dat) is refused"},
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const BenchCommandLine line = readBenchCommandLine(kUsage, app.arguments());
    if (line.exitCode)
        return *line.exitCode;
    const QString program = line.value(QStringLiteral("--program"), QStringLiteral(QVN_MAIN_PROGRAM));
    const QString bare = line.value(QStringLiteral("--bare"), QStringLiteral(QVN_BARE_PROGRAM));
    const QString server = line.value(QString::fromUtf8(kServerOption.name), QStringLiteral(QVN_SERVER_PROGRAM));
    return runReportingErrors([&] {
        std::unique_ptr<QTemporaryDir> temp;
        const QString folder = benchFolder(line.operand, temp);
        layOutCompany(folder, server);
        // Serving the data folder already, as it does after the first start of the day, on a port the system picks.
        ServerProcess localServer(server, folder + QStringLiteral("/data"));

        // The start gate's lock and socket in a folder of the bench's own, apart from a QVNStock the user runs.
        QTemporaryDir gate;
        QFile::setPermissions(gate.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), gate.path());
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(QVN_START_PROBE_DIR));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("qvnstartprobe"));

        const PairedFigures starts = measurePairs(
            kRuns, [&](int) { return timeToFirstDialog(program, folder, env); },
            [&](int) { return timeToFirstDialog(bare, folder, env); });
        if (!markerIn(folder).isEmpty())
            throw std::runtime_error("a local server marker appeared in the bench's folder");
        std::printf("start to the first dialog (platform %s, medians of %d alternating pairs of starts)\n",
                    qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default"))), kRuns);
        std::printf("  QVNStock to its login dialog:  %8.1f ms\n", starts.first);
        std::printf("  bare Qt program to its dialog: %8.1f ms\n", starts.second);
        std::printf("  ratio QVNStock / bare Qt:      %8.2f (target: at most 1.5)\n", starts.ratio);
    });
}
