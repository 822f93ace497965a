/*
 * Turns the purchase order of the current context into a page and sends it to the shared printer
 * or to a PDF file. LoadPOForDocument reads the order from the context globals, reports a missing
 * header or vendor, and refills POItemLines. POPageOf maps the order and the form settings onto a
 * DocumentPage, with addTotals building its totals block. The printer path writes the printed mark
 * after drawing and may queue the vendor's label. The PDF path records the written file in POMyPdf
 * and can open it in the viewer.
 */
#include "purchasing/documents/POPage.h"

#include "documents/DocumentFormats.h"
#include "platform/core/Conversion.h"
#include "platform/print/PdfCanvas.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/LabelQueue.h"
#include "shell/common/SharedPrinter.h"
#include "shell/common/StartFolder.h"
#include "shell/dialogs/PdfViewer.h"
#include "shell/session/DataModule.h"
#include "shell/settings/FormsOptions.h"

#include <QTime>

// Cleared at the start of every PDF run and filled only after the page is drawn, so its FileName
// names a finished file or is empty.
POPdfComponent POMyPdf;

namespace {

bool isFileCopy(const QString &mode)
{
    return mode == QLatin1String(kPOModeFileCopy);
}

// Total, tax and grand total, the received date beside the grand total, and a line after it.
void addTotals(DocumentPage &page, const PODocument &d)
{
    // The currency symbol is trimmed and cut to 3 characters, and each amount is that prefix plus
    // the formatted value, cut to 30. For example, "$" and 1234.5 give "$1,234.50".
    const QString prefix = CurrencySymbol.trimmed().left(3);
    const auto amount = [&](const qvn::Decimal &value) { return (prefix + value.format(u",0.00")).left(30); };
    page.totals.push_back({QStringLiteral("Total:"), amount(qvn::toAmount(d.header.net)), QString()});
    const qvn::Decimal tax = qvn::toAmount(d.header.tax);
    // The tax row appears when a tax caption is set or the tax is not zero. An untaxed order with
    // a blank caption therefore shows only Total and Grand Total.
    if (!TaxCaption.trimmed().isEmpty() || !tax.isZero())
        page.totals.push_back({TaxCaption, amount(tax), QString()});
    PageTotalRow grand{QStringLiteral("Grand Total:"), amount(qvn::toAmount(d.header.total)), QString()};
    // A received date shorter than 8 characters after trimming counts as absent, and the grand
    // total's left cell stays empty.
    if (d.receivedDate.trimmed().size() >= 8)
        grand.left = QStringLiteral("Date Received: ") + SortDateInWords(d.receivedDate.trimmed());
    page.totals.push_back(grand);
    page.totalsTail = 1;
}

} // namespace

QString POJobTitle(const QString &mode, const QString &ivNum)
{
    // Example: mode "FCP" and number " 123 " give "PO File Copy - 123"; any other mode gives "PO -
    // 123".
    return (isFileCopy(mode) ? QStringLiteral("PO File Copy - ") : QStringLiteral("PO - ")) + ivNum.trimmed();
}

DocumentPage POPageOf(const PODocument &d)
{
    DocumentPage page;
    page.kind = QStringLiteral("purchase order");
    page.number = d.number;
    page.jobTitle = POJobTitle(d.mode, d.header.ivNum);
    // The file copy takes the general file-copy caption; the order takes the PO caption, which
    // also labels the bar code below.
    page.caption = isFileCopy(d.mode) ? FormSettings.fileCopyCaption : POFormSettings.poCaption;
    page.numberBarCode = BarCodePONos == QLatin1String("Y");
    page.barCodeCaption = POFormSettings.poCaption;
    // The duplicate banner shows only on the order itself, never its file copy, only when the
    // order was printed before, and only when the new-PO print flag is "Y".
    page.duplicateBanner = !isFileCopy(d.mode) && d.printedBefore &&
                           POFormSettings.newPOPrintFlag == QLatin1String("Y");
    page.party = {d.vendor.found, d.vendor.name, d.vendor.address, d.vendor.printNotes, d.vendor.notes};
    page.invalidPartyText = QString::fromLatin1(kInvalidVendorText);
    page.ship = d.header.ship;
    page.dateText = QStringLiteral("Date: ") + SortDateInWords(d.header.sortDate.trimmed());
    page.account = d.header.custNo;
    page.terms = d.header.terms;
    page.notes = d.header.notes;
    // Each line is drawn from the same fixed-column image that LoadPOForDocument puts into
    // POItemLines.
    for (const POLine &line : d.lines)
        page.images << PageLineImage(line.code, line.quantity, line.description, line.unitPrice, line.taxed,
                                     line.extension);
    page.printProductCodes = FormSettings.poPrintProductCodes == QLatin1String("Y");
    page.productBarCodes = BarCodesOnPO == QLatin1String("Y");
    page.quantityTotal = POFormSettings.printPOQtyTotal == QLatin1String("Y");
    addTotals(page, d);
    page.messages = {POMessage1, POMessage2, POMessage3, POMessage4};
    page.signatures = std::array<QString, 2>{d.sig1, d.sig2};
    page.poScale = true;
    page.logo = PageLogo();
    return page;
}

std::optional<PODocument> LoadPOForDocument()
{
    CheckPageNumbers();
    // The number, mode and vendor come from the context globals, so SetPOContext or an equivalent
    // assignment must run before this call.
    std::optional<PODocument> doc = LoadPODocument(*DataModule1->ThisDB, PODocNumber, PODocMode, PODocVendNo);
    if (!doc) {
        // Another order's header would be printed under this number: the rendering ends here.
        qvn::ui::ShowMessage(QString::fromLatin1(kPOHeaderNotFoundText));
        return std::nullopt;
    }
    // A missing vendor is reported but does not stop the rendering; the page goes on with the
    // vendor marked not found.
    if (!doc->vendor.found)
        qvn::ui::ShowMessage(QString::fromLatin1(kPOVendorNotFoundText));
    // Cleared first so no line of the previously rendered order stays behind.
    POItemLines.clear();
    for (const POLine &line : doc->lines)
        POItemLines << PageLineImage(line.code, line.quantity, line.description, line.unitPrice, line.taxed,
                                     line.extension);
    return doc;
}

QString PrintPOToPrinter()
{
    const std::optional<PODocument> doc = LoadPOForDocument();
    if (!doc)
        return QString();
    const DocumentPage page = POPageOf(*doc);
    // The page is built completely before the printer job starts, so a load or conversion failure
    // stops the run before anything is printed.
    PrintOnSharedPrinter(false,
                         [&](qvn::print::Canvas &canvas) { DrawDocumentPage(canvas, page, PageTarget::Printer); });
    // Only a job that reached the printer whole marks its order.
    MarkPOPrinted(*DataModule1->ThisDB, doc->number);
    ProcessMessages();
    // A label is queued only in a batch run, only for the order and not its file copy, with the
    // label-queue setting on, the vendor found and a label list present.
    if (POBatchMode && !isFileCopy(PODocMode) && POFormSettings.batchPrintToLabelQueue && doc->vendor.found &&
        LabelList)
        LabelList->append(
            {doc->vendor.number, doc->vendor.name, doc->vendor.sortCode, doc->vendor.type, QStringLiteral("V")});
    // Example: number "U123" gives "Document: U123 was sent to " plus PrintDestination() and a
    // full stop.
    return QStringLiteral("Document: ") + PODocNumber + QStringLiteral(" was sent to ") + PrintDestination() + QLatin1Char('.');
}

QString POPdfFileName(const QString &number)
{
    return UlsFolder() + QStringLiteral("/PO-") + FileNamePart(number.trimmed()) + QStringLiteral(".pdf");
}

QString PrintPOToPdf()
{
    // Emptied before anything else, so a run that ends early, through a missing order or an error,
    // leaves no old file name behind.
    POMyPdf.FileName.clear();
    const std::optional<PODocument> doc = LoadPOForDocument();
    if (!doc)
        return QString();
    const DocumentPage page = POPageOf(*doc);
    qvn::print::PdfCanvas pdf(POPdfFileName(PODocNumber));
    qvn::print::PdfProperties p;
    p.title = QStringLiteral("Purchase Order by ") + CompanyName;
    p.author = CompanyName;
    // The caption and one space are cut to 21 characters before the number is added. For example,
    // caption "Purchase Order" and number "U1" give "Purchase Order U1".
    p.subject = (POFormSettings.poCaption + QLatin1Char(' ')).left(21) + PODocNumber.trimmed();
    p.producer = qvn::ui::applicationTitle() + QStringLiteral(" software at ") + CompanyName;
    pdf.setProperties(p);
    DrawDocumentPage(pdf, page, PageTarget::Pdf);
    if (POBatchMode && POFormSettings.batchPrintToLabelQueue && doc->vendor.found && LabelList)
        LabelList->append(
            {doc->vendor.number, doc->vendor.name, doc->vendor.sortCode, doc->vendor.type, QStringLiteral("V")});
    // Set only after DrawDocumentPage has returned, so a failed drawing leaves the name empty.
    POMyPdf.FileName = pdf.writtenFile();
    const QString status = QStringLiteral("Send to PDF file ") + POMyPdf.FileName.trimmed() +
                           QStringLiteral(" complete. (") + LongTimeText(QTime::currentTime()) + QLatin1Char(')');
    // The file is shown only when the component asks for it, after the name has been recorded.
    if (POMyPdf.WantShow)
        ShowPdfFile(POMyPdf.FileName);
    return status;
}
