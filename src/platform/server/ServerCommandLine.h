#pragma once
// The command line of the qvnserver program, and its "--init" command.
//
//   qvnserver <data folder> [--port N] [--discovery-port N|off] [--name NAME]
//             [--allow CIDR]... [--listen ADDRESS] [--single-user NAME|off] [--start-report FILE]
//   qvnserver --init <folder> [--company NAME] [--admin-password PASSWORD|-]
//
// Reading the command line only decides what to do; the program prints the texts and ends with
// the exit codes below, so the rules can be checked without starting a server.

#include "platform/server/ServerSettings.h"

#include <QString>
#include <QStringList>

#include <istream>

namespace qvn::server {

// Exit codes of qvnserver.
inline constexpr int ExitOk = 0;     // stopped normally, or the database was created
inline constexpr int ExitFailed = 1; // could not start or create
inline constexpr int ExitWrongCommandLine = 2;
inline constexpr int ExitFolderInUse = 3; // another server holds the data folder

// What "--init" was given.
struct InitCommand {
    QString folder;
    QString companyName;
    QString adminPassword; // empty: made at random; "-": read from the input
};

struct ServerCommandLine {
    enum class Action { Serve, Init, Help, Refuse };
    Action action = Action::Refuse;
    // Refuse: what is wrong with the command line (the program ends with ExitWrongCommandLine);
    // Help: the help text.
    QString text;
    // Serve: the settings of the data folder's "qvnserver.conf" with the options applied on top.
    ServerSettings settings;
    // Serve, and Refuse once the options could be read: the file that learns whether the server came up
    // (platform/net/StartReport.h); empty when none was asked for.
    QString startReport;
    InitCommand init;
};

// Reads the program's arguments (the first one is the program itself) and, to serve, the
// data folder's settings file.
ServerCommandLine readServerCommandLine(const QStringList &arguments);

// What "--init" did: the lines for standard output, or the message of its failure.
struct InitOutcome {
    int exitCode = ExitOk;
    QStringList output;
    QString error;
};

// Creates a new company database in an empty folder, with the server's key pair. A password "-"
// is read as one line from passwordInput, so it does not show in the process list.
InitOutcome runInitCommand(const InitCommand &command, std::istream &passwordInput);

} // namespace qvn::server
