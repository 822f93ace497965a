#pragma once
// Starting an outside program: no shell, the program and its arguments handed over as they are.

#include <QString>
#include <QStringList>

namespace qvn::sys {

// Starts the program as a new process with the current folder as its working folder, without waiting and
// without a message; true when it started, with its process id in *pid when asked. The process is nobody's
// child here: it runs on when this program ends.
bool startProgram(const QString &program, const QStringList &arguments, qint64 *pid = nullptr);

// Whether a process started by startProgram still runs; one that has ended but not been reaped yet has ended.
bool isProcessRunning(qint64 pid);

// Starts the program as a new process with the current folder as its working folder and does not wait for it.
// A program named without a folder is looked for on PATH. When it cannot be started, failMessage is shown in
// the plain message box and false is returned. Its process id goes to *pid when asked.
bool RunProgram(const QString &program, const QStringList &arguments, const QString &failMessage,
                qint64 *pid = nullptr);

} // namespace qvn::sys
