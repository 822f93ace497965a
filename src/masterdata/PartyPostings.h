#pragma once
// Storing customers and vendors: a new one with its number, a changed one, a deleted one. Each writes in one
// transaction of the database; any failure rolls it back and is passed on. A number drawn from the counter table
// is drawn before, in a transaction of its own, and stays used when the party's own transaction fails.
//
// A new party's number is the typed or drawn number followed by the user id letter, and "B" after that when the
// number is taken. When the number with "B" is taken too, or the number would not fit the 8 characters of
// `CustNo` (and so be cut to a number on file), the party is refused instead of being stored under a number that
// another party has.

#include "masterdata/Party.h"

#include <QString>

#include <functional>
#include <stdexcept>

namespace qvn::db {
class Database;
class Table;
} // namespace qvn::db

// A refusal that the user can mend (a message box, then the editor again with what was typed).
class PartyRefusal : public std::runtime_error {
public:
    explicit PartyRefusal(PartyText message);
    const PartyText &message() const { return m_message; }

private:
    PartyText m_message;
};

// The number a new party is stored under, given the typed or drawn number (trimmed) and whether a number is taken.
// Raises PartyRefusal when none fits.
QString NumberForNewParty(const QString &base, const QString &userId,
                          const std::function<bool(const QString &number)> &taken, const PartyDef &def);

// Stores a new party on `parties` (its index is left on the number index); returns the stored number. An empty
// number box draws from `counter` first and shows the drawn number in fields.number.
QString AddParty(qvn::db::Table &parties, qvn::db::Table &counter, PartyFields &fields, const QString &userId,
                 const PartyDef &def);

// Writes the changed boxes into the party stored under `key` (number and balances stay); false, with nothing
// written, when no party has that number any more. The index is left on the number index.
bool SaveEditedParty(qvn::db::Table &parties, const QString &key, const PartyFields &fields, const PartyDef &def);

// Whether any document of the party's kind (any row of `Invs` for a customer) carries its number.
bool PartyHasDocuments(qvn::db::Database &db, const QString &number, const PartyDef &def);

// Deletes the current record of `parties`.
void DeleteCurrentParty(qvn::db::Table &parties);
