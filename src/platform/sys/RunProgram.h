#pragma once
// Starting an outside program: no shell, the program and its arguments handed over as they are.

#include <QString>
#include <QStringList>

namespace qvn::sys {

// Starts the program as a new process with the current folder as its working folder, without waiting and
// without a message; true when it started.
bool startProgram(const QString &program, const QStringList &arguments);

// Starts the program as a new process with the current folder as its working folder and does not wait for it.
// A program named without a folder is looked for on PATH. When it cannot be started, failMessage is shown in
// the plain message box and false is returned.
bool RunProgram(const QString &program, const QStringList &arguments, const QString &failMessage);

} // namespace qvn::sys
