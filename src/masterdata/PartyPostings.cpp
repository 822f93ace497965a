/*
 * Stores new, changed and deleted customer or vendor records, each kind described by a PartyDef.
 * AddParty draws a counter number when the number box is blank, then, in a transaction on the
 * party table, lets NumberForNewParty pick a free number by probing with goToNumber, and appends
 * the record. SaveEditedParty and PartyHasDocuments find a party by key the same way.
 * DeleteCurrentParty removes whatever record the cursor is on, so the caller positions it first.
 */
#include "masterdata/PartyPostings.h"

#include "invoicing/Numbering.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Posting.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"

using qvn::db::InTransaction;

namespace {

// Seeks the number on the number index and returns whether it exists, leaving the cursor on that
// record when found. The index is switched only when another one is active, and it stays on the
// number index afterwards.
bool goToNumber(qvn::db::Table &parties, const PartyDef &def, const QString &number)
{
    if (parties.indexName().compare(def.numberIndex, Qt::CaseInsensitive) != 0)
        parties.setIndexName(def.numberIndex);
    parties.setKey();
    parties.fieldByName(QStringLiteral("CustNo")).setAsString(number);
    return parties.gotoKey();
}

} // namespace

PartyRefusal::PartyRefusal(PartyText message) : std::runtime_error(message.text.toStdString()), m_message(message) {}

QString NumberForNewParty(const QString &base, const QString &userId,
                          const std::function<bool(const QString &number)> &taken, const PartyDef &def)
{
    const QString caption = def.noun + QStringLiteral(" Number");
    const QString number = base + userId;
    // A longer number would be cut to the field and could land on a number on file without the test seeing it.
    if (number.size() > kPartyNumberWidth)
        throw PartyRefusal({QStringLiteral("The %1 number %2 is longer than %3 characters. Enter a %1 number of %4 "
                                           "characters or less.")
                                .arg(def.nounLower, number)
                                .arg(kPartyNumberWidth)
                                .arg(kTypedPartyNumberWidth),
                            caption});
    // Example with one user letter and a width of 8: base 1234567 and letter A give 1234567A. When
    // that is taken, 1234567AB would need 9 characters, so the party is refused.
    if (!taken(number))
        return number;
    const QString withB = number + QLatin1Char('B');
    if (withB.size() > kPartyNumberWidth)
        throw PartyRefusal({QStringLiteral("The %1 number %2 is on file already. Enter a different %1 number.")
                                .arg(def.nounLower, number),
                            caption});
    if (!taken(withB))
        return withB;
    throw PartyRefusal(
        {QStringLiteral("The %1 numbers %2 and %3 are both on file already. Enter a different %1 number.")
             .arg(def.nounLower, number, withB),
         caption});
}

QString AddParty(qvn::db::Table &parties, qvn::db::Table &counter, PartyFields &fields, const QString &userId,
                 const PartyDef &def)
{
    qvn::db::Posting posting(qvn::db::DatabaseOf(parties));
    return posting.run([&] {
        // A skipped number is named as the record would have held it: with the user id letter behind it, and the
        // "B" when the number with the letter was on file already.
        const bool draw = fields.number.trimmed().isEmpty();
        // The drawn number is named before the party's transaction starts, so a refusal or failure
        // inside that transaction still reports which counter number was used up.
        if (draw) {
            fields.number = DrawCounterNumber(counter);
            posting.drawnNumber(fields.number.trimmed() + userId);
        }
        return InTransaction(parties, [&] {
            const QString number = NumberForNewParty(
                fields.number.trimmed(), userId, [&](const QString &n) { return goToNumber(parties, def, n); }, def);
            if (draw)
                posting.drawnNumber(number);
            parties.append();
            parties.fieldByName(QStringLiteral("CustNo")).setAsString(number);
            WritePartyFields(parties, fields, def);
            // A new party starts with its total and its four aging buckets at zero.
            for (const char *balance : {"CustBal", "CAgeCur", "CAge3060", "CAge6090", "CAgeOver90"})
                parties.fieldByName(QString::fromLatin1(balance)).setAsString(QStringLiteral("0.00"));
            parties.post();
            return number;
        });
    });
}

bool SaveEditedParty(qvn::db::Table &parties, const QString &key, const PartyFields &fields, const PartyDef &def)
{
    return InTransaction(parties, [&] {
        // The cursor must be on the party before edit, which works on the current record.
        if (!goToNumber(parties, def, key))
            return false;
        parties.edit();
        WritePartyFields(parties, fields, def);
        parties.post();
        return true;
    });
}

bool PartyHasDocuments(qvn::db::Database &db, const QString &number, const PartyDef &def)
{
    // A separate table object on the documents table leaves the party table's cursor and index
    // alone; a key hit on any row counts.
    qvn::db::Table documents(&db, def.documentsTable);
    documents.setIndexName(def.documentsIndex);
    documents.open();
    documents.setKey();
    documents.fieldByName(def.documentsField).setAsString(number.trimmed());
    return documents.gotoKey();
}

void DeleteCurrentParty(qvn::db::Table &parties)
{
    InTransaction(parties, [&] { parties.deleteRecord(); });
}
