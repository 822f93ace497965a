#pragma once
// The tests a command makes before it runs: a right of the user's security level, and exclusive use of the
// database (this workstation the server's only client). Each shows its refusal itself.

#include <QString>

// A right is granted when its digit (or letter) occurs in the logged-in user's security level.
bool HasRight(QChar right);

// "You are not authorized to <action>" under "System Security: <right>", with the error icon, when the right
// is not granted. Returns whether it is granted.
bool CheckRight(QChar right, const QString &refusalText);

inline constexpr char kExclusiveUseText[] =
    "You must have exclusive use of the database files to use this option. More than 1 person is currently "
    "logged into the system.";

// Asks the server for its client count once: with two or more clients (or a count nobody gave) the refusal is
// shown under the operation's caption with the warning icon. Returns whether the operation may run.
bool CheckExclusiveUse(const QString &caption);
