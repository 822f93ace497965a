#pragma once
// One document e-mailed by a manager's Email command, the part that invoices and purchase orders share once the
// e-mail dialog was answered: the text work file, then the "mailto:" link handed to the desktop's mail program or
// the message sent through SMTP, then the e-mailed mark. What differs (the document's text, its PDF, its party's
// address, its texts and its mark) is data of SingleEmailJob.
//
// What must not be missed: the mark is written only once the document really went (the desktop took the link, or
// the server accepted the message), in a transaction of its own; a document whose text could not be built (party
// not on file, lines that did not load) is not sent at all; the work files are gone again however it ends.

#include "documents/DocumentMail.h"
#include "documents/EmailOptions.h"
#include "documents/EmailTextFiles.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qvn::db {
class Database;
struct Bookmark;
} // namespace qvn::db

struct DocumentText;

// The text of a document as the e-mail work file and the mailto body hold it: the builder's lines word-wrapped as
// the text memo shows them (Arial 10, 65 times the width of "X").
QStringList EmailBodyLines(const DocumentText &text);

// A text work file once written, with the body's lines.
struct EmailTextFile {
    QString path;
    QStringList lines;
};

// Writes the text work file of the document numbered so (EmailTextFilePath(number)) from what build gives, and
// makes it one of work's files; a file of that name left by an earlier run is deleted first. nullopt when build
// found the document incomplete (party not on file, lines that did not load), which it has said.
std::optional<EmailTextFile> WriteEmailTextFile(const QString &number,
                                                const std::function<std::optional<DocumentText>()> &build,
                                                EmailWorkFiles &work);

// Writes the e-mailed mark on a row of a table of the document layout (`Invs`, `PORec`): IvPrinted "Y", IvEMDate
// the day as "yyyy/mm/dd", in a short transaction of its own, through a table handle of its own so that the
// manager's view stays where it is. A failure rolls the transaction back and is shown in the standard error box;
// returns whether the mark was written.
bool MarkEmailed(qvn::db::Database &db, const QString &table, const qvn::db::Bookmark &row, const QDate &day);

// What the Email command of one document hands the shared steps.
struct SingleEmailJob {
    QString number;  // the document's trimmed number, for the status text
    QString caption; // the e-mail dialog's caption, "... was sent." after it
    DocumentMailTexts texts;
    // The text work file (forMailProgram: the note about a blank address may be shown); nullopt: not sent.
    std::function<std::optional<EmailTextFile>(bool forMailProgram, EmailWorkFiles &work)> writeText;
    // The party's address, which building the text left.
    std::function<QString()> address;
    // The PDF of the document, not shown, one of work's files; empty when the renderer found no document.
    std::function<QString(EmailWorkFiles &work)> writePdf;
    // Writes the mark once the document went.
    std::function<void()> mark;
};

// The steps after the dialog: the text, the link or the message, the mark. Shows the messages; returns the text for
// the manager's status panel, or an empty text when nothing was handed on.
QString SendSingleEmail(const SingleEmailJob &job, const SingleEmailChoice &choice);

// When the desktop has no program that takes the link.
inline constexpr char kMailProgramNotStartedText[] =
    "Your default email program could not be started. The document was not emailed.";
