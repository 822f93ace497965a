#pragma once
// Passwords of the users table: stored as salted hash strings (Argon2id through libsodium),
// never as clear text. A clear-text entry left by an older or imported table is still
// recognised, so the login can verify it once and store its hash in its place.
//
// "plain" is the password exactly as it is compared: the login trims what was typed and the
// user dialog stores trimmed text, so callers pass trimmed text. Stored values are trimmed here,
// since field values may carry blanks.

#include <QString>

namespace qvn::db {

// Argon2id at the program's cost takes 64 MiB for every hash it makes or checks; a process works on at most this
// many at once (the others wait), so that a flood of logins cannot take a server's memory.
inline constexpr int PasswordHashesAtOnce = 2;

// A salted hash of plain, at most 127 characters (fits pwords.plword). Each call uses a new
// salt, so two hashes of one password differ. Throws std::runtime_error when libsodium
// cannot work (it could not start, or it ran out of memory): there is no safe value to store then.
QString hashPassword(const QString &plain);

// True when plain is the password that stored represents: checked against the hash, or,
// for an old clear-text entry, compared exactly (case matters).
bool verifyPassword(const QString &plain, const QString &stored);

// True when stored is a hash string made by hashPassword (as opposed to clear text).
bool isPasswordHash(const QString &stored);

// A password of `length` characters drawn at random from letters and digits that cannot be
// mistaken for one another when read aloud or copied by hand (no 0/O/o, 1/l/I/i).
QString randomPassword(int length = 12);

// Hashing costs a noticeable fraction of a second by design. Test programs that create many
// users or databases may switch to libsodium's minimum cost; the default is its
// "interactive" cost. Verifying always uses the cost recorded in the hash itself.
void setPasswordHashMinimumCost(bool minimum);
bool passwordHashMinimumCost();

} // namespace qvn::db
