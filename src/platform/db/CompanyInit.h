#pragma once
// The records a new company database starts with, described independently of the engine:
// whoever creates the tables appends these records, in this order, to the named tables.
// Fields not listed start as empty text.

#include <QList>
#include <QPair>
#include <QString>

namespace qvn::db {

struct CompanyInitOptions {
    QString companyName;   // written to Global.DCName (the table cuts it to the field's width)
    QString adminPassword; // password of the ADMIN user; empty: make one at random
};

struct InitialRecord {
    QString table;                         // canonical table name
    QList<QPair<QString, QString>> fields; // canonical field name, value
};

struct CompanyInitContent {
    QList<InitialRecord> records;
    QString generatedPassword; // set when a password was made at random; show it once, never store it
};

// The login box takes at most this many characters, so a longer password could never be typed.
constexpr int kMaxLoginPasswordLength = 20;

// The last number of every counter table of a new company. Numbering starts at 1001; four digits keep invoices
// eligible as repeat masters and leave room for the user letter and "B" in customer and vendor numbers.
inline constexpr char kCounterSeedValue[] = "1000";

// The Global record, the five counters seeded "1000", and the ADMIN user with the hash of the
// password. The given password is trimmed (the login compares trimmed text); when nothing is
// left a random one is made. Throws std::invalid_argument when the trimmed password is longer
// than kMaxLoginPasswordLength, and std::runtime_error when it cannot be hashed.
CompanyInitContent companyInitialContent(const CompanyInitOptions &options);

} // namespace qvn::db
