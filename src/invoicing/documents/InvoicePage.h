#pragma once
// The full-page invoice, quote, packing slip and file copy: the shared document page (DocumentPage.h) with the
// invoice's title, totals, sales messages and aging block, printed on paper (PrintInvoicePage) or written into a
// PDF file (SaveInvoicePDF, InvoicePdf.h). On a packing slip the prices read "xxxxxxxxxx", sub-total and discount
// lines are left out of the printed page, and the PDF keeps them.
//
// Everything the page shows is read before the job begins (InvoicePageDocument), so a stored text that is no number
// or no date stops the rendering before anything is printed, and the printed mark is written only once the whole
// job went to the printer, on the row that was printed. A job an error ends is dropped and marks nothing.

#include "documents/DocumentPage.h"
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
// customer's label. Returns the status text ("Document: <n> was sent to Windows Print Spooler.", or to the file it
// went to), or an empty text when the document was not found. Errors pass on.
QString PrintInvoicePage();
