#pragma once
// The Canvas over a QPainter: the printer (QPrinter, through CUPS), a PDF file written by Qt (QPdfWriter) and
// pages kept as images (the on-screen preview). Units are the device's pixels.

#include "platform/print/Canvas.h"

#include <QList>
#include <QPainter>

class QPagedPaintDevice;
class QPaintDevice;

namespace qvn::print {

class PainterCanvas : public Canvas {
public:
    // Draws on a paged device; the device must outlive the canvas. The page is the device's drawable area.
    explicit PainterCanvas(QPagedPaintDevice *device);
    ~PainterCanvas() override;

    void beginDoc(const QString &title) override;
    void newPage() override;
    void endDoc() override;
    void abortDoc() override;
    int pageNumber() const override { return m_page; }

    int pageWidth() const override;
    int pageHeight() const override;
    int resolutionX() const override;
    int resolutionY() const override;
    // A paged device's whole paper, as its page layout has it.
    QSize paperSize() const override;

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

    // The QFont a canvas font stands for.
    static QFont toQFont(const CanvasFont &font);
    static QPen toQPen(const CanvasPen &pen);

protected:
    // For canvases that supply their own page devices (see the hooks below).
    PainterCanvas();
    // The device of page 1; the title names the job.
    virtual QPaintDevice *startDocument(const QString &title);
    // Moves to the next page: returns the device of the new page, or nullptr when the same device goes on
    // (a paged device that has already advanced).
    virtual QPaintDevice *startNextPage();
    virtual void finishDocument(bool aborted);
    // The device that measures and is measured before a document is begun.
    virtual QPaintDevice *metricDevice() const;

    QPainter m_painter;

private:
    void beginPainter(QPaintDevice *device);
    void requireActive(const char *what) const;

    QPagedPaintDevice *m_paged = nullptr;
    QPaintDevice *m_current = nullptr;
    CanvasFont m_font;
    CanvasPen m_pen;
    CanvasBrush m_brush;
    QPoint m_penPos;
    int m_page = 0;
};

// Pages drawn into images of a fixed pixel size and resolution, kept in order (the preview, tests).
class ImageCanvas : public PainterCanvas {
public:
    ImageCanvas(QSize pageSize, int dotsPerInch);
    ~ImageCanvas() override;

    int pageWidth() const override { return m_size.width(); }
    int pageHeight() const override { return m_size.height(); }

    // The finished pages: all of them after endDoc.
    const QList<QImage> &pages() const { return m_pages; }

protected:
    QPaintDevice *startDocument(const QString &title) override;
    QPaintDevice *startNextPage() override;
    void finishDocument(bool aborted) override;
    QPaintDevice *metricDevice() const override;

private:
    QImage blankPage() const;

    QSize m_size;
    int m_dpi;
    QList<QImage> m_pages;
    QImage m_drawing; // the page being drawn (the painter's device, so it never moves in memory)
    QImage m_metric;  // a one-pixel image at the resolution, for measuring before the document begins
};

} // namespace qvn::print
