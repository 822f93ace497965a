/*
 * Records each Canvas call as a CanvasOp and draws nothing; makeOp stamps every op with the
 * current page, font, pen and brush. beginDoc, newPage, endDoc and abortDoc keep the page number,
 * and moveTo and lineTo keep the pen position. The ops pile up in order until clear(). They can be
 * queried by kind, text or page, or replayed onto another canvas.
 */
#include "platform/print/RecordingCanvas.h"

namespace qvn::print {

RecordingCanvas::RecordingCanvas(int pageWidth, int pageHeight, int resolutionX, int resolutionY)
    : m_width(pageWidth), m_height(pageHeight), m_resX(resolutionX), m_resY(resolutionY)
{
    // Null metrics select the defaults, so both metric functors are always callable after
    // construction.
    setTextMetric(nullptr, nullptr);
}

void RecordingCanvas::setTextMetric(WidthMetric width, HeightMetric height)
{
    // Default width is characters times font size: "abc" at size 10 measures 30 units.
    m_widthMetric = width ? std::move(width) : WidthMetric([](const QString &text, const CanvasFont &f) {
        return int(text.size()) * f.size;
    });
    // Default line height is twice the font size, whatever the text: size 10 gives 20.
    m_heightMetric = height ? std::move(height) : HeightMetric([](const CanvasFont &f) { return 2 * f.size; });
}

CanvasOp RecordingCanvas::makeOp(CanvasOp::Kind kind) const
{
    CanvasOp op;
    op.kind = kind;
    op.page = m_page;
    op.font = m_font;
    op.pen = m_pen;
    op.brush = m_brush;
    return op;
}

void RecordingCanvas::beginDoc(const QString &title)
{
    // Starting a document resets the page to 1 and the pen to the origin but keeps earlier ops;
    // only clear() drops them.
    m_page = 1;
    m_penPos = QPoint();
    CanvasOp op = makeOp(CanvasOp::BeginDoc);
    op.text = title;
    m_ops << op;
}

void RecordingCanvas::newPage()
{
    // The page is counted up before the op is made, so a NewPage op carries the new page's number.
    ++m_page;
    m_ops << makeOp(CanvasOp::NewPage);
}

void RecordingCanvas::endDoc()
{
    m_ops << makeOp(CanvasOp::EndDoc);
    // The EndDoc op still carries the last page; pageNumber() reads 0 afterwards.
    m_page = 0;
}

void RecordingCanvas::abortDoc()
{
    m_ops << makeOp(CanvasOp::AbortDoc);
    m_page = 0;
}

void RecordingCanvas::textOut(int x, int y, const QString &text)
{
    CanvasOp op = makeOp(CanvasOp::TextOut);
    op.to = QPoint(x, y);
    op.text = text;
    m_ops << op;
}

int RecordingCanvas::textWidth(const QString &text)
{
    return m_widthMetric(text, m_font);
}

// The text is ignored; height depends only on the current font.
int RecordingCanvas::textHeight(const QString &)
{
    return m_heightMetric(m_font);
}

void RecordingCanvas::moveTo(int x, int y)
{
    m_penPos = QPoint(x, y);
    CanvasOp op = makeOp(CanvasOp::MoveTo);
    op.to = m_penPos;
    m_ops << op;
}

void RecordingCanvas::lineTo(int x, int y)
{
    CanvasOp op = makeOp(CanvasOp::LineTo);
    // from is the pen position left by the last moveTo or lineTo, or (0, 0) after beginDoc.
    op.from = m_penPos;
    op.to = QPoint(x, y);
    m_penPos = op.to;
    m_ops << op;
}

void RecordingCanvas::rectangle(int x1, int y1, int x2, int y2)
{
    // Unlike lineTo, a rectangle does not move the pen.
    CanvasOp op = makeOp(CanvasOp::Rectangle);
    op.from = QPoint(x1, y1);
    op.to = QPoint(x2, y2);
    m_ops << op;
}

void RecordingCanvas::fillRect(const QRect &rect)
{
    CanvasOp op = makeOp(CanvasOp::FillRect);
    op.rect = rect;
    m_ops << op;
}

void RecordingCanvas::stretchDraw(const QRect &rect, const QImage &image)
{
    CanvasOp op = makeOp(CanvasOp::StretchDraw);
    op.rect = rect;
    op.image = image;
    m_ops << op;
}

QList<CanvasOp> RecordingCanvas::ops(CanvasOp::Kind kind) const
{
    QList<CanvasOp> out;
    for (const CanvasOp &op : m_ops)
        if (op.kind == kind)
            out << op;
    return out;
}

QStringList RecordingCanvas::texts() const
{
    QStringList out;
    for (const CanvasOp &op : m_ops)
        if (op.kind == CanvasOp::TextOut)
            out << op.text;
    return out;
}

QStringList RecordingCanvas::texts(int page) const
{
    QStringList out;
    for (const CanvasOp &op : m_ops)
        if (op.kind == CanvasOp::TextOut && op.page == page)
            out << op.text;
    return out;
}

// The pointer refers into m_ops and holds only until the list is next changed by recording or
// clear().
const CanvasOp *RecordingCanvas::findText(const QString &text) const
{
    for (const CanvasOp &op : m_ops)
        if (op.kind == CanvasOp::TextOut && op.text == text)
            return &op;
    return nullptr;
}

const CanvasOp *RecordingCanvas::findTextContaining(const QString &part) const
{
    for (const CanvasOp &op : m_ops)
        if (op.kind == CanvasOp::TextOut && op.text.contains(part))
            return &op;
    return nullptr;
}

void RecordingCanvas::clear()
{
    m_ops.clear();
}

// Document calls are replayed bare, while each drawing call first gets its recorded font, pen and
// brush. LineTo is replayed from the target's own pen position, which the replayed MoveTo and
// LineTo calls keep in step with op.from.
void RecordingCanvas::replay(Canvas &target) const
{
    for (const CanvasOp &op : m_ops) {
        switch (op.kind) {
        case CanvasOp::BeginDoc: target.beginDoc(op.text); continue;
        case CanvasOp::NewPage: target.newPage(); continue;
        case CanvasOp::EndDoc: target.endDoc(); continue;
        case CanvasOp::AbortDoc: target.abortDoc(); continue;
        default: break;
        }
        target.setFont(op.font);
        target.setPen(op.pen);
        target.setBrush(op.brush);
        switch (op.kind) {
        case CanvasOp::TextOut: target.textOut(op.to.x(), op.to.y(), op.text); break;
        case CanvasOp::MoveTo: target.moveTo(op.to.x(), op.to.y()); break;
        case CanvasOp::LineTo: target.lineTo(op.to.x(), op.to.y()); break;
        case CanvasOp::Rectangle: target.rectangle(op.from.x(), op.from.y(), op.to.x(), op.to.y()); break;
        case CanvasOp::FillRect: target.fillRect(op.rect); break;
        case CanvasOp::StretchDraw: target.stretchDraw(op.rect, op.image); break;
        default: break;
        }
    }
}

} // namespace qvn::print
