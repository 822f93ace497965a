/*
 * Feeds each renderer's document into one continuing target document: beginDoc starts the target's
 * document or a new page on it and restores default drawing state, endDoc only closes the inner
 * document, and finish ends the target's.
 */
#include "platform/print/JoinedCanvas.h"

namespace qvn::print {

void JoinedCanvas::beginDoc(const QString &title)
{
    if (m_inDocument)
        throw CanvasError(QStringLiteral("A document is already being drawn."));
    if (m_target.pageNumber() == 0)
        m_target.beginDoc(title);
    else
        m_target.newPage();
    m_target.setFont(CanvasFont{});
    m_target.setPen(CanvasPen{});
    m_target.setBrush(CanvasBrush{});
    m_target.moveTo(0, 0);
    m_firstPage = m_target.pageNumber();
    m_inDocument = true;
}

void JoinedCanvas::endDoc()
{
    if (!m_inDocument)
        throw CanvasError(QStringLiteral("endDoc called outside a document."));
    m_inDocument = false;
}

void JoinedCanvas::abortDoc()
{
    m_inDocument = false;
    if (m_target.pageNumber() > 0)
        m_target.abortDoc();
}

int JoinedCanvas::pageNumber() const
{
    // A document begun on target page 4 that is now on target page 6 reports page 6 - 4 + 1 = 3.
    return m_inDocument ? m_target.pageNumber() - m_firstPage + 1 : 0;
}

void JoinedCanvas::finish()
{
    m_inDocument = false;
    if (m_target.pageNumber() > 0)
        m_target.endDoc();
}

} // namespace qvn::print
