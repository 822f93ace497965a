#pragma once
// The login as one flow apart from its window: what the login dialog is offered, then, with what the user
// typed, the connection to the server and the login the server checks (the password sent sealed), the user's
// row stamped, "useropts.qvs" written, the company settings loaded and the aging pass when it is due. The flow returns
// the outcome and every text the main window shows; it shows nothing itself but the progress the caller hooks in.

#include "platform/ui/Dialogs.h"
#include "shell/session/AgingPass.h"
#include "shell/session/Login.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TDataModule1;

// Before the dialog: the connection manager set back to no server, the label queue marked unchanged, and the
// dialog's offer read from "useropts.qvs" in the start folder. A file that is there but cannot be read whole
// ends the login with error (the file's path and why).
struct LoginStart {
    bool ok = true;
    LoginPrefill prefill;
    QString error;
};
LoginStart PrepareLogin(TDataModule1 *dm, const QString &startFolder);

// What the user gave the login dialog.
struct LoginInput {
    QString serverName; // "QV Server Name:"
    QString address;    // "QV Server IP Address:"
    QString login;      // "Your User ID:"
    QString password;   // "Your Password ( if required ):", as typed
};

enum class LoginOutcome {
    LoggedIn,
    ConnectFailed,     // no connection to the server
    LoginNotFound,     // no row for the login id
    LoggedInElsewhere, // the row is marked logged in at another workstation
    PasswordRefused,
    ServerBusy, // the server has no room for the login now: the login dialog is offered again
    Failed,     // any other error of the server or of "useropts.qvs"
};

struct LoginMessage {
    QString text;
    QString caption;
    qvn::ui::MsgType type = qvn::ui::MsgType::Information;
};

struct LoginResult {
    LoginOutcome outcome = LoginOutcome::Failed;
    LoginMessage message; // what to show when the login did not succeed
    QString serverName;   // the server connected to; empty when no connection was made
    // After a login:
    QString loginBoxCaption; // " Login ID: ADMIN "
    QString securityLabel;   // "Security: ..."
    QString computerName;    // as stamped into the user's row
    QString address;         // the address to show in the dialog (the one the search found when none was typed)
    QString dateFormatText;  // the date format box; empty: leave it as it is
    QStringList terms;       // the payment terms, for the terms selection dialog
    std::optional<AgingPassResult> aging; // the aging pass, when it was due

    bool loggedIn() const { return outcome == LoginOutcome::LoggedIn; }
    // The user may try again at once, with what was typed, instead of the program ending.
    bool mayTryAgain() const { return outcome == LoginOutcome::ServerBusy; }
};

// What the caller shows while the flow connects (the status box "Scanning your network...").
struct LoginProgress {
    std::function<void()> connecting;
    std::function<void()> connectDone; // after the connection, whether or not it was made
    AgingProgress aging;               // while the aging pass runs
};

// The flow on the data module's components. On a login the session globals and the company settings are set,
// the user is stamped as logged in at this workstation, "useropts.qvs" holds the server and login, the tables
// are closed and the database stays connected. Otherwise the session globals are empty, nothing is left
// stamped, and the database and transport are closed.
LoginResult RunLoginFlow(TDataModule1 *dm, const QString &startFolder, const LoginInput &input,
                         const LoginProgress &progress = {});
