#pragma once
// The work of the main window's creation that does not need the window: the "uls" folder and its default
// settings files, and the start of the local database server.

#include "platform/db/Backend.h"

#include <QList>
#include <QString>
#include <QStringList>

// One row of the default settings table: a shipped file of the start folder and its copy in the "uls" folder.
struct DefaultSettingsRow {
    const char *source; // in the start folder
    const char *target; // in <StartFolder>/uls
};
const QList<DefaultSettingsRow> &DefaultSettingsTable();

inline constexpr char kUlsMissingText[] =
    "WARNING!! The local settings subfolder (ULS) was deleted from this computer by someone! I will attempt to "
    "recreate the folder and copy default form settings into it which you may need to define again.";
inline constexpr char kUlsCreatedText[] = "Folder was created sucessfully.";
inline constexpr char kUlsNotCreatedText[] = "Folder could NOT be created.";

// When <startFolder>/uls is missing: the warning, the folder made (one level), and whether that worked, each in
// the plain message box. Returns whether the folder exists afterwards.
bool PrepareUlsFolder(const QString &startFolder);

// Copies each shipped default whose copy in the uls folder is missing (names compared without regard to case),
// never replacing a file that is there; a missing source or a failed copy is passed over. Returns the targets
// copied, in table order.
QStringList CopyDefaultSettingsFiles(const QString &startFolder);

// The marker that switches the local server start on, in the start folder.
inline constexpr char kLocalServerMarker[] = "lastserv.dat";

// The data folder of the company database the local server serves: <startFolder>/data.
QString LocalDataFolder(const QString &startFolder);

// Whether a server on this machine is serving the data folder now: the server holds an exclusive lock on each
// table file while it runs, so a table file whose lock cannot be shared is in a server's hands.
bool IsLocalServerRunning(const QString &dataFolder);

// The start folder's own server as its login knows it: with the marker, the data folder, the port its settings file
// gives and the public key of its key file, read when the login asks (a server still starting may be making its
// key). Nothing without the marker.
qvn::db::LoginRequest::LocalServer LocalServerForLogin(const QString &startFolder);

enum class LocalServerStart {
    NoMarker,       // "lastserv.dat" is not in the start folder
    NoProgram,      // the server program is not there
    AlreadyRunning, // a server already serves the data folder
    Started,        // the server serves the data folder, or was still starting when the wait ended
    NotServing,     // the server ended without serving the data folder; the message saying so was shown
    StartFailed,    // "Server not found." was shown
    TimedOut,       // the start lock was not obtained (the caller ends the program)
};

inline constexpr char kLocalServerNotServingCaption[] = "Database Server Not Started";

// The message of a local server that ended without serving its data folder. The login comes next and, not
// finding this company's server, may find another company's on the network or on this machine under the same
// alias: the user is told before choosing it.
QString LocalServerNotServingText(const QString &dataFolder, const QString &reason);

// The local server step of the main window's creation: only when the marker and the server program exist,
// and, holding the start lock, only when no server serves the data folder yet, the server program is started
// with the data folder and the file of its start report as its arguments, and the step waits (LocalServerWaitMs at
// most) to learn whether it came up. A server that ended without serving is reported in a warning naming the folder and
// the server's reason; the program goes on to the login. The server program is localServerProgramPath().
LocalServerStart StartLocalServerIfWanted(const QString &startFolder);
