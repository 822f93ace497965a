/*
 * Runs batch printing and emailing of purchase orders. It fills a DocumentBatchJob with captions,
 * mode switches and callbacks, then hands that job and the view of orders to RunDocumentBatch.
 * Each mail callback first names the order through SetPOContext, and the text and PDF writers read
 * the order from that shared context. The lambdas hold printers and db by reference; both live
 * until RunDocumentBatch returns.
 */
#include "purchasing/windows/POBatch.h"

#include "platform/db/Database.h"
#include "purchasing/documents/PODocument.h"
#include "purchasing/windows/POEmail.h"
#include "purchasing/windows/POPrinting.h"
#include "shell/settings/FormsOptions.h"

namespace {

// The text and the PDF of the order, and its vendor's address; nullopt when the order cannot be sent (the renderer
// or the text builder has said why).
std::optional<BatchMail> produceMail(const BatchDocument &order, qvn::db::Database &db, EmailType type,
                                     EmailWorkFiles &workFiles)
{
    // WritePOEmailText and WritePOEmailPdf take no order argument, so the context has to be set
    // before either is called.
    SetPOContext(order.number, order.custNo, QString::fromLatin1(kPOModeOrder));
    BatchMail mail;
    // The EmailType selects text, PDF or both; if any requested part fails, the order gets no
    // mail.
    if (EmailWithText(type)) {
        const std::optional<EmailTextFile> text = WritePOEmailText(db, false, workFiles);
        if (!text)
            return std::nullopt;
        mail.textFile = text->path;
    }
    if (EmailWithPdf(type)) {
        mail.pdfFile = WritePOEmailPdf(workFiles);
        // An empty path means no PDF was written.
        if (mail.pdfFile.isEmpty())
            return std::nullopt;
    }
    // The vendor is looked up by the global PODocVendNo, not by order.custNo.
    const DocumentParty vendor = FindPOVendor(db, PODocVendNo);
    // Without a text the PDF renderer has reported a vendor not on file; nothing goes out for it.
    if (!vendor.found)
        return std::nullopt;
    // An empty vendor email is returned as it is; the mail is still built.
    mail.address = vendor.email;
    return mail;
}

} // namespace

BatchRunResult RunPOBatch(qvn::db::Table &view, const std::function<void(const QString &)> &setStatus)
{
    // The printers are taken once and shared by printerSetup and every print call.
    const DocumentPrinters printers = SharedPOPrinters();
    qvn::db::Database &db = *view.database();
    DocumentBatchJob job;
    job.batchMode = QStringLiteral("P");
    job.searchCaption = QStringLiteral("Batch Print Purchase Orders");
    job.table = QStringLiteral("PORec");
    // Only orders of type "O" are processed.
    job.types = QStringList{"O"};
    // The file-copy caption reflects POFormSettings.fileDuplicateCopy as read when the job is set
    // up.
    job.printTexts = {QStringLiteral("Batch Print Purchase Orders"), QStringLiteral(" "),
                      POFormSettings.fileDuplicateCopy ? QStringLiteral("File Copies will be printed.")
                                                       : QStringLiteral("File Copies are turned off."),
                      QStringLiteral("&Print")};
    job.toProcessLine = QStringLiteral("There are %1 Purchase Order(s) to process.");
    job.optionsFile = QStringLiteral("SetBPO.qvs");
    job.subjectTexts = {QStringLiteral("Batch Email Purchase Orders"), QStringLiteral("There are %1 POs to email..."),
                        QStringLiteral(" "), QStringLiteral("Bypass Vendors without an email address")};
    job.startingLine = QStringLiteral("Purchase Orders created. Starting email...");
    job.mailTexts = kPurchaseOrderBatchMailTexts;
    job.noneBypassedSummary = QStringLiteral("Email POs complete. No POs were bypassed. Any bad vendor email "
                                             "addresses were sent to your return email address.");
    job.bypassedSummary = QStringLiteral("Email POs complete. %1 POs were bypassed. %2 POs were emailed. You can "
                                         "PRINT any POs not emailed.");
    job.setEmailMode = [](bool on) { POEmailMode = on; };
    job.setBatchMode = [](bool on) { POBatchMode = on; };
    job.printRefused = &POReceiptPrinterRefuses;
    // The printer dialog is asked for only when the setting is exactly "Y".
    job.asksForPrinter = FormSettings.showPrinterDialog == QLatin1String("Y");
    job.printerSetup = printers.printerSetup;
    job.print = [&](const BatchDocument &order) { PrintPOInBatch({order.number, order.custNo}, printers); };
    // The table passed in is ignored; the database comes from the view.
    job.makeMail = [&](const BatchDocument &order, qvn::db::Table &, EmailType type, EmailWorkFiles &workFiles) {
        return produceMail(order, db, type, workFiles);
    };
    // Only the PDF is rebuilt, after setting the context again; the callback succeeds when a path
    // comes back.
    job.remakePdf = [](const BatchDocument &order, EmailWorkFiles &workFiles) {
        SetPOContext(order.number, order.custNo, QString::fromLatin1(kPOModeOrder));
        return !WritePOEmailPdf(workFiles).isEmpty();
    };
    job.markEmailed = [&](const BatchDocument &order, const QDate &day) { MarkPOEmailed(db, order.row, day); };
    return RunDocumentBatch(view, job, setStatus);
}
