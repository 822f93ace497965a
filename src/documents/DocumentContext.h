#pragma once
// The document context: what an invoice command hands the invoice renderers before it calls one of them. A
// renderer takes no arguments; it reads the document's number, mode and customer from here and looks the document
// up itself. The customer number is the customer aging's own input, AgingCustNo (invoicing/CustomerAging.h), so a
// command that ages the customer before rendering sets both at once.

#include "invoicing/CustomerAging.h"

#include <QString>
#include <QStringList>

inline constexpr char kModeInvoice[] = "INV";
inline constexpr char kModeQuote[] = "QUO";
inline constexpr char kModePackingSlip[] = "PSL";
inline constexpr char kModeFileCopy[] = "FCP";

extern QString DocNumber;       // the document's trimmed `IvNum`, at most 10 characters
extern QString DocMode;         // "INV", "QUO", "PSL" or "FCP"
extern bool DocEmailMode;       // a batch e-mail run is producing documents
extern bool DocPdfMode;         // the print dispatch sends the document to the PDF renderer instead of the printer
extern bool DocBatchMode;       // a batch run is producing documents: the page renderer queues the customer's label
extern QString DocEmailAddress; // the customer's address, left by the e-mail text builder; at most 50 characters

// The line images of the document rendered last (the page, PDF and pick list renderers rebuild them).
extern QStringList DocLineImages;

// Sets number, mode and customer from a row of `Invs`: the number and customer trimmed, the mode "QUO" for a quote
// (type "Q") and "INV" for every other type.
void SetDocumentContext(const QString &ivNum, const QString &tran, const QString &custNo);
