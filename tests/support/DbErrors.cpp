/*
 * Runs a callable and reports the kind of DbError it throws; exceptions of other types pass
 * through to the caller.
 */
#include "support/DbErrors.h"

namespace qvn::test {

db::DbError::Kind kindOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const db::DbError &e) {
        return e.kind();
    }
    return db::DbError::Kind(-1);
}

} // namespace qvn::test
