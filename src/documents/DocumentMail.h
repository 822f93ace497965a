#pragma once
// Sending documents by e-mail: the steps that the invoice, statement and purchase order runs share. A document
// leaves through the workstation's SMTP server (the settings the SMTP settings dialog holds, SmtpConfig) or as a
// "mailto:" link handed to the desktop's mail program. Through SMTP a run calls ConnectMailServer once, then for
// each document AddressDocumentMail, FillDocumentMail and SendDocumentMail, and DisconnectMailServer after the
// last; the runs differ only in their texts (DocumentMailTexts) and in what they do after a failure.
//
// What must not be missed: a party address that is not usable never stops a run, the document goes to the user's
// own return address under the run's "returned" subject, so that the user can forward it; and SendDocumentMail is
// false for a message the server refused, which is then neither counted nor marked as sent.

#include "platform/mail/Smtp.h"

#include <QString>
#include <QStringList>

// The one SMTP client and the one message of the program.
extern qvn::mail::SmtpClient SMTP1;
extern qvn::mail::Message MailMessage;

// The texts in which the runs differ.
struct DocumentMailTexts {
    const char *returnedSubject; // the subject of a document that goes to the return address
    const char *noTextBody;      // the body of a message without a text file, followed by the subject
    const char *sendFailure;     // the message after a send failure
};

inline constexpr DocumentMailTexts kInvoiceMailTexts{
    "INVOICE RETURNED: Bad Customer Email Address", "Attached PDF for ",
    "Your email was not processed by your ISP. Contact your ISP to resolve thie issue."};
inline constexpr DocumentMailTexts kInvoiceBatchMailTexts{
    "INVOICE RETURNED: Bad Customer Email Address", "Attached PDF for ",
    "Your email connection was terminated by your ISP. They may be limiting the email you can send or went "
    "offline. Contact your ISP to resolve."};
inline constexpr DocumentMailTexts kStatementBatchMailTexts{
    "STATEMENT RETURNED: Bad Customer Email Address", "PDF attached for ",
    "Your email connection was terminated by your ISP. They are probably limiting the amount of email you can "
    "send. Contact your ISP."};
inline constexpr DocumentMailTexts kPurchaseOrderMailTexts{
    "PO RETURNED: Bad Vendor Email Address", "Attached PDF for ",
    "Your email was not processed by your ISP. Contact your ISP to resolve thie issue."};
inline constexpr DocumentMailTexts kPurchaseOrderBatchMailTexts{
    "PO RETURNED: Bad Vendor Email Address", "Attached PDF for ",
    "Your email connection was terminated by your ISP. They may be limiting the email you can send or went "
    "offline. Contact your ISP to resolve."};

// The message after a connection failure, the same for every run.
inline constexpr char kMailConnectFailedText[] =
    "Error connecting to your email server. Check your internet connection. Also make sure your Windows email "
    "program is still working as your ISP could be down.";

// A party's e-mail field is usable when, trimmed, its first "@" and its first "." both stand after its first
// character and it holds no control character. It may name several addresses separated by ";".
bool UsableEmailAddress(const QString &address);

// The recipient list of a usable field: at most its first 100 characters, each ";"-separated part trimmed, the
// parts joined with "," (a ";" at the end leaves a "," at the end).
QString EmailRecipientList(const QString &address);

// Connects SMTP1 with SmtpConfig: the server, the port (a text that is not a port number fails), and AUTH LOGIN
// with the login and password only when authentication is ticked. False: the connection failure
// (kMailConnectFailedText).
bool ConnectMailServer();

// Sender := the return address; subject := the run's subject, trimmed. A usable party address becomes the
// recipient list; otherwise the message goes to the return address under returnedSubject. Returns whether the
// party address was usable.
bool AddressDocumentMail(const QString &partyAddress, const QString &subject, const QString &returnedSubject);

// Clears the message's attachments; attaches the PDF file when one is named; the body is the text file's text
// when one is named (an e-mail text work file), otherwise noTextBody followed by the trimmed subject. A text file
// that cannot be read raises std::runtime_error and leaves the message as it was.
void FillDocumentMail(const QString &textFile, const QString &pdfFile, const QString &subject,
                      const QString &noTextBody);

// Sends the message through SMTP1. False: the send failure (the run's DocumentMailTexts::sendFailure); the server
// did not take the message.
bool SendDocumentMail();

// Disconnects SMTP1 when it is connected.
void DisconnectMailServer();

// Builds the "mailto:" link of the address, the subject and the document's text lines (qvn::mail::mailtoUrl) and
// hands it to the desktop's mail program; true when the desktop took it.
bool OpenMailtoLink(const QString &address, const QString &subject, const QStringList &textLines);
