#include "documents/DocumentPage.h"

#include "documents/DocumentFormats.h"
#include "platform/core/Conversion.h"
#include "platform/print/Canvas.h"
#include "platform/print/WordWrap.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/BarCode1.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Helpers.h"
#include "shell/common/PrintBitmap.h"
#include "shell/common/PrinterScale.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/FormsOptions.h"

#include <QFileInfo>

#include <algorithm>

using qvn::print::Canvas;
using qvn::print::CanvasFont;

namespace {

const QString kMeasure = QStringLiteral("MXjpy");
constexpr int kDefaultShadingSpacing = 8;

// What the open BarCodeNotices collected: the lines not shown yet, and those the outermost has shown.
struct NoticeState {
    int open = 0;
    QStringList pending;
    QStringList shown;
};

NoticeState &notice()
{
    static NoticeState state;
    return state;
}

// A product code drawn without its bar code: "<why> Product Code: <code>".
void noteLeftOut(const QString &line)
{
    NoticeState &s = notice();
    if (!s.pending.contains(line) && !s.shown.contains(line))
        s.pending << line;
}

// The numbers of the forms settings the page is laid out by, read before anything is drawn.
struct PageNumbers {
    int leftMargin = 0, topMargin = 0, boxTop = 0, moveRight = 0, lineWidth = 0;
    int maxLines = 0;       // only with "move totals down"
    int shadingSpacing = 0; // only with shading
};

PageNumbers pageNumbers()
{
    const qvn::FormSettingsRecord &f = FormSettings;
    PageNumbers n;
    n.leftMargin = qvn::toInteger(f.leftMargin.trimmed());
    n.topMargin = qvn::toInteger(f.topMargin.trimmed());
    n.boxTop = qvn::toInteger(f.boxTop.trimmed());
    n.moveRight = f.moveAddressesRight.trimmed().isEmpty() ? 0 : qvn::toInteger(f.moveAddressesRight.trimmed());
    n.lineWidth = qvn::toInteger(f.lineWidths.trimmed());
    if (f.moveDownTotals)
        n.maxLines = qvn::toInteger(f.maxLines.trimmed());
    // An empty spacing counts as 8; so does 0 or less, which would never step down the page.
    const QString spacing = f.shadingLineSpacing.trimmed();
    n.shadingSpacing = spacing.isEmpty() ? kDefaultShadingSpacing : qvn::toInteger(spacing);
    if (n.shadingSpacing <= 0)
        n.shadingSpacing = kDefaultShadingSpacing;
    return n;
}

QString imageField(const QString &image, int from, int to) // columns counted from 1, both included
{
    return image.mid(from - 1, to - from + 1);
}

class PageDrawer {
public:
    PageDrawer(Canvas &canvas, const DocumentPage &doc, PageTarget target)
        : c(canvas), d(doc), pdf(target == PageTarget::Pdf), n(pageNumbers())
    {
    }
    void draw();

private:
    void setFont(const CanvasFont &font)
    {
        c.setFont(font);
        h = c.textHeight(kMeasure);
        hh = h / 2;
    }
    void setFont(const qvn::FontRecord &record) { setFont(CanvasFontFromRecord(record)); }
    int w(const QString &text) { return c.textWidth(text); }
    QString number() const { return d.number.trimmed(); }
    void text(int x, int y, const QString &t) { c.textOut(x, y, t); }
    void rightAligned(int right, int y, const QString &t) { c.textOut(right - w(t), y, t); }
    // Centred in the right half by the width of `measured`.
    void inRightHalf(int y, const QString &t, const QString &measured) { text(half + (half - w(measured)) / 2, y, t); }
    void onPage(int y, const QString &t) { text(half - w(t) / 2, y, t); }
    void rule(int x1, int y1, int x2, int y2) { c.line(x1, y1, x2, y2); }
    int penWidth() const { return pdf ? n.lineWidth / 2 : n.lineWidth; }
    void resetPen() { c.setPenWidth(penWidth()); }
    // The room between two ruled lines at x1 and x2 (the page box's, a column's), clear of the lines' pens.
    QRect between(int x1, int x2, int top, int height) const
    {
        const int pen = std::max(1, penWidth());
        return QRect(x1 + pen, top, x2 - x1 - 2 * pen, height);
    }
    // The right edge of the extensions and the totals. The columns' widths leave a quarter of a letter less than
    // the page when the left margin is 0, so the edge is held inside the page's right rule by the gap the columns
    // keep from theirs: never a digit off the paper or over the rule.
    int amountRight(int edge) const { return std::min(edge, W - 2 - g / 2); }

    void startPage();
    void caption();
    void logo();
    void companyBlock();
    void customerBlock(bool firstPage);
    void shading(int rectInset, int top, int bottom, int lineInset, int limit);
    void tableHead(bool firstPage);
    void item(const QString &image);
    void productBarCode(const QString &code);
    // Draws the code in that type where room holds it at `at` (BarCode::placeIn); false when it does not. The type is
    // set here for every code drawn: the component keeps whatever type its last user gave it. An invalid code throws
    // BarCodeError.
    bool barCode(qvn::barcode::BarCodeType type, const QString &code, const QRect &room, QPoint at, QSize size);
    // The page inside its box's sides: where the document's text stands, on the paper's printable area.
    QRect pageRoom() const { return between(2, W - 2, 0, H); }
    void pageBreak();
    void columnRules(int bottom);
    void totals();
    void salesMessages();
    void agingBlock();

    Canvas &c;
    const DocumentPage &d;
    const bool pdf;
    const PageNumbers n;
    int W = 0, H = 0, half = 0;
    int lx = 0; // where text starts on the left: the left margin, and never on or outside a frame's line
    int h = 0, hh = 0, y = 0, g = 0;
    int moveRight = 0;
    int logoShift = 0, logoTop = 0, logoHeight = 0;
    int t = 0, hy = 0, lines = 0;
    bool headings = true;
    int col1 = 0, col2 = 0, col3 = 0, col4 = 0, cw = 0, qw = 0, dx = 0, dw = 0, px = 0, tx = 0, ex = 0;
    int wrapWidth = 0;
    qvn::Decimal quantityTotal;
};

void PageDrawer::draw()
{
    W = c.pageWidth();
    H = c.pageHeight();
    half = W / 2;
    // The frames stand at most 5 units in from the page's edge (the aging block's shading) and are drawn with the
    // line width; text keeps a twenty-fourth of an inch clear of them.
    lx = std::max(n.leftMargin, 5 + std::max(n.lineWidth, 1) + c.resolutionX() / 24);
    moveRight = n.moveRight;
    resetPen();
    c.beginDoc(pdf ? QString() : d.jobTitle);
    c.setBrushStyle(qvn::print::BrushStyle::Clear);
    startPage();

    const QStringList &images = d.images;
    // Every slot up to the last that holds a line is printed, so a blank one never hides the lines after it.
    qsizetype count = images.size();
    while (count > 0 && images.at(count - 1).left(80).trimmed().isEmpty())
        --count;
    for (qsizetype k = 0; k < count; ++k)
        item(images.at(k));
    totals();
    setFont(BodyFont);
    if (y < H - 7 * h - 100 && FormSettings.salesMessage)
        salesMessages();
    if (d.aging)
        agingBlock();
    if (d.signatures) {
        text(lx, H - 3 * h, (*d.signatures)[0]);
        text(lx, H - 2 * h, (*d.signatures)[1]);
    }
    c.endDoc();
}

// The page box, the header with logo, caption and company, the customer block and the table head.
void PageDrawer::startPage()
{
    const bool first = c.pageNumber() == 1;
    if (FormSettings.boxAroundInvoices) {
        c.setPenColor(ColorToQColor(BoxColorRec.color));
        c.rectangle(2, n.boxTop, W - 2, H - 2);
        c.setPenColor(Qt::black);
    }
    setFont(BodyFont);
    y = n.topMargin + 2 * h;
    logoShift = logoTop = logoHeight = 0;
    setFont(CaptionFont);
    if (!pdf) {
        (d.poScale ? POPrinterScaleX : PrinterScaleX) = c.resolutionX() / qvn::print::kWrapDotsPerInch;
        (d.poScale ? POPrinterScaleY : PrinterScaleY) = c.resolutionY() / qvn::print::kWrapDotsPerInch;
    }
    if (FormSettings.letterheadStyle) {
        if (!d.letterheadText.isEmpty())
            text(half + 150, y + 2 * h, d.letterheadText);
        y += 9 * h;
    } else {
        logo();
        caption();
        if (first) {
            text(half + (half - w(number())) / 2, y + 4 * h + hh, number());
            if (d.numberBarCode) {
                const int capWidth = w(d.barCodeCaption.trimmed());
                const int left = half + (half - capWidth) / 2 - (pdf ? 300 : w(QStringLiteral("XX")));
                const int top = y + (pdf ? 6 : 7) * h + hh;
                const int width = pdf ? capWidth + 600 : w(QStringLiteral("XXXXXXXXXX"));
                try {
                    // Moved left where its quiet zone would reach the page box's right edge.
                    barCode(qvn::barcode::BarCodeType::Code39, number().toUpper(), pageRoom(), {left, top},
                            {width, 2 * h});
                } catch (const std::exception &) {
                    // A number that Code 39 cannot carry simply gets no bar code.
                }
            }
        } else {
            CanvasFont small = CanvasFontFromRecord(CaptionFont);
            small.size -= 4;
            setFont(small);
            const QString page = QStringLiteral("page ") + QString::number(c.pageNumber());
            inRightHalf(y + 4 * h, page, page);
        }
        setFont(CompanyFont);
        if (first && !pdf && d.duplicateBanner) {
            const QString banner = QStringLiteral("** Duplicate **");
            inRightHalf(y, banner, banner);
        }
        companyBlock();
    }
    setFont(CustomerFont);
    y = std::max(y, logoTop + logoHeight);
    moveRight += 40;
    customerBlock(first);
    tableHead(first);
}

void PageDrawer::caption()
{
    inRightHalf(y + 2 * h, d.caption, d.caption.trimmed());
}

void PageDrawer::logo()
{
    if (d.logo.isNull())
        return;
    logoTop = y;
    const int bw = d.logo.width(), bh = d.logo.height();
    if (pdf) {
        const int left = lx;
        int right = bw + bh / 2;
        int bottom = bh + bh / 2;
        if (right < left + 200)
            right = left + 200;
        if (bottom < y + 200)
            bottom = y + 200;
        c.stretchDraw(QRect(left, y, right - left, bottom - y), d.logo);
        logoShift = right;
        logoHeight = bottom - y;
    } else {
        const int sx = d.poScale ? POPrinterScaleX : PrinterScaleX;
        const int sy = d.poScale ? POPrinterScaleY : PrinterScaleY;
        PrintBitmap(c, d.logo, lx, y, sx, sy);
        logoShift = bw * sx / 2 + w(QStringLiteral("XX"));
        logoHeight = bh * sy / 2;
    }
}

void PageDrawer::companyBlock()
{
    if (FormSettings.dontPrintCompanyAddress.trimmed() == QLatin1String("Y")) {
        y += 9 * h;
        return;
    }
    const int x = lx + logoShift + moveRight;
    const QString lines[6] = {CompanyName, CompanyAddr1, CompanyAddr2, CompanyAddr3, CompanyAddr4, CompanyPhone};
    for (int i = 0; i < 6; ++i) {
        text(x, y, lines[i]);
        y += i < 5 ? h : 4 * h;
    }
}

void PageDrawer::customerBlock(bool firstPage)
{
    const PageParty &cust = d.party;
    const int x1 = lx + moveRight;
    const int x2 = half + moveRight;
    if (firstPage && !cust.found) {
        text(x1, y - 2 * h, d.invalidPartyText);
        return;
    }
    const QString ship1 = d.ship[0].trimmed();
    text(x1, y, cust.name);
    if (firstPage ? !ship1.isEmpty() : ship1.size() > 1)
        text(x2, y, FormSettings.shippingCaption.trimmed());
    y += h;
    for (std::size_t i = 0; i < 4; ++i) {
        text(x1, y, cust.address[i]);
        text(x2, y, d.ship[i]);
        y += i < 3 ? h : 3 * h;
    }
}

// A rectangle from `top` to `bottom`, `rectInset` in from both sides, and in it a line every spacing units while
// it stays above `limit`, `lineInset` in from both sides.
void PageDrawer::shading(int rectInset, int top, int bottom, int lineInset, int limit)
{
    c.rectangle(rectInset, top, W - rectInset, bottom);
    c.setPenWidth(1);
    c.setPenStyle(FormSettings.shadingLineStyle == QLatin1String("D") ? qvn::print::PenStyle::Dot
                                                                      : qvn::print::PenStyle::Solid);
    for (int yy = top; yy < bottom;) {
        yy += n.shadingSpacing;
        if (yy < limit)
            rule(lineInset, yy, W - lineInset, yy);
    }
}

void PageDrawer::tableHead(bool firstPage)
{
    setFont(BodyFont);
    c.setBrushStyle(qvn::print::BrushStyle::Clear);
    if (!pdf && FormSettings.useShading) {
        c.setPenColor(ColorToQColor(ShadeColorRec.color));
        shading(2, y - hh, y + 3 * h + hh, firstPage ? 2 : 20, y + 3 * h + hh - 2);
    }
    c.setBrushStyle(qvn::print::BrushStyle::Clear);
    resetPen();
    c.setPenStyle(qvn::print::PenStyle::Solid);
    if (FormSettings.horizontalLines)
        for (int at : {y - hh, y + 3 * h + hh, y + 5 * h + hh})
            rule(2, at, W - 2, at);
    t = y + 3 * h + hh;

    text(lx, y, d.dateText.left(30));
    const QString numberText = (QStringLiteral("Number: ") + number()).left(18);
    text(half - w(numberText) / 2 - w(QStringLiteral("XXXX")), y, numberText);
    text((W / 3) * 2, y, (QStringLiteral("Account Number: ") + d.account.trimmed()).left(30));
    y += h;
    text(lx, y, QStringLiteral("Payment Terms: ") + d.terms);
    y += h;
    text(lx, y, d.notes);
    hy = y + 2 * h;
    y += 4 * h;
    g = w(QStringLiteral("Xx"));
    headings = true;
    lines = 0;

    // The columns hang on the body font and the page alone, so a document without lines has them too.
    qw = w(QStringLiteral("XXXXXXXX"));
    dw = w(QStringLiteral("XXXX")) + half;
    const int tw = w(QStringLiteral("X"));
    col1 = lx + qw + g / 2;
    dx = col1 + g / 2;
    col2 = dx + dw + g / 2;
    cw = (W - col2 - 2 * lx - w(QStringLiteral("XXXXX"))) / 2;
    px = dx + dw + g;
    col3 = px + cw + g / 2;
    tx = px + cw + g;
    col4 = tx + tw + g / 2;
    ex = tx + tw + g;
    const int memoWidth = pdf ? kPdfDescriptionMemoWidth
                              : (w(QStringLiteral("XXXX")) + half) * qvn::print::kWrapDotsPerInch / c.resolutionX();
    wrapWidth = qvn::print::memoTextWidth(memoWidth);
}

void PageDrawer::item(const QString &image)
{
    const QString code = imageField(image, 1, 20).trimmed();
    const bool totalsLine = d.totalsLine && d.totalsLine(code, imageField(image, 33, 282).trimmed());
    const bool packingSlip = d.hidePrices;
    if (packingSlip && totalsLine && !pdf)
        return;
    const QString q = imageField(image, 21, 32).trimmed().left(30);
    if (!totalsLine && !q.isEmpty())
        quantityTotal += qvn::toAmount(q);
    rightAligned(lx + qw, y, q);
    if (headings)
        rightAligned(lx + qw, hy, FormSettings.quantityHeading.trimmed());

    if (d.printProductCodes && !code.isEmpty()) {
        text(dx, y, FormSettings.productCodeHeading.trimmed() + QStringLiteral(": ") + code);
        y += h;
        ++lines;
    }
    QStringList wrapped = qvn::print::wrapText(imageField(image, 33, 282).trimmed(), c.font(), wrapWidth);
    if (wrapped.isEmpty())
        wrapped << QString();
    text(dx, y, wrapped.first());
    ++lines;
    if (wrapped.size() >= 2) {
        y += h;
        for (qsizetype i = 1; i < wrapped.size(); ++i) {
            text(dx, y, wrapped.at(i));
            if (i < wrapped.size() - 1) {
                y += h;
                ++lines;
            }
        }
    }
    if (headings)
        text(dx, hy, FormSettings.descriptionHeading);

    const QString price = StripCommas(imageField(image, 283, 294));
    QString priceText;
    if (price.isEmpty() && q.isEmpty())
        priceText = QStringLiteral(" ");
    else if (packingSlip)
        priceText = QStringLiteral("xxxxxxxxxx");
    else
        priceText = TypedDecimalsText(price, 6);
    rightAligned(px + cw, y, priceText);
    if (headings)
        rightAligned(px + cw, hy, FormSettings.unitCostHeading.trimmed());

    if (imageField(image, 295, 295) == QLatin1String("Y"))
        text(tx, y, QStringLiteral("T"));
    if (headings)
        text(tx, hy, QStringLiteral("T"));

    const QString extension = StripCommas(imageField(image, 297, 308));
    QString extensionText;
    if (packingSlip)
        extensionText = extension.isEmpty() && q.isEmpty() ? QStringLiteral(" ") : QStringLiteral("xxxxxxxxxx");
    else if (!extension.isEmpty())
        extensionText = AmountText(extension);
    rightAligned(amountRight(ex + cw), y, extensionText);
    if (headings)
        rightAligned(amountRight(ex + cw), hy, FormSettings.extensionHeading.trimmed());
    headings = false;
    y += h;

    if (!totalsLine && d.productBarCodes && !code.isEmpty())
        productBarCode(code);
    if (POFormSettings.skipLineBetweenItems == QLatin1String("Y"))
        y += h;
    if (y > H - 11 * h)
        pageBreak();
}

// In the company's type on the line under the item, from the description's left edge where its quiet zone allows,
// between the column's ruled lines and on the page: a code without room there, across or down to its bars' foot, is
// left out and named, and the next line follows right under the item.
void PageDrawer::productBarCode(const QString &code)
{
    y += h;
    QString problem = QStringLiteral("Invalid bar code type defined for this product code. Product Code: ");
    try {
        const qvn::barcode::BarCodeType type = CompanyBarCodeType();
        const QString upper = code.toUpper();
        if (qvn::barcode::CodeProblem(type, upper).isEmpty()) {
            const QRect room = between(col1, col2, 0, H) & pageRoom();
            const QSize size(w(QStringLiteral("XXXXXXXXXX")), 2 * h);
            if (barCode(type, upper, room, {dx, y - h}, size))
                problem.clear();
            else if (BarCode1.roomNeeded(size.width(), c.resolutionX()) > room.width())
                problem = QStringLiteral("The bar code of this product code is wider than the description column, so "
                                         "it was left out. Product Code: ");
            else
                problem = QStringLiteral("The bar code of this product code would run past the foot of its page, so it "
                                         "was left out. Product Code: ");
        }
    } catch (const std::exception &) {
        // Drawn nothing: told as a code its type cannot carry.
    }
    if (!problem.isEmpty()) {
        noteLeftOut(problem + code);
        return;
    }
    y += h + hh;
    lines += 2;
}

bool PageDrawer::barCode(qvn::barcode::BarCodeType type, const QString &code, const QRect &room, QPoint at, QSize size)
{
    BarCode1.setBarCodeType(type);
    BarCode1.setCode(code);
    const std::optional<QRect> bars = BarCode1.placeIn(room, at, size, c.resolutionX());
    if (bars)
        BarCode1.paintToCanvas(c, *bars);
    return bars.has_value();
}

void PageDrawer::columnRules(int bottom)
{
    if (FormSettings.verticalLines)
        for (int x : {2, col1, col2, col3, col4, W - 2})
            rule(x, t, x, bottom);
}

void PageDrawer::pageBreak()
{
    lines = 0;
    y += hh;
    columnRules(y);
    if (FormSettings.horizontalLines)
        rule(2, y, W - 2, y);
    setFont(BodyFont);
    onPage(y + 3 * h, QStringLiteral("Continued on page number %1 ...").arg(c.pageNumber() + 1));
    c.newPage();
    moveRight = n.moveRight;
    resetPen();
    c.setBrushStyle(qvn::print::BrushStyle::Clear);
    startPage();
}

void PageDrawer::totals()
{
    if (FormSettings.moveDownTotals && lines <= n.maxLines) {
        // Moved down at most to where a page of items ends, so the totals stay on the page.
        const int moved = y + (n.maxLines - lines + 1) * h;
        y = std::max(y, std::min(moved, H - 11 * h));
    }
    y += hh;
    columnRules(y);
    if (FormSettings.horizontalLines)
        rule(2, y, W - 2, y);
    y += hh;
    if (d.quantityTotal)
        text(col1, y,
             QStringLiteral("Total ") + FormSettings.quantityHeading.trimmed() + QStringLiteral(": ") +
                 QuantityTotalText(quantityTotal));
    // The texts beside the rows come after every row but the last, and before it.
    const auto row = [&](const PageTotalRow &r, int at) {
        if (!r.caption.isEmpty())
            text(col2, at, r.caption);
        if (r.amount)
            rightAligned(amountRight(col4 + g / 2 + cw), at, *r.amount);
    };
    const int rows = int(d.totals.size());
    for (int i = 0; i + 1 < rows; ++i)
        row(d.totals[std::size_t(i)], y + i * h);
    for (int i = 0; i < rows; ++i)
        if (!d.totals[std::size_t(i)].left.isEmpty())
            text(col1, y + i * h, d.totals[std::size_t(i)].left);
    if (rows > 0) {
        y += (rows - 1) * h;
        row(d.totals.back(), y);
    }
    y += (1 + d.totalsTail) * h + hh;
    if (FormSettings.horizontalLines)
        rule(2, y, W - 2, y);
    if (FormSettings.verticalLines)
        for (int x : {2, W - 2})
            rule(x, t, x, y);
}

void PageDrawer::salesMessages()
{
    setFont(SalesMsgFont);
    const bool notes = d.party.found && d.party.printNotes;
    const QStringList wrapped = notes ? qvn::print::wrapText(d.party.notes, CanvasFontFromRecord(SalesMsgFont),
                                                             qvn::print::memoTextWidth(kNotesMemoWidth))
                                      : QStringList();
    const std::array<QString, 4> &messages = d.messages;
    for (int i = 1; i <= 4; ++i) {
        const QString line = notes ? wrapped.value(i - 1).trimmed() : messages[std::size_t(i - 1)].trimmed();
        onPage(H - (8 - i) * h - 100, line.left(80));
    }
}

void PageDrawer::agingBlock()
{
    setFont(AgingFont);
    const int a = 2 * h;
    c.setBrushStyle(qvn::print::BrushStyle::Clear);
    if (!pdf && FormSettings.useShading) {
        shading(5, H - a - h - hh, H - 5, 5, H - 5);
        c.setBrushStyle(qvn::print::BrushStyle::Clear);
        resetPen();
        c.setPenStyle(qvn::print::PenStyle::Solid);
    }
    const std::array<qvn::Decimal, 4> &b = *d.aging;
    const int ax = lx;
    text(ax, H - a - h, QStringLiteral("Total Account Balance: ") + (b[0] + b[1] + b[2] + b[3]).format(u",0.00"));
    const QString captions[3] = {AgingCaption1, AgingCaption2, AgingCaption3};
    for (int i = 0; i < 3; ++i)
        text((W / 4) * i + ax, H - a,
             captions[i].trimmed() + QLatin1Char(' ') + b[std::size_t(i)].format(u",0.00").trimmed());
    text((W / 4) * 3 + ax, H - a,
         QStringLiteral("Over ") + AgingDays3.trimmed() + QStringLiteral(": ") + b[3].format(u",0.00"));
}

} // namespace

QString PageLineImage(const QString &code, const QString &quantity, const QString &description,
                      const QString &unitPrice, const QString &taxed, const QString &extension)
{
    const QString typed = TypedDecimalsText(quantity, 4);
    const QChar blank = QLatin1Char(' ');
    return code.trimmed().leftJustified(20, blank, true) + blank +
           (typed.isEmpty() ? QString(10, blank) : PadLeft(typed, 10)) + blank +
           description.trimmed().leftJustified(250, blank, true) + blank + PadLeft(unitPrice, 10) + blank +
           taxed.leftJustified(1, blank, true) + blank + PadLeft(extension, 12);
}

void CheckPageNumbers()
{
    pageNumbers();
}

QImage PageLogo()
{
    const QString logo = FormSettings.logoPath.trimmed();
    if (FormSettings.printBitmapLogo && !logo.isEmpty() && QFileInfo::exists(logo))
        return QImage(logo);
    return QImage();
}

void DrawDocumentPage(Canvas &canvas, const DocumentPage &page, PageTarget target)
{
    BarCodeNotice leftOut;
    PageDrawer(canvas, page, target).draw();
    leftOut.show();
}

BarCodeNotice::BarCodeNotice()
{
    ++notice().open;
}

BarCodeNotice::~BarCodeNotice()
{
    NoticeState &s = notice();
    if (--s.open == 0) {
        s.pending.clear();
        s.shown.clear();
    }
}

void BarCodeNotice::show()
{
    NoticeState &s = notice();
    if (s.open != 1 || s.pending.isEmpty())
        return;
    const QString text = s.pending.join(QLatin1Char('\n'));
    s.shown << s.pending;
    s.pending.clear();
    qvn::ui::ShowMessage(text);
}
