/*
 * Runs the editor's OK-time checks on a PartyFields, filling blank boxes on the way, and returns
 * the first refusal together with the control to focus. The duplicate-number and duplicate-name
 * tests each go through numberUnder, which opens a fresh Table on the PartyDef's table and seeks a
 * single key.
 */
#include "masterdata/PartyEntry.h"

#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "shell/common/Helpers.h"

namespace {

// Shown when an e-mail address that passed the @ and dot test still holds a comma.
const QString kCommaInEmail = QStringLiteral(
    "Do not use a comma in the email address. If you are trying to enter 2 email addresses then use a SEMI-COLON ( "
    "; ) to seperate them.");

// The number stored under a key of an index, or nullopt when no record has the key.
std::optional<QString> numberUnder(qvn::db::Database &db, const PartyDef &def, const QString &index,
                                   const QString &field, const QString &key)
{
    // Opened, positioned and discarded per call, so each lookup starts from its own index setting.
    qvn::db::Table t(&db, def.tableName);
    t.setIndexName(index);
    t.open();
    t.setKey();
    t.fieldByName(field).setAsString(key);
    if (!t.gotoKey())
        return std::nullopt;
    // The number is returned as stored, untrimmed.
    return t.fieldByName(QStringLiteral("CustNo")).asString();
}

} // namespace

// Only the first blank counts. " Acme" with a leading blank gives " " plus "Acme", and
// "Wholesalers" (11 characters, no blank) gives "Wholesaler".
QString ShortNameFromName(const QString &name)
{
    const qsizetype blank = name.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return name.left(10);
    return (name.left(1) + name.mid(blank + 1, 9)).left(10);
}

std::optional<EntryRefusal> CheckPartyEntry(PartyFields &f, bool numberEnabled, const QString &editNo,
                                            const QString &userId, qvn::db::Database &db, const PartyDef &def)
{
    // Only parties with a credit limit check it. A blank becomes "0.00" before the number test, so
    // a blank never fails it.
    if (def.hasCreditLimit) {
        if (f.creditLimit.trimmed().isEmpty())
            f.creditLimit = QStringLiteral("0.00");
        if (!IsValidNumberOrEmpty(f.creditLimit))
            return EntryRefusal{{QStringLiteral("Credit limit must be a number. Example: 100.00 or 0"),
                                 QStringLiteral("Invalid Credit Limit")},
                                QStringLiteral("CLimit")};
    }
    if (f.taxExempt.trimmed().isEmpty())
        f.taxExempt = QStringLiteral("N");
    if (f.name.trimmed().isEmpty())
        return EntryRefusal{def.nameMissing, QStringLiteral("CName")};
    if (f.shortName.isEmpty())
        f.shortName = ShortNameFromName(f.name);

    const QString email = f.email.trimmed();
    // A non-empty address needs both an @ and a dot anywhere, in any order. The comma test runs
    // only after this one, so "a,b" is refused as invalid rather than for its comma.
    if (!email.isEmpty() && (!email.contains(QLatin1Char('@')) || !email.contains(QLatin1Char('.'))))
        return EntryRefusal{def.emailInvalid, QStringLiteral("EMadd")};
    if (email.contains(QLatin1Char(',')))
        return EntryRefusal{{kCommaInEmail, QStringLiteral("Invalid e-mail address.")}, QStringLiteral("EMadd")};

    const QString number = f.number.trimmed();
    if (!number.isEmpty()) {
        // The key sought is the typed number followed by the user id, e.g. "1001" and "A" look up
        // "1001A". A hit is no refusal when the typed number upper-cased equals editNo, the party
        // being edited.
        if (numberUnder(db, def, def.numberIndex, QStringLiteral("CustNo"), number + userId) &&
            number.toUpper() != editNo)
            return EntryRefusal{def.numberExists, QStringLiteral("CNo")};
        // The length limit applies only while the number box is enabled.
        if (number.size() > kTypedPartyNumberWidth && numberEnabled)
            return EntryRefusal{def.numberTooLong, QStringLiteral("CNo")};
    }

    // For a new party editNo is "0", so any stored record with the same trimmed name refuses the
    // entry, unless that record's number is "0".
    const std::optional<QString> named = numberUnder(db, def, def.nameIndex, QStringLiteral("CustName"),
                                                     f.name.trimmed());
    // Compared without regard to case, so a party whose stored number holds lower-case letters keeps its own name.
    if (named && named->trimmed().toUpper() != editNo.toUpper())
        return EntryRefusal{def.nameExists, QStringLiteral("CName")};
    return std::nullopt;
}
