#pragma once
// The invoice manager's Batch Print/Email: every invoice, quote and generated invoice of the view that was neither
// printed nor e-mailed yet, printed in one run or e-mailed through one SMTP connection (the shared batch run,
// DocumentBatch.h, with the invoice's texts and renderers).
//
// What must not be missed: the run carries each document's own row from the scan to its mark, so a row that shares
// its number (a partial payment) is never marked in its place.

#include "documents/DocumentBatch.h"
#include "platform/db/Table.h"

#include <QList>
#include <QString>

#include <functional>

// The rows of the view (its index, in its order, and its filter) with IvPrinted not "Y" and of type G, I, Q or Z;
// the view's own cursor does not move.
QList<BatchDocument> UnprintedDocuments(qvn::db::Table &view);

// The run on the manager's table view, after the exclusive-use test: the status box, the batch dialog, the printer
// set-up or the subject dialog, and the messages of the run. setStatus writes the manager's status panel 1 while
// the run goes on.
BatchRunResult RunInvoiceBatch(qvn::db::Table &view, const std::function<void(const QString &)> &setStatus);
