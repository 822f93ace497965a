#pragma once
// A Canvas that draws nothing and records every call, with the font, pen and brush in use at the time, so
// that tests can check what a renderer put where. Text is measured by a fake metric that tests may set.

#include "platform/print/Canvas.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace qvn::print {

struct CanvasOp {
    enum Kind { BeginDoc, NewPage, EndDoc, AbortDoc, TextOut, MoveTo, LineTo, Rectangle, FillRect, StretchDraw };
    Kind kind = TextOut;
    int page = 0;    // the page it was drawn on (NewPage: the new page's number)
    QPoint from;     // LineTo: the pen position before; Rectangle: (x1, y1)
    QPoint to;       // TextOut, MoveTo: (x, y); LineTo: the end; Rectangle: (x2, y2)
    QRect rect;      // FillRect, StretchDraw: the rectangle given
    QString text;    // TextOut: the text; BeginDoc: the title
    CanvasFont font; // the state when the call was made
    CanvasPen pen;
    CanvasBrush brush;
    QImage image; // StretchDraw
};

class RecordingCanvas : public Canvas {
public:
    using WidthMetric = std::function<int(const QString &text, const CanvasFont &font)>;
    using HeightMetric = std::function<int(const CanvasFont &font)>;

    // A page of the given size in units, with that many units to the inch (default: Letter at 300 dpi).
    explicit RecordingCanvas(int pageWidth = 2550, int pageHeight = 3300, int resolutionX = 300, int resolutionY = 300);

    // The fake metric; by default a text is (number of characters x font size) wide and a line is
    // (2 x font size) high.
    void setTextMetric(WidthMetric width, HeightMetric height);

    void beginDoc(const QString &title) override;
    void newPage() override;
    void endDoc() override;
    void abortDoc() override;
    int pageNumber() const override { return m_page; }

    int pageWidth() const override { return m_width; }
    int pageHeight() const override { return m_height; }
    int resolutionX() const override { return m_resX; }
    int resolutionY() const override { return m_resY; }

    void setFont(const CanvasFont &font) override { m_font = font; }
    CanvasFont font() const override { return m_font; }
    void setPen(const CanvasPen &pen) override { m_pen = pen; }
    CanvasPen pen() const override { return m_pen; }
    void setBrush(const CanvasBrush &brush) override { m_brush = brush; }
    CanvasBrush brush() const override { return m_brush; }

    void textOut(int x, int y, const QString &text) override;
    int textWidth(const QString &text) override;
    int textHeight(const QString &text) override;

    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    QPoint penPos() const override { return m_penPos; }
    void rectangle(int x1, int y1, int x2, int y2) override;
    void fillRect(const QRect &rect) override;
    void stretchDraw(const QRect &rect, const QImage &image) override;

    // What was recorded, in order.
    const QList<CanvasOp> &ops() const { return m_ops; }
    QList<CanvasOp> ops(CanvasOp::Kind kind) const;
    // The texts drawn, in order (all pages, or one page).
    QStringList texts() const;
    QStringList texts(int page) const;
    // The first text drawn that equals the text, or nullptr.
    const CanvasOp *findText(const QString &text) const;
    // The first text drawn that contains the part, or nullptr.
    const CanvasOp *findTextContaining(const QString &part) const;
    void clear();

    // Draws what was recorded on another canvas, each call with the font, pen and brush it was recorded with: a
    // document measured here first (with the target's metric) is drawn there as it was laid out.
    void replay(Canvas &target) const;

private:
    CanvasOp makeOp(CanvasOp::Kind kind) const;

    int m_width;
    int m_height;
    int m_resX;
    int m_resY;
    WidthMetric m_widthMetric;
    HeightMetric m_heightMetric;
    CanvasFont m_font;
    CanvasPen m_pen;
    CanvasBrush m_brush;
    QPoint m_penPos;
    int m_page = 0;
    QList<CanvasOp> m_ops;
};

} // namespace qvn::print
