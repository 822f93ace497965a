/*
 * Canvas over one QPainter held by the canvas. On a paged device (printer, PDF writer) the painter
 * stays active for the whole document and newPage asks the device to advance. A subclass such as
 * ImageCanvas instead supplies a fresh device per page through the startDocument, startNextPage
 * and finishDocument hooks, and the painter is ended and begun again on each. Font, pen and brush
 * are kept as canvas values and turned into Qt objects at each drawing call. Metrics come from the
 * device being drawn, or from metricDevice before a document begins.
 */
#include "platform/print/PainterCanvas.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QPrinter>

namespace qvn::print {

namespace {

Qt::PenStyle qtPenStyle(PenStyle s)
{
    switch (s) {
    case PenStyle::Solid: return Qt::SolidLine;
    case PenStyle::Dash: return Qt::DashLine;
    case PenStyle::Dot: return Qt::DotLine;
    case PenStyle::DashDot: return Qt::DashDotLine;
    case PenStyle::DashDotDot: return Qt::DashDotDotLine;
    case PenStyle::Clear: return Qt::NoPen;
    }
    // A value the switch does not name falls back to a solid line.
    return Qt::SolidLine;
}

} // namespace

QFont PainterCanvas::toQFont(const CanvasFont &font)
{
    QFont f(font.name);
    // A size of 0 or less keeps the QFont's own point size.
    if (font.size > 0)
        f.setPointSize(font.size);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    return f;
}

QPen PainterCanvas::toQPen(const CanvasPen &pen)
{
    // Width 0 is Qt's cosmetic pen: one device pixel whatever the resolution, as the thinnest line.
    QPen p(pen.color, qMax(0, pen.width), qtPenStyle(pen.style), Qt::SquareCap, Qt::MiterJoin);
    return p;
}

PainterCanvas::PainterCanvas() = default;

PainterCanvas::PainterCanvas(QPagedPaintDevice *device) : m_paged(device) {}

PainterCanvas::~PainterCanvas()
{
    if (m_painter.isActive())
        m_painter.end();
}

QPaintDevice *PainterCanvas::startDocument(const QString &title)
{
    // Only QPrinter and QPdfWriter are given the title; any other paged device is drawn on
    // untitled.
    if (auto *printer = dynamic_cast<QPrinter *>(m_paged))
        printer->setDocName(title);
    else if (auto *writer = dynamic_cast<QPdfWriter *>(m_paged))
        writer->setTitle(title);
    // The paged device itself is page 1's device; for the protected default constructor this is
    // null, which beginPainter rejects.
    return m_paged;
}

QPaintDevice *PainterCanvas::startNextPage()
{
    // A paged device advances in place, so null tells newPage to keep its painter; without a paged
    // device this base hook cannot make a page and throws.
    if (!m_paged || !m_paged->newPage())
        throw CanvasError(QStringLiteral("A new page could not be started."));
    return nullptr;
}

void PainterCanvas::finishDocument(bool aborted)
{
    if (aborted) {
        // Only a printer is told to abort; an ordinary finish needs nothing more here once endDoc
        // has ended the painter.
        if (auto *printer = dynamic_cast<QPrinter *>(m_paged))
            printer->abort();
    }
}

QPaintDevice *PainterCanvas::metricDevice() const
{
    return m_paged;
}

void PainterCanvas::beginPainter(QPaintDevice *device)
{
    // Both a null device and a failed QPainter::begin throw, and m_current is then left unchanged.
    if (!device || !m_painter.begin(device)) {
        // Printing to a file fails for reasons of the file (a folder that is not there, no right to write): name it.
        const auto *printer = dynamic_cast<const QPrinter *>(device);
        // The file is named only for PDF-format printer output that has an output file name; every
        // other failure gets the generic message.
        if (printer && printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
            throw CanvasError(
                QStringLiteral("The document could not be written to the file \"%1\".").arg(printer->outputFileName()));
        throw CanvasError(QStringLiteral("The document could not be started on this printer or file."));
    }
    m_current = device;
}

void PainterCanvas::requireActive(const char *what) const
{
    if (!m_painter.isActive())
        throw CanvasError(QStringLiteral("%1 called outside a document.").arg(QLatin1String(what)));
}

void PainterCanvas::beginDoc(const QString &title)
{
    if (m_painter.isActive())
        throw CanvasError(QStringLiteral("A document is already being drawn."));
    beginPainter(startDocument(title));
    m_page = 1;
    // Each document's line drawing starts from (0, 0), whatever the previous document left.
    m_penPos = QPoint();
}

void PainterCanvas::newPage()
{
    requireActive("newPage");
    // A device of its own per page means a new painter; a paged device keeps its painter.
    QPainter::RenderHints hints = m_painter.renderHints();
    QPaintDevice *next = nullptr;
    if (!m_paged) {
        m_painter.end();
        next = startNextPage();
        beginPainter(next);
        m_painter.setRenderHints(hints);
    } else {
        startNextPage();
    }
    ++m_page;
}

void PainterCanvas::endDoc()
{
    // The painter is ended before finishDocument, so a subclass storing the page (ImageCanvas)
    // stores it fully drawn.
    requireActive("endDoc");
    m_painter.end();
    m_current = nullptr;
    finishDocument(false);
    m_page = 0;
}

void PainterCanvas::abortDoc()
{
    // Unlike endDoc, this also runs outside a document, so an error handler can call it whatever
    // state it finds.
    if (m_painter.isActive())
        m_painter.end();
    m_current = nullptr;
    finishDocument(true);
    m_page = 0;
}

int PainterCanvas::pageWidth() const
{
    // While drawing, m_current is the device in use; otherwise metricDevice answers. With neither,
    // the result is 0.
    const QPaintDevice *d = m_current ? m_current : metricDevice();
    return d ? d->width() : 0;
}

int PainterCanvas::pageHeight() const
{
    const QPaintDevice *d = m_current ? m_current : metricDevice();
    return d ? d->height() : 0;
}

int PainterCanvas::resolutionX() const
{
    const QPaintDevice *d = m_current ? m_current : metricDevice();
    return d ? d->logicalDpiX() : 0;
}

int PainterCanvas::resolutionY() const
{
    const QPaintDevice *d = m_current ? m_current : metricDevice();
    return d ? d->logicalDpiY() : 0;
}

QSize PainterCanvas::paperSize() const
{
    if (!m_paged)
        return Canvas::paperSize();
    // Letter's 8.5 x 11 inches at 300 dpi give 2550 x 3300 units.
    const QRectF paper = m_paged->pageLayout().fullRect(QPageLayout::Inch);
    return {qRound(paper.width() * resolutionX()), qRound(paper.height() * resolutionY())};
}

int PainterCanvas::textWidth(const QString &text)
{
    QPaintDevice *d = m_current ? m_current : metricDevice();
    // Measured on the device so widths follow its resolution and match what textOut draws there.
    return QFontMetrics(toQFont(m_font), d).horizontalAdvance(text);
}

int PainterCanvas::textHeight(const QString &)
{
    QPaintDevice *d = m_current ? m_current : metricDevice();
    // The text is ignored: the line height depends only on the font and the device.
    return QFontMetrics(toQFont(m_font), d).height();
}

void PainterCanvas::textOut(int x, int y, const QString &text)
{
    requireActive("textOut");
    const QFont f = toQFont(m_font);
    m_painter.setFont(f);
    const QFontMetrics fm(f, m_current);
    // The cell is the text's advance by the line height, filled before the text so the glyphs lie
    // on top.
    if (m_brush.style == BrushStyle::Solid)
        m_painter.fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), m_brush.color);
    // drawText draws with the painter's pen, so the font colour is set as the pen; lineTo and
    // rectangle set their own pen each time.
    m_painter.setPen(QPen(m_font.color));
    // drawText places the baseline, so the ascent is added to put the cell's top at y: y = 100
    // with ascent 30 draws at baseline 130.
    m_painter.drawText(QPoint(x, y + fm.ascent()), text);
}

void PainterCanvas::moveTo(int x, int y)
{
    // Only stores the point, so it also works outside a document.
    m_penPos = QPoint(x, y);
}

void PainterCanvas::lineTo(int x, int y)
{
    requireActive("lineTo");
    m_painter.setPen(toQPen(m_pen));
    m_painter.drawLine(m_penPos, QPoint(x, y));
    m_penPos = QPoint(x, y);
}

void PainterCanvas::rectangle(int x1, int y1, int x2, int y2)
{
    requireActive("rectangle");
    // Corners may come in any order; (10, 10, 20, 15) gives a QRect from (10, 10) to (19, 14), 10
    // wide and 5 high, leaving out the right and bottom edges.
    const QRect r = QRect(QPoint(qMin(x1, x2), qMin(y1, y2)), QPoint(qMax(x1, x2) - 1, qMax(y1, y2) - 1));
    if (m_brush.style == BrushStyle::Solid)
        m_painter.fillRect(r, m_brush.color);
    m_painter.setPen(toQPen(m_pen));
    // The fill was done above, so drawRect must outline only.
    m_painter.setBrush(Qt::NoBrush);
    if (m_pen.style != PenStyle::Clear)
        m_painter.drawRect(QRectF(r.x(), r.y(), r.width() - 1, r.height() - 1));
}

void PainterCanvas::fillRect(const QRect &rect)
{
    requireActive("fillRect");
    // With a clear brush nothing is filled at all.
    if (m_brush.style == BrushStyle::Solid)
        m_painter.fillRect(rect.normalized(), m_brush.color);
}

void PainterCanvas::stretchDraw(const QRect &rect, const QImage &image)
{
    requireActive("stretchDraw");
    // A null picture or a rectangle with no area draws nothing and raises no error.
    if (image.isNull() || rect.width() <= 0 || rect.height() <= 0)
        return;
    m_painter.drawImage(rect, image);
}

// ---------------------------------------------------------------------------------------------------------------

ImageCanvas::ImageCanvas(QSize pageSize, int dotsPerInch) : m_size(pageSize), m_dpi(dotsPerInch)
{
    m_metric = QImage(1, 1, QImage::Format_RGB32);
    // Dots per metre from dots per inch, an inch being 0.0254 m: 300 dpi gives 11811.
    const int dpm = qRound(m_dpi / 0.0254);
    m_metric.setDotsPerMeterX(dpm);
    m_metric.setDotsPerMeterY(dpm);
}

ImageCanvas::~ImageCanvas()
{
    if (m_painter.isActive())
        m_painter.end();
}

QImage ImageCanvas::blankPage() const
{
    QImage page(m_size, QImage::Format_RGB32);
    const int dpm = qRound(m_dpi / 0.0254);
    page.setDotsPerMeterX(dpm);
    page.setDotsPerMeterY(dpm);
    // Each page starts white, the background that RGB32 pages are saved with.
    page.fill(Qt::white);
    return page;
}

QPaintDevice *ImageCanvas::startDocument(const QString &)
{
    // Pages of the previous document are dropped only here, when the next one begins.
    m_pages.clear();
    m_drawing = blankPage();
    return &m_drawing;
}

QPaintDevice *ImageCanvas::startNextPage()
{
    // newPage has already ended the painter, so the finished page can be stored and m_drawing
    // replaced.
    m_pages << m_drawing;
    m_drawing = blankPage();
    return &m_drawing;
}

void ImageCanvas::finishDocument(bool aborted)
{
    // An aborted document's page in progress is discarded; pages finished earlier stay until the
    // next startDocument.
    if (!aborted)
        m_pages << m_drawing;
    m_drawing = QImage();
}

QPaintDevice *ImageCanvas::metricDevice() const
{
    // The hook returns a non-const device from a const method, hence the cast.
    return const_cast<QImage *>(&m_metric);
}

} // namespace qvn::print
