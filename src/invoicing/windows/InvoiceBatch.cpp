/*
 * Builds the Batch Print/Email run for invoices by filling a DocumentBatchJob with the `Invs`
 * table, the document types G, I, Q and Z, the dialog and summary texts, and callbacks, then hands
 * it to RunDocumentBatch. Printing goes through DispatchPrint as a batch caller. E-mail goes
 * through produceMail, remakePdf and markEmailed, each of which first points the shared document
 * context, or the table cursor, at the document in hand.
 */
#include "invoicing/windows/InvoiceBatch.h"

#include "documents/DocumentContext.h"
#include "invoicing/CustomerAging.h"
#include "invoicing/documents/InvoiceDocument.h"
#include "invoicing/windows/InvoiceEmail.h"
#include "invoicing/windows/InvoicePrinting.h"
#include "platform/db/Database.h"
#include "shell/settings/FormsOptions.h"

namespace {

// The text and the PDF of the document, and the customer's address; nullopt when the document cannot be sent (the
// renderer or the text builder has said why).
std::optional<BatchMail> produceMail(const BatchDocument &document, qvn::db::Table &invs, EmailType type,
                                     EmailWorkFiles &workFiles)
{
    // The text builder and the PDF renderer both work on the document of the context, so the
    // context is set before either runs.
    SetDocumentContext(document.number, document.tran, document.custNo);
    BatchMail mail;
    // The text is built from the current row of invs, so the cursor moves to this document's own
    // bookmark rather than to a row found by its number.
    invs.gotoBookmark(document.row);
    // Each part is made only when the chosen e-mail type asks for it. A failed part drops the
    // whole document, so no half message is sent.
    if (EmailWithText(type)) {
        const std::optional<EmailTextFile> text = WriteInvoiceEmailText(invs, false, workFiles);
        if (!text)
            return std::nullopt;
        mail.textFile = text->path;
    }
    if (EmailWithPdf(type)) {
        mail.pdfFile = WriteInvoiceEmailPdf(workFiles);
        if (mail.pdfFile.isEmpty())
            return std::nullopt;
    }
    const InvoiceCustomer customer = FindInvoiceCustomer(*invs.database(), AgingCustNo);
    // Without a text the PDF renderer has reported a customer not on file; nothing goes out for it.
    if (!customer.found)
        return std::nullopt;
    mail.address = customer.email;
    return mail;
}

} // namespace

QList<BatchDocument> UnprintedDocuments(qvn::db::Table &view)
{
    // These are the same four types as job.types, so the scan and the run agree on what counts as
    // a document.
    return UnprintedRows(view, QStringLiteral("Invs"), {"G", "I", "Q", "Z"});
}

BatchRunResult RunInvoiceBatch(qvn::db::Table &view, const std::function<void(const QString &)> &setStatus)
{
    // The printers are fetched once for the whole run. The print callback below captures them and
    // db by reference, and both locals live until RunDocumentBatch returns.
    const DocumentPrinters printers = SharedDocumentPrinters();
    qvn::db::Database &db = *view.database();
    DocumentBatchJob job;
    job.batchMode = QStringLiteral("I");
    job.searchCaption = QStringLiteral("Batch Print Invoices");
    job.table = QStringLiteral("Invs");
    job.types = QStringList{"G", "I", "Q", "Z"};
    job.printTexts = InvBatchModeTexts(job.batchMode, false, FormSettings.packingSlip, FormSettings.fileCopy);
    job.toProcessLine = QStringLiteral("There are %1 invoice(s) to process.");
    job.optionsFile = QStringLiteral("SetBInv.qvs");
    job.subjectTexts = {QStringLiteral("Batch Email Invoices"), QStringLiteral("There are %1 invoices to email..."),
                        QStringLiteral("Packing Slips/File Copies will not be processed."),
                        QStringLiteral("Bypass Customers without an email address")};
    job.startingLine = QStringLiteral("Invoices created. Starting email...");
    job.mailTexts = kInvoiceBatchMailTexts;
    job.noneBypassedSummary = QStringLiteral("Email invoices complete. No invoices were bypassed. Any bad customer "
                                             "email addresses were sent to your return email address.");
    job.bypassedSummary = QStringLiteral("Email invoices complete. %1 invoices were bypassed. %2 invoices were "
                                         "emailed. You can PRINT any invoices not emailed.");
    // The renderers read DocEmailMode and DocBatchMode as globals, so the run switches them
    // through these setters.
    job.setEmailMode = [](bool on) { DocEmailMode = on; };
    job.setBatchMode = [](bool on) { DocBatchMode = on; };
    // Asked once for the whole run, also for the receipt printer.
    job.asksForPrinter = FormSettings.showPrinterDialog == QLatin1String("Y");
    job.printerSetup = printers.printerSetup;
    job.print = [&](const BatchDocument &d) {
        DispatchPrint({d.number, d.tran, d.custNo}, printers, PrintCaller::Batch);
    };
    job.makeMail = &produceMail;
    // The PDF writer takes no row, so the context is set again before writing. An empty file name
    // from the renderer is reported as a failure.
    job.remakePdf = [](const BatchDocument &d, EmailWorkFiles &workFiles) {
        SetDocumentContext(d.number, d.tran, d.custNo);
        return !WriteInvoiceEmailPdf(workFiles).isEmpty();
    };
    // The mark goes on the bookmarked row carried from the scan, with the day the run supplies.
    job.markEmailed = [&](const BatchDocument &d, const QDate &day) { MarkInvoiceEmailed(db, d.row, day); };
    return RunDocumentBatch(view, job, setStatus);
}
