/*
 * Saves and deletes payment terms on an open table. SaveTerm refuses blank text and duplicates
 * found through the index "ts" before it writes anything. DeleteCurrentTerm acts only on a valid
 * current record.
 */
#include "shell/settings/PaymentTerms.h"

#include "platform/db/Table.h"

QChar TermEditMode;

std::optional<TermRefusal> SaveTerm(qvn::db::Table &terms, QChar mode, const QString &typed)
{
    const QString term = typed.trimmed();
    if (term.isEmpty())
        return TermRefusal{QStringLiteral("You do not have any text entered."), QStringLiteral("Invalid Payment Term")};

    // The duplicate search moves the cursor; the term being edited is found again by its bookmark.
    const qvn::db::Bookmark editing = terms.bookmark();
    // The trimmed term is set as the search key on index "ts"; a hit means the term exists and
    // nothing is written.
    terms.setIndexName(QStringLiteral("ts"));
    terms.setKey();
    terms.fieldByName(QStringLiteral("term")).setAsString(term);
    if (terms.gotoKey())
        return TermRefusal{QStringLiteral("This payment term already exists. Use the edit option to modify it."),
                           QStringLiteral("Duplicate Term")};
    if (mode == QLatin1Char('E')) {
        // Without a valid bookmark there is no record to edit: nothing is written, yet no refusal
        // is returned.
        if (!editing.isValid())
            return std::nullopt;
        terms.gotoBookmark(editing);
        terms.edit();
    } else {
        terms.append();
    }
    terms.fieldByName(QStringLiteral("term")).setAsString(term);
    terms.post();
    return std::nullopt;
}

void DeleteCurrentTerm(qvn::db::Table &terms)
{
    // Nothing happens either when the cursor has no valid bookmark.
    if (terms.isEmpty() || !terms.bookmark().isValid())
        return;
    terms.deleteRecord();
}
