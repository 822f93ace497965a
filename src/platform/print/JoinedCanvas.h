#pragma once
// Several documents drawn as one: each document a renderer begins and ends on this canvas goes on to the target
// canvas's document, from a new page, and the target's document goes on until finish(). A run of print jobs whose
// output is one file draws through it, so the file holds every job in order and not only the last.
//
// What must not be missed: each document sees itself alone. Its pages count from 1, and it starts from the font,
// pen and brush a new canvas has, never from what the previous document left set.

#include "platform/print/Canvas.h"

namespace qvn::print {

class JoinedCanvas : public Canvas {
public:
    // The target must outlive this canvas.
    explicit JoinedCanvas(Canvas &target) : m_target(target) {}

    // Ends the target's document when one was begun.
    void finish();
    // Whether the target's document was begun (and not finished or dropped since).
    bool started() const { return m_target.pageNumber() > 0; }

    void beginDoc(const QString &title) override;
    void newPage() override { m_target.newPage(); }
    // The document ends; the target's document goes on for the next one.
    void endDoc() override;
    // Drops the whole target document: a document broken off leaves no half-drawn file behind.
    void abortDoc() override;
    int pageNumber() const override;

    int pageWidth() const override { return m_target.pageWidth(); }
    int pageHeight() const override { return m_target.pageHeight(); }
    int resolutionX() const override { return m_target.resolutionX(); }
    int resolutionY() const override { return m_target.resolutionY(); }
    QSize paperSize() const override { return m_target.paperSize(); }

    void setFont(const CanvasFont &font) override { m_target.setFont(font); }
    CanvasFont font() const override { return m_target.font(); }
    void setPen(const CanvasPen &pen) override { m_target.setPen(pen); }
    CanvasPen pen() const override { return m_target.pen(); }
    void setBrush(const CanvasBrush &brush) override { m_target.setBrush(brush); }
    CanvasBrush brush() const override { return m_target.brush(); }

    void textOut(int x, int y, const QString &text) override { m_target.textOut(x, y, text); }
    int textWidth(const QString &text) override { return m_target.textWidth(text); }
    int textHeight(const QString &text) override { return m_target.textHeight(text); }

    void moveTo(int x, int y) override { m_target.moveTo(x, y); }
    void lineTo(int x, int y) override { m_target.lineTo(x, y); }
    QPoint penPos() const override { return m_target.penPos(); }
    void rectangle(int x1, int y1, int x2, int y2) override { m_target.rectangle(x1, y1, x2, y2); }
    void fillRect(const QRect &rect) override { m_target.fillRect(rect); }
    void fillRectF(const QRectF &rect) override { m_target.fillRectF(rect); }
    void stretchDraw(const QRect &rect, const QImage &image) override { m_target.stretchDraw(rect, image); }

private:
    Canvas &m_target;
    bool m_inDocument = false;
    int m_firstPage = 0; // the target's page on which the current document began
};

} // namespace qvn::print
