/*
 * Writes the invoice or quote of the document context to a PDF. SaveInvoicePDF loads the page data
 * the same way the printer path does, then draws it on a PdfCanvas whose file name and properties
 * come from the two helpers. It records the written file in the global MyPdf and, when MyPdf asks
 * for it, shows the file.
 */
#include "invoicing/documents/InvoicePdf.h"

#include "documents/DocumentContext.h"
#include "documents/DocumentFormats.h"
#include "invoicing/CustomerAging.h"
#include "invoicing/documents/InvoicePage.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/StartFolder.h"
#include "shell/dialogs/PdfViewer.h"
#include "shell/session/DataModule.h"
#include "shell/settings/FormsOptions.h"

#include <QTime>

InvoicePdfComponent MyPdf;

namespace {

// Only the exact quote mode counts; packing slips and file copies are named and titled as
// invoices.
bool isQuote(const QString &mode)
{
    return mode == QLatin1String(kModeQuote);
}

} // namespace

QString InvoicePdfFileName(const QString &mode, const QString &number)
{
    const QString kind = isQuote(mode) ? QStringLiteral("Quote-") : QStringLiteral("Invoice-");
    return UlsFolder() + QLatin1Char('/') + kind + FileNamePart(number.trimmed()) + QStringLiteral(".pdf");
}

qvn::print::PdfProperties InvoicePdfProperties(const QString &mode, const QString &number)
{
    qvn::print::PdfProperties p;
    p.title = (isQuote(mode) ? QStringLiteral("Quote ") : QStringLiteral("Invoice ")) + number.trimmed();
    p.author = CompanyName;
    // The caption and a space are cut to 26 characters before the number; for example, "INVOICE"
    // and " 1001" give "INVOICE 1001".
    p.subject = (FormSettings.invoiceCaption + QLatin1Char(' ')).left(26) + number.trimmed();
    p.producer = qvn::ui::applicationTitle() + QStringLiteral(" document writer");
    return p;
}

QString SaveInvoicePDF()
{
    // The name is cleared first, so a document that is not found, or a draw that throws, leaves it
    // empty.
    MyPdf.FileName.clear();
    const std::optional<InvoicePageDocument> doc = LoadInvoicePage(*DataModule1->ThisDB, DocNumber, DocMode,
                                                                   AgingCustNo);
    if (!doc)
        return QString();
    DocLineImages = doc->images;
    qvn::print::PdfCanvas pdf(InvoicePdfFileName(DocMode, DocNumber));
    pdf.setProperties(InvoicePdfProperties(DocMode, DocNumber));
    DrawInvoicePage(pdf, *doc, PageTarget::Pdf);
    // The name is taken from the canvas after drawing, as the file it actually wrote.
    MyPdf.FileName = pdf.writtenFile();
    const QString status = QStringLiteral("Send to PDF file ") + MyPdf.FileName.trimmed() +
                           QStringLiteral(" complete. (") + LongTimeText(QTime::currentTime()) + QLatin1Char(')');
    if (MyPdf.WantShow)
        ShowPdfFile(MyPdf.FileName);
    return status;
}
