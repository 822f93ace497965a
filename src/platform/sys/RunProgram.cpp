#include "platform/sys/RunProgram.h"

#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QProcess>

namespace qvn::sys {

bool startProgram(const QString &program, const QStringList &arguments)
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
    return process.startDetached();
}

bool RunProgram(const QString &program, const QStringList &arguments, const QString &failMessage)
{
    const bool started = startProgram(program, arguments);
    if (!started)
        qvn::ui::ShowMessage(failMessage);
    return started;
}

} // namespace qvn::sys
