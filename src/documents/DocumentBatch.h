#pragma once
// A manager's Batch Print: every document of the view that was neither printed nor e-mailed yet, printed in one run
// or e-mailed through one SMTP connection. The invoice and purchase order managers share the run; what differs (the
// table and the types taken, the texts, how a document is printed, made into a message and marked, and the
// document context's modes) is data of DocumentBatchJob.
//
// What must not be missed: the run carries each document's own row from the scan to its mark, so a number is never
// read back from a file name and a row that shares its number is never marked in its place. An e-mailed document
// is marked as soon as the server accepted it, a document passed over or refused stays unmarked for the next run,
// a cancelled run marks nothing, and the run's work files are gone again however it ends.

#include "documents/DocumentMail.h"
#include "documents/EmailOptions.h"
#include "documents/EmailTextFiles.h"
#include "documents/InvBatch.h"
#include "documents/SetEmail.h"
#include "platform/db/Table.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A document of the run.
struct BatchDocument {
    qvn::db::Bookmark row;
    QString number; // IvNum as stored
    QString tran;
    QString custNo;
};

// The rows of the view (its index, in its order, and its filter) of one of the types with IvPrinted not "Y",
// read through a handle of their own on the table of that name; the view's own cursor does not move.
QList<BatchDocument> UnprintedRows(qvn::db::Table &view, const QString &table, const QStringList &types);

// One message of an e-mail run, made before the subject is asked for.
struct BatchMail {
    QString textFile; // empty for a PDF only
    QString pdfFile;  // empty without a PDF
    QString address;  // the party's e-mail field
};

struct DocumentBatchJob {
    QString batchMode;     // InvBatch's BatchMode: "I", "P"
    QString searchCaption; // the status box's caption while the view is searched
    QString table;         // the table of the view's rows
    QStringList types;     // the IvTran taken
    BatchModeTexts printTexts;
    QString toProcessLine;      // InvBatch's first line, "%1" the number found
    QString optionsFile;        // the subject dialog's options file
    SetEmailTexts subjectTexts; // "%1" in label8 the number of messages made
    QString startingLine;       // the status line before the first message goes
    DocumentMailTexts mailTexts;
    QString noneBypassedSummary; // the closing message
    QString bypassedSummary;     // "%1" bypassed, "%2" e-mailed

    // The document context's modes: a batch e-mail run, and a batch run producing documents.
    std::function<void(bool)> setEmailMode;
    std::function<void(bool)> setBatchMode;
    // Whether a printed run is refused before the printer is asked for (having said why); none lets every run go.
    std::function<bool()> printRefused;
    // The printer set-up before a printed run; false when cancelled.
    std::function<bool()> printerSetup;
    bool asksForPrinter = false;
    // Prints one document (its marks are the printer's).
    std::function<void(const BatchDocument &)> print;
    // Makes one document's message files and finds its address; nullopt when it cannot be sent (the renderer or the
    // text builder has said why). rows is a handle of the run's own on the table, free to move.
    std::function<std::optional<BatchMail>(const BatchDocument &, qvn::db::Table &rows, EmailType, EmailWorkFiles &)>
        makeMail;
    // Makes the document's PDF again (for a file name two documents share); false when the renderer found none.
    std::function<bool(const BatchDocument &, EmailWorkFiles &)> remakePdf;
    // The e-mailed mark, once the server took the message.
    std::function<void(const BatchDocument &, const QDate &)> markEmailed;
};

struct BatchRunResult {
    QString status;            // for the manager's status panel 1; empty when the run stopped early
    bool closeManager = false; // the SMTP server broke the run off: the manager closes
};

// The run on the manager's table view, after the exclusive-use test: the status box, the batch dialog, the printer
// set-up or the subject dialog, and the messages of the run: among them one naming the product codes its documents
// were made without a bar code for, once they are all printed or made. setStatus writes the manager's status panel
// 1 while the run goes on.
BatchRunResult RunDocumentBatch(qvn::db::Table &view, const DocumentBatchJob &job,
                                const std::function<void(const QString &)> &setStatus);

inline constexpr char kNothingToBatchText[] = "All items have been printed or emailed. You can use the PRINT or EMAIL "
                                              "options to print or email another copy.";
