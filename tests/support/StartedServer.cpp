/*
 * Writes shell scripts that record their own process id in a "pid" file beside them before running
 * a body, and ends such a started server by that id. The real-server script execs the server
 * program, so the recorded id stays the server's own.
 */
#include "support/StartedServer.h"

#include "support/ServerProcess.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include "platform/sys/RunProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>

namespace qvn::test {

QString makeServerScript(const QString &folder, const QByteArray &body)
{
    const QString path = folder + QStringLiteral("/fakeserver");
    writeExecutable(path, "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid\"\n" + body);
    return path;
}

QString makeRealServerScript(const QString &folder)
{
    return makeServerScript(folder, "exec '" + QFile::encodeName(ServerProcess::program()) + "' \"$@\"\n");
}

void stopStartedServer(const QString &folder, const QString &startFolder)
{
    const qint64 pid = readAll(folder + QStringLiteral("/pid")).trimmed().toLongLong();
    // A running process counts as ours only when its /proc cwd link points at the canonical start
    // folder.
    const auto ours = [&] {
        return qvn::sys::isProcessRunning(pid) &&
               QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget() == QDir(startFolder).canonicalPath();
    };
    if (pid <= 0 || !ours())
        return;
    ::kill(pid_t(pid), SIGTERM);
    if (!waitFor([&] { return !qvn::sys::isProcessRunning(pid); }, 15000) && ours())
        ::kill(pid_t(pid), SIGKILL);
}

} // namespace qvn::test
