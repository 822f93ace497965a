/*
 * Runs a manager's batch print or e-mail over the unprinted documents of a table view.
 * RunDocumentBatch first scans for the documents on a handle of its own. It then asks through the
 * batch dialog how many to take and whether to print or e-mail, and hands each document to the
 * job's print or makeMail callback. For e-mail, it asks for the subject, connects once and sends
 * each message, marking each document once it is sent. A RunEnding object on the stack undoes the
 * status box, the modes and the work files on every return, so each early return needs no cleanup
 * of its own.
 */
#include "documents/DocumentBatch.h"

#include "documents/DocumentPage.h"
#include "documents/DocumentRecords.h"
#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/Application.h"
#include "shell/common/SharedPrinter.h"
#include "shell/dialogs/MyMsgBx.h"

#include <QLabel>

#include <algorithm>

namespace {

QString field(qvn::db::Table &t, const char *name)
{
    return t.fieldByName(QString::fromLatin1(name)).asString();
}

// Does nothing when the status box does not exist. An empty caption keeps the box's current title,
// and processing events lets it paint before the blocking work that follows.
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

// Only changes the text: it neither shows the box nor processes events, so callers process
// messages themselves.
void setStatusLine(const QString &line)
{
    if (MyMsgBx)
        MyMsgBx->Lbl1->setText(line);
}

// What every ending of a run puts back: the status box closed, the modes off, the cursor normal (through the
// caller's WaitCursor) and the work files deleted. The print dispatch puts the printer's copies back itself.
struct RunEnding {
    // A reference, so the job must outlive the run; RunDocumentBatch's caller owns it.
    const DocumentBatchJob &job;
    EmailWorkFiles workFiles;
    // Runs on every return of RunDocumentBatch, including the early ones after a cancel, a refusal
    // or a mail failure.
    ~RunEnding()
    {
        closeStatusBox();
        job.setEmailMode(false);
        job.setBatchMode(false);
    }
};

struct MailEntry {
    BatchDocument document;
    BatchMail mail;
};

// Numbers that differ only in characters a file name leaves out ("A3.5", "A35") share one PDF name, and the
// file then holds the last of them made.
bool sharesItsPdf(const QList<MailEntry> &entries, qsizetype k)
{
    // An empty name, a message without a PDF, never counts as shared. Two entries whose numbers
    // both map to one file, such as "A3.5" and "A35", count 2 and return true.
    const QString &pdf = entries.at(k).mail.pdfFile;
    return !pdf.isEmpty() && std::count_if(entries.cbegin(), entries.cend(),
                                           [&](const MailEntry &e) { return e.mail.pdfFile == pdf; }) > 1;
}

} // namespace

QList<BatchDocument> UnprintedRows(qvn::db::Table &view, const QString &table, const QStringList &types)
{
    // A separate handle with the view's index and filter, so the scan follows the view's order and
    // rows while the view's cursor stays put.
    qvn::db::Table scan(view.database(), table);
    scan.setIndexName(view.indexName());
    if (view.isFiltered()) {
        scan.setFilter(view.filter());
        scan.setFiltered(true);
    }
    scan.open();
    QList<BatchDocument> documents;
    for (scan.first(); !scan.eof(); scan.next()) {
        // Rows already marked "Y" and rows of an IvTran outside the job's types are passed over.
        if (field(scan, "IvPrinted") == QLatin1String("Y") || !types.contains(field(scan, "IvTran")))
            continue;
        // The bookmark is taken here so that marking later finds this exact row, even when another
        // row has the same number.
        documents.append({scan.bookmark(), field(scan, "IvNum"), field(scan, "IvTran"), field(scan, "IvCustNo")});
    }
    return documents;
}

BatchRunResult RunDocumentBatch(qvn::db::Table &view, const DocumentBatchJob &job,
                                const std::function<void(const QString &)> &setStatus)
{
    // Declared before the wait cursor, so on return the cursor is destroyed first and the status
    // box and modes are put back after it.
    RunEnding ending{job, {}};
    std::optional<WaitCursor> wait;
    wait.emplace();
    job.setEmailMode(false);
    BatchMode = job.batchMode;
    showStatusBox(job.searchCaption, QStringLiteral("Searching..."));
    const QList<BatchDocument> documents = UnprintedRows(view, job.table, job.types);
    // The cursor is released before the dialogs so the user can answer them.
    wait.reset();
    closeStatusBox();
    // An empty scan ends the run with a message, before the batch dialog appears.
    if (documents.isEmpty()) {
        qvn::ui::MessageDlg(QString::fromLatin1(kNothingToBatchText), QStringLiteral("Batch Print"),
                            qvn::ui::MsgType::Information);
        return {};
    }

    InvBatch->prepare(job.printTexts, job.toProcessLine.arg(documents.size()), int(documents.size()));
    if (MyMsgBx)
        MyMsgBx->setWindowTitle(QStringLiteral("Batch Print"));
    if (qvn::ui::ShowModal(InvBatch) != qvn::ui::mrOk)
        return {};
    const bool email = InvBatch->emailMode();
    const EmailType type = InvBatch->emailType();
    if (email) {
        job.setEmailMode(true);
        if (MyMsgBx)
            MyMsgBx->setWindowTitle(QStringLiteral("E-Mail Mode"));
    } else if ((job.printRefused && job.printRefused()) || (job.asksForPrinter && !job.printerSetup())) {
        // Asked once for the whole run.
        return {};
    }

    // A product code left without its bar code is named once for the whole run, when its documents are made.
    BarCodeNotice leftOut;
    wait.emplace();
    job.setBatchMode(true);
    // The dialog's count is clamped to zero and to the number found. For example, 50 asked with 12
    // found gives 12, and a negative count gives 0, which processes nothing.
    const qsizetype toProcess = std::min<qsizetype>(std::max(0, InvBatch->batchNumber()), documents.size());
    showStatusBox(QString(), QStringLiteral("Working..."));
    qvn::db::Table rows(view.database(), job.table);
    rows.open();
    QList<MailEntry> entries;
    // Every document of the run in one file when the printer prints to one.
    std::optional<SharedPrintRun> printRun;
    // Only a printed run shares one print run; e-mail makes each document's files through
    // makeMail.
    if (!email)
        printRun.emplace();
    for (qsizetype i = 0; i < toProcess; ++i) {
        const BatchDocument &document = documents.at(i);
        setStatusLine(QStringLiteral("Processing: ") + document.number.trimmed() + QStringLiteral(" ..."));
        if (!email)
            job.print(document);
        else if (std::optional<BatchMail> mail = job.makeMail(document, rows, type, ending.workFiles))
            entries.append({document, *mail});
        ProcessMessages();
    }
    // The shared print run ends before the completion message, so every printed document is in its
    // output first.
    printRun.reset();
    closeStatusBox();
    job.setBatchMode(false);
    wait.reset();
    // Shown after the wait cursor is released: one notice for all documents made.
    leftOut.show();
    if (!email) {
        ShowWrittenMarks(view);
        return {QStringLiteral("Batch Print complete. ") + QString::number(toProcess) +
                QStringLiteral(" documents sent to ") + PrintDestination() + QLatin1Char('.')};
    }

    SetEmailTexts subjectTexts = job.subjectTexts;
    // The "%1" of label8 becomes the number of messages actually made, which can be fewer than
    // toProcess.
    subjectTexts.label8 = subjectTexts.label8.arg(entries.size());
    const std::optional<BatchEmailChoice> choice = AskBatchEmailOptions(job.optionsFile, subjectTexts);
    // A cancelled subject dialog returns with nothing sent or marked; RunEnding removes the files
    // made.
    if (!choice)
        return {};
    setStatus(QStringLiteral("Emailing..."));
    showStatusBox(QString(), job.startingLine);
    wait.emplace();
    if (!ConnectMailServer()) {
        closeStatusBox();
        ending.workFiles.removeAll();
        wait.reset();
        qvn::ui::ShowMessage(QString::fromLatin1(kMailConnectFailedText));
        return {};
    }
    const QDate today = QDate::currentDate();
    const DocumentMailTexts &texts = job.mailTexts;
    int bypassed = 0;
    // Every entry was made before the subject was asked for; sending happens in this second loop
    // over one connection.
    for (qsizetype k = 0; k < entries.size(); ++k) {
        const MailEntry &entry = entries.at(k);
        const bool usable = AddressDocumentMail(entry.mail.address, choice->subject,
                                                QString::fromLatin1(texts.returnedSubject));
        // An entry with an unusable address is counted as bypassed only when the user chose to
        // bypass such entries. Without that choice, the loop still goes on to send it. An entry
        // whose shared PDF cannot be made again is neither sent nor counted as bypassed.
        if (!usable && choice->bypass) {
            ++bypassed;
        } else if (!sharesItsPdf(entries, k) || job.remakePdf(entry.document, ending.workFiles)) {
            // A shared file was made again for its own document just before it goes, so that nobody receives
            // another party's document.
            FillDocumentMail(entry.mail.textFile, entry.mail.pdfFile, choice->subject,
                             QString::fromLatin1(texts.noTextBody));
            if (!SendDocumentMail()) {
                DisconnectMailServer();
                closeStatusBox();
                ending.workFiles.removeAll();
                wait.reset();
                qvn::ui::ShowMessage(QString::fromLatin1(texts.sendFailure));
                // A failed send stops the run at once; the documents already sent keep their
                // marks, and closeManager tells the manager to close.
                return {QString(), true};
            }
            // Marked only after SendDocumentMail succeeded, using the row carried since the scan.
            job.markEmailed(entry.document, today);
        }
        setStatusLine(QStringLiteral("Emailing: ") + QString::number(k) + QStringLiteral(" ..."));
        // Each text file is removed as soon as its entry is done; PDFs stay until removeAll after
        // the loop.
        if (!entry.mail.textFile.isEmpty())
            ending.workFiles.remove(entry.mail.textFile);
        ProcessMessages();
    }
    DisconnectMailServer();
    ending.workFiles.removeAll();
    closeStatusBox();
    ShowWrittenMarks(view);
    wait.reset();
    // The second number is the count of entries not bypassed.
    qvn::ui::ShowMessage(bypassed == 0 ? job.noneBypassedSummary
                                       : job.bypassedSummary.arg(bypassed).arg(entries.size() - bypassed));
    return {QStringLiteral("Batch email complete.")};
}
