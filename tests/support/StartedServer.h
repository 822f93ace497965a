#pragma once
// Server programs for the program's start of its company's server (named to the start step in
// LocalServerProgram): a script that leaves its process id in "pid" beside it, then runs its body. The step keeps
// no hold on what it started (a server outlives the program), so a test ends it by that id.

#include <QByteArray>
#include <QString>

namespace qvn::test {

// The script "fakeserver" in folder, running body.
QString makeServerScript(const QString &folder, const QByteArray &body);

// The real server program, run with the step's arguments: on the port and addresses of the data folder's
// settings file.
QString makeRealServerScript(const QString &folder);

// Ends a server started from a script of folder, when one still runs in the start folder. A process id taken over
// by another program meanwhile (its working folder another) is left alone.
void stopStartedServer(const QString &folder, const QString &startFolder);

} // namespace qvn::test
