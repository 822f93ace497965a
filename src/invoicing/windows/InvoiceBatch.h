#pragma once
// The invoice manager's Batch Print/Email: every invoice, quote and generated invoice of the view that was neither
// printed nor e-mailed yet, printed in one run or e-mailed through one SMTP connection.
//
// What must not be missed: the run carries each document's own row from the scan to its mark, so a number is never
// read back from a file name and a row that shares its number (a partial payment) is never marked in its place.
// An e-mailed document is marked as soon as the server accepted it, a document passed over or refused stays
// unmarked for the next run, and the run's work files are gone again however it ends.

#include "platform/db/Table.h"

#include <QList>
#include <QString>

#include <functional>

// A document of the run.
struct BatchDocument {
    qvn::db::Bookmark row;
    QString number; // IvNum as stored
    QString tran;
    QString custNo;
};

// The rows of the view (its index, in its order, and its filter) with IvPrinted not "Y" and of type G, I, Q or Z;
// the view's own cursor does not move.
QList<BatchDocument> UnprintedDocuments(qvn::db::Table &view);

struct BatchRunResult {
    QString status;            // for the manager's status panel 1; empty when the run stopped early
    bool closeManager = false; // the SMTP server broke the run off: the manager closes
};

// The run on the manager's table view, after the exclusive-use test: the status box, the batch dialog, the printer
// set-up or the subject dialog, and the messages of the run. setStatus writes the manager's status panel 1 while
// the run goes on.
BatchRunResult RunInvoiceBatch(qvn::db::Table &view, const std::function<void(const QString &)> &setStatus);

inline constexpr char kNothingToBatchText[] = "All items have been printed or emailed. You can use the PRINT or EMAIL "
                                              "options to print or email another copy.";
