#pragma once
// The document context: what a document command hands its renderers before it calls one of them. A renderer
// takes no arguments; it reads the document's number and mode from here and looks the document up itself. Setting
// the context of a customer's document also sets that customer's aging input (SetDocumentContext, with the
// invoice documents), so a command that ages the customer before rendering sets both at once.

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
