#include "invoicing/windows/InvoiceBatch.h"

#include "documents/DocumentContext.h"
#include "documents/DocumentMail.h"
#include "documents/InvBatch.h"
#include "documents/SetEmail.h"
#include "invoicing/CustomerAging.h"
#include "invoicing/documents/InvoiceDocument.h"
#include "invoicing/windows/InvoiceEmail.h"
#include "invoicing/windows/InvoicePrinting.h"
#include "masterdata/windows/ManagerForm.h"
#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/Application.h"
#include "shell/dialogs/MyMsgBx.h"
#include "shell/settings/FormsOptions.h"

#include <QLabel>

#include <algorithm>
#include <optional>

namespace {

QString field(qvn::db::Table &t, const char *name)
{
    return t.fieldByName(QString::fromLatin1(name)).asString();
}

void showStatusBox(const QString &caption, const QString &line)
{
    if (!MyMsgBx)
        return;
    if (!caption.isEmpty())
        MyMsgBx->setWindowTitle(caption);
    MyMsgBx->Lbl1->setText(line);
    qvn::ui::Show(MyMsgBx);
    ProcessMessages();
}

void closeStatusBox()
{
    if (MyMsgBx)
        MyMsgBx->close();
    ProcessMessages();
}

// What every ending of a run puts back: the status box closed, the modes off, the cursor normal (through the
// caller's WaitCursor) and the work files deleted. The print dispatch puts the printer's copies back itself.
struct RunEnding {
    EmailWorkFiles workFiles;
    ~RunEnding()
    {
        closeStatusBox();
        DocEmailMode = false;
        DocBatchMode = false;
    }
};

// One message of an e-mail run.
struct MailEntry {
    BatchDocument document;
    QString textFile; // empty for a PDF only
    QString pdfFile;  // empty without a PDF
    QString address;  // the customer's CEmailAdd
};

// The text and the PDF of the document of the context, and the customer's address; nullopt when the document
// cannot be sent (the renderer or the text builder has said why).
std::optional<MailEntry> produceMail(const BatchDocument &document, qvn::db::Table &invs, EmailType type,
                                     EmailWorkFiles &workFiles)
{
    MailEntry entry{document, {}, {}, {}};
    invs.gotoBookmark(document.row);
    if (EmailWithText(type)) {
        const std::optional<EmailTextFile> text = WriteInvoiceEmailText(invs, false, workFiles);
        if (!text)
            return std::nullopt;
        entry.textFile = text->path;
    }
    if (EmailWithPdf(type)) {
        entry.pdfFile = WriteInvoiceEmailPdf(workFiles);
        if (entry.pdfFile.isEmpty())
            return std::nullopt;
    }
    const InvoiceCustomer customer = FindInvoiceCustomer(*invs.database(), AgingCustNo);
    // Without a text the PDF renderer has reported a customer not on file; nothing goes out for it.
    if (!customer.found)
        return std::nullopt;
    entry.address = customer.email;
    return entry;
}

// Numbers that differ only in characters a file name leaves out ("A3.5", "A35") share one PDF name, and the
// file then holds the last of them made.
bool sharesItsPdf(const QList<MailEntry> &entries, qsizetype k)
{
    const QString &pdf = entries.at(k).pdfFile;
    return !pdf.isEmpty() &&
           std::count_if(entries.cbegin(), entries.cend(), [&](const MailEntry &e) { return e.pdfFile == pdf; }) > 1;
}

// Makes the PDF of entry again; false when the renderer found no document, which it has said.
bool remakePdf(const MailEntry &entry, EmailWorkFiles &workFiles)
{
    SetDocumentContext(entry.document.number, entry.document.tran, entry.document.custNo);
    return !WriteInvoiceEmailPdf(workFiles).isEmpty();
}

QString batchEmailSummary(qsizetype entries, int bypassed)
{
    if (bypassed == 0)
        return QStringLiteral("Email invoices complete. No invoices were bypassed. Any bad customer email addresses "
                              "were sent to your return email address.");
    return QStringLiteral("Email invoices complete. ") + QString::number(bypassed) +
           QStringLiteral(" invoices were bypassed. ") + QString::number(entries - bypassed) +
           QStringLiteral(" invoices were emailed. You can PRINT any invoices not emailed.");
}

} // namespace

QList<BatchDocument> UnprintedDocuments(qvn::db::Table &view)
{
    qvn::db::Table scan(view.database(), QStringLiteral("Invs"));
    scan.setIndexName(view.indexName());
    if (view.isFiltered()) {
        scan.setFilter(view.filter());
        scan.setFiltered(true);
    }
    scan.open();
    static const QStringList batched = {"G", "I", "Q", "Z"};
    QList<BatchDocument> documents;
    for (scan.first(); !scan.eof(); scan.next()) {
        if (field(scan, "IvPrinted") == QLatin1String("Y") || !batched.contains(field(scan, "IvTran")))
            continue;
        documents.append({scan.bookmark(), field(scan, "IvNum"), field(scan, "IvTran"), field(scan, "IvCustNo")});
    }
    return documents;
}

BatchRunResult RunInvoiceBatch(qvn::db::Table &view, const std::function<void(const QString &)> &setStatus)
{
    RunEnding ending;
    std::optional<WaitCursor> wait;
    wait.emplace();
    DocEmailMode = false;
    BatchMode = QStringLiteral("I");
    showStatusBox(QStringLiteral("Batch Print Invoices"), QStringLiteral("Searching..."));
    const QList<BatchDocument> documents = UnprintedDocuments(view);
    wait.reset();
    closeStatusBox();
    if (documents.isEmpty()) {
        qvn::ui::MessageDlg(QString::fromLatin1(kNothingToBatchText), QStringLiteral("Batch Print"),
                            qvn::ui::MsgType::Information);
        return {};
    }

    const QString count = QString::number(documents.size());
    InvBatch->prepare(InvBatchModeTexts(BatchMode, false, FormSettings.packingSlip, FormSettings.fileCopy),
                      QStringLiteral("There are ") + count + QStringLiteral(" invoice(s) to process."),
                      int(documents.size()));
    if (MyMsgBx)
        MyMsgBx->setWindowTitle(QStringLiteral("Batch Print"));
    if (qvn::ui::ShowModal(InvBatch) != qvn::ui::mrOk)
        return {};
    const bool email = InvBatch->emailMode();
    const EmailType type = InvBatch->emailType();
    const DocumentPrinters printers = SharedDocumentPrinters();
    if (email) {
        DocEmailMode = true;
        if (MyMsgBx)
            MyMsgBx->setWindowTitle(QStringLiteral("E-Mail Mode"));
    } else if (FormSettings.showPrinterDialog == QLatin1String("Y") && !printers.printerSetup()) {
        // Asked once for the whole run, also for the receipt printer.
        return {};
    }

    wait.emplace();
    DocBatchMode = true;
    const qsizetype toProcess = std::min<qsizetype>(std::max(0, InvBatch->batchNumber()), documents.size());
    showStatusBox(QString(), QStringLiteral("Working..."));
    qvn::db::Table invs(view.database(), QStringLiteral("Invs"));
    invs.open();
    QList<MailEntry> entries;
    for (qsizetype i = 0; i < toProcess; ++i) {
        const BatchDocument &document = documents.at(i);
        if (MyMsgBx)
            MyMsgBx->Lbl1->setText(QStringLiteral("Processing: ") + document.number.trimmed() + QStringLiteral(" ..."));
        if (!email) {
            DispatchPrint({document.number, document.tran, document.custNo}, printers, PrintCaller::Batch);
        } else {
            SetDocumentContext(document.number, document.tran, document.custNo);
            if (std::optional<MailEntry> entry = produceMail(document, invs, type, ending.workFiles))
                entries.append(*entry);
        }
        ProcessMessages();
    }
    closeStatusBox();
    DocBatchMode = false;
    if (!email) {
        ShowWrittenMarks(view);
        return {QStringLiteral("Batch Print complete. ") + QString::number(toProcess) +
                QStringLiteral(" documents sent to Windows Print Spooler.")};
    }

    wait.reset();
    const std::optional<BatchEmailChoice> choice = AskBatchEmailOptions(
        QStringLiteral("SetBInv.qvs"),
        {QStringLiteral("Batch Email Invoices"),
         QStringLiteral("There are ") + QString::number(entries.size()) + QStringLiteral(" invoices to email..."),
         QStringLiteral("Packing Slips/File Copies will not be processed."),
         QStringLiteral("Bypass Customers without an email address")});
    if (!choice)
        return {};
    setStatus(QStringLiteral("Emailing..."));
    showStatusBox(QString(), QStringLiteral("Invoices created. Starting email..."));
    wait.emplace();
    if (!ConnectMailServer()) {
        closeStatusBox();
        ending.workFiles.removeAll();
        wait.reset();
        qvn::ui::ShowMessage(QString::fromLatin1(kMailConnectFailedText));
        return {};
    }
    const QDate today = QDate::currentDate();
    const DocumentMailTexts &texts = kInvoiceBatchMailTexts;
    int bypassed = 0;
    for (qsizetype k = 0; k < entries.size(); ++k) {
        const MailEntry &entry = entries.at(k);
        const bool usable = AddressDocumentMail(entry.address, choice->subject,
                                                QString::fromLatin1(texts.returnedSubject));
        if (!usable && choice->bypass) {
            ++bypassed;
        } else if (!sharesItsPdf(entries, k) || remakePdf(entry, ending.workFiles)) {
            // A shared file was made again for its own document just before it goes, so that nobody receives
            // another customer's document.
            FillDocumentMail(entry.textFile, entry.pdfFile, choice->subject, QString::fromLatin1(texts.noTextBody));
            if (!SendDocumentMail()) {
                DisconnectMailServer();
                closeStatusBox();
                ending.workFiles.removeAll();
                wait.reset();
                qvn::ui::ShowMessage(QString::fromLatin1(texts.sendFailure));
                return {QString(), true};
            }
            MarkInvoiceEmailed(*view.database(), entry.document.row, today);
        }
        if (MyMsgBx)
            MyMsgBx->Lbl1->setText(QStringLiteral("Emailing: ") + QString::number(k) + QStringLiteral(" ..."));
        if (!entry.textFile.isEmpty())
            ending.workFiles.remove(entry.textFile);
        ProcessMessages();
    }
    DisconnectMailServer();
    ending.workFiles.removeAll();
    closeStatusBox();
    ShowWrittenMarks(view);
    wait.reset();
    qvn::ui::ShowMessage(batchEmailSummary(entries.size(), bypassed));
    return {QStringLiteral("Batch email complete.")};
}
