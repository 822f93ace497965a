#pragma once
// The invoice manager's Email command: one invoice or quote handed to the desktop's mail program as a "mailto:"
// link, or sent through the SMTP server as text, as a PDF or as both, under the subject the e-mail dialog asks for.
//
// What must not be missed: a document is marked e-mailed only once it has really gone (the desktop took the link,
// or the server accepted the message), and a document whose text could not be built (customer not on file, lines
// that did not load) is not sent at all. The work files the command writes (the text "<number>.txt" and the PDF in
// the "uls" folder) are gone again however it ends.

#include "documents/DocumentEmail.h"
#include "documents/EmailTextFiles.h"
#include "platform/db/Table.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

struct DocumentText;
using InvoiceText = DocumentText;

// The e-mailed mark on a row of `Invs` (MarkEmailed).
bool MarkInvoiceEmailed(qvn::db::Database &db, const qvn::db::Bookmark &row, const QDate &day);

// The text work file of the document of the context (EmailTextFilePath(DocNumber)), built from the current row of
// invs and one of work's files once written, with the body's lines; nullopt when the builder found the document
// incomplete (customer not on file, lines that did not load), which it has said. Half a document is not sent.
std::optional<EmailTextFile> WriteInvoiceEmailText(qvn::db::Table &invs, bool forMailProgram, EmailWorkFiles &work);

// The PDF of the document of the context for a message, not shown; one of work's files. Empty when the renderer
// found no document, which it has said.
QString WriteInvoiceEmailPdf(EmailWorkFiles &work);

// The Email command on the current row of invs (the manager's table, which stays on its row). Shows its refusals,
// the e-mail dialog and its messages; returns the text for the manager's status panel 1, or an empty text when
// nothing was handed on.
QString EmailInvoice(qvn::db::Table &invs);

inline constexpr char kEmailTypeRText[] = "You are trying to email a type R invoice. Only type G invoices receive "
                                          "payments. Please see the online help for Repeat Billing Wizard.";
