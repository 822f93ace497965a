/*
 * Prints label sheets and single address labels on a Canvas. ReadLabelSheet turns the dialog's
 * texts into a LabelSheet, and SheetProblem checks it against the page. PrintLabels then walks the
 * queued rows, finds each in the Customer, Vendors or Products table and prints its copies,
 * filling each row across and then moving down, with a new page when the rows run out. Product bar
 * codes and POSTNET bars both go through the shared BarCode1, and PrintLabels sets PrinterScaleX
 * and PrinterScaleY before printing. DrawCalibrationRuler prints a ruler for measuring a sheet.
 */
#include "labels/LabelPrinting.h"

#include "labels/LabelLayout.h"
#include "platform/db/Table.h"
#include "shell/common/BarCode1.h"
#include "shell/common/PrintBitmap.h"
#include "shell/common/PrinterScale.h"

#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <algorithm>

using qvn::db::Table;
using qvn::print::Canvas;

namespace {

QString get(Table &t, const char *name)
{
    return t.fieldByName(QString::fromLatin1(name)).asString();
}

// An integer after trimming, or nothing: "12" gives 12, while "" and "1.5" give nothing.
std::optional<int> number(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

bool lookUp(Table &t, const char *field, const QString &key)
{
    // Looks the key up on the table's current index; PrintLabels sets each index before any
    // look-up.
    t.setKey();
    t.fieldByName(QString::fromLatin1(field)).setAsString(key);
    return t.gotoKey();
}

// A width in a target's units, in inches with two decimals.
QString inches(int units, int dotsPerInch)
{
    // The divisor is at least 1: 300 units at 600 dpi gives "0.50".
    return QString::number(double(units) / std::max(1, dotsPerInch), 'f', 2);
}

} // namespace

int OneBasedBox(const QString &text)
{
    const QString t = text.trimmed();
    // Empty text, a leading zero or text that is not an integer gives 1: "3" gives 3, while "07"
    // and "x" give 1.
    if (t.isEmpty() || t.startsWith(QLatin1Char('0')))
        return 1;
    return number(t).value_or(1);
}

std::optional<LabelSheet> ReadLabelSheet(const LabelSheetBoxes &b)
{
    const auto top = number(b.top), left = number(b.left), columns = number(b.columns), rows = number(b.rows),
               width = number(b.width), height = number(b.height);
    // If any of these six boxes is not an integer, the whole sheet is unreadable; start and copies
    // always have a value.
    if (!top || !left || !columns || !rows || !width || !height)
        return std::nullopt;
    return LabelSheet{*top, *left, *width, *height, *rows, *columns, OneBasedBox(b.start), OneBasedBox(b.copies)};
}

std::optional<QString> SheetProblem(const LabelSheet &s, int pageWidth, int pageHeight)
{
    // The checks run in order, and the first failure is the message. With 3 columns and 10 rows,
    // start 31 is refused; with left 50 and three labels 825 wide, the 2525 dots reach past a page
    // 2400 wide.
    if (s.columns < 1 || s.rows < 1 || s.width < 1 || s.height < 1)
        return QStringLiteral("Columns across, rows down, label width and label height must each be at least 1.");
    if (s.start > s.columns * s.rows)
        return QStringLiteral("The start label %1 is past the last label of the sheet (%2 columns x %3 rows = %4).")
            .arg(s.start)
            .arg(s.columns)
            .arg(s.rows)
            .arg(s.columns * s.rows);
    if (s.left + s.columns * s.width > pageWidth || s.top + s.rows * s.height > pageHeight)
        return QStringLiteral("The labels of this layout reach past the page of the printer (%1 x %2 dots). Check the "
                              "margins, label width and height, columns and rows with the calibration ruler.")
            .arg(pageWidth)
            .arg(pageHeight);
    return std::nullopt;
}

QString LabelPrintResult::statusText(const QString &destination) const
{
    // With 12 printed, this starts "Complete. 12 label(s) sent to", followed by the destination
    // and any left-out entries joined with commas.
    QString text = QStringLiteral("Complete. %1 label(s) sent to %2.").arg(printed).arg(destination);
    if (!leftOut.isEmpty())
        text += QStringLiteral(" Left out (no longer on file): %1.").arg(leftOut.join(QStringLiteral(", ")));
    return text;
}

QString LabelPrintResult::barCodesText() const
{
    // Empty when every product got its bar code.
    if (barCodesLeftOut.isEmpty())
        return {};
    return QStringLiteral("These product labels were printed without their bar code:\n") +
           barCodesLeftOut.join(QLatin1Char('\n'));
}

LabelPrintResult PrintLabels(Canvas &canvas, qvn::db::Database &db, const QList<LabelRow> &rows,
                             const LabelPrintSettings &p)
{
    const LabelSheet &s = p.sheet;
    LabelPrintResult result;
    canvas.setFont(p.font);
    canvas.beginDoc(QStringLiteral("Mailing Labels"));
    canvas.setFont(p.font);
    canvas.setBrushStyle(qvn::print::BrushStyle::Clear);
    // The line height: each line of a label sits h below the one before it.
    const int h = canvas.textHeight(QStringLiteral("MXjpy"));
    // Integer ratios of printer to screen resolution, e.g. 600 over 96 gives 6; each screen value
    // counts as at least 1.
    PrinterScaleX = canvas.resolutionX() / qMax(1, p.screenDpiX);
    PrinterScaleY = canvas.resolutionY() / qMax(1, p.screenDpiY);

    QImage bitmap;
    const QString bitmapPath = p.bitmapPath.trimmed();
    // A bitmap is loaded only for a return address with a nonblank local name of an existing file.
    // Otherwise it stays null and the company text starts at the label's left.
    if (p.returnAddress && !bitmapPath.isEmpty() && IsLocalBitmapName(bitmapPath) && QFileInfo(bitmapPath).isFile())
        bitmap.load(bitmapPath);

    Table customers(&db, QStringLiteral("Customer")), vendors(&db, QStringLiteral("Vendors")),
        products(&db, QStringLiteral("Products"));
    // Indexes are set before any look-up; customers and vendors are both looked up through the
    // CustNo field.
    customers.open();
    customers.setIndexName(QStringLiteral("custno"));
    vendors.open();
    vendors.setIndexName(QStringLiteral("vnum"));
    products.open();
    products.setIndexName(QStringLiteral("Pcode"));

    // The bar code under a product's lines (from top to bottom), as wide as "XXXXXXXX" and more where the code needs
    // more for bars a scanner reads, its quiet zones and its foot inside the label as it lies on the page (x, y its
    // top left corner): never over the next label's lines nor cut by the paper's foot. One that does not fit, across
    // or down, is left out as one its type cannot carry is, and named once.
    auto productBarCode = [&](const QString &code, int x, int y, int top, int bottom) {
        const int dpi = canvas.resolutionX(), dpiY = canvas.resolutionY();
        // The label is clipped to the page, so the bars are placed only where there is paper.
        const QRect label = QRect(x, y, s.width, s.height) & QRect(0, 0, canvas.pageWidth(), canvas.pageHeight());
        QString problem;
        try {
            BarCode1.setBarCodeType(p.barCodeType);
            BarCode1.setCode(code.toUpper());
            const int width = canvas.textWidth(QStringLiteral("XXXXXXXX"));
            // placeIn gives the rectangle for the bars or nothing; when it gives nothing, the
            // message says whether the width or the height ran out.
            if (const std::optional<QRect> bars = BarCode1.placeIn(label, {x, top}, {width, bottom - top}, dpi))
                BarCode1.paintToCanvas(canvas, *bars);
            else if (BarCode1.roomNeeded(width, dpi) > label.width())
                problem = QStringLiteral("its bar code needs %1 in. (bars a scanner reads and the clear space on "
                                         "either side), and the label is %2 in. wide")
                              .arg(inches(BarCode1.roomNeeded(width, dpi), dpi), inches(label.width(), dpi));
            else
                problem = QStringLiteral("its lines and bar code need %1 in. down, and the label is %2 in. high")
                              .arg(inches(bottom - y, dpiY), inches(label.height(), dpiY));
        } catch (const qvn::barcode::BarCodeError &e) {
            problem = e.message();
        }
        const QString line = code + QStringLiteral(": ") + problem;
        // The same code with the same problem is listed only once, however many copies or rows
        // print it.
        if (!problem.isEmpty() && !result.barCodesLeftOut.contains(line))
            result.barCodesLeftOut << line;
    };

    int x = s.left, y = s.top, row = 1, column = 1;
    // Moves one label to the right; past the last column, it wraps to column 1 of the next row.
    // row may pass s.rows here, and the page break waits until a label is actually printed.
    auto step = [&] {
        x += s.width;
        ++column;
        if (column > s.columns) {
            y += s.height;
            x = s.left;
            ++row;
            column = 1;
        }
    };
    // Skips start - 1 places: start 5 on a 3-column sheet takes four steps and lands on row 2,
    // column 2.
    for (int i = 1; i < s.start; ++i)
        step();

    for (const LabelRow &queued : rows) {
        const QString key = queued.caption.trimmed();
        const bool product = queued.kind == QLatin1String("P");
        // Kind P is a product, C a customer, and any other kind a vendor.
        Table &t = product ? products : queued.kind == QLatin1String("C") ? customers : vendors;
        if (!lookUp(t, product ? "ProdCode" : "CustNo", key)) {
            // A key no longer found is listed as its kind and key and uses no label place.
            result.leftOut << queued.kind + QLatin1Char(' ') + key;
            continue;
        }
        for (int copy = 0; copy < s.copies; ++copy) {
            // A new page only when a label is left to print, so a full last page turns no empty one.
            if (row > s.rows) {
                canvas.newPage();
                row = 1;
                y = s.top;
                x = s.left;
            }
            if (product) {
                canvas.textOut(x, y, get(t, "ProdCode"));
                // The description is cut to 32 characters, trimmed and upper-cased.
                canvas.textOut(x, y + h, get(t, "ProdDesc").left(32).trimmed().toUpper());
                canvas.textOut(x, y + 2 * h, get(t, "ProdSell") + QStringLiteral("   ") + get(t, "PLoc"));
                // The bar code's space runs from three to six lines below the label's top, under
                // the three text lines.
                if (p.barCodes)
                    productBarCode(get(t, "ProdCode").trimmed(), x, y, y + 3 * h, y + 6 * h);
            } else {
                // d and e shift the addressee down and right; without a return address both are 0
                // and the name starts at the label's top left.
                int d = 0, e = 0;
                QString caption;
                if (p.returnAddress) {
                    int off = 0;
                    if (!bitmap.isNull()) {
                        PrintBitmap(canvas, bitmap, x, y);
                        // Company text starts right of the bitmap by half its width in printer
                        // dots plus screenXXWidth. A bitmap 200 wide at a scale of 6 gives 600
                        // plus screenXXWidth.
                        off = bitmap.width() * PrinterScaleX / 2 + p.screenXXWidth;
                    }
                    canvas.textOut(x + off, y, p.companyName);
                    for (int k = 1; k <= 4; ++k)
                        canvas.textOut(x + off, y + k * h, p.companyAddress[std::size_t(k - 1)]);
                    if (p.printLine) {
                        const qvn::print::CanvasPen pen = canvas.pen();
                        canvas.setPenWidth(qMax(1, p.lineWidth));
                        // The line starts a little left of the label, but never left of the paper.
                        canvas.line(qMax(0, x - 25), y + 5 * h + 20, x + (s.width / 10) * 8, y + 5 * h + 20);
                        canvas.setPen(pen);
                    }
                    caption = p.caption.trimmed();
                    d = 6 * h;
                    // The addressee goes below the six return-address lines, indented past the
                    // caption plus one X.
                    e = canvas.textWidth(caption + QLatin1Char('X'));
                }
                if (!caption.isEmpty())
                    canvas.textOut(x, y + d, caption);
                canvas.textOut(x + e, y + d, get(t, "CustName"));
                const char *lines[2][4] = {{"CustAdd1", "CustAdd2", "CustAdd3", "CustAdd4"},
                                           {"CustShp1", "CustShp2", "CustShp3", "CustShp4"}};
                for (int k = 1; k <= 4; ++k)
                    canvas.textOut(x + e, y + d + k * h, get(t, lines[p.useShipping ? 1 : 0][k - 1]));
            }
            ++result.printed;
            step();
        }
    }
    canvas.endDoc();
    return result;
}

void DrawCalibrationRuler(Canvas &canvas)
{
    canvas.beginDoc(QStringLiteral("Calibration Ruler"));
    canvas.setBrushStyle(qvn::print::BrushStyle::Clear);
    const int t = canvas.textHeight(QStringLiteral("20"));
    const int pw = canvas.pageWidth(), ph = canvas.pageHeight();
    auto mark = [&](int width, int x1, int y1, int x2, int y2) {
        canvas.setPenWidth(width);
        canvas.line(x1, y1, x2, y2);
    };
    // Vertical ruler: a tick every 50 dots down to 1500 while still on the page. Every eighth tick
    // (0, 400, 800, 1200) is long and labelled at x 325 when the number fits the page width.
    for (int i = 0, y = 0; y <= 1500; ++i, y += 50) {
        if (y >= ph)
            break;
        if (i % 8 == 0) {
            mark(4, 50, y, 300, y);
            const QString v = QString::number(y);
            if (325 + canvas.textWidth(v) <= pw)
                canvas.textOut(325, qMax(0, y - t / 2), v);
        } else {
            mark(2, 100, y, 250, y);
        }
    }
    // Horizontal ruler: ticks every 50 dots between y 1750 and 2000, up to 3000 while still on the
    // page. On a page 2000 dots high or less, none is drawn. Long ticks at 0, 400, 800 and onwards
    // carry their number at y 2025.
    for (int i = 0, x = 0; x <= 3000; ++i, x += 50) {
        const QString v = QString::number(x);
        if (x >= pw || 2000 >= ph)
            break;
        if (i % 8 == 0) {
            mark(4, x, 1750, x, 2000);
            if (qMax(0, x - t) + canvas.textWidth(v) <= pw && 2025 + t <= ph)
                canvas.textOut(qMax(0, x - t), 2025, v);
        } else {
            mark(2, x, 1800, x, 1950);
        }
    }
    canvas.textOut(300, 2525,
                   QStringLiteral("Use the top ruler for vertical height measurement and the bottom ruler "
                                  "to measure horizontal width."));
    canvas.textOut(300, 2535 + t,
                   QStringLiteral("Be sure to include any spacing between labels in your height and width "
                                  "measurements."));
    // The estimate is the page width over 8: a page 4800 dots wide reports 600.
    canvas.textOut(300, 2545 + 2 * t,
                   QStringLiteral("This printer is printing around %1 DPI (dots-per-inch). Each ruler line "
                                  "represents 50 DPI.")
                       .arg(pw / 8));
    canvas.setPenWidth(1);
    canvas.endDoc();
}

QString PostnetZip(const QStringList &lines)
{
    // Only the last nonblank line is searched.
    QString last;
    for (const QString &l : lines)
        if (!l.trimmed().isEmpty())
            last = l;
    // Matches five digits with an optional dash and four more, not touching other digits. The last
    // match wins and the dash is dropped: "Town ST 12345-6789" gives "123456789", and no match
    // gives an empty string.
    static const QRegularExpression zip(QStringLiteral("(?<!\\d)(\\d{5})(?:-(\\d{4}))?(?!\\d)"));
    QString found;
    for (auto it = zip.globalMatch(last); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        found = m.captured(1) + m.captured(2);
    }
    return found;
}

LabelSheet DefaultAddressLabel(int resolutionX, int resolutionY)
{
    LabelSheet s;
    // At 600 by 600 dpi this gives left and top 75, width 2100 and height 675.
    s.left = resolutionX / 8;
    s.top = resolutionY / 8;
    s.width = resolutionX * 7 / 2;
    s.height = resolutionY * 9 / 8;
    s.rows = 1;
    s.columns = 1;
    return s;
}

QString DrawAddressLabel(Canvas &canvas, const QStringList &lines, PostnetPlace place, const LabelSheet &sheet,
                         const qvn::print::CanvasFont &font)
{
    canvas.setFont(font);
    canvas.beginDoc(QStringLiteral("Address Label"));
    canvas.setFont(font);
    canvas.setBrushStyle(qvn::print::BrushStyle::Clear);
    const int h = canvas.textHeight(QStringLiteral("MXjpy"));
    const QString zip = place == PostnetPlace::None ? QString() : PostnetZip(lines);
    // POSTNET bars stand 22 to the inch and an eighth of an inch tall: the digits, the check digit, two frame bars.
    const int dpi = canvas.resolutionX();
    // Width is (digits + 1) × 5 + 2 bars at 22 per inch. A 9-digit ZIP has 52 bars, which is 1418
    // dots at 600 dpi.
    const QSize size((int(zip.size() + 1) * 5 + 2) * dpi / 22, canvas.resolutionY() / 8);
    // The label where it lies on the page: the bars and their clear space stay on both.
    const QRect label = QRect(sheet.left, sheet.top, sheet.width, sheet.height) &
                        QRect(0, 0, canvas.pageWidth(), canvas.pageHeight());
    QString problem;
    // Whether the bars were drawn from top, a quiet zone in from the label's left edge at the least.
    auto postnet = [&](int top) {
        BarCode1.setBarCodeType(qvn::barcode::BarCodeType::PostNet);
        BarCode1.setCode(zip);
        if (const std::optional<QRect> bars = BarCode1.placeIn(label, {sheet.left, top}, size, dpi)) {
            BarCode1.paintToCanvas(canvas, *bars);
            return true;
        }
        problem = BarCode1.roomNeeded(size.width(), dpi) > label.width()
                      ? QStringLiteral("The POSTNET bar code of ZIP %1 was left out: it needs %2 in. (its bars and "
                                       "the clear space on either side), and the label is %3 in. wide.")
                            .arg(zip, inches(BarCode1.roomNeeded(size.width(), dpi), dpi), inches(label.width(), dpi))
                      : QStringLiteral("The POSTNET bar code of ZIP %1 was left out: it would run past the foot of the "
                                       "label.")
                            .arg(zip);
        return false;
    };
    int y = sheet.top;
    // Above: the lines move down by the bar height plus half a line only when the bars were drawn;
    // otherwise they start at the label's top.
    if (!zip.isEmpty() && place == PostnetPlace::Above && postnet(y))
        y += size.height() + h / 2;
    for (const QString &line : lines) {
        canvas.textOut(sheet.left, y, line);
        y += h;
    }
    // Below: the bars go half a line under the last line. When no ZIP is found, no bars are drawn
    // and problem stays empty.
    if (!zip.isEmpty() && place == PostnetPlace::Below)
        postnet(y + h / 2);
    canvas.endDoc();
    // Empty when the bars were drawn or none were asked for.
    return problem;
}
