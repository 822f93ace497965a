#pragma once
// The drawing surface of every document renderer. Coordinates, sizes and pen widths are in the target's own
// unit: device pixels for the Qt painter canvases (printer, preview, image), tenths of a millimetre for the
// PDF canvas. Font sizes are always points. Text is placed by the top-left corner of its line cell.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <stdexcept>

namespace qvn::print {

// Raised when a target cannot be drawn on (no printer, a PDF file that cannot be created).
class CanvasError : public std::runtime_error {
public:
    explicit CanvasError(const QString &what) : std::runtime_error(what.toStdString()) {}
};

struct CanvasFont {
    QString name = QStringLiteral("Arial");
    int size = 10; // points
    QColor color = Qt::black;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    friend bool operator==(const CanvasFont &, const CanvasFont &) = default;
};

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Clear };

struct CanvasPen {
    QColor color = Qt::black;
    int width = 1; // target units; 0 draws the thinnest line the target has
    PenStyle style = PenStyle::Solid;
    friend bool operator==(const CanvasPen &, const CanvasPen &) = default;
};

// Solid fills shapes and the background of text; Clear leaves what is under them.
enum class BrushStyle { Solid, Clear };

struct CanvasBrush {
    QColor color = Qt::white;
    BrushStyle style = BrushStyle::Solid;
    friend bool operator==(const CanvasBrush &, const CanvasBrush &) = default;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    // The document. beginDoc names the job (the print spooler's title, the PDF's title) and starts page 1.
    virtual void beginDoc(const QString &title) = 0;
    virtual void newPage() = 0;
    virtual void endDoc() = 0;
    // Drops a document that an error ended, so that the next one can start.
    virtual void abortDoc() = 0;
    // The number of the page being drawn, 1 for the first; 0 before beginDoc.
    virtual int pageNumber() const = 0;

    // The drawable page in the target's unit, and how many of those units make an inch.
    virtual int pageWidth() const = 0;
    virtual int pageHeight() const = 0;
    virtual int resolutionX() const = 0;
    virtual int resolutionY() const = 0;
    // The sheet the page lies on, margins and all, in the same unit: the page itself on a target without margins.
    virtual QSize paperSize() const { return {pageWidth(), pageHeight()}; }

    // Drawing state; it carries over from call to call and across pages.
    virtual void setFont(const CanvasFont &font) = 0;
    virtual CanvasFont font() const = 0;
    virtual void setPen(const CanvasPen &pen) = 0;
    virtual CanvasPen pen() const = 0;
    virtual void setBrush(const CanvasBrush &brush) = 0;
    virtual CanvasBrush brush() const = 0;

    // Text in the current font; with a solid brush its cell is first filled with the brush colour.
    virtual void textOut(int x, int y, const QString &text) = 0;
    virtual int textWidth(const QString &text) = 0;
    // The height of a line of text in the current font (the same for every text).
    virtual int textHeight(const QString &text) = 0;

    // Lines with the current pen; lineTo draws from the pen position and moves it.
    virtual void moveTo(int x, int y) = 0;
    virtual void lineTo(int x, int y) = 0;
    virtual QPoint penPos() const = 0;
    // The outline (pen) of the rectangle from (x1, y1) to (x2, y2), right and bottom edges excluded, filled
    // with the brush when the brush is solid.
    virtual void rectangle(int x1, int y1, int x2, int y2) = 0;
    // Fills the rectangle with the brush colour, no outline.
    virtual void fillRect(const QRect &rect) = 0;
    // The same for a rectangle whose edges need not fall on whole units, as a bar code's bars stretched to a width
    // do: a target whose units are not the dots that will print it (the PDF file) places the edges exactly, since
    // rounding them to its units and then again to the dots of a printer or a scan makes bars of one width unequal
    // past what a scanner takes. Elsewhere each edge goes to the nearest unit, and a bar is never less than one.
    virtual void fillRectF(const QRectF &rect)
    {
        const int x1 = qRound(rect.left()), y1 = qRound(rect.top());
        fillRect(QRect(x1, y1, qMax(1, qRound(rect.right()) - x1), qMax(1, qRound(rect.bottom()) - y1)));
    }
    // Draws a picture stretched into the rectangle.
    virtual void stretchDraw(const QRect &rect, const QImage &image) = 0;

    // Conveniences over the calls above.
    void setFontSize(int points)
    {
        CanvasFont f = font();
        f.size = points;
        setFont(f);
    }
    void setPenColor(const QColor &c)
    {
        CanvasPen p = pen();
        p.color = c;
        setPen(p);
    }
    void setPenWidth(int w)
    {
        CanvasPen p = pen();
        p.width = w;
        setPen(p);
    }
    void setPenStyle(PenStyle s)
    {
        CanvasPen p = pen();
        p.style = s;
        setPen(p);
    }
    void setBrushStyle(BrushStyle s)
    {
        CanvasBrush b = brush();
        b.style = s;
        setBrush(b);
    }
    void line(int x1, int y1, int x2, int y2)
    {
        moveTo(x1, y1);
        lineTo(x2, y2);
    }
};

} // namespace qvn::print
