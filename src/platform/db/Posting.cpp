/*
 * Turns a posting's failure into the error that leaves it, appending the skipped-number text only
 * when nothing was stored and a number was drawn.
 */
#include "platform/db/Posting.h"

namespace qvn::db {

QString Posting::skippedNumberText(const QString &number)
{
    return QStringLiteral("The number %1, drawn for it, is skipped: no record holds it.").arg(number);
}

void Posting::rethrowLost()
{
    try {
        RethrowFailedWork(m_db);
    } catch (const DbError &e) {
        // A posting in doubt may hold its number.
        if (e.outcome() != DbError::Outcome::NotStored || m_drawn.isEmpty())
            throw;
        // Kind and outcome stay as they were; only the message grows.
        throw DbError(e.kind(), e.message() + QLatin1Char(' ') + skippedNumberText(m_drawn), e.outcome());
    }
}

} // namespace qvn::db
