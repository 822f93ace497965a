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
#include "platform/print/PainterCanvas.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/Application.h"

#include <QFile>
#include <QFontMetrics>

namespace {

QString field(qvn::db::Table &t, const char *name)
{
    return t.fieldByName(QString::fromLatin1(name)).asString();
}

} // namespace

QStringList EmailBodyLines(const InvoiceText &text)
{
    const QFont font = qvn::print::PainterCanvas::toQFont(InvoiceTextFont(InvoiceTextKind::Email));
    return MemoLines(text.lines, font, 65 * QFontMetrics(font).horizontalAdvance(QLatin1Char('X')));
}

bool MarkInvoiceEmailed(qvn::db::Database &db, const qvn::db::Bookmark &row, const QDate &day)
{
    try {
        qvn::db::Table invs(&db, QStringLiteral("Invs"));
        invs.open();
        db.startTransaction();
        try {
            invs.gotoBookmark(row);
            invs.edit();
            invs.fieldByName(QStringLiteral("IvPrinted")).setAsString(QStringLiteral("Y"));
            invs.fieldByName(QStringLiteral("IvEMDate")).setAsString(day.toString(QStringLiteral("yyyy/MM/dd")));
            invs.post();
            db.commit();
        } catch (...) {
            if (invs.state() == qvn::db::Table::State::Edit)
                invs.cancel();
            db.rollback();
            throw;
        }
    } catch (const std::exception &e) {
        ShowStandardError(e);
        return false;
    }
    return true;
}

std::optional<EmailTextFile> WriteInvoiceEmailText(qvn::db::Table &invs, bool forMailProgram, EmailWorkFiles &work)
{
    const QString path = EmailTextFilePath(DocNumber);
    QFile::remove(path);
    const std::optional<InvoiceText> text = BuildInvoiceEmailText(invs, forMailProgram);
    if (!text || !text->complete)
        return std::nullopt;
    EmailTextFile file{path, EmailBodyLines(*text)};
    work.add(path);
    SaveEmailTextFile(path, file.lines);
    return file;
}

QString WriteInvoiceEmailPdf(EmailWorkFiles &work)
{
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
    if (tran == QLatin1String("R")) {
        qvn::ui::MessageDlg(QString::fromLatin1(kEmailTypeRText), QStringLiteral("EMail Invoice"),
                            qvn::ui::MsgType::Warning);
        return QString();
    }
    SetDocumentContext(number, tran, field(invs, "IvCustNo"));
    DocBatchMode = false;
    const QString caption = (DocMode == QLatin1String(kModeQuote) ? QStringLiteral("Email Quote ")
                                                                  : QStringLiteral("Email Invoice ")) +
                            DocNumber;
    const std::optional<SingleEmailChoice> choice = AskSingleEmailOptions(QStringLiteral("SetOpsEM.qvs"), caption);
    if (!choice)
        return QString();
    const qvn::db::Bookmark row = invs.bookmark();
    qvn::db::Database &db = *invs.database();

    EmailWorkFiles work;
    const std::optional<EmailTextFile> text = WriteInvoiceEmailText(invs, choice->defaultProgram, work);
    if (!text)
        return QString();
    ProcessMessages();

    QString status;
    if (choice->defaultProgram) {
        if (!OpenMailtoLink(DocEmailAddress, choice->subject, text->lines)) {
            qvn::ui::ShowMessage(QString::fromLatin1(kMailProgramNotStartedText));
            return QString();
        }
        status = QStringLiteral("Document: ") + DocNumber +
                 QStringLiteral(" was loaded into your default email program.");
    } else {
        QString pdf;
        if (EmailWithPdf(choice->type)) {
            ProcessMessages();
            pdf = WriteInvoiceEmailPdf(work);
            ProcessMessages();
            // The renderer has said that the document is not on file.
            if (pdf.isEmpty())
                return QString();
        }
        if (!ConnectMailServer()) {
            qvn::ui::ShowMessage(QString::fromLatin1(kMailConnectFailedText));
            return QString();
        }
        AddressDocumentMail(DocEmailAddress, choice->subject, QString::fromLatin1(kInvoiceMailTexts.returnedSubject));
        FillDocumentMail(EmailWithText(choice->type) ? text->path : QString(), pdf, choice->subject,
                         QString::fromLatin1(kInvoiceMailTexts.noTextBody));
        const bool sent = SendDocumentMail();
        DisconnectMailServer();
        if (!sent) {
            work.removeAll();
            qvn::ui::ShowMessage(QString::fromLatin1(kInvoiceMailTexts.sendFailure));
            return QString();
        }
        status = caption + QStringLiteral(" was sent.");
        work.remove(pdf);
        qvn::ui::ShowMessage(status);
    }
    work.removeAll();
    ProcessMessages();
    if (MarkInvoiceEmailed(db, row, QDate::currentDate()))
        ShowWrittenMarks(invs);
    return status;
}
