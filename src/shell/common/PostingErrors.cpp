/*
 * Sorts a failed posting's exception by its stored database outcome, and shows it in the standard
 * error box only when the typed input comes back.
 */
#include "shell/common/PostingErrors.h"

#include "platform/db/DbError.h"
#include "shell/common/Application.h"

bool KeepsTyped(const std::exception &e)
{
    const qvn::db::DbError::Outcome outcome = qvn::db::OutcomeOf(e);
    return outcome == qvn::db::DbError::Outcome::NotStored || outcome == qvn::db::DbError::Outcome::Unknown;
}

bool ShowIfKeepsTyped(const std::exception &e)
{
    if (!KeepsTyped(e))
        return false;
    ShowStandardError(e);
    return true;
}
