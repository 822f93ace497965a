#pragma once
// Who a session of a company database acts for, and what the users table lets that user do.
//
// A session acts for the user who logged in: the login id and password (or the login id alone
// where the company asks no password) checked against pwords and the no-password switch of
// Global. Both engines apply the rules through this one unit: the server on every connection,
// the engine in process when it is asked to log in.
//
// The one fact not to miss: the password hashes never leave the engine through a user's
// session. Every row of pwords it hands out has plword empty, a filter may not name plword, a
// write may not put a value into it, and a new password is set only by setPassword, which
// hashes it here.
//
// Only a user with right 9 (a "9" in plevel, read again from the user's row for every such
// write, so a right taken away counts at once) changes pwords or the no-password switch. Any
// other user may change only the login stamp of their own row (plogged, sid, compname), and may
// neither add nor remove records of Global: removing the first record would make another one
// the record whose switch counts. The company settings in Global need right 8, as the company
// options window asks; a user without it changes only the dates and choices the program keeps
// there for every user (the last aging day, the last repeat billing, price change, batch
// statement and interest run, and the interest wizard's defaults).

#include "platform/db/Backend.h"

#include <QString>

#include <memory>
#include <optional>

namespace qvn::db {

// How long a login waits for pwords while another session writes it: the table time-out.
inline constexpr int kLoginTimeoutMs = 10000;

// The user a session acts for.
struct SessionUser {
    QString login;  // as stored in pwords, trimmed
    qint64 row = 0; // the record id of the user's row in pwords
};

struct LoginCheck {
    LoginRefusal refusal = LoginRefusal::None;
    SessionUser user; // when the login is granted
};

// The login rules in their order: the login id must name a row of pwords; a row marked logged
// in at another workstation refuses the login; where the company asks a password, it must match
// the stored hash. A clear-text password left by an older table that matches is replaced by its
// hash here. Runs on a session of the engine itself, not on a user's session.
LoginCheck checkLogin(SessionBackend &session, const LoginRequest &request, int timeoutMs);

// The session of a user: every request goes to session, under the rules above.
std::unique_ptr<SessionBackend> userSession(std::unique_ptr<SessionBackend> session, const SessionUser &user);

// Stores the hash of password (trimmed) as the password of the user with this login id, on
// a session of the engine itself (SessionBackend::setPassword).
void storePassword(SessionBackend &session, const QString &login, const QString &password, int timeoutMs);

// ---- The rules one by one ------------------------------------------------------------------

// A row marked logged in at another workstation; one marked at this workstation (a session that
// was interrupted) is not.
bool loggedInElsewhere(const QString &plogged, const QString &sid, const QString &workstationId);

// Whether the company asks a password: its switch (the first record of Global) is "N". A company
// without a Global record asks one too: no record can say that none is needed.
bool asksPassword(const std::optional<QString> &noPasswordSwitch);

enum class PasswordCheck {
    Accepted,
    AcceptedRehash, // right, and stored as clear text still: store its hash now
    Refused,
};
// The typed password, trimmed, against the stored hash, or exactly (case matters) against a
// clear-text value left by an older table. A user without any stored password cannot log in
// where passwords are asked.
PasswordCheck checkPassword(const QString &typed, const QString &stored);

// A "9" in the user's security level.
bool hasAdministratorRight(const QString &plevel);

// Whether the user's security level, read again from their row, holds the right (a digit).
bool userHasRight(SessionBackend &session, const SessionUser &user, QChar right, int timeoutMs);

} // namespace qvn::db
