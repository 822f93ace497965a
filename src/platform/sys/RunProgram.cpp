#include "platform/sys/RunProgram.h"

#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <csignal>

namespace qvn::sys {

bool startProgram(const QString &program, const QStringList &arguments, qint64 *pid)
{
    if (program.isEmpty())
        return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(QDir::currentPath());
    // The child inherits none of our standard channels.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached(pid);
}

bool isProcessRunning(qint64 pid)
{
    if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH))
        return false;
    // Whoever adopted it may not have reaped it yet; its state is the field after the name, which ends with
    // the last ")".
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    const char state = nameEnd >= 0 && nameEnd + 2 < line.size() ? line.at(nameEnd + 2) : '?';
    return state != 'Z' && state != 'X';
}

bool RunProgram(const QString &program, const QStringList &arguments, const QString &failMessage, qint64 *pid)
{
    const bool started = startProgram(program, arguments, pid);
    if (!started)
        qvn::ui::ShowMessage(failMessage);
    return started;
}

} // namespace qvn::sys
