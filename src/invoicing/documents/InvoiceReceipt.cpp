/*
 * Draws two narrow documents for the invoice context: a receipt and a pick list. The receipt is
 * read into a ReceiptDocument and laid out by ReceiptDrawer on a RecordingCanvas strip that uses
 * the printer's own text metrics. The strip's length then sets a custom paper size before the
 * strip is replayed on the shared printer and the row is marked printed. ReceiptDrawer's head,
 * customer, items and totals run in that order and share a running y, the line heights and the
 * closing text. The pick list looks up each line's storage location in Products, sorts the
 * fixed-column line images, and draws them with its own page breaks.
 */
#include "invoicing/documents/InvoiceReceipt.h"

#include "documents/DocumentContext.h"
#include "documents/DocumentFormats.h"
#include "invoicing/CustomerAging.h"
#include "invoicing/InvoicePosting.h"
#include "invoicing/documents/InvoicePage.h"
#include "platform/core/Conversion.h"
#include "platform/print/PainterCanvas.h"
#include "platform/print/RecordingCanvas.h"
#include "platform/print/WordWrap.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Helpers.h"
#include "shell/common/SharedPrinter.h"
#include "shell/common/StockFlags.h"
#include "shell/session/DataModule.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/FormsOptions.h"

#include <QPrinter>

#include <algorithm>
#include <climits>

using qvn::print::Canvas;
using qvn::print::CanvasFont;

namespace {

// The letters reach above and below the baseline, so the measured height covers a full line of
// text.
const QString kMeasure = QStringLiteral("MXjpy");

bool isMode(const QString &mode, const char *which)
{
    return mode == QLatin1String(which);
}

// This leaves the font it measured current on the canvas, and later text output depends on that.
int lineHeight(Canvas &c, const CanvasFont &font)
{
    c.setFont(font);
    return c.textHeight(kMeasure);
}

// Each width is halved separately with integer division; for example, a page 1000 wide and text
// 301 wide start at 500 - 150 = 350.
void centred(Canvas &c, int y, const QString &text)
{
    c.textOut(c.pageWidth() / 2 - c.textWidth(text) / 2, y, text);
}

// The header and customer of a document, with the messages of the renderers; nullopt when the header is missing.
std::optional<std::pair<InvoiceHeader, InvoiceCustomer>> headerAndCustomer(qvn::db::Database &db, const QString &number,
                                                                           const QString &custNo)
{
    // These are the same messages LoadInvoicePage shows. A missing customer still returns the
    // pair, with found set to false.
    const std::optional<InvoiceHeader> header = FindInvoiceHeader(db, number);
    if (!header) {
        qvn::ui::ShowMessage(QString::fromLatin1(kHeaderNotFoundText));
        return std::nullopt;
    }
    InvoiceCustomer customer = FindInvoiceCustomer(db, custNo);
    if (!customer.found)
        qvn::ui::ShowMessage(QString::fromLatin1(kCustomerNotFoundText));
    return std::make_pair(*header, customer);
}

// Use once per document: draw sets the geometry the other members rely on, and the object holds
// references to the canvas and the document, so both must outlive it.
class ReceiptDrawer {
public:
    ReceiptDrawer(Canvas &canvas, const ReceiptDocument &doc) : c(canvas), d(doc) {}
    int draw(int physicalWidth, const QTime &now);

private:
    // Runs across the page at the current y, 5 units in from each side.
    void rule()
    {
        if (FormSettings.horizontalLines)
            c.line(5, y, PW - 5, y);
    }
    void head();
    void customer();
    void items();
    void totals();
    // An amount at the right edge: the currency symbol and the amount, ending one "X" short of the edge.
    void amountAtRight(int at, const QString &stored)
    {
        const QString text = CurrencySymbol.trimmed().left(3) + AmountText(stored);
        c.textOut(PW - c.textWidth(text + QLatin1Char('X')), at, text);
    }
    // Computed amounts are formatted without grouping ("0.00"), while stored amounts go through
    // AmountText.
    void amountAtRight(int at, const qvn::Decimal &value) { amountAtRight(at, value.format(u"0.00")); }
    QStringList wrap(const QString &text) const { return qvn::print::wrapText(text, bodyFont, wrapWidth); }

    Canvas &c;
    const ReceiptDocument &d;
    // PW is the page width and C half of it; y is the running position, H the body line height and
    // h half of H. draw sets H and h only after head and customer, which use their own font
    // heights.
    int PW = 0, C = 0, y = 0, h = 0, H = 0;
    int wrapWidth = 0;
    CanvasFont bodyFont;
    // Filled by customer(): either the joined sales messages or the customer's notes, printed
    // after the totals.
    QString closing;
};

int ReceiptDrawer::draw(int physicalWidth, const QTime &now)
{
    PW = c.pageWidth();
    C = PW / 2;
    // A line-widths setting that is no integer makes toInteger raise before beginDoc, so no job is
    // opened.
    const int lineWidth = qvn::toInteger(FormSettings.lineWidths.trimmed());
    bodyFont = CanvasFontFromRecord(BodyFont);
    c.setFont(bodyFont);
    // The physical width is turned from device dots into kWrapDotsPerInch units, multiplying
    // before dividing. For example, 600 dots at 300 dpi is two inches and becomes 2 *
    // kWrapDotsPerInch; the width of "X." is then taken off.
    const int memoWidth = physicalWidth * qvn::print::kWrapDotsPerInch / c.resolutionX() -
                          c.textWidth(QStringLiteral("X."));
    wrapWidth = qvn::print::memoTextWidth(memoWidth);
    // Measuring happens before beginDoc, so the fonts and wrap width are settled when the job
    // opens.
    c.beginDoc(PageJobTitle(d.mode, d.header.ivNum));
    c.setBrushStyle(qvn::print::BrushStyle::Clear);
    c.setPenWidth(lineWidth);

    head();
    customer();

    H = lineHeight(c, bodyFont);
    h = H / 2;
    c.textOut(0, y, QStringLiteral("Date: ") + SortDateInWords(d.header.sortDate));
    c.textOut(0, y + H, (QStringLiteral("Time: ") + LongTimeText(now)).left(30));
    y += 2 * H + h;
    rule();
    items();
    totals();

    // lineHeight leaves the sales-message font current, so the closing lines are drawn in it,
    // although wrap measures them with the body font.
    const int Hmsg = lineHeight(c, CanvasFontFromRecord(SalesMsgFont));
    const QStringList lines = wrap(closing);
    int at = y + Hmsg + h;
    for (const QString &line : lines) {
        c.textOut(0, at, line);
        at += Hmsg;
    }
    c.endDoc();
    // The result is the strip length in device units: the y after the last closing line, or the y
    // after the totals when there is no closing text.
    return lines.isEmpty() ? y : at;
}

void ReceiptDrawer::head()
{
    // The caption is always drawn black, whatever colour the font record holds.
    CanvasFont caption = CanvasFontFromRecord(CaptionFont);
    caption.color = Qt::black;
    const int Hcap = lineHeight(c, caption);
    const QString number = d.number.trimmed();
    // With a letterhead, no title, number or company block is drawn here; the body starts nine
    // caption lines down.
    if (FormSettings.letterheadStyle) {
        if (d.header.tran == QLatin1String("R"))
            c.textOut(C + 150, 2 * Hcap, QStringLiteral("REPEAT MASTER SETUP"));
        y = 9 * Hcap;
        return;
    }
    QString title;
    // Any mode other than quote, packing slip or file copy is treated as an invoice. Among those,
    // a negative balance comes before type "R".
    if (isMode(d.mode, kModeQuote))
        title = QStringLiteral("Q U O T E");
    else if (isMode(d.mode, kModePackingSlip))
        title = FormSettings.packingSlipCaption;
    else if (isMode(d.mode, kModeFileCopy))
        title = FormSettings.fileCopyCaption;
    else if (qvn::toAmount(d.header.balance).isNegative())
        title = QStringLiteral("C R E D I T");
    else if (d.header.tran == QLatin1String("R"))
        title = QStringLiteral("REPEAT MASTER SETUP");
    else
        title = FormSettings.invoiceCaption.trimmed();
    centred(c, 0, title);
    centred(c, 2 * Hcap, number);

    const int Hcomp = lineHeight(c, CanvasFontFromRecord(CompanyFont));
    if (isMode(d.mode, kModeInvoice) && d.printedBefore && FormSettings.printDuplicate) {
        const QString banner = QStringLiteral("** Duplicate **");
        // The banner is centred in the right half of the page, one unit below the number row.
        c.textOut(C + (C - c.textWidth(banner)) / 2, 2 * Hcap + 1, banner);
    }
    y = 2 * Hcap + 2 * Hcomp;
    // With the company address suppressed, the space of nine company lines is kept blank.
    if (FormSettings.dontPrintCompanyAddress.trimmed() == QLatin1String("Y")) {
        y += 9 * Hcomp;
        return;
    }
    centred(c, y, CompanyName);
    centred(c, y + Hcomp, CompanyAddr1);
    y += 2 * Hcomp;
    // Empty lines take no space; the company name and the first address line are always printed.
    for (const QString &line : {CompanyAddr2, CompanyAddr3, CompanyAddr4, CompanyPhone}) {
        if (line.trimmed().isEmpty())
            continue;
        centred(c, y, line);
        y += Hcomp;
    }
}

void ReceiptDrawer::customer()
{
    const int Hcust = lineHeight(c, CanvasFontFromRecord(CustomerFont));
    const InvoiceCustomer &cust = d.customer;
    // The four trimmed messages are joined with single spaces, so blank ones still add spaces; for
    // example, "Thanks", "", "Come again" and "" give "Thanks  Come again ".
    closing = QStringList{SalesMsg1.trimmed(), SalesMsg2.trimmed(), SalesMsg3.trimmed(), SalesMsg4.trimmed()}.join(
        QLatin1Char(' '));
    // The invalid-customer text goes two customer lines above the current y, and y is left where
    // it was.
    if (!cust.found) {
        c.textOut(0, y - 2 * Hcust, QString::fromLatin1(kInvalidCustomerText));
        return;
    }
    y += Hcust;
    rule();
    c.textOut(0, y + Hcust, cust.name.left(40));
    y += 2 * Hcust;
    for (const QString &line : cust.address) {
        if (line.trimmed().isEmpty())
            continue;
        c.textOut(0, y, line.left(40));
        y += Hcust;
    }
    y += Hcust;
    // When the customer's notes are printed, they replace the sales messages as the closing text.
    if (cust.printNotes)
        closing = cust.notes;
}

void ReceiptDrawer::items()
{
    const bool packingSlip = isMode(d.mode, kModePackingSlip);
    // Each line gets a code row (its space kept even when codes are not printed), the wrapped
    // description, and a price row only when the unit price is not blank.
    for (const InvoiceDetail &line : d.details) {
        if (!line.code.trimmed().isEmpty()) {
            if (FormSettings.printProductCodes)
                c.textOut(0, y, line.code.trimmed());
            y += H;
        }
        const QStringList description = wrap(line.description.trimmed());
        for (qsizetype i = 0; i < description.size(); ++i) {
            if (i > 0)
                y += H;
            c.textOut(0, y, description.at(i));
        }
        // A packing slip shows the quantity as typed; otherwise it is formatted to 6 decimals and
        // cut to 30 characters.
        const QString quantity = packingSlip ? line.quantity.trimmed() : TypedDecimalsText(line.quantity, 6).left(30);
        if (!line.unitPrice.trimmed().isEmpty()) {
            y += H;
            if (packingSlip) {
                c.textOut(0, y, FormSettings.quantityHeading + QStringLiteral(": ") + line.quantity.trimmed());
            } else {
                c.textOut(0, y, quantity + QStringLiteral(" @ ") + line.unitPrice.trimmed());
                // An extension that does not parse is shown as stored, not formatted.
                const std::optional<qvn::Decimal> extension = qvn::Decimal::parse(line.extension);
                const QString shown = extension ? extension->format(u",0.00")
                                                : line.extension.trimmed(); // as stored when no number
                const QString taxed = line.taxed.trimmed();
                const QString text = shown + (taxed == QLatin1String("Y") ? QStringLiteral(" T") : QString());
                // The width of the stored taxed flag is kept at the right, so with any one-letter
                // flag the amount ends at the same place; only "Y" prints " T".
                c.textOut(PW - c.textWidth(shown + QLatin1Char(' ') + taxed), y, text);
            }
        }
        y += H;
        // The setting adds one blank line after each item.
        if (POFormSettings.skipLineBetweenItems == QLatin1String("Y"))
            y += H;
    }
}

void ReceiptDrawer::totals()
{
    const InvoiceHeader &hd = d.header;
    y += H + h;
    rule();
    y += H;
    if (isMode(d.mode, kModePackingSlip)) {
        y += H;
        centred(c, y, QStringLiteral("This is a packing slip."));
        centred(c, y + H, QStringLiteral("Please pay from invoice."));
        y += 2 * H;
    } else {
        c.textOut(0, y, QStringLiteral("Total:"));
        amountAtRight(y, hd.net);
        // A rate is put before the caption; for example, "7.5" and "Sales Tax" give "7.5% Sales
        // Tax".
        if (!TaxCaption.trimmed().isEmpty() || !qvn::toAmount(hd.tax).isZero()) {
            y += H;
            const QString rate = hd.taxRate.trimmed();
            c.textOut(0, y, rate.isEmpty() ? TaxCaption : rate + QStringLiteral("% ") + TaxCaption);
            amountAtRight(y, hd.tax);
        }
        // With no tax row, y is still on the Total row, so the grand total lands on the next line
        // either way.
        c.textOut(0, y + H, QStringLiteral("Grand Total:"));
        amountAtRight(y + H, hd.total);
        y += 2 * H;
        if (hd.tran != QLatin1String("Q")) {
            c.textOut(0, y, QStringLiteral("Paid Amount:"));
            // For type "Z" the paid amount is computed: a total of 100.00 and a balance of 40.00
            // give 60.00.
            if (hd.tran == QLatin1String("Z"))
                amountAtRight(y, qvn::toAmount(hd.total) - qvn::toAmount(hd.balance));
            else
                amountAtRight(y, hd.paid);
            y += H;
            c.textOut(0, y, QStringLiteral("Balance Due:"));
            amountAtRight(y, hd.balance);
            // A paid date needs more than 7 trimmed characters, the same test the full page uses.
            if (hd.pdDate.trimmed().size() > 7) {
                y += H;
                c.textOut(0, y, QStringLiteral("Paid Date: ") + SortDateInWords(hd.pdDate));
            }
        } else {
            centred(c, y, QStringLiteral("This is only a quote."));
        }
    }
    y += H + h;
    rule();
}

} // namespace

std::optional<ReceiptDocument> LoadInvoiceReceipt(qvn::db::Database &db, const QString &number, const QString &mode,
                                                  const QString &custNo)
{
    const auto found = headerAndCustomer(db, number, custNo);
    if (!found)
        return std::nullopt;
    ReceiptDocument doc;
    doc.number = number.trimmed();
    doc.mode = mode;
    doc.header = found->first;
    doc.customer = found->second;
    doc.printedBefore = doc.header.printed == QLatin1String("Y");
    // The whole details are kept, not line images, because the drawer wraps each description to
    // the receipt's width.
    doc.details = ReadInvoiceDetails(db, number);
    return doc;
}

int DrawInvoiceReceipt(Canvas &canvas, const ReceiptDocument &document, int physicalWidth, const QTime &now)
{
    return ReceiptDrawer(canvas, document).draw(physicalWidth, now);
}

QString PrintInvoiceReceipt()
{
    qvn::db::Database &db = *DataModule1->ThisDB;
    const std::optional<ReceiptDocument> doc = LoadInvoiceReceipt(db, DocNumber, DocMode, AgingCustNo);
    if (!doc)
        return QString();
    QPrinter *printer = SharedPrinter();
    // A missing shared printer ends the command with an error, before anything is measured or
    // changed.
    if (!printer)
        throw qvn::print::CanvasError(QStringLiteral("No printer is set up."));
    // The strip is measured with the margins it prints with; the printer's own come back afterwards.
    const QPageLayout paperBefore = printer->pageLayout();
    // The destructor restores the layout on every way out, thrown errors included. paperBefore is
    // declared first, so it is still alive when this runs.
    struct PaperBack {
        QPrinter *printer;
        const QPageLayout &before;
        ~PaperBack() { printer->setPageLayout(before); }
    } paperBack{printer, paperBefore};
    KeepQuarterInchMargins(printer);

    // Laid out with the printer's own text metrics on a strip longer than any receipt.
    qvn::print::PainterCanvas measure(printer);
    qvn::print::RecordingCanvas strip(measure.pageWidth(), INT_MAX / 4, measure.resolutionX(), measure.resolutionY());
    // Widths and heights come from a PainterCanvas on the printer, so the wrapping and right
    // alignment on the strip match the print.
    strip.setTextMetric(
        [&](const QString &text, const CanvasFont &font) {
            measure.setFont(font);
            return measure.textWidth(text);
        },
        [&](const CanvasFont &font) {
            measure.setFont(font);
            return measure.textHeight(kMeasure);
        });
    const QRect paper = printer->paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = printer->pageRect(QPrinter::DevicePixel).toRect();
    // The physical width runs from the printable area's left edge to the right edge of the paper.
    const int length = DrawInvoiceReceipt(strip, *doc, paper.width() - page.left(), QTime::currentTime());

    const QMarginsF margins = printer->pageLayout().margins(QPageLayout::Millimeter);
    // The length is converted from dots to millimetres and the margins are added. For example,
    // 2400 dots at 300 dpi is 8 inches, or 203.2 mm; with 6.35 mm top and bottom margins the paper
    // becomes 215.9 mm long.
    const double lengthMm = double(length) * 25.4 / measure.resolutionY() + margins.top() + margins.bottom();
    // The width is taken from the paper as it was before this command.
    const QSizeF paperMm = paperBefore.fullRect(QPageLayout::Millimeter).size();
    printer->setPageSize(QPageSize(QSizeF(paperMm.width(), lengthMm), QPageSize::Millimeter, QStringLiteral("Receipt"),
                                   QPageSize::ExactMatch));
    // The measured margins are applied again, together with the new receipt size.
    printer->setPageMargins(margins, QPageLayout::Millimeter);
    PrintOnSharedPrinter(false, [&](Canvas &canvas) { strip.replay(canvas); });
    // The mark is written only after the replay has returned without an error.
    MarkInvoicePrinted(db, doc->number);
    ProcessMessages();
    return QStringLiteral("Document: ") + DocNumber + QStringLiteral(" was sent to ") + PrintDestination() + QLatin1Char('.');
}

// ---- pick list ------------------------------------------------------------------------------------------------

QString PickListImage(const QString &location, const InvoiceDetail &detail)
{
    const QChar blank = QLatin1Char(' ');
    // Commas are stripped and the text is cut to 10 characters before formatting to 4 decimals; a
    // blank quantity stays blank.
    const QString stripped = StripCommas(detail.quantity).left(10);
    const QString quantity = stripped.isEmpty() ? QString() : TypedDecimalsText(stripped, 4);
    // The columns are location 0-19, code 21-40, quantity 42-51 (laid out by PadLeft in ten
    // columns) and description from 53. DrawPickList reads the image back at these offsets, so the
    // two must change together; longer text is cut.
    return location.trimmed().leftJustified(20, blank, true) + blank +
           detail.code.trimmed().leftJustified(20, blank, true) + blank + PadLeft(quantity, 10) + blank +
           detail.description.trimmed().leftJustified(250, blank, true) + blank;
}

std::optional<PickListDocument> LoadPickList(qvn::db::Database &db, const QString &number, const QString &custNo)
{
    const auto found = headerAndCustomer(db, number, custNo);
    if (!found)
        return std::nullopt;
    PickListDocument doc;
    doc.number = number.trimmed();
    doc.header = found->first;
    doc.customer = found->second;
    // One Products handle on index "PCode" serves every line of the document.
    qvn::db::Table products(&db, QStringLiteral("Products"));
    products.setIndexName(QStringLiteral("PCode"));
    products.open();
    for (const InvoiceDetail &detail : ReadInvoiceDetails(db, number)) {
        const QString code = detail.code.trimmed();
        // Lines without a code keep kNoCodeLocation, and non-stock products get kNonStockLocation;
        // DrawPickList skips both.
        QString location = QString::fromLatin1(kNoCodeLocation);
        if (!code.isEmpty()) {
            products.setKey();
            products.fieldByName(QStringLiteral("ProdCode")).setAsString(code);
            // The exact-key lookup is checked again against the trimmed, upper-cased code, so a
            // row that differs only in case or padding still counts.
            if (products.gotoKey() &&
                products.fieldByName(QStringLiteral("ProdCode")).asString().trimmed().toUpper() == code.toUpper()) {
                location = ReadsAsTrue(products.fieldByName(QStringLiteral("PNoStock")).asString())
                               ? QString::fromLatin1(kNonStockLocation)
                               : products.fieldByName(QStringLiteral("PLoc")).asString();
            }
        }
        doc.images << PickListImage(location, detail);
    }
    // Sorting the whole image groups lines by location, then by code. The sort is stable, so equal
    // images keep document order.
    std::stable_sort(doc.images.begin(), doc.images.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseSensitive) < 0; });
    return doc;
}

void DrawPickList(Canvas &c, const PickListDocument &d)
{
    // The margins must be integers, and a blank "move addresses right" setting counts as 0.
    const int x0 = qvn::toInteger(FormSettings.leftMargin.trimmed());
    const int top = qvn::toInteger(FormSettings.topMargin.trimmed());
    const QString push = FormSettings.moveAddressesRight.trimmed();
    const int shift = push.isEmpty() ? 0 : qvn::toInteger(push);
    const int PW = c.pageWidth();
    const int PH = c.pageHeight();
    const QString number = d.number.trimmed();
    const QString title = QStringLiteral("Pick List for Invoice ") + number + QStringLiteral("     Customer: ") +
                          d.customer.name.left(40);
    const QString date = (QStringLiteral("Date: ") + DocumentDateInWords(d.header.date)).left(30);

    c.beginDoc(QStringLiteral("Pick List - ") + d.header.ivNum.trimmed());
    c.setBrushStyle(qvn::print::BrushStyle::Clear);
    CanvasFont font = CanvasFontFromRecord(BodyFont);
    int H = lineHeight(c, font);
    int h = H / 2;
    int y = top;
    // Draws two rules with pen width 4: half a line above the current row and half a line below
    // the row after it.
    auto rules = [&] {
        c.setPenWidth(4);
        c.line(20, y - h, PW - 20, y - h);
        c.line(20, y + H + h, PW - 20, y + H + h);
    };

    y += 2 * H;
    centred(c, y, CompanyName.trimmed());
    y += H;
    if (d.customer.found) {
        centred(c, y, title);
        y += H;
    } else {
        // Without a customer, the title line is skipped and the invalid-customer text goes two
        // lines above.
        c.textOut(x0 + shift, y - 2 * H, QString::fromLatin1(kInvalidCustomerText));
    }
    centred(c, y, date);
    y += 2 * H;
    rules();
    // The headings are written to this row only when the first pickable line is drawn, so a list
    // with none shows no headings.
    const int headingRow = y;
    y += 2 * H;

    y += 2 * H;
    // K is the width of 22 "X" characters: the location column, whose right edge also right-aligns
    // the quantity. G is the width of "Xx", rounded down to an even number.
    const int K = c.textWidth(QString(22, QLatin1Char('X')));
    const int G = 2 * (c.textWidth(QStringLiteral("Xx")) / 2);
    const QString caption = FormSettings.quantityHeading.trimmed();
    qvn::Decimal total;
    bool headings = true;
    int x = x0;
    for (const QString &image : d.images) {
        x = x0;
        const QString location = image.mid(0, 20).trimmed();
        if (location == QLatin1String(kNoCodeLocation) || location == QLatin1String(kNonStockLocation))
            continue;
        c.textOut(x0, y, location);
        const QString quantity = image.mid(42, 10).trimmed();
        c.textOut(x0 + K - c.textWidth(quantity), y, quantity);
        // Only pickable lines with a quantity add to the grand total.
        if (!quantity.isEmpty())
            total += qvn::toAmount(quantity);
        const int x1 = x0 + K + G;
        // The code is followed by six spaces and the first 52 characters of the description.
        c.textOut(x1, y, image.mid(21, 20).trimmed() + QString(6, QLatin1Char(' ')) + image.mid(53, 52).trimmed());
        y += h;
        if (headings) {
            c.textOut(x0, headingRow, QStringLiteral("Storage Location"));
            c.textOut(x0 + K - c.textWidth(caption), headingRow, caption);
            c.textOut(x1, headingRow, QStringLiteral("Product Code and Item Description"));
            headings = false;
        }
        y += h + H;
        // x places the closing line after the description column; if no line was drawn, it stays
        // at x0.
        x = x1 + K + c.textWidth(QStringLiteral("Xx"));
        // A page breaks once y passes six lines above the bottom. The note names the next page
        // number, and later pages use the body font two sizes smaller.
        if (y > PH - 6 * H) {
            centred(c, PH - 3 * H, QStringLiteral("Continued on page number %1 ...").arg(c.pageNumber() + 1));
            c.newPage();
            y = top;
            font = CanvasFontFromRecord(BodyFont);
            font.size -= 2;
            H = lineHeight(c, font);
            h = H / 2;
            y += 2 * H;
            centred(c, y, CompanyName.trimmed());
            y += H;
            centred(c, y, title);
            centred(c, y + H, date);
            y += 3 * H;
            c.textOut(x0, y, QStringLiteral("Pick List Page %1").arg(c.pageNumber()));
            rules();
            y += 2 * H;
        }
    }
    y += h;
    c.textOut(x, y,
              QStringLiteral("*** End of Pick List. Grand Total ") + caption + QStringLiteral(": ") +
                  QuantityTotalText(total));
    rules();
    c.endDoc();
}

// A pick list writes no printed mark on the invoice.
QString PrintPickList()
{
    const std::optional<PickListDocument> doc = LoadPickList(*DataModule1->ThisDB, DocNumber, AgingCustNo);
    if (!doc)
        return QString();
    DocLineImages = doc->images;
    PrintOnSharedPrinter(false, [&](Canvas &canvas) { DrawPickList(canvas, *doc); });
    return QStringLiteral("Pick List: ") + DocNumber + QStringLiteral(" was sent to ") + PrintDestination() + QLatin1Char('.');
}
