#pragma once
// The users of the company (table `pwords`) apart from their windows: the security level string the user
// dialog builds, the dialog's checks, and adding, changing and deleting a user. Passwords are never shown nor
// read back: a typed password is stored as a salted hash, and a user edited without a new password keeps the
// stored one.

#include <QString>

#include <array>
#include <optional>

namespace qvn::db {
class Table;
}

// "(1)" to "(9)" ticked, and "(A) Only allow editing invoices with same Login ID".
struct SecurityBoxes {
    std::array<bool, 9> rights{};
    bool ownInvoicesOnly = false;
    friend bool operator==(const SecurityBoxes &, const SecurityBoxes &) = default;
};

// The digits of the ticked rights in rising order ("123456789" whenever right 9 is ticked), then "A"; "Not Set"
// when nothing is ticked.
QString SecurityLevelString(const SecurityBoxes &boxes);
// The boxes a stored level string ticks.
SecurityBoxes SecurityBoxesFromLevel(const QString &level);

// What the user dialog holds.
struct UserInput {
    QString login;
    QString name;
    QString password; // empty when editing: the stored password stays
    QString userId;   // the one-letter id put into document numbers
    SecurityBoxes boxes;
};

// The row being edited, so that the duplicate checks pass over it; both empty for a new user.
struct EditedUser {
    QString userId;
    QString login;
};

struct UserRefusal {
    QString text;
    QString caption;
    QString focus; // the box to focus ("Edit1")
    bool selectAll = false;
};

// The dialog's checks in order; the user id is upper-cased and trimmed first (input is changed so). A new user
// needs a password; an edited one keeps the stored password when none is typed. Login ids are compared without
// regard to case, as the login finds them. The duplicate scan reads every row of the table (open; its current
// record is restored afterwards).
std::optional<UserRefusal> CheckUser(UserInput &input, const EditedUser &edited, qvn::db::Table &users);

// Appends the user: login id trimmed and upper-cased, not logged in; then the engine stores the password's hash
// (the row itself never carries a password). The table must be open.
void AddUser(qvn::db::Table &users, const UserInput &input);
// Changes the current row: login id upper-cased (so the login still finds it), name, user id and level; then
// the password, through the engine, only when one was typed.
void EditUser(qvn::db::Table &users, const UserInput &input);

// Whether the current row may be edited by the logged-in user: another user who is logged in may not be changed
// under them; one's own row may (an administrator changes their own password so).
std::optional<UserRefusal> EditRefusal(qvn::db::Table &users, const QString &currentLogin);

// Why the current row may not be deleted: one's own row, or the "SYSOP" row.
std::optional<UserRefusal> DeleteRefusal(qvn::db::Table &users, const QString &currentUserId);
