/*
 * Finds and starts the outside programs. Each path defaults to a name beside the running
 * executable, and only the server's can be moved, through LocalServerProgram or the ini setting.
 * StartLocalServer gives the server a report file in a fresh temporary folder. It then polls that
 * report and the process state every 20 ms until the server answers, ends, or LocalServerWaitMs
 * passes. The temporary folder and its report are removed when the function returns.
 */
#include "shell/start/RunProgram.h"

#include "platform/files/IniFile.h"
#include "platform/net/StartReport.h"
#include "platform/sys/RunProgram.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

QString LocalServerProgram;
QStringList LocalServerArguments;
int LocalServerWaitMs = 5000;

namespace {

QString besideExecutable(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

} // namespace

void LoadLocalServerSetting(const QString &iniPath)
{
    qvn::IniFile ini(iniPath);
    if (!ini.load())
        return;
    // The value is trimmed, so a blank value counts as no setting and keeps the current program.
    const QString program = ini.readString(QStringLiteral("LocalServer"), QStringLiteral("Program")).trimmed();
    if (!program.isEmpty())
        LocalServerProgram = program;
}

QString localServerProgramPath()
{
    return LocalServerProgram.isEmpty() ? besideExecutable(QStringLiteral("qvnserver")) : LocalServerProgram;
}

QString singleUserConversionPath()
{
    return besideExecutable(QStringLiteral("QV5Convert"));
}

QString tallywrightConversionPath()
{
    return besideExecutable(QStringLiteral("TLPro4Convert"));
}

QStringList calculatorCandidates()
{
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),         QStringLiteral("galculator"),
            QStringLiteral("mate-calc"),        QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
}

QStringList findCalculators(const QStringList &searchPaths)
{
    QStringList found;
    for (const QString &name : calculatorCandidates()) {
        // With an empty searchPaths, findExecutable searches the system PATH; a name it does not
        // find is left out of the list.
        const QString path = QStandardPaths::findExecutable(name, searchPaths);
        if (!path.isEmpty())
            found << path;
    }
    return found;
}

LocalServerOutcome StartLocalServer()
{
    using State = LocalServerOutcome::State;
    LocalServerOutcome outcome;
    // A folder of this start alone, so no report of an earlier start is taken for this one's.
    QTemporaryDir reportFolder;
    const QString report = reportFolder.filePath(QStringLiteral("start-report"));
    QStringList arguments = LocalServerArguments;
    // Without a usable temporary folder, the server starts without the report option and the
    // outcome can only be StillStarting, as the return below shows.
    if (reportFolder.isValid())
        arguments << QLatin1String("--") + QLatin1String(qvn::net::StartReportOption) << report;
    qint64 pid = 0;
    // A failed start leaves the default state NotFound, and RunProgram has already shown "Server
    // not found.".
    if (!qvn::sys::RunProgram(localServerProgramPath(), arguments, QStringLiteral("Server not found."), &pid))
        return outcome;
    outcome.state = State::StillStarting;
    if (!reportFolder.isValid())
        return outcome;

    // The wait is counted from just after the process was started, not from the call.
    const QDeadlineTimer deadline(LocalServerWaitMs);
    for (;;) {
        // Asked before the report is read: a server writes its report before it ends, so one found ended has
        // left its report by then.
        const bool running = qvn::sys::isProcessRunning(pid);
        if (const std::optional<qvn::net::StartReport> said = qvn::net::readStartReport(report)) {
            // A report ends the wait at once; its text is kept as the reason only when the server
            // says it does not serve.
            outcome.state = said->serving ? State::Serving : State::Ended;
            if (!said->serving)
                outcome.reason = said->text;
            return outcome;
        }
        if (!running) {
            outcome.state = State::Ended;
            outcome.reason = QStringLiteral("The server program ended without giving a reason.");
            return outcome;
        }
        // On timeout the state stays StillStarting with an empty reason.
        if (deadline.hasExpired())
            return outcome;
        // With the 5000 ms default, a 20 ms pause gives about 250 polls at most.
        QThread::msleep(20);
    }
}

bool RunSingleUserConversion()
{
    return qvn::sys::RunProgram(singleUserConversionPath(), {},
                                QStringLiteral("Stockwright Conversion Utility not found."));
}

bool RunTallywrightConversion()
{
    return qvn::sys::RunProgram(tallywrightConversionPath(), {},
                                QStringLiteral("Tallywright 4 Conversion Utility not found."));
}

bool RunCalculator()
{
    // Try each calculator the desktop has until one starts; the message only when none does.
    for (const QString &path : findCalculators()) {
        if (qvn::sys::startProgram(path, {}))
            return true;
    }
    qvn::ui::ShowMessage(QStringLiteral("Windows Calculator not found."));
    return false;
}
