#pragma once
// The workstation's SMTP settings: server, port, return address and the optional login, kept in "SetEM.qvs" of
// the "uls" folder. SmtpConfig holds them for the whole run: loaded at program start and again each time the SMTP
// settings dialog is shown, replaced (trimmed) when the dialog is confirmed. Every sender reads SmtpConfig, so
// the values the senders use are always the last ones loaded or confirmed, never a half-typed or cancelled edit.
//
// The file holds the password as typed (its place in the record is fixed), so it is written owner-only.

#include "platform/files/RecordFile.h"
#include "shell/settings/SettingsRecords.h"

#include <QString>

struct SmtpSettings {
    QString server;
    QString port = QStringLiteral("25");
    QString returnAddress;
    bool authenticate = false; // AUTH LOGIN with userLogin and password
    QString userLogin;
    QString password;

    friend bool operator==(const SmtpSettings &, const SmtpSettings &) = default;
};

extern SmtpSettings SmtpConfig;

// Texts are trimmed of the blanks at both ends (the space and the control characters).
QString TrimmedSmtpText(const QString &text);

// The settings with every text trimmed; authenticate as it is.
SmtpSettings TrimmedSmtpSettings(const SmtpSettings &settings);

// Authentication is asked for exactly when the login holds at least two characters, trimmed.
bool LoginAsksForAuthentication(const QString &userLogin);

// When the file is there and can be read, its trimmed server, port, return address, password and login replace
// those of *settings; otherwise *settings keeps them. Either way authenticate follows the login. Returns what the
// read found.
qvn::RecordFileResult LoadSmtpSettings(const QString &ulsFolder, SmtpSettings *settings);

// The record the dialog writes: the five texts trimmed, a single blank as subject, the flags empty. The login
// and password are kept even when authentication is off.
qvn::EmailSettingsRecord SmtpSettingsRecord(const SmtpSettings &settings);

// Replaces "SetEM.qvs" (whatever the case of its name on disk) safely, owner-only.
qvn::RecordFileResult SaveSmtpSettings(const QString &ulsFolder, const SmtpSettings &settings);

// The box a refused check sends the user to.
enum class SmtpBox { None, Server, Port, ReturnAddress, UserLogin, Password };

struct SmtpCheck {
    SmtpBox box = SmtpBox::None; // None: the settings may be saved
    QString message;
};

// The checks of the dialog's confirmation, in their order; the first that fails is returned.
SmtpCheck CheckSmtpSettings(const SmtpSettings &settings);

inline constexpr char kBadReturnAddressText[] = "Bad return email address.";
inline constexpr char kBadSmtpServerText[] = "Bad SMTP server address.";
inline constexpr char kBadPortText[] = "Bad Port setting.";
inline constexpr char kLoginMissingText[] =
    "You have checked that athentication is required but you have not entered your user login.";
inline constexpr char kPasswordMissingText[] =
    "You have checked that athentication is required but you have not entered your password.";
