#pragma once
// The invoice or quote as plain text (DocumentText.h): the body of an e-mail (BuildInvoiceEmailText) and the text
// put on the clipboard (BuildInvoiceClipboardText), with the invoice's title (the e-mail's with a wider gap), what
// was paid, the sales messages and the aging block.

#include "documents/DocumentText.h"
#include "invoicing/CustomerAging.h"
#include "invoicing/documents/InvoiceDocument.h"
#include "platform/core/Decimal.h"
#include "platform/print/Canvas.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

using InvoiceTextKind = DocumentTextKind;

// What the text is built from.
struct InvoiceTextSource {
    QString number; // DocNumber
    QString mode;   // "QUO" for a quote, anything else an invoice
    InvoiceHeader header;
    InvoiceCustomer customer;
    std::vector<InvoiceDetail> details;
    std::array<qvn::Decimal, 4> aging; // read only with the "Customer Aging" setting
};

using InvoiceText = DocumentText;

// The lines of the text; a stored amount or quantity that is no number, or a date that is none, raises
// qvn::ConversionError.
InvoiceText InvoiceTextOf(InvoiceTextKind kind, const InvoiceTextSource &source);

// The fonts of the invoice manager's text memo while it holds each text.
inline qvn::print::CanvasFont InvoiceTextFont(InvoiceTextKind kind)
{
    return DocumentTextFont(kind);
}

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
