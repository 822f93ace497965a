#pragma once
// The purchase order manager's Email PO: one order handed to the desktop's mail program as a "mailto:" link, or
// sent through the SMTP server as text, as a PDF or as both, under the subject the e-mail dialog asks for (the
// shared steps of DocumentEmail.h, with the purchase order's texts, renderers and mark).
//
// What must not be missed: the order is marked e-mailed only once it went, and an order whose vendor is not on
// file or whose lines did not load is not sent at all.

#include "documents/DocumentEmail.h"

#include <QString>

#include <optional>

namespace qvn::db {
class Database;
class Table;
} // namespace qvn::db

// The text work file of the order of the context ("<uls>/<PODocNumber>.txt"), one of work's files; nullopt when
// the text builder found the order incomplete, which it has said.
std::optional<EmailTextFile> WritePOEmailText(qvn::db::Database &db, bool forMailProgram, EmailWorkFiles &work);

// The PDF of the order of the context for a message, not shown; one of work's files. Empty when the renderer found
// no order, which it has said.
QString WritePOEmailPdf(EmailWorkFiles &work);

// Email PO on the current row of orders (the manager's table, which stays on its row). Shows its refusal, the
// e-mail dialog and its messages; returns the text for the manager's status panel, or an empty text when nothing
// was handed on.
QString EmailPO(qvn::db::Table &orders);
