#pragma once
// The purchase order as plain text (DocumentText.h): the body of an e-mail (BuildPOEmailText) and the text put on
// the clipboard (BuildPOClipboardText), with the PO caption, the received date after the grand total, the PO
// messages and the signature lines. Building a text marks nothing: the e-mail commands mark the order once it
// went out.

#include "documents/DocumentText.h"
#include "purchasing/documents/PODocument.h"

#include <optional>

namespace qvn::db {
class Database;
class Table;
} // namespace qvn::db

// The text of the order.
DocumentTextSource POTextSourceOf(const PODocument &doc);

// The e-mail text of the order of the context (PODocNumber, PODocVendNo); sets POEmailAddress to the vendor's
// address. The note about a blank address is shown outside a batch run when the default mail program is chosen.
// Shows "Vendor not found." and gives nullopt (POEmailAddress cleared) when the vendor is not on file, and "Could
// not load PO detail lines" for an order without lines (the text then stops after its head, not complete).
std::optional<DocumentText> BuildPOEmailText(qvn::db::Database &db, bool defaultMailProgram);

// The clipboard text of the current row of `PORec`: sets the context from the row, builds the text and, when it
// is complete, puts it on the clipboard. The messages are those of the e-mail text.
std::optional<DocumentText> BuildPOClipboardText(qvn::db::Table &orders);

inline constexpr char kPOVendorNotOnFileText[] = "Vendor not found.";
inline constexpr char kNoPODetailLinesText[] = "Could not load PO detail lines";
inline constexpr char kBlankVendorEmailText[] =
    "NOTE: This vendors email address is blank in their vendor setup. You will need to type in their address in "
    "your email.";
