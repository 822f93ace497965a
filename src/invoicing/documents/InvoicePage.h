#pragma once
// The full-page invoice, quote, packing slip and file copy: one layout drawn on a Canvas in the target's own unit,
// printer pixels on paper (PrintInvoicePage) and tenths of a millimetre in a PDF file (SaveInvoicePDF,
// InvoicePdf.h), with the few differences of the PDF named in PageTarget.
//
// Everything the page shows is read before the job begins (InvoicePageDocument), so a stored text that is no number
// or no date stops the rendering before anything is printed, and the printed mark is written only once the whole
// job went to the printer, on the row that was printed. A job an error ends is dropped and marks nothing.

#include "invoicing/documents/InvoiceDocument.h"
#include "platform/core/Decimal.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace qvn::print {
class Canvas;
}

// The PDF draws no shading and no duplicate banner, rules at half the line width, the logo and the bar codes in
// boxes of its own and descriptions wrapped at a fixed width; it keeps sub-total and discount lines on packing
// slips.
enum class PageTarget { Printer, Pdf };

struct InvoicePageDocument {
    QString number; // DocNumber
    QString mode;   // DocMode
    InvoiceHeader header;
    InvoiceCustomer customer;
    QStringList images;                // one line image per line of the document
    std::array<qvn::Decimal, 4> aging; // the document's customer, when the page carries the aging block
    bool printedBefore = false;
    QImage logo; // null without a logo
};

// The fixed-column image of one line (code, quantity as typed, description, unit price, taxed flag, extension).
QString PageLineImage(const InvoiceDetail &detail);

// What the page of the document shows. Shows "Did not find invoice header record." and gives nullopt when the
// number is not on file, and shows the customer message when the customer is not. A numeric forms setting the
// page needs that is no number raises qvn::ConversionError, as does a stored amount or date.
std::optional<InvoicePageDocument> LoadInvoicePage(qvn::db::Database &db, const QString &number, const QString &mode,
                                                   const QString &custNo);

// The print job's title: "Invoice - ", "Quote - ", "Packing Slip - " or "File Copy - " and the trimmed number.
QString PageJobTitle(const QString &mode, const QString &ivNum);

// The whole job, from beginDoc to endDoc.
void DrawInvoicePage(qvn::print::Canvas &canvas, const InvoicePageDocument &document, PageTarget target);

// The document of the context on the shared printer, then its printed mark and, in a batch run of invoices, the
// customer's label. Returns the status text ("Document: <n> was sent to Windows Print Spooler."), or an empty text
// when the document was not found. Errors pass on.
QString PrintInvoicePage();

// The width of the statement window's hidden notes memo, at which notes are wrapped for the message area.
inline constexpr int kNotesMemoWidth = 443;
// The fixed width of the invoice manager's memo at which the PDF wraps descriptions.
inline constexpr int kPdfDescriptionMemoWidth = 440;
