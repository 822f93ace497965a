#include "documents/DocumentPage.h"

#include "documents/DocumentFormats.h"
#include "platform/core/Conversion.h"
#include "platform/print/Canvas.h"
#include "platform/print/RecordingCanvas.h"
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

// A product code or number drawn without its bar code: "<why> Product Code: <code>", "<why> Invoice Number: <n>".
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

// A length in a target's units, in inches with two decimals.
QString inches(int units, int dotsPerInch)
{
    return QString::number(double(units) / std::max(1, dotsPerInch), 'f', 2);
}

// "purchase order" as "Purchase Order".
QString titleCase(const QString &words)
{
    QStringList out = words.split(QLatin1Char(' '));
    for (QString &word : out)
        if (!word.isEmpty())
            word[0] = word.at(0).toUpper();
    return out.join(QLatin1Char(' '));
}

// The widths of "X" strings in the body font that the columns are laid out by.
struct ColumnMeasures {
    int x1 = 0, xx = 0, x4 = 0, x5 = 0, x8 = 0; // "X", "Xx" (the gap between columns), "XXXX", "XXXXX", "XXXXXXXX"
};

// The item columns on a page of a width: each column's left edge, the ruled line after it and the widths of the
// description and amount columns. They hang on the body font and the page alone, so a document without lines has
// them too.
struct Columns {
    int g = 0;                                  // the gap between two columns
    int qw = 0, dw = 0, cw = 0;                 // the quantity's, the description's, each amount column's width
    int dx = 0, px = 0, tx = 0, ex = 0;         // the description's, unit price's, taxed flag's, extension's left
    int col1 = 0, col2 = 0, col3 = 0, col4 = 0; // the ruled lines after the quantity, description, price, flag
    int amountRight = 0;                        // the right edge of the extensions and the totals' amounts
};

Columns columnsAt(int width, int lx, const ColumnMeasures &m)
{
    Columns k;
    const int half = width / 2;
    k.g = m.xx;
    k.qw = m.x8;
    k.dw = m.x4 + half;
    k.col1 = lx + k.qw + k.g / 2;
    k.dx = k.col1 + k.g / 2;
    k.col2 = k.dx + k.dw + k.g / 2;
    k.cw = (width - k.col2 - 2 * lx - m.x5) / 2;
    k.px = k.dx + k.dw + k.g;
    k.col3 = k.px + k.cw + k.g / 2;
    k.tx = k.px + k.cw + k.g;
    k.col4 = k.tx + m.x1 + k.g / 2;
    k.ex = k.tx + m.x1 + k.g;
    // The columns' widths leave a quarter of a letter less than the page when the left margin is 0, so the edge is
    // held inside the page's right rule by the gap the columns keep from theirs: never a digit off the paper or over
    // the rule.
    k.amountRight = std::min(k.ex + k.cw, width - 2 - k.g / 2);
    return k;
}

// What the layout needs of its page, in the target's units: the least width at which no text of a row runs into
// another, over a column's ruled line or off the page box, and the least height that holds a page's header and its
// tallest line of items with the page break under it.
struct PageNeeds {
    int width = 0;
    int height = 0;
};

// A line of items as the page lays it out: its texts and how many rows it takes.
struct ItemLayout {
    QString code;
    bool totalsLine = false;
    QString quantity;
    bool codeLine = false; // the product code's line before the description
    QStringList wrapped;   // the description's lines, at least one
    bool barCode = false;  // a bar code under the line
};

class PageDrawer {
public:
    // A drawer that is measuring lays the page out on a canvas that draws nothing, and names nothing it leaves out.
    PageDrawer(Canvas &canvas, const DocumentPage &doc, PageTarget target, bool measuring = false)
        : c(canvas), d(doc), pdf(target == PageTarget::Pdf), measuring(measuring), n(pageNumbers())
    {
    }
    // Why the canvas's page is too small for the layout, or the empty text; nothing is drawn.
    QString paperProblem();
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
    int w(const qvn::FontRecord &font, const QString &text)
    {
        c.setFont(CanvasFontFromRecord(font));
        return w(text);
    }
    QString number() const { return d.number.trimmed(); }
    void text(int x, int y, const QString &t) { c.textOut(x, y, t); }
    void rightAligned(int right, int y, const QString &t) { c.textOut(right - w(t), y, t); }
    // Centred in the right half by the width of `measured`.
    void inRightHalf(int y, const QString &t, const QString &measured) { text(half + (half - w(measured)) / 2, y, t); }
    void onPage(int y, const QString &t) { text(half - w(t) / 2, y, t); }
    void rule(int x1, int y1, int x2, int y2) { c.line(x1, y1, x2, y2); }
    int penWidth() const { return pdf ? n.lineWidth / 2 : n.lineWidth; }
    int pen() const { return std::max(1, penWidth()); }
    void resetPen() { c.setPenWidth(penWidth()); }
    // The room between two ruled lines at x1 and x2 (the page box's, a column's), clear of the lines' pens.
    QRect between(int x1, int x2, int top, int height) const
    {
        return QRect(x1 + pen(), top, x2 - x1 - 2 * pen(), height);
    }
    // The lowest a line of items may end (in the body font): the rules a page break draws under it and its
    // "Continued on page number ..." stand inside the page box, clear of its line.
    int itemFloor() const { return H - 2 - pen() - (hh + 4 * h); }

    void setUp();
    void startPage();
    void caption();
    void logo();
    void companyBlock();
    void customerBlock(bool firstPage);
    void shading(int rectInset, int top, int bottom, int lineInset, int limit);
    void tableHead(bool firstPage);
    ItemLayout layOut(const QString &image);
    // The rows the line takes, down to where the next one starts; with its bar code, or with only the step under the
    // line that is taken when the bar code is left out.
    int itemHeight(const ItemLayout &item, bool withBars) const;
    void item(const QString &image);
    void productBarCode(const QString &code);
    // Draws the code in that type where room holds it at `at` (BarCode::placeIn); false when it does not. The type is
    // set here for every code drawn: the component keeps whatever type its last user gave it. An invalid code throws
    // BarCodeError.
    bool barCode(qvn::barcode::BarCodeType type, const QString &code, const QRect &room, QPoint at, QSize size);
    void noteLeftOut(const QString &line) const
    {
        if (!measuring)
            ::noteLeftOut(line);
    }
    // The page inside its box's sides: where the document's text stands, on the paper's printable area.
    QRect pageRoom() const { return between(2, W - 2, 0, H); }
    void pageBreak();
    void columnRules(int bottom);
    void totals();
    QString salesMessage(int line) const;
    void salesMessages();
    void agingBlock();
    std::array<QString, 4> agingTexts() const;

    ColumnMeasures columnMeasures();
    QString priceText(const QString &image, const QString &quantity) const;
    QString extensionText(const QString &image, const QString &quantity) const;
    QString codeLineText(const QString &code) const;
    PageNeeds needs();
    // Where the lines start under the header of a first page and of a continuation page, whichever is lower, and how
    // far the logo moves the company's lines right: the header laid out on a canvas that measures as this one does.
    std::pair<int, int> measureHeader();

    Canvas &c;
    const DocumentPage &d;
    const bool pdf;
    const bool measuring;
    const PageNumbers n;
    int W = 0, H = 0, half = 0;
    int lx = 0; // where text starts on the left: the left margin, and never on or outside a frame's line
    int h = 0, hh = 0, y = 0;
    int moveRight = 0;
    int logoShift = 0, logoTop = 0, logoHeight = 0;
    int t = 0, hy = 0, lines = 0;
    bool headings = true;
    bool pageHasItem = false; // a line of items stands on the page
    Columns k;
    int wrapWidth = 0;
    qsizetype count = 0; // the line images printed
    qvn::Decimal quantityTotal;
};

void PageDrawer::setUp()
{
    W = c.pageWidth();
    H = c.pageHeight();
    half = W / 2;
    // The frames stand at most 5 units in from the page's edge (the aging block's shading) and are drawn with the
    // line width; text keeps a twenty-fourth of an inch clear of them.
    lx = std::max(n.leftMargin, 5 + std::max(n.lineWidth, 1) + c.resolutionX() / 24);
    moveRight = n.moveRight;
    resetPen();
    // Every slot up to the last that holds a line is printed, so a blank one never hides the lines after it.
    const QStringList &images = d.images;
    count = images.size();
    while (count > 0 && images.at(count - 1).left(80).trimmed().isEmpty())
        --count;
    quantityTotal = {};
    for (qsizetype i = 0; i < count; ++i) {
        const QString &image = images.at(i);
        const QString q = imageField(image, 21, 32).trimmed().left(30);
        if (!q.isEmpty() &&
            !(d.totalsLine && d.totalsLine(imageField(image, 1, 20).trimmed(), imageField(image, 33, 282).trimmed())))
            quantityTotal += qvn::toAmount(q);
    }
}

QString PageDrawer::paperProblem()
{
    setUp();
    const PageNeeds need = needs();
    if (W >= need.width && H >= need.height)
        return {};
    const int rx = c.resolutionX(), ry = c.resolutionY();
    const QString kind = d.kind.isEmpty() ? QStringLiteral("document") : d.kind;
    return (pdf ? QStringLiteral("The page of a PDF file (%1 x %2 in. inside its margins) is too small for the layout "
                                 "of this %3, which needs at least %4 x %5 in. Choose smaller fonts or margins in the "
                                 "Forms Options.")
                : QStringLiteral("The paper of this printer is too small for the layout of this %3: its page is "
                                 "%1 x %2 in. inside the margins, and the layout needs at least %4 x %5 in. Choose a "
                                 "larger paper in Printer Setup, or smaller fonts or margins in the Forms Options."))
        .arg(inches(W, rx), inches(H, ry), kind, inches(need.width, rx), inches(need.height, ry));
}

void PageDrawer::draw()
{
    setUp();
    c.beginDoc(pdf ? QString() : d.jobTitle);
    c.setBrushStyle(qvn::print::BrushStyle::Clear);
    startPage();
    for (qsizetype i = 0; i < count; ++i)
        item(d.images.at(i));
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
                    const QString code = number().toUpper();
                    if (!barCode(qvn::barcode::BarCodeType::Code39, code, pageRoom(), {left, top}, {width, 2 * h})) {
                        const QString name = titleCase(d.kind.isEmpty() ? QStringLiteral("document") : d.kind);
                        noteLeftOut(BarCode1.roomNeeded(width, c.resolutionX()) > pageRoom().width()
                                        ? QStringLiteral("The bar code of this number is wider than its page, so it "
                                                         "was left out. %1 Number: %2")
                                              .arg(name, number())
                                        : QStringLiteral("The bar code of this number would run past the foot of its "
                                                         "page, so it was left out. %1 Number: %2")
                                              .arg(name, number()));
                    }
                } catch (const std::exception &) {
                    // A number that Code 39 cannot carry simply gets no bar code.
                }
            }
        } else {
            // Two of the caption's lines under it, as the number stands on the first page: measured in the smaller
            // font, two of its lines would put it over a caption of 10 points.
            const int at = y + 4 * h;
            CanvasFont small = CanvasFontFromRecord(CaptionFont);
            small.size -= 4;
            setFont(small);
            const QString page = QStringLiteral("page ") + QString::number(c.pageNumber());
            inRightHalf(at, page, page);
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
    headings = true;
    lines = 0;
    pageHasItem = false;

    k = columnsAt(W, lx, columnMeasures());
    // Descriptions wrap as a memo as wide as their column would, measured by the canvas that draws them: on paper and
    // in a PDF alike, every line stands inside its column whatever metric the target's fonts have.
    wrapWidth = k.dw - qvn::print::kMemoFrameWidth * c.resolutionX() / qvn::print::kWrapDotsPerInch;
}

ColumnMeasures PageDrawer::columnMeasures()
{
    setFont(BodyFont);
    ColumnMeasures m;
    m.x1 = w(QStringLiteral("X"));
    m.xx = w(QStringLiteral("Xx"));
    m.x4 = w(QStringLiteral("XXXX"));
    m.x5 = w(QStringLiteral("XXXXX"));
    m.x8 = w(QStringLiteral("XXXXXXXX"));
    return m;
}

QString PageDrawer::priceText(const QString &image, const QString &quantity) const
{
    const QString price = StripCommas(imageField(image, 283, 294));
    if (price.isEmpty() && quantity.isEmpty())
        return QStringLiteral(" ");
    if (d.hidePrices)
        return QStringLiteral("xxxxxxxxxx");
    return TypedDecimalsText(price, 6);
}

QString PageDrawer::extensionText(const QString &image, const QString &quantity) const
{
    const QString extension = StripCommas(imageField(image, 297, 308));
    if (d.hidePrices)
        return extension.isEmpty() && quantity.isEmpty() ? QStringLiteral(" ") : QStringLiteral("xxxxxxxxxx");
    return extension.isEmpty() ? QString() : AmountText(extension);
}

QString PageDrawer::codeLineText(const QString &code) const
{
    return FormSettings.productCodeHeading.trimmed() + QStringLiteral(": ") + code;
}

// The canvas's font is the body font.
ItemLayout PageDrawer::layOut(const QString &image)
{
    ItemLayout it;
    it.code = imageField(image, 1, 20).trimmed();
    it.totalsLine = d.totalsLine && d.totalsLine(it.code, imageField(image, 33, 282).trimmed());
    it.quantity = imageField(image, 21, 32).trimmed().left(30);
    it.codeLine = d.printProductCodes && !it.code.isEmpty();
    it.wrapped = qvn::print::wrapOnCanvas(imageField(image, 33, 282).trimmed(), c, wrapWidth);
    if (it.wrapped.isEmpty())
        it.wrapped << QString();
    it.barCode = !it.totalsLine && d.productBarCodes && !it.code.isEmpty();
    return it;
}

int PageDrawer::itemHeight(const ItemLayout &item, bool withBars) const
{
    int rows = int(item.wrapped.size()) + (item.codeLine ? 1 : 0);
    if (item.barCode)
        ++rows;
    if (POFormSettings.skipLineBetweenItems == QLatin1String("Y"))
        ++rows;
    return rows * h + (item.barCode && withBars ? h + hh : 0);
}

void PageDrawer::item(const QString &image)
{
    const ItemLayout it = layOut(image);
    if (d.hidePrices && it.totalsLine && !pdf)
        return;
    // A line that would leave no room under it for a page break goes whole to the next page, its bar code with it,
    // unless it is the first of its page: a page too short for its tallest line is refused before anything is drawn.
    if (pageHasItem && y + itemHeight(it, true) > itemFloor())
        pageBreak();
    pageHasItem = true;
    const QString &q = it.quantity;
    rightAligned(lx + k.qw, y, q);
    if (headings)
        rightAligned(lx + k.qw, hy, FormSettings.quantityHeading.trimmed());

    if (it.codeLine) {
        text(k.dx, y, codeLineText(it.code));
        y += h;
        ++lines;
    }
    text(k.dx, y, it.wrapped.first());
    ++lines;
    if (it.wrapped.size() >= 2) {
        y += h;
        for (qsizetype i = 1; i < it.wrapped.size(); ++i) {
            text(k.dx, y, it.wrapped.at(i));
            if (i < it.wrapped.size() - 1) {
                y += h;
                ++lines;
            }
        }
    }
    if (headings)
        text(k.dx, hy, FormSettings.descriptionHeading);

    rightAligned(k.px + k.cw, y, priceText(image, q));
    if (headings)
        rightAligned(k.px + k.cw, hy, FormSettings.unitCostHeading.trimmed());

    if (imageField(image, 295, 295) == QLatin1String("Y"))
        text(k.tx, y, QStringLiteral("T"));
    if (headings)
        text(k.tx, hy, QStringLiteral("T"));

    rightAligned(k.amountRight, y, extensionText(image, q));
    if (headings)
        rightAligned(k.amountRight, hy, FormSettings.extensionHeading.trimmed());
    headings = false;
    y += h;

    if (it.barCode)
        productBarCode(it.code);
    if (POFormSettings.skipLineBetweenItems == QLatin1String("Y"))
        y += h;
    if (y > H - 11 * h)
        pageBreak();
}

// In the company's type on the line under the item, from the description's left edge where its quiet zone allows,
// between the column's ruled lines and above the room a page break takes: a code without room there, across or down
// to its bars' foot, is left out and named, and the next line follows right under the item.
void PageDrawer::productBarCode(const QString &code)
{
    y += h;
    QString problem = QStringLiteral("Invalid bar code type defined for this product code. Product Code: ");
    try {
        const qvn::barcode::BarCodeType type = CompanyBarCodeType();
        const QString upper = code.toUpper();
        if (qvn::barcode::CodeProblem(type, upper).isEmpty()) {
            const int skip = POFormSettings.skipLineBetweenItems == QLatin1String("Y") ? h : 0;
            const QRect room = between(k.col1, k.col2, 0, itemFloor() - hh - skip) & pageRoom();
            const QSize size(w(QStringLiteral("XXXXXXXXXX")), 2 * h);
            if (barCode(type, upper, room, {k.dx, y - h}, size))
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
        for (int x : {2, k.col1, k.col2, k.col3, k.col4, W - 2})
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
        text(k.col1, y,
             QStringLiteral("Total ") + FormSettings.quantityHeading.trimmed() + QStringLiteral(": ") +
                 QuantityTotalText(quantityTotal));
    // The texts beside the rows come after every row but the last, and before it.
    const auto row = [&](const PageTotalRow &r, int at) {
        if (!r.caption.isEmpty())
            text(k.col2, at, r.caption);
        if (r.amount)
            rightAligned(k.amountRight, at, *r.amount);
    };
    const int rows = int(d.totals.size());
    for (int i = 0; i + 1 < rows; ++i)
        row(d.totals[std::size_t(i)], y + i * h);
    for (int i = 0; i < rows; ++i)
        if (!d.totals[std::size_t(i)].left.isEmpty())
            text(k.col1, y + i * h, d.totals[std::size_t(i)].left);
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

// Message line 1 to 4: the party's notes as the memo wraps them when it prints them, else the sales message.
QString PageDrawer::salesMessage(int line) const
{
    if (d.party.found && d.party.printNotes)
        return qvn::print::wrapText(d.party.notes, CanvasFontFromRecord(SalesMsgFont),
                                    qvn::print::memoTextWidth(kNotesMemoWidth))
            .value(line - 1)
            .trimmed()
            .left(80);
    return d.messages[std::size_t(line - 1)].trimmed().left(80);
}

void PageDrawer::salesMessages()
{
    setFont(SalesMsgFont);
    for (int i = 1; i <= 4; ++i)
        onPage(H - (8 - i) * h - 100, salesMessage(i));
}

std::array<QString, 4> PageDrawer::agingTexts() const
{
    const std::array<qvn::Decimal, 4> &b = *d.aging;
    const QString captions[3] = {AgingCaption1, AgingCaption2, AgingCaption3};
    std::array<QString, 4> texts;
    for (std::size_t i = 0; i < 3; ++i)
        texts[i] = captions[i].trimmed() + QLatin1Char(' ') + b[i].format(u",0.00").trimmed();
    texts[3] = QStringLiteral("Over ") + AgingDays3.trimmed() + QStringLiteral(": ") + b[3].format(u",0.00");
    return texts;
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
    const std::array<QString, 4> row = agingTexts();
    for (std::size_t i = 0; i < 4; ++i)
        text((W / 4) * int(i) + ax, H - a, row[i]);
}

std::pair<int, int> PageDrawer::measureHeader()
{
    qvn::print::RecordingCanvas probe(W, H, c.resolutionX(), c.resolutionY());
    probe.setTextMetric(
        [this](const QString &text, const CanvasFont &font) {
            c.setFont(font);
            return c.textWidth(text);
        },
        [this](const CanvasFont &font) {
            c.setFont(font);
            return c.textHeight(kMeasure);
        });
    PageDrawer header(probe, d, pdf ? PageTarget::Pdf : PageTarget::Printer, true);
    header.setUp();
    probe.beginDoc(QString());
    header.startPage();
    const int first = header.y;
    const int shift = header.logoShift;
    probe.newPage();
    header.moveRight = n.moveRight;
    header.startPage();
    return {std::max(first, header.y), shift};
}

PageNeeds PageDrawer::needs()
{
    const auto [linesTop, shift] = measureHeader();
    const ColumnMeasures m = columnMeasures(); // and the body font's line
    k = columnsAt(W, lx, m);
    wrapWidth = k.dw - qvn::print::kMemoFrameWidth * c.resolutionX() / qvn::print::kWrapDotsPerInch;

    // Down: the header, and under it the tallest line with the room its page break takes, or the eleven lines the page
    // keeps below its last line of items (the totals and the foot's blocks stand there) where they are more.
    int tallest = 0;
    int widestPrice = w(FormSettings.unitCostHeading.trimmed());
    int widestExtension = w(FormSettings.extensionHeading.trimmed());
    int widestCodeLine = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QString &image = d.images.at(i);
        const ItemLayout it = layOut(image);
        if (d.hidePrices && it.totalsLine && !pdf)
            continue;
        tallest = std::max(tallest, itemHeight(it, false));
        widestPrice = std::max(widestPrice, w(priceText(image, it.quantity)));
        widestExtension = std::max(widestExtension, w(extensionText(image, it.quantity)));
        if (it.codeLine)
            widestCodeLine = std::max(widestCodeLine, w(codeLineText(it.code)));
    }
    PageNeeds need;
    need.height = linesTop + std::max(11 * h, tallest + (H - itemFloor()));

    // Across: each text's width, measured once in its font; where each stands hangs on the page's width.
    const int gap = m.xx / 2;
    const auto widest = [this](const qvn::FontRecord &font, const QStringList &texts) {
        int most = 0;
        for (const QString &text : texts)
            most = std::max(most, w(font, text));
        return most;
    };
    const int dateWidth = w(BodyFont, d.dateText.left(30));
    const int numberWidth = w((QStringLiteral("Number: ") + number()).left(18));
    const int accountWidth = w((QStringLiteral("Account Number: ") + d.account.trimmed()).left(30));
    const int leftLines = widest(BodyFont, {QStringLiteral("Payment Terms: ") + d.terms, d.notes});
    struct TotalRow {
        int caption = 0, amount = -1, left = 0; // no amount: -1
    };
    std::vector<TotalRow> totalRows;
    for (const PageTotalRow &r : d.totals)
        totalRows.push_back({w(r.caption), r.amount ? w(*r.amount) : -1, w(r.left)});
    if (d.quantityTotal) {
        const int quantity = w(QStringLiteral("Total ") + FormSettings.quantityHeading.trimmed() +
                               QStringLiteral(": ") + QuantityTotalText(quantityTotal));
        if (totalRows.empty())
            totalRows.push_back({});
        totalRows.front().left = std::max(totalRows.front().left, quantity);
    }
    // Centred on the page, never shorter than the widest "Continued on page number ...".
    int centred = w(QStringLiteral("Continued on page number 999 ..."));
    if (FormSettings.salesMessage)
        for (int i = 1; i <= 4; ++i)
            centred = std::max(centred, w(SalesMsgFont, salesMessage(i)));
    const int signatures = d.signatures ? widest(BodyFont, {(*d.signatures)[0], (*d.signatures)[1]}) : 0;

    const PageParty &party = d.party;
    const int partyWidth = widest(CustomerFont, {party.name, party.address[0], party.address[1], party.address[2],
                                                 party.address[3], party.found ? QString() : d.invalidPartyText});
    const int shipWidth = widest(CustomerFont,
                                 {FormSettings.shippingCaption.trimmed(), d.ship[0], d.ship[1], d.ship[2], d.ship[3]});

    const bool letterhead = FormSettings.letterheadStyle;
    const bool company = !letterhead && FormSettings.dontPrintCompanyAddress.trimmed() != QLatin1String("Y");
    const int companyWidth = company ? widest(CompanyFont, {CompanyName, CompanyAddr1, CompanyAddr2, CompanyAddr3,
                                                            CompanyAddr4, CompanyPhone})
                                     : 0;
    // The texts centred in the right half: the width each is drawn and the width it is centred by.
    std::vector<std::pair<int, int>> rightHalf;
    if (!letterhead) {
        rightHalf.push_back({w(CaptionFont, d.caption), w(d.caption.trimmed())});
        rightHalf.push_back({w(number()), w(number())});
        CanvasFont small = CanvasFontFromRecord(CaptionFont);
        small.size -= 4;
        c.setFont(small);
        rightHalf.push_back({w(QStringLiteral("page 999")), w(QStringLiteral("page 999"))});
        if (!pdf && d.duplicateBanner)
            rightHalf.push_back(
                {w(CompanyFont, QStringLiteral("** Duplicate **")), w(QStringLiteral("** Duplicate **"))});
    }
    const int letterheadWidth = letterhead ? w(CaptionFont, d.letterheadText) : 0;
    std::array<int, 4> aging{};
    int agingTotal = 0;
    if (d.aging) {
        const std::array<QString, 4> row = agingTexts();
        for (std::size_t i = 0; i < 4; ++i)
            aging[i] = w(AgingFont, row[i]);
        const std::array<qvn::Decimal, 4> &b = *d.aging;
        agingTotal = w(QStringLiteral("Total Account Balance: ") + (b[0] + b[1] + b[2] + b[3]).format(u",0.00"));
    }
    setFont(BodyFont);

    const auto fitsAcross = [&](int width) {
        const Columns at = columnsAt(width, lx, m);
        const int mid = width / 2;
        const int right = width - 2 - pen(); // where the page box's right line starts
        // The header: the company's lines left of the titles in the right half, these inside the page.
        const int companyEnd = company ? lx + shift + n.moveRight + companyWidth + gap : lx;
        for (const auto &[drawn, measured] : rightHalf) {
            const int x = mid + (mid - measured) / 2;
            if (x < companyEnd || x + drawn > right)
                return false;
        }
        if (letterhead && mid + 150 + letterheadWidth > right)
            return false;
        // The party beside the ship-to address.
        const int x1 = lx + n.moveRight + 40, x2 = mid + n.moveRight + 40;
        if (x1 + partyWidth + gap > x2 || x2 + shipWidth > right)
            return false;
        // The date, the number and the account on one row; the terms and notes under them.
        const int numberX = mid - numberWidth / 2 - m.x4;
        if (lx + dateWidth + gap > numberX || numberX + numberWidth + gap > (width / 3) * 2 ||
            (width / 3) * 2 + accountWidth > right || lx + leftLines > right)
            return false;
        // The lines of items: each amount inside its column, clear of the ruled lines on either side.
        if (at.cw <= 0 || at.px + at.cw - widestPrice < at.col2 + pen() ||
            at.amountRight - widestExtension < at.col4 + pen() || at.dx + widestCodeLine > at.col2 - pen())
            return false;
        // The totals: a caption and its amount apart, the texts beside them left of the captions.
        for (const TotalRow &r : totalRows) {
            const bool captioned = r.caption > 0 || r.amount >= 0;
            if (r.amount >= 0 && at.col2 + r.caption + gap > at.amountRight - r.amount)
                return false;
            if (r.amount < 0 && at.col2 + r.caption > right)
                return false;
            if (at.col1 + r.left + (captioned ? gap : 0) > (captioned ? at.col2 : right))
                return false;
        }
        // The foot: centred texts, the signatures, and the aging row's four texts each in its quarter.
        if (centred > width - 2 * (2 + pen()) || lx + signatures > right || lx + agingTotal > right)
            return false;
        if (d.aging) {
            for (int i = 0; i < 3; ++i)
                if (aging[std::size_t(i)] + gap > width / 4)
                    return false;
            if ((width / 4) * 3 + lx + aging[3] > right)
                return false;
        }
        return true;
    };
    // Every text moves right, or its room grows, with the page's width: the least width is found by halving.
    int fits = W;
    while (!fitsAcross(fits) && fits < 64 * W)
        fits *= 2;
    int low = 0;
    while (fits - low > 1) {
        const int mid = low + (fits - low) / 2;
        (fitsAcross(mid) ? fits : low) = mid;
    }
    need.width = fits;
    return need;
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

QString DocumentPagePaperProblem(Canvas &canvas, const DocumentPage &page, PageTarget target)
{
    return PageDrawer(canvas, page, target).paperProblem();
}

void DrawDocumentPage(Canvas &canvas, const DocumentPage &page, PageTarget target)
{
    if (const QString problem = DocumentPagePaperProblem(canvas, page, target); !problem.isEmpty())
        throw PaperTooSmallError(problem);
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
