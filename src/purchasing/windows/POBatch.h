#pragma once
// The purchase order manager's Batch Print: every purchase order of the view not yet printed or e-mailed, printed
// (with its file copies) in one run or e-mailed through one SMTP connection; the shared batch run
// (DocumentBatch.h) with the purchase order's texts, renderers and marks.

#include "documents/DocumentBatch.h"

#include <functional>

// The run on the manager's view, after the exclusive-use test. setStatus writes the manager's status panel 1 while
// the run goes on.
BatchRunResult RunPOBatch(qvn::db::Table &view, const std::function<void(const QString &)> &setStatus);
