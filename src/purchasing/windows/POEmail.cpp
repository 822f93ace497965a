/*
 * Fills the shared single e-mail job with the purchase order's pieces. EmailPO reads the current
 * row's number, sets the purchase order context and asks for the e-mail options. It then hands
 * SendSingleEmail a job whose text, PDF, address and mark callbacks all work on that context. The
 * text and PDF writers add their files to the work set they are given. The mark callback writes
 * the e-mailed date on the bookmarked row and then redraws the grid's marks.
 */
#include "purchasing/windows/POEmail.h"

#include "documents/DocumentRecords.h"
#include "documents/EmailSelect.h"
#include "masterdata/windows/ManagerForm.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "purchasing/documents/PODocument.h"
#include "purchasing/documents/POPage.h"
#include "purchasing/documents/POText.h"

std::optional<EmailTextFile> WritePOEmailText(qvn::db::Database &db, bool forMailProgram, EmailWorkFiles &work)
{
    return WriteEmailTextFile(
        PODocNumber, [&] { return BuildPOEmailText(db, forMailProgram); }, work);
}

QString WritePOEmailPdf(EmailWorkFiles &work)
{
    // The PDF is made only to go with the message, so it is rendered without being shown.
    POMyPdf.WantShow = false;
    PrintPOToPdf();
    const QString pdf = POMyPdf.FileName.trimmed();
    work.add(pdf);
    return pdf;
}

QString EmailPO(qvn::db::Table &orders)
{
    // An empty table and a row with a blank IvNum are refused alike, before any context is set.
    const QString number = orders.isEmpty() ? QString()
                                            : orders.fieldByName(QStringLiteral("IvNum")).asString().trimmed();
    if (number.isEmpty()) {
        qvn::ui::ShowMessage(QString::fromLatin1(kNoRecordText));
        return QString();
    }
    POEmailMode = false;
    SetPOContext(number, orders.fieldByName(QStringLiteral("IvCustNo")).asString(), QString::fromLatin1(kPOModeOrder));
    const QString caption = QStringLiteral("Email Purchase Order ") + PODocNumber;
    const std::optional<SingleEmailChoice> choice = AskSingleEmailOptions(QStringLiteral("POemOP.qvs"), caption);
    if (!choice)
        return QString();
    POBatchMode = false;
    // Taken before the send, so the e-mailed mark goes to the row that was current when Email PO
    // started.
    const qvn::db::Bookmark row = orders.bookmark();
    qvn::db::Database &db = *orders.database();

    SingleEmailJob job;
    job.number = PODocNumber;
    job.caption = caption;
    job.texts = kPurchaseOrderMailTexts;
    job.writeText = [&](bool forMailProgram, EmailWorkFiles &work) {
        return WritePOEmailText(db, forMailProgram, work);
    };
    job.address = [] { return POEmailAddress; };
    job.writePdf = &WritePOEmailPdf;
    job.mark = [&] {
        if (MarkPOEmailed(db, row, QDate::currentDate()))
            ShowWrittenMarks(orders);
    };
    return SendSingleEmail(job, *choice);
}
