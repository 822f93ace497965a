/*
 * Draws the statement held in StmtSheet and the Stmt globals onto a print canvas, either the
 * shared printer or a PDF file, and also renders the same data as plain text lines. Each
 * StatementDrawer makes one pass through draw(): it measures the page, prints the header, fits the
 * columns to the widest cell, then writes the rows. It breaks to a new page whenever the cursor y
 * nears the bottom, and ends with the totals, the sales messages and the aging block. Vertical
 * steps are multiples of lh, which setFont recomputes on each font change, so positions follow the
 * font set last. Before drawing or building text, the short date format is set from DateOrder;
 * SaveStatementPDF stores the written file's name in StmntPdf.
 */
#include "statements/StatementPage.h"

#include "documents/DocumentFormats.h"
#include "platform/core/Conversion.h"
#include "platform/print/WordWrap.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Helpers.h"
#include "shell/common/PrintBitmap.h"
#include "shell/common/PrinterScale.h"
#include "shell/common/SharedPrinter.h"
#include "shell/common/StartFolder.h"
#include "shell/dialogs/PdfViewer.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/FormsOptions.h"
#include "statements/Statement.h"

#include <QFileInfo>
#include <QImage>

#include <algorithm>

using qvn::print::Canvas;
using qvn::print::CanvasFont;

StatementPdfComponent StmntPdf;

namespace {

// Used to measure line height: capitals plus descenders give the height of a full line.
const QString kMeasure = QStringLiteral("MXjpy");
constexpr int kDefaultShadingSpacing = 8;
// How far in from the page's edge the box's line stands.
constexpr int kBoxInset = 20;
// The width of the statement window's hidden notes memo, at which the notes are wrapped.
constexpr int kNotesMemoWidth = 443;

struct StatementNumbers {
    int left = 0, top = 0, boxTop = 0, moveRight = 0, lineWidth = 0, shadingSpacing = kDefaultShadingSpacing;
};

StatementNumbers statementNumbers(const Canvas &c, bool pdf)
{
    const qvn::FormSettingsRecord &f = FormSettings;
    StatementNumbers n;
    n.left = qvn::toInteger(f.leftMargin.trimmed());
    // The text starts 2 mm inside the frames' left line (the box, the shading, the rules all stand kBoxInset in)
    // whatever the margin: a small one (the shipped forms settings have 0) would put the line through the first
    // letters.
    const int twoMillimetres = pdf ? 20 : qRound(c.resolutionX() * 2 / 25.4);
    // Example: at 600 dots per inch, two millimetres round to 47, so the left margin is at least
    // 67.
    n.left = std::max(n.left, kBoxInset + twoMillimetres);
    n.top = qvn::toInteger(f.topMargin.trimmed());
    n.boxTop = qvn::toInteger(f.boxTop.trimmed());
    n.lineWidth = qvn::toInteger(f.lineWidths.trimmed());
    const QString right = f.moveAddressesRight.trimmed();
    // An empty offset counts as 0; the other settings go through toInteger as they stand.
    n.moveRight = right.isEmpty() ? 0 : qvn::toInteger(right);
    if (f.useShading) {
        // An empty spacing counts as 8; so does 0 or less, which would never step down the page.
        const QString spacing = f.shadingLineSpacing.trimmed();
        n.shadingSpacing = spacing.isEmpty() ? kDefaultShadingSpacing : qvn::toInteger(spacing);
        if (n.shadingSpacing <= 0)
            n.shadingSpacing = kDefaultShadingSpacing;
    }
    return n;
}

bool monthFirst()
{
    return DateOrder == QLatin1String("M");
}

// A row's sort date in short words: "07 Mar, 2024", or "Mar 07, 2024" when the date order is "M".
QDate sortDate(const QString &stored)
{
    return qvn::toDate(SortDateToDisplayDate(stored),
                       monthFirst() ? qvn::ShortDatePattern::MonthFirst : qvn::ShortDatePattern::DayFirst);
}
QString rowDateText(const QString &stored)
{
    return qvn::formatDate(sortDate(stored), monthFirst() ? u"mmm dd, yyyy" : u"dd mmm, yyyy");
}

QString cell(const StatementRow &row, int column)
{
    return row[std::size_t(column)].trimmed();
}

class StatementDrawer {
public:
    StatementDrawer(Canvas &canvas, StatementTarget target, const QDate &today)
        : c(canvas), pdf(target == StatementTarget::Pdf), n(statementNumbers(canvas, pdf)), today(today)
    {
    }
    void draw();

private:
    // Each font change recomputes lh and hl, so positions taken afterwards use the new font's
    // height.
    void setFont(const qvn::FontRecord &record)
    {
        c.setFont(CanvasFontFromRecord(record));
        lh = c.textHeight(kMeasure);
        hl = lh / 2;
    }
    int w(const QString &t) { return c.textWidth(t); }
    void text(int x, int yy, const QString &t) { c.textOut(x, yy, t); }
    void rightAligned(int right, int yy, const QString &t) { c.textOut(right - w(t), yy, t); }
    // Centres the text in the right half: with W 2400 and a text 400 wide, x = (1200 - 400) / 2 +
    // 1200 = 1600.
    void inRightHalf(int yy, const QString &t) { text((half - w(t)) / 2 + half, yy, t); }
    // Rules run between the same 20-unit insets as the box.
    void rule(int yy) { c.line(20, yy, W - 20, yy); }
    // The PDF canvas draws lines at half the configured width.
    void resetPen() { c.setPenWidth(pdf ? n.lineWidth / 2 : n.lineWidth); }
    QString pageNumberText() const { return QStringLiteral("Page Number: ") + QString::number(c.pageNumber()); }

    void header(bool first);
    void logo();
    void shading(int top, int bottom);
    void columns();
    void headings();
    void row(const StatementRow &r);
    void pageBreak();
    void totals();
    void salesMessages();
    void agingBlock();

    Canvas &c;
    const bool pdf;
    const StatementNumbers n;
    const QDate today;
    // The page width, height and middle, set at the start of draw().
    int W = 0, H = 0, half = 0;
    // lh and hl are the current font's line height and half of it; y is the drawing cursor; X is
    // the width of "X", used as the gap between columns.
    int lh = 0, hl = 0, y = 0, X = 0;
    int logoTop = 0, logoHeight = 0, logoShift = 0;
    int headingLine = 0;
    // Column widths first, then the left edges of the invoice and reference columns (xi, xr), the
    // right edges the amounts align to (rt, rp, rb) and the type letter's left edge (xc);
    // columns() sets all of them.
    int dateW = 0, invW = 0, refW = 0, totW = 0, paidW = 0, balW = 0;
    int xi = 0, xr = 0, rt = 0, rp = 0, rb = 0, xc = 0;
    QImage logoImage;
};

void StatementDrawer::draw()
{
    W = c.pageWidth();
    H = c.pageHeight();
    half = W / 2;
    const QString logoPath = FormSettings.logoPath.trimmed();
    // The logo loads only when the option is on and the file exists; otherwise logoImage stays
    // null and logo() draws nothing.
    if (FormSettings.printBitmapLogo && !logoPath.isEmpty() && QFileInfo::exists(logoPath))
        logoImage = QImage(logoPath);
    resetPen();
    c.beginDoc(QStringLiteral("Statement"));
    // The printer scale factors are set only for printer output; the printer branch of logo()
    // reads them.
    if (!pdf) {
        PrinterScaleX = c.resolutionX() / qvn::print::kWrapDotsPerInch;
        PrinterScaleY = c.resolutionY() / qvn::print::kWrapDotsPerInch;
    }
    c.setBrushStyle(qvn::print::BrushStyle::Clear);
    // The order matters: header leaves BodyFont set and fixes headingLine, columns measures in
    // that font, and headings needs the column positions. On later pages header draws the headings
    // itself.
    header(true);
    columns();
    headings();
    y = headingLine + 2 * lh;
    for (qsizetype k = 0; k < StmtSheet.documentCount(); ++k)
        row(StmtSheet.document(k));
    totals();
    setFont(BodyFont);
    // The messages print only when the line after the totals lies above the first message line, H
    // - 7*lh - 100.
    if (FormSettings.salesMessage && y + lh < H - 7 * lh - 100)
        salesMessages();
    if (FormSettings.customerAging)
        agingBlock();
    c.endDoc();
}

void StatementDrawer::header(bool first)
{
    if (FormSettings.boxAroundStatements)
        c.rectangle(kBoxInset, n.boxTop + (first ? 0 : 5), W - kBoxInset, H - kBoxInset);
    else if (first && FormSettings.letterheadStyle)
        text(0, 0, QStringLiteral(" "));
    setFont(BodyFont);
    // The body line height is kept for the caption's offset, because the setFont calls below
    // change lh.
    const int bodyLine = lh;
    y = n.top + 2 * lh;
    logoTop = logoHeight = logoShift = 0;
    if (FormSettings.letterheadStyle) {
        inRightHalf(y + 9 * lh, pageNumberText());
        y += 9 * lh;
    } else {
        logo();
        setFont(CaptionFont);
        const QString caption = FormSettings.statementCaption;
        text((half - w(caption.trimmed())) / 2 + half, y + 2 * bodyLine, caption);
        setFont(CompanyFont);
        const int x = n.left + logoShift + n.moveRight;
        // The first page may leave out the company address; later pages always print it, but
        // without the phone line.
        if (!first || FormSettings.dontPrintCompanyAddress.trimmed() != QLatin1String("Y")) {
            const QStringList lines = {CompanyName,  CompanyAddr1, CompanyAddr2,
                                       CompanyAddr3, CompanyAddr4, CompanyPhone};
            for (int i = 0; i < (first ? 6 : 5); ++i)
                text(x, y + i * lh, lines.at(i));
        }
        y += 8 * lh;
        inRightHalf(y, pageNumberText());
        y += lh;
    }
    setFont(CustomerFont);
    // Keeps the customer address clear of the logo: on a printer y moves down to the logo's bottom
    // when that is lower; on a PDF it moves to two lines above that point.
    if (pdf) {
        if (logoHeight > 0 && y < logoTop + logoHeight)
            y = logoTop + logoHeight - 2 * lh;
    } else {
        y = std::max(y, logoTop + logoHeight);
    }
    for (std::size_t i = 0; i < 5; ++i)
        text(n.left + n.moveRight, y + int(i) * lh, StmtSheet.labels[i]);
    // Room for the five address lines and two spare lines.
    y += 7 * lh;

    setFont(BodyFont);
    c.setBrushStyle(qvn::print::BrushStyle::Clear);
    c.setPenColor(ColorToQColor(BodyFont.color));
    // Shading is drawn on printers only; PDF output skips it.
    if (!pdf && FormSettings.useShading) {
        c.setPenColor(ColorToQColor(ShadeColorRec.color));
        shading(y - hl, y + 4 * lh + hl);
    }
    if (FormSettings.horizontalLines)
        for (int at : {y - hl, y + 2 * lh + hl, y + 4 * lh + hl})
            rule(at);
    text(n.left, y, (QStringLiteral("Statement Date: ") + DateInWords(today)).left(35));
    text(half, y, QStringLiteral("Account Number: ") + StmtSheet.custNo);
    text(n.left, y + lh, FormSettings.statementNote.trimmed());
    y += 3 * lh;
    // The column headings go on headingLine, and the first row starts two lines below it.
    headingLine = y;
    if (!first) {
        headings();
        y = headingLine + 2 * lh;
    }
}

void StatementDrawer::logo()
{
    if (logoImage.isNull())
        return;
    logoTop = y;
    const int bw = logoImage.width(), bh = logoImage.height();
    // On a PDF the logo is stretched into a rectangle at least 200 wide and 200 high, starting at
    // the left margin and y; its right and bottom edges become logoShift and logoHeight.
    if (pdf) {
        const int left = n.left;
        int right = bw + bh / 2;
        int bottom = bh + bh / 2;
        if (right < left + 200)
            right = left + 200;
        if (bottom < y + 200)
            bottom = y + 200;
        c.stretchDraw(QRect(left, y, right - left, bottom - y), logoImage);
        logoShift = right;
        logoHeight = bottom;
    } else {
        PrintBitmap(c, logoImage, n.left, y);
        // On a printer the bitmap counts at half its scaled size, and the company text starts the
        // width of "XX" further right.
        logoHeight = bh * PrinterScaleY / 2;
        logoShift = w(QStringLiteral("XX")) + bw * PrinterScaleX / 2;
    }
}

// A rectangle from top to bottom and in it a line every spacing units while above bottom; the pen keeps the
// shading's colour and style afterwards.
void StatementDrawer::shading(int top, int bottom)
{
    c.rectangle(20, top, W - 20, bottom);
    c.setPenWidth(1);
    c.setPenStyle(FormSettings.shadingLineStyle == QLatin1String("D") ? qvn::print::PenStyle::Dot
                                                                      : qvn::print::PenStyle::Solid);
    // Example: top 1000, bottom 1100 and spacing 8 draw lines at 1008 through 1096, twelve in all.
    for (int s = top + n.shadingSpacing; s < bottom; s += n.shadingSpacing)
        rule(s);
    c.setBrushStyle(qvn::print::BrushStyle::Clear);
    resetPen();
}

void StatementDrawer::columns()
{
    X = w(QStringLiteral("X"));
    const QString cur = CurrencySymbol.trimmed();
    dateW = 0;
    invW = w(QStringLiteral("Invoice#"));
    // The reference column is at least wide enough for the totals label, which is printed in it.
    refW = std::max(w(QStringLiteral("*** Account Totals: X")), w(QStringLiteral("Reference/Comments")));
    totW = w(QStringLiteral("Total Amount"));
    paidW = w(QStringLiteral("Paid Amount"));
    balW = w(QStringLiteral("Balance Due"));
    for (qsizetype k = 0; k < StmtSheet.documentCount(); ++k) {
        const StatementRow &r = StmtSheet.document(k);
        // Dates are measured in the "mmm dd, yyyy" form, whichever order they are printed in.
        dateW = std::max(dateW, w(qvn::formatDate(sortDate(cell(r, 0)), u"mmm dd, yyyy")));
        invW = std::max(invW, w(cell(r, 1)));
        refW = std::max(refW, w(cell(r, 2)));
        // Amount widths include the currency symbol, which the totals row prints.
        totW = std::max(totW, w(cur + cell(r, 3)));
        paidW = std::max(paidW, w(cur + cell(r, 4)));
        balW = std::max(balW, w(cur + cell(r, 5)));
    }
    // The sum allows nine X gaps and 40 units of edge; when no spare width is left the font
    // warning is shown, but drawing goes on.
    const int sum = dateW + invW + refW + totW + paidW + balW + 9 * X;
    if (W - sum - 40 <= 0)
        qvn::ui::ShowMessage(QString::fromLatin1(kFontTooBigText));
    // The reference column takes the spare width, less the left margin, so the type letter ends inside the right
    // edge whatever the margin.
    refW += std::max(0, W - sum - 40 - n.left);
    // Example: left 100, dateW 300 and X 30 put the invoice column at 430.
    xi = n.left + dateW + X;
    xr = xi + invW + X;
    rt = xr + refW + X + totW;
    rp = rt + X + paidW;
    rb = rp + X + balW;
    xc = rb + X;
}

void StatementDrawer::headings()
{
    text(n.left, headingLine, QStringLiteral("Date"));
    text(xi, headingLine, QStringLiteral("Invoice#"));
    text(xr, headingLine, QStringLiteral("Reference/Comments"));
    rightAligned(rt, headingLine, QStringLiteral("Total Amount"));
    rightAligned(rp, headingLine, QStringLiteral("Paid Amount"));
    rightAligned(rb, headingLine, QStringLiteral("Balance Due"));
    text(xc, headingLine, QStringLiteral("C"));
}

void StatementDrawer::row(const StatementRow &r)
{
    text(n.left, y, rowDateText(cell(r, 0)));
    text(xi, y, cell(r, 1));
    text(xr, y, cell(r, 2));
    // Amounts are cut to 35 characters and printed without the currency symbol, unlike the totals.
    rightAligned(rt, y, cell(r, 3).left(35));
    rightAligned(rp, y, cell(r, 4).left(35));
    rightAligned(rb, y, cell(r, 5).left(35));
    text(xc, y, cell(r, 6));
    y += lh;
    // Breaking once y reaches six lines from the bottom leaves room for the continuation line at H
    // - 3*lh.
    if (y >= H - 6 * lh)
        pageBreak();
}

void StatementDrawer::pageBreak()
{
    if (FormSettings.horizontalLines)
        rule(y + hl);
    text(n.left, H - 3 * lh,
         QStringLiteral("Continued on page ") + QString::number(c.pageNumber() + 1) + QStringLiteral(" ..."));
    c.newPage();
    y = n.top;
    // header(false) sets y again and draws the headings, so the next row follows below them.
    header(false);
}

void StatementDrawer::totals()
{
    if (FormSettings.horizontalLines)
        rule(y + hl);
    // One blank line separates the last row from the totals.
    y += lh;
    const StatementRow &t = StmtSheet.totals();
    const QString cur = CurrencySymbol.trimmed();
    text(xr, y, cell(t, 2));
    rightAligned(rt, y, cur + cell(t, 3));
    rightAligned(rp, y, cur + cell(t, 4));
    rightAligned(rb, y, cur + cell(t, 5));
    if (FormSettings.horizontalLines)
        rule(y + lh + hl);
}

void StatementDrawer::salesMessages()
{
    setFont(SalesMsgFont);
    // When the customer's notes flag is "Y", the first four wrapped lines of the notes replace the
    // four sales messages; any further lines are not printed.
    const bool notes = StmtNotesFlag == QLatin1String("Y");
    const QStringList wrapped = notes ? qvn::print::wrapText(StmtCustNotes, CanvasFontFromRecord(SalesMsgFont),
                                                             qvn::print::memoTextWidth(kNotesMemoWidth))
                                      : QStringList();
    const QString messages[4] = {SalesMsg1, SalesMsg2, SalesMsg3, SalesMsg4};
    for (int i = 1; i <= 4; ++i) {
        const QString line = notes ? wrapped.value(i - 1).trimmed() : messages[i - 1].trimmed().left(80);
        // Each line is centred on the page; line i sits at H - (8 - i) * lh - 100, so the four
        // lines run from 7 to 4 lines above the bottom, less 100.
        text(half - w(line) / 2, H - (8 - i) * lh - 100, line);
    }
}

void StatementDrawer::agingBlock()
{
    setFont(AgingFont);
    c.setBrushStyle(qvn::print::BrushStyle::Clear);
    if (!pdf && FormSettings.useShading)
        shading(H - 3 * lh - hl, H - 20);
    text(n.left, H - 3 * lh, QStringLiteral("Account Status:"));
    // The four amounts stand a quarter page apart, starting from the left margin.
    const int q = W / 4;
    text(n.left, H - 2 * lh, AgingCaption1.trimmed() + QLatin1Char(' ') + StmtAging1.trimmed());
    text(n.left + q, H - 2 * lh, AgingCaption2.trimmed() + QLatin1Char(' ') + StmtAging2.trimmed());
    text(n.left + q * 2, H - 2 * lh, AgingCaption3.trimmed() + QLatin1Char(' ') + StmtAging3.trimmed());
    text(n.left + q * 3, H - 2 * lh,
         QStringLiteral("Over ") + AgingDays3.trimmed() + QStringLiteral(": ") + StmtAging4.trimmed());
}

void useDateOrder()
{
    qvn::setShortDateFormat(monthFirst() ? qvn::ShortDatePattern::MonthFirst : qvn::ShortDatePattern::DayFirst);
}

} // namespace

void DrawStatementPage(Canvas &canvas, StatementTarget target, const QDate &today)
{
    // The company's date order becomes the program's short date format before anything is drawn.
    useDateOrder();
    StatementDrawer(canvas, target, today).draw();
}

void PrintStatementPage()
{
    PrintOnSharedPrinter(
        false, [](Canvas &canvas) { DrawStatementPage(canvas, StatementTarget::Printer, QDate::currentDate()); });
}

QString StatementPdfFileName(const QString &customerName)
{
    QString name = customerName.trimmed();
    // Control characters and any of /\:*?"<>| become "_": "A/B: Co" saves as "Statement-A_B_
    // Co.pdf" in the uls folder.
    for (QChar &ch : name)
        if (ch.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(ch))
            ch = QLatin1Char('_');
    return UlsFolder() + QStringLiteral("/Statement-") + name + QStringLiteral(".pdf");
}

qvn::print::PdfProperties StatementPdfProperties(const QString &customerName)
{
    qvn::print::PdfProperties p;
    p.title = QStringLiteral("Customer Statement");
    p.author = CompanyName;
    p.subject = QStringLiteral("Statement-") + customerName.trimmed();
    p.producer = qvn::ui::applicationTitle() + QStringLiteral(" document writer");
    return p;
}

QString SaveStatementPDF(const QString &fileName)
{
    // Cleared first, so a draw that raises leaves no earlier file name behind.
    StmntPdf.FileName.clear();
    const QString name = StmtSheet.labels[0];
    qvn::print::PdfCanvas pdf(fileName.isEmpty() ? StatementPdfFileName(name) : fileName);
    pdf.setProperties(StatementPdfProperties(name));
    DrawStatementPage(pdf, StatementTarget::Pdf, QDate::currentDate());
    // The name the canvas reports having written is the one stored and shown.
    StmntPdf.FileName = pdf.writtenFile();
    if (StmntPdf.WantShow)
        ShowPdfFile(StmntPdf.FileName);
    return QStringLiteral("PDF Statement: ") + StmntPdf.FileName + QStringLiteral(" complete.");
}

QStringList BuildStatementText(const QDate &today)
{
    useDateOrder();
    // Sections are separated by 82 dashes, or by a line holding one space.
    const QString separator = FormSettings.textSeparatorLines == QLatin1String("Y") ? QString(82, QLatin1Char('-'))
                                                                                    : QStringLiteral(" ");
    QStringList out;
    // The caption is padded on the left to 35 characters and placed after the company name.
    out << CompanyName + PadLeft(FormSettings.statementCaption.trimmed(), 35);
    for (const QString &line : {CompanyAddr1, CompanyAddr2, CompanyAddr3, CompanyAddr4, CompanyPhone})
        if (!line.trimmed().isEmpty())
            out << line;
    out << separator;
    for (const QString &line : StmtSheet.labels)
        if (!line.trimmed().isEmpty())
            out << line;
    out << separator;
    out << QStringLiteral("Statement Date: ") + DateInWords(today).left(25).trimmed();
    out << QStringLiteral("Account Number: ") + StmtSheet.custNo;
    out << FormSettings.statementNote;
    out << separator;
    for (qsizetype k = 0; k < StmtSheet.documentCount(); ++k) {
        const StatementRow &r = StmtSheet.document(k);
        out << QStringLiteral("*** Invoice Date: ") + PadRight(rowDateText(cell(r, 0)), QLatin1Char(' '), 10) +
                   QStringLiteral("   Invoice Number: ") + PadRight(cell(r, 1), QLatin1Char(' '), 9);
        // The description and the amounts are taken untrimmed from the sheet, and no currency
        // symbol is added.
        out << QStringLiteral("Description: ") + r[2];
        out << QStringLiteral("Total: ") + r[3] + QStringLiteral("   Paid: ") + r[4] + QStringLiteral("   Balance: ") +
                   r[5];
        out << QStringLiteral(" ");
    }
    const StatementRow &t = StmtSheet.totals();
    out << QStringLiteral("Total Account Charges: ") + t[3];
    out << QStringLiteral("Total Account Payments: ") + t[4];
    out << QStringLiteral("Total Account Balance Due: ") + t[5];
    out << separator;
    if (FormSettings.salesMessage)
        for (const QString &message : {SalesMsg1, SalesMsg2, SalesMsg3, SalesMsg4})
            if (!message.trimmed().isEmpty())
                out << message.trimmed().left(80);
    if (FormSettings.customerAging) {
        out << QStringLiteral(" ") << QStringLiteral("Your Account Status:");
        // Each caption gets a space and is cut to 11 characters: "30 Days" becomes "30 Days ".
        out << (AgingCaption1 + QLatin1Char(' ')).left(11) + StmtAging1.trimmed();
        out << (AgingCaption2 + QLatin1Char(' ')).left(11) + StmtAging2.trimmed();
        out << (AgingCaption3 + QLatin1Char(' ')).left(11) + StmtAging3.trimmed();
        out << QStringLiteral("Over ") + AgingDays3.trimmed() + QStringLiteral(": ") + StmtAging4.trimmed();
    }
    ProcessMessages();
    return out;
}
