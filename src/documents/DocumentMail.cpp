/*
 * Fills and sends the program's single SMTP client and message for a document run. A party's
 * e-mail field is checked and turned into recipients, and the body comes from a text work file or
 * a short fallback text. The finished message then goes out through SMTP1. AddressDocumentMail
 * sets only the sender, subject and recipients, and FillDocumentMail sets only the attachment and
 * body. Each document therefore needs both calls before SendDocumentMail, and ConnectMailServer
 * must have succeeded first.
 */
#include "documents/DocumentMail.h"

#include "documents/EmailTextFiles.h"
#include "platform/core/Blanks.h"
#include "platform/mail/Mailto.h"
#include "shell/settings/SmtpSettings.h"

qvn::mail::SmtpClient SMTP1;
qvn::mail::Message MailMessage;

bool UsableEmailAddress(const QString &address)
{
    const QString a = qvn::trimmedText(address);
    for (QChar c : a) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    // Both signs must exist and must not be the first character, so "@x.com" is refused while
    // "a.b@c" passes.
    return a.indexOf(QLatin1Char('@')) >= 1 && a.indexOf(QLatin1Char('.')) >= 1;
}

QString EmailRecipientList(const QString &address)
{
    // The field is cut to 100 characters before it is split, so an address that runs past that
    // limit is truncated.
    QString rest = qvn::trimmedText(address).left(100);
    QString list;
    qsizetype at;
    while ((at = rest.indexOf(QLatin1Char(';'))) >= 0) {
        list += qvn::trimmedText(rest.left(at)) + QLatin1Char(',');
        rest = qvn::trimmedText(rest.mid(at + 1));
    }
    list += rest;
    return qvn::trimmedText(list);
}

bool ConnectMailServer()
{
    const SmtpSettings s = TrimmedSmtpSettings(SmtpConfig);
    qvn::mail::SmtpAccount account;
    account.host = s.server;
    account.port = s.port;
    account.authenticate = s.authenticate;
    // Without authentication the login and password are never copied into the account.
    if (s.authenticate) {
        account.userName = s.userLogin;
        account.password = s.password;
    }
    return SMTP1.connect(account);
}

bool AddressDocumentMail(const QString &partyAddress, const QString &subject, const QString &returnedSubject)
{
    const QString returnAddress = TrimmedSmtpText(SmtpConfig.returnAddress);
    MailMessage.from = returnAddress;
    MailMessage.subject = qvn::trimmedText(subject);
    const bool usable = UsableEmailAddress(partyAddress);
    if (usable) {
        MailMessage.recipients.clear();
        // The list is comma-separated, also where the field itself holds a comma (", " typed between two
        // addresses); an empty part (";;", a ";" at the end) names nobody.
        for (const QString &part : EmailRecipientList(partyAddress).split(QLatin1Char(','))) {
            const QString r = qvn::trimmedText(part);
            if (!r.isEmpty())
                MailMessage.recipients << r;
        }
    } else {
        // Any earlier recipients are replaced, and the subject becomes the untrimmed returned
        // subject, not the run's own.
        MailMessage.recipients = QStringList{returnAddress};
        MailMessage.subject = returnedSubject;
    }
    return usable;
}

void FillDocumentMail(const QString &textFile, const QString &pdfFile, const QString &subject,
                      const QString &noTextBody)
{
    // Without a text file the body is, for example, "Attached PDF for " followed by the trimmed
    // subject.
    const QString body = textFile.isEmpty() ? noTextBody + qvn::trimmedText(subject) : ReadEmailTextFile(textFile);
    // Cleared on every call, so the previous document's PDF is never sent again with this one.
    MailMessage.pdfFiles.clear();
    if (!pdfFile.isEmpty())
        MailMessage.pdfFiles << pdfFile;
    MailMessage.body = body;
}

bool SendDocumentMail()
{
    return SMTP1.send(MailMessage);
}

void DisconnectMailServer()
{
    // A run can call this whether or not its connection ever succeeded.
    if (SMTP1.connected())
        SMTP1.disconnect();
}

bool OpenMailtoLink(const QString &address, const QString &subject, const QStringList &textLines)
{
    return qvn::mail::openMailto(qvn::mail::mailtoUrl(address, subject, textLines));
}
