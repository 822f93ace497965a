#pragma once
// The checks of the customer and vendor editors when OK is clicked, and the short-name rule that the editors and
// the imports share. The editors write nothing: the managers store the record after the checks passed.

#include "masterdata/Party.h"

#include <QString>

#include <optional>

namespace qvn::db {
class Database;
}

// The short name a name gets when none was typed: a name without a blank gives its first 10 characters, otherwise
// the first character followed by up to 9 characters after the first blank ("Acme Tool Supply" gives
// "ATool Supp"). The name is taken as typed, not trimmed.
QString ShortNameFromName(const QString &name);

// A refused entry: the message and the control (by name) that gets the focus.
struct EntryRefusal {
    PartyText message;
    QString focus;
    friend bool operator==(const EntryRefusal &, const EntryRefusal &) = default;
};

// The checks in their order; the first that fails is returned. On the way the boxes change as the editor changes
// them: a blank credit limit becomes "0.00", a blank tax-exempt box "N", an empty short name follows the short-name
// rule. editNo: the upper-cased number of the party being edited, or "0" for a new one. The duplicate tests read
// the party table through a handle of their own on db, so the manager's grid keeps its row and index.
std::optional<EntryRefusal> CheckPartyEntry(PartyFields &fields, bool numberEnabled, const QString &editNo,
                                            const QString &userId, qvn::db::Database &db, const PartyDef &def);
