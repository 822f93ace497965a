#pragma once
// The invoice or quote as plain text, one line after another: the body of an e-mail (BuildInvoiceEmailText) and the
// text put on the clipboard (BuildInvoiceClipboardText). The two are twins, told apart by InvoiceTextKind: the
// e-mail's title has a wider gap and its separators are underscores, the clipboard's starts with a blank line, is
// meant for a fixed-pitch font and keeps its rules of hyphens.

#include "invoicing/CustomerAging.h"
#include "invoicing/documents/InvoiceDocument.h"
#include "platform/core/Decimal.h"
#include "platform/print/Canvas.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

enum class InvoiceTextKind { Email, Clipboard };

// What the text is built from.
struct InvoiceTextSource {
    QString number; // DocNumber
    QString mode;   // "QUO" for a quote, anything else an invoice
    InvoiceHeader header;
    InvoiceCustomer customer;
    std::vector<InvoiceDetail> details;
    std::array<qvn::Decimal, 4> aging; // read only with the "Customer Aging" setting
};

struct InvoiceText {
    QStringList lines;
    // False when the document has no lines: the text stops after its head, with no totals.
    bool complete = false;
};

// The lines of the text; a stored amount or quantity that is no number, or a date that is none, raises
// qvn::ConversionError.
InvoiceText InvoiceTextOf(InvoiceTextKind kind, const InvoiceTextSource &source);

// The fonts of the invoice manager's text memo while it holds each text.
qvn::print::CanvasFont InvoiceTextFont(InvoiceTextKind kind);

// The e-mail text of the document context (DocNumber, DocMode, AgingCustNo) on the current row of `Invs`; sets
// DocEmailAddress to the customer's address. The note about a blank address is shown outside a batch run when the
// default mail program is chosen. Shows "Customer not found." and gives nullopt (DocEmailAddress cleared) when
// the customer is not on file, and "Could not load detail lines" for a document without lines (the text then
// stops after its head).
std::optional<InvoiceText> BuildInvoiceEmailText(qvn::db::Table &invs, bool defaultMailProgram);

// The clipboard text of the current row of `Invs`: sets the document context from the row, builds the text and,
// when it is complete, puts it on the clipboard. The messages are those of the e-mail text.
std::optional<InvoiceText> BuildInvoiceClipboardText(qvn::db::Table &invs);

inline constexpr char kCustomerNotOnFileText[] = "Customer not found.";
inline constexpr char kNoDetailLinesText[] = "Could not load detail lines";
inline constexpr char kBlankEmailAddressText[] =
    "NOTE: This customers email address is blank in their customer setup. You will need to type in their address in "
    "your email.";
