#include "documents/DocumentPage.h"

#include "documents/DocumentPageDrawer.h"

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

QString imageField(const QString &image, int from, int to) // columns counted from 1, both included
{
    return image.mid(from - 1, to - from + 1);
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

} // namespace

namespace documentpage {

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

void PageDrawer::noteLeftOut(const QString &line) const
{
    if (!measuring)
        ::noteLeftOut(line);
}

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

void PageDrawer::draw()
{
    setUp();
    if (numberBars) {
        settledNeeds();
        if (!numberBars)
            noteLeftOut(numberLeftOut(QStringLiteral("The bar code of this number would push the addresses and lines "
                                                     "under it off its page, so it was left out.")));
    }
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

QString PageDrawer::numberLeftOut(const QString &why) const
{
    return QStringLiteral("%1 %2 Number: %3")
        .arg(why, titleCase(d.kind.isEmpty() ? QStringLiteral("document") : d.kind), number());
}

QRect PageDrawer::textBox(int x, int y, const QString &t)
{
    qsizetype shown = t.size();
    while (shown > 0 && t.at(shown - 1).isSpace())
        --shown;
    return QRect(x, y, w(t.left(shown)), h);
}

void PageDrawer::inRightHalf(int y, const QString &t, const QString &measured)
{
    const int x = half + (half - w(measured)) / 2;
    text(x, y, t);
    headerBoxes.push_back(textBox(x, y, t));
}

// The page box, the header with logo, caption and company, the customer block and the table head.
void PageDrawer::startPage()
{
    const bool first = c.pageNumber() == 1;
    headerBoxes.clear();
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
            inRightHalf(y + 4 * h + hh, number(), number());
            if (numberBars)
                numberBarCode();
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

// The canvas's font is the caption font, y the header's top.
void PageDrawer::numberBarCode()
{
    const int capWidth = w(d.barCodeCaption.trimmed());
    const int left = half + (half - capWidth) / 2 - (pdf ? 300 : w(QStringLiteral("XX")));
    const int top = y + (pdf ? 6 : 7) * h + hh;
    const int width = pdf ? capWidth + 600 : w(QStringLiteral("XXXXXXXXXX"));
    try {
        // Moved left where its quiet zone would reach the page box's right edge.
        const QString code = number().toUpper();
        if (const std::optional<QRect> bars = barCode(qvn::barcode::BarCodeType::Code39, code, pageRoom(), {left, top},
                                                      {width, 2 * h})) {
            const int quiet = BarCode1.quietZone(bars->width());
            headerBoxes.push_back(bars->adjusted(-quiet, 0, quiet, 0));
            return;
        }
        noteLeftOut(numberLeftOut(BarCode1.roomNeeded(width, c.resolutionX()) > pageRoom().width()
                                      ? QStringLiteral("The bar code of this number is wider than its page, so it was "
                                                       "left out.")
                                      : QStringLiteral("The bar code of this number would run past the foot of its "
                                                       "page, so it was left out.")));
    } catch (const std::exception &) {
        // A number that Code 39 cannot carry simply gets no bar code.
    }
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

AddressBlocks PageDrawer::addressBlocks(bool firstPage) const
{
    const PageParty &cust = d.party;
    const int x1 = lx + moveRight;
    const int x2 = half + moveRight;
    AddressBlocks blocks;
    if (firstPage && !cust.found) {
        // In the company block's last lines; the table head follows at once.
        blocks.texts.push_back({x1, -2, d.invalidPartyText});
        return blocks;
    }
    const QString ship1 = d.ship[0].trimmed();
    blocks.texts.push_back({x1, 0, cust.name});
    if (firstPage ? !ship1.isEmpty() : ship1.size() > 1)
        blocks.texts.push_back({x2, 0, FormSettings.shippingCaption.trimmed()});
    for (std::size_t i = 0; i < 4; ++i) {
        blocks.texts.push_back({x1, int(i) + 1, cust.address[i]});
        blocks.texts.push_back({x2, int(i) + 1, d.ship[i]});
    }
    blocks.lines = 7;
    return blocks;
}

int PageDrawer::belowHeader(const AddressBlocks &blocks)
{
    // The table head's first rule (with its pen) and its shading stand half a line of the body font above its first
    // row.
    setFont(BodyFont);
    const int headAbove = hh + pen();
    setFont(CustomerFont);
    std::vector<QRect> boxes;
    for (const AddressBlocks::Text &t : blocks.texts)
        boxes.push_back(textBox(t.x, y + t.line * h, t.text));
    boxes.push_back(QRect(0, y + blocks.lines * h - headAbove, W, H));
    // Each move takes a box just below an item it met (and gap under it), and no box ever moves back up over it: the
    // least move that leaves every box clear.
    const auto clearOf = [&](int gap, int down) {
        for (bool moved = true; moved;) {
            moved = false;
            for (const QRect &box : boxes)
                for (const QRect &item : headerBoxes)
                    if (box.translated(0, down).intersects(item.adjusted(0, 0, 0, gap))) {
                        down = item.bottom() + gap + 1 - box.top();
                        moved = true;
                    }
        }
        return down;
    };
    // Blocks that must move at all keep half a line clear of what they moved under, so that the number's bars do not
    // stand flush on the ship-to caption; at the shipped fonts nothing moves, and nothing else does.
    const int down = clearOf(0, 0);
    return down > 0 ? clearOf(hh, down) : 0;
}

void PageDrawer::customerBlock(bool firstPage)
{
    const AddressBlocks blocks = addressBlocks(firstPage);
    y += belowHeader(blocks);
    for (const AddressBlocks::Text &t : blocks.texts)
        text(t.x, y + t.line * h, t.text);
    y += blocks.lines * h;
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

std::optional<QRect> PageDrawer::barCode(qvn::barcode::BarCodeType type, const QString &code, const QRect &room,
                                         QPoint at, QSize size)
{
    BarCode1.setBarCodeType(type);
    BarCode1.setCode(code);
    const std::optional<QRect> bars = BarCode1.placeIn(room, at, size, c.resolutionX());
    if (bars)
        BarCode1.paintToCanvas(c, *bars);
    return bars;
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

} // namespace documentpage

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
    documentpage::pageNumbers();
}

QImage PageLogo()
{
    const QString logo = FormSettings.logoPath.trimmed();
    if (FormSettings.printBitmapLogo && !logo.isEmpty() && QFileInfo::exists(logo))
        return QImage(logo);
    return QImage();
}

std::optional<PaperTooSmallError> DocumentPagePaperProblem(Canvas &canvas, const DocumentPage &page, PageTarget target)
{
    return documentpage::PageDrawer(canvas, page, target).paperProblem();
}

void DrawDocumentPage(Canvas &canvas, const DocumentPage &page, PageTarget target)
{
    if (const std::optional<PaperTooSmallError> problem = DocumentPagePaperProblem(canvas, page, target))
        throw *problem;
    BarCodeNotice leftOut;
    documentpage::PageDrawer(canvas, page, target).draw();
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
