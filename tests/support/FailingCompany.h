#pragma once
// A company database of its own, on an engine whose writes a test can make fail.

#include "support/DataFolder.h"
#include "support/ForwardingEngine.h"

#include "platform/db/Database.h"

namespace qvn::test {

struct FailingCompany {
    DataFolder data;
    FailingInsertEngine engine{data.path()};
    db::Database db{&engine};
    FailingCompany() { db.open(); }
};

} // namespace qvn::test
