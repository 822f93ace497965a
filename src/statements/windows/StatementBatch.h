#pragma once
// The customer manager's batch statement run: the open items of `Invs` scanned, the customers chosen by the age of
// their oldest item, their statements printed in batches or e-mailed through one SMTP connection, and the date of
// the run kept in `Global`.
//
// What must not be missed: the date is written only once a run has completed (after its e-mail phase), every
// customer's PDF is a file of its own within a run, and the run's text and PDF files are gone however it ends.

#include <QString>

class TCustListForm;

struct StatementBatchResult {
    QString status;            // for the manager's status panel; empty when the run stopped early
    bool closeManager = false; // an e-mail run ended (or the SMTP server broke it off): the manager closes
};

// The run, after the manager's rights and exclusive-use tests.
StatementBatchResult RunStatementBatch(TCustListForm *manager);

// The run as the manager's command calls it: the dialogs made when missing, the result shown.
void BatchStatButnClick(TCustListForm *manager);
