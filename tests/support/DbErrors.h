#pragma once
// The errors of the table engine as tests compare them.

#include "platform/db/DbError.h"

#include <functional>

namespace qvn::test {

// The kind of the DbError that f throws; DbError::Kind(-1) when it throws none.
db::DbError::Kind kindOf(const std::function<void()> &f);

} // namespace qvn::test
