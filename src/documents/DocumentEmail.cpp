/*
 * Supports e-mailing one document. These functions wrap the body text, write it to a work file,
 * mark the row as e-mailed and run a single send, either through the default mail program or over
 * SMTP. Files made for a message are registered in an EmailWorkFiles so they can be removed on
 * every path.
 */
#include "documents/DocumentEmail.h"

#include "documents/DocumentText.h"
#include "platform/db/Database.h"
#include "platform/db/Posting.h"
#include "platform/db/Table.h"
#include "platform/print/PainterCanvas.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/Application.h"

#include <QFile>
#include <QFontMetrics>

QStringList EmailBodyLines(const DocumentText &text)
{
    const QFont font = qvn::print::PainterCanvas::toQFont(DocumentTextFont(DocumentTextKind::Email));
    // Lines are wrapped to the width of 65 'X' characters in the e-mail text font.
    return MemoLines(text.lines, font, 65 * QFontMetrics(font).horizontalAdvance(QLatin1Char('X')));
}

std::optional<EmailTextFile> WriteEmailTextFile(const QString &number,
                                                const std::function<std::optional<DocumentText>()> &build,
                                                EmailWorkFiles &work)
{
    const QString path = EmailTextFilePath(number);
    // The old file is removed before the build, so a failed or incomplete build leaves no stale
    // body behind.
    QFile::remove(path);
    const std::optional<DocumentText> text = build();
    if (!text || !text->complete)
        return std::nullopt;
    EmailTextFile file{path, EmailBodyLines(*text)};
    // Registered before it is saved, so the work set removes the file even if saving fails
    // partway.
    work.add(path);
    SaveEmailTextFile(path, file.lines);
    return file;
}

// Sets IvPrinted to "Y" and IvEMDate in yyyy/MM/dd form on the bookmarked row, through a fresh
// handle inside a posting and a transaction. Any exception is shown and turns into false.
bool MarkEmailed(qvn::db::Database &db, const QString &table, const qvn::db::Bookmark &row, const QDate &day)
{
    try {
        qvn::db::RunPosting(db, [&] {
            qvn::db::Table rows(&db, table);
            rows.open();
            qvn::db::InTransaction(rows, [&] {
                rows.gotoBookmark(row);
                rows.edit();
                rows.fieldByName(QStringLiteral("IvPrinted")).setAsString(QStringLiteral("Y"));
                rows.fieldByName(QStringLiteral("IvEMDate")).setAsString(day.toString(QStringLiteral("yyyy/MM/dd")));
                rows.post();
            });
        });
    } catch (const std::exception &e) {
        ShowStandardError(e);
        return false;
    }
    return true;
}

QString SendSingleEmail(const SingleEmailJob &job, const SingleEmailChoice &choice)
{
    EmailWorkFiles work;
    const std::optional<EmailTextFile> text = job.writeText(choice.defaultProgram, work);
    if (!text)
        return QString();
    ProcessMessages();

    QString status;
    if (choice.defaultProgram) {
        // The default-program path only opens a mailto link with the body lines. It needs no PDF
        // and no server, and its status is returned without being shown.
        if (!OpenMailtoLink(job.address(), choice.subject, text->lines)) {
            qvn::ui::ShowMessage(QString::fromLatin1(kMailProgramNotStartedText));
            return QString();
        }
        status = QStringLiteral("Document: ") + job.number +
                 QStringLiteral(" was loaded into your default email program.");
    } else {
        QString pdf;
        if (EmailWithPdf(choice.type)) {
            ProcessMessages();
            pdf = job.writePdf(work);
            ProcessMessages();
            // The renderer has said that the document is not on file.
            if (pdf.isEmpty())
                return QString();
        }
        // Connecting comes after the PDF is made, so a failed render never opens a connection.
        if (!ConnectMailServer()) {
            qvn::ui::ShowMessage(QString::fromLatin1(kMailConnectFailedText));
            return QString();
        }
        AddressDocumentMail(job.address(), choice.subject, QString::fromLatin1(job.texts.returnedSubject));
        FillDocumentMail(EmailWithText(choice.type) ? text->path : QString(), pdf, choice.subject,
                         QString::fromLatin1(job.texts.noTextBody));
        const bool sent = SendDocumentMail();
        DisconnectMailServer();
        if (!sent) {
            // A failed send removes the work files and leaves the document unmarked.
            work.removeAll();
            qvn::ui::ShowMessage(QString::fromLatin1(job.texts.sendFailure));
            return QString();
        }
        status = job.caption + QStringLiteral(" was sent.");
        // The PDF is removed on its own here; removeAll below still takes the text file.
        work.remove(pdf);
        qvn::ui::ShowMessage(status);
    }
    work.removeAll();
    ProcessMessages();
    job.mark();
    return status;
}
