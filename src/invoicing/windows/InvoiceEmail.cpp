/*
 * Implements the single Email command and the invoice text, PDF and e-mailed-mark helpers that the
 * batch run also uses. EmailInvoice refuses an empty row or a type R row, sets the document
 * context, and asks the e-mail options. It then fills a SingleEmailJob with writers for the text
 * and PDF, the address and the mark, and passes it to SendSingleEmail.
 */
#include "invoicing/windows/InvoiceEmail.h"

#include "invoicing/windows/InvoicePrinting.h"

#include "documents/DocumentContext.h"
#include "documents/DocumentMail.h"
#include "documents/EmailSelect.h"
#include "documents/EmailTextFiles.h"
#include "invoicing/documents/InvoiceDocument.h"
#include "invoicing/documents/InvoicePdf.h"
#include "invoicing/documents/InvoiceText.h"
#include "masterdata/windows/ManagerForm.h"
#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/Application.h"

namespace {

QString field(qvn::db::Table &t, const char *name)
{
    return t.fieldByName(QString::fromLatin1(name)).asString();
}

} // namespace

bool MarkInvoiceEmailed(qvn::db::Database &db, const qvn::db::Bookmark &row, const QDate &day)
{
    return MarkEmailed(db, QStringLiteral("Invs"), row, day);
}

std::optional<EmailTextFile> WriteInvoiceEmailText(qvn::db::Table &invs, bool forMailProgram, EmailWorkFiles &work)
{
    // The file is named from DocNumber, so the document context must already be set.
    return WriteEmailTextFile(
        DocNumber, [&] { return BuildInvoiceEmailText(invs, forMailProgram); }, work);
}

QString WriteInvoiceEmailPdf(EmailWorkFiles &work)
{
    // The PDF is written for the message, not shown. Its path is read back from MyPdf after
    // SaveInvoicePDF returns.
    MyPdf.WantShow = false;
    SaveInvoicePDF();
    const QString pdf = MyPdf.FileName.trimmed();
    work.add(pdf);
    return pdf;
}

QString EmailInvoice(qvn::db::Table &invs)
{
    DocEmailMode = false;
    const QString number = field(invs, "IvNum").trimmed();
    const QString tran = field(invs, "IvTran");
    if (number.isEmpty()) {
        qvn::ui::ShowMessage(QString::fromLatin1(kNoRecordText));
        return QString();
    }
    // Type R rows are refused outright, with only the warning and an empty status.
    if (tran == QLatin1String("R")) {
        qvn::ui::MessageDlg(QString::fromLatin1(kEmailTypeRText), QStringLiteral("EMail Invoice"),
                            qvn::ui::MsgType::Warning);
        return QString();
    }
    SetDocumentContext(number, tran, field(invs, "IvCustNo"));
    DocBatchMode = false;
    // DocMode comes from SetDocumentContext, so a quote numbered 1234 gets the caption "Email
    // Quote 1234".
    const QString caption = (DocMode == QLatin1String(kModeQuote) ? QStringLiteral("Email Quote ")
                                                                  : QStringLiteral("Email Invoice ")) +
                            DocNumber;
    const std::optional<SingleEmailChoice> choice = AskSingleEmailOptions(QStringLiteral("SetOpsEM.qvs"), caption);
    if (!choice)
        return QString();
    // The bookmark is taken now so the mark lands on this row even if the cursor moves while the
    // message is built.
    const qvn::db::Bookmark row = invs.bookmark();
    qvn::db::Database &db = *invs.database();
    SingleEmailJob job;
    job.number = DocNumber;
    job.caption = caption;
    job.texts = kInvoiceMailTexts;
    job.writeText = [&](bool forMailProgram, EmailWorkFiles &work) {
        return WriteInvoiceEmailText(invs, forMailProgram, work);
    };
    job.address = [] { return DocEmailAddress; };
    job.writePdf = &WriteInvoiceEmailPdf;
    // The written marks are shown only when the mark was actually stored.
    job.mark = [&] {
        if (MarkInvoiceEmailed(db, row, QDate::currentDate()))
            ShowWrittenMarks(invs);
    };
    return SendSingleEmail(job, *choice);
}
