#pragma once
// The full page's drawer, shared by the files that lay the page out: DocumentPage.cpp draws it, DocumentPageFit.cpp
// measures what paper it needs by laying it out on a canvas that draws nothing.
#include "documents/DocumentPage.h"
#include "platform/core/Decimal.h"
#include "platform/print/Canvas.h"
#include "shell/common/BarCode1.h"
#include "shell/settings/FontColors.h"

#include <QRect>
#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace documentpage {

using qvn::print::Canvas;
using qvn::print::CanvasFont;

inline const QString kMeasure = QStringLiteral("MXjpy");

// The numbers of the forms settings the page is laid out by, read before anything is drawn.
struct PageNumbers {
    int leftMargin = 0, topMargin = 0, boxTop = 0, moveRight = 0, lineWidth = 0;
    int maxLines = 0;       // only with "move totals down"
    int shadingSpacing = 0; // only with shading
};

PageNumbers pageNumbers();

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

Columns columnsAt(int width, int lx, const ColumnMeasures &m);

// What the layout needs of its page, in the target's units: the least width at which no text of a row runs into
// another, over a column's ruled line or off the page box, and the least height that holds a page's header and its
// tallest line of items with the page break under it.
struct PageNeeds {
    int width = 0;
    int height = 0;
};

// The party's block beside the ship-to block: each text on its line (in the customer font) under the blocks' top, and
// the lines they take down to the table head.
struct AddressBlocks {
    struct Text {
        int x = 0;
        int line = 0;
        QString text;
    };
    std::vector<Text> texts;
    int lines = 0;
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
        : c(canvas), d(doc), pdf(target == PageTarget::Pdf), measuring(measuring), n(pageNumbers()),
          numberBars(doc.numberBarCode)
    {
    }
    // Why the canvas's page is too small for the layout, or nothing; nothing is drawn.
    std::optional<PaperTooSmallError> paperProblem();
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
    // "<why> Invoice Number: <n>": the number named as left without its bar code.
    QString numberLeftOut(const QString &why) const;
    void text(int x, int y, const QString &t) { c.textOut(x, y, t); }
    void rightAligned(int right, int y, const QString &t) { c.textOut(right - w(t), y, t); }
    // Where a text drawn at (x, y) in the canvas's font stands: its line's height, and its width without the blanks
    // after it.
    QRect textBox(int x, int y, const QString &t);
    // Centred in the right half by the width of `measured`: the header's title, number and page, which the blocks
    // under the header keep clear of.
    void inRightHalf(int y, const QString &t, const QString &measured);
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
    // The number's bar code under the title, kept among the header's boxes with its quiet zones; left out and named
    // where it has no room.
    void numberBarCode();
    AddressBlocks addressBlocks(bool firstPage) const;
    // How far the blocks must move down, at the least, so that none of their texts, nor the table head and what
    // stands under it, meets what the header drew in its right half. The canvas's font is the customer font.
    int belowHeader(const AddressBlocks &blocks);
    void customerBlock(bool firstPage);
    void shading(int rectInset, int top, int bottom, int lineInset, int limit);
    void tableHead(bool firstPage);
    ItemLayout layOut(const QString &image);
    // The rows the line takes, down to where the next one starts; with its bar code, or with only the step under the
    // line that is taken when the bar code is left out.
    int itemHeight(const ItemLayout &item, bool withBars) const;
    void item(const QString &image);
    void productBarCode(const QString &code);
    // Draws the code in that type where room holds it at `at` (BarCode::placeIn): the bars drawn, or nullopt when it
    // does not. The type is
    // set here for every code drawn: the component keeps whatever type its last user gave it. An invalid code throws
    // BarCodeError.
    std::optional<QRect> barCode(qvn::barcode::BarCodeType type, const QString &code, const QRect &room, QPoint at,
                                 QSize size);
    // Names a code left out, unless measuring.
    void noteLeftOut(const QString &line) const;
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
    // What the layout needs of its page once the number's bar code is settled: where the blocks it moves down would
    // make the page too short and the layout without it fits, it is left out (numberBars false).
    PageNeeds settledNeeds();
    // Where the lines start under the header of a first page and of a continuation page, whichever is lower, and how
    // far the logo moves the company's lines right: the header laid out on a canvas that measures as this one does.
    std::pair<int, int> measureHeader();

    qvn::print::Canvas &c;
    const DocumentPage &d;
    const bool pdf;
    const bool measuring;
    const PageNumbers n;
    int W = 0, H = 0, half = 0;
    int lx = 0; // where text starts on the left: the left margin, and never on or outside a frame's line
    int h = 0, hh = 0, y = 0;
    int moveRight = 0;
    int logoShift = 0, logoTop = 0, logoHeight = 0;
    bool numberBars; // the number's bar code is drawn under the title
    // What the header drew in its right half (the title, the number with its bars and their quiet zones, "page N",
    // the banner), which the address blocks and the table head under them keep clear of.
    std::vector<QRect> headerBoxes;
    int t = 0, hy = 0, lines = 0;
    bool headings = true;
    bool pageHasItem = false; // a line of items stands on the page
    Columns k;
    int wrapWidth = 0;
    qsizetype count = 0; // the line images printed
    qvn::Decimal quantityTotal;
};

} // namespace documentpage
