#pragma once
// The rules of the login, apart from its window: what the login dialog is offered and the texts the login
// shows. Whether a login id and password are accepted is the server's to say (platform/db/UserAccess.h).

#include "shell/settings/SettingsRecords.h"

#include <QString>

inline constexpr char kConnectFailedText[] =
    "Unable to make connection to the QV Database Server. Windows might have changed your TCP/IP address or "
    "Windows Firewall is blocking the connection. Try it again and click the help button on the login screen "
    "for connection details/help.";
inline constexpr char kConnectFailedCaption[] = "Unable to connect to the Database Server";
inline constexpr char kLoginNotFoundText[] =
    "Your user login ID was not found. See your System Administrator to setup your login and system settings.";
inline constexpr char kLoginCaption[] = "Your Login";
inline constexpr char kAlreadyLoggedInText[] =
    "Your user login ID is already logged into this system. Login with another user login ID. See the Settings "
    "Menu - User Setup/Passwords to list/create user logins. Please click the help button for this feature.";
inline constexpr char kAlreadyLoggedInCaption[] = "User Already Logged In";
inline constexpr char kBadPasswordText[] = "Your password is not valid.";
inline constexpr char kPasswordCaption[] = "Password";
inline constexpr char kServerConnectionCaption[] = "Server Connection";
inline constexpr char kScanningText[] = "Scanning your network...";

// What the login dialog offers: from "useropts.qvs" when it was read (a server field without "@" offers
// nothing), else server "NWSTK", no address and login "ADMIN".
struct LoginPrefill {
    QString serv;
    QString nbip;
    QString login;
    friend bool operator==(const LoginPrefill &, const LoginPrefill &) = default;
};
LoginPrefill PrefillLogin(const qvn::UserOptsRecord *stored);

// An address of two characters or more names the server; a shorter one lets the search find it.
bool AddressNamesServer(const QString &address);
// An address shorter than five characters is incomplete: the address the search found is remembered instead.
bool AddressIncomplete(const QString &address);

// The " Login " box's caption and the security label.
QString LoginBoxCaption(const QString &loginId);
QString SecurityLabelText(const QString &securityLevel);

// The record "useropts.qvs" gets after a login: server name "@" address (cut to 60), login id (cut to 5),
// marker "T".
qvn::UserOptsRecord UserOptsAfterLogin(const QString &serv, const QString &nbip, const QString &login);

// The date format box: "Month/Day/Year (today)" or "Day/Month/Year (today)" by the date order, which also
// switches the short date format; empty (and the format left alone) for any other order.
QString ShowDateFormat(const QString &dateOrder);
