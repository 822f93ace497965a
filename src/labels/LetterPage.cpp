// A letter laid out on a canvas page: words in their own fonts, broken into lines by the canvas's own metric, so
// that what is drawn fits the page of the printer, the PDF file or the recording canvas alike.

#include "labels/LetterMerge.h"

#include "platform/print/Canvas.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

#include <cmath>

using qvn::print::Canvas;
using qvn::print::CanvasFont;

namespace {

constexpr double kScreenDpi = 96;
constexpr int kTabStopPixels = 48; // the editor's tab stops: every half inch
constexpr int kBulletPixels = 24;  // the text of a bulleted paragraph stands this far right of its bullet

// A piece of a line: a word with the blanks after it, a tab or a line break.
struct Piece {
    enum Kind { Word, Tab, Break } kind = Word;
    QString text;
    CanvasFont font;
};

struct Placed {
    int x = 0;
    QString text;
    CanvasFont font;
};

class LetterLayout {
public:
    LetterLayout(Canvas &canvas, const QFont &defaultFont) : m_canvas(canvas), m_default(defaultFont) {}

    void block(const QTextBlock &block);

private:
    int toX(double px) const { return int(std::lround(px * m_canvas.resolutionX() / kScreenDpi)); }
    int toY(double px) const { return int(std::lround(px * m_canvas.resolutionY() / kScreenDpi)); }
    CanvasFont fontOf(const QTextCharFormat &f) const;
    int width(const QString &text, const CanvasFont &font);
    int height(const CanvasFont &font);
    void flush(QList<Placed> &line, int lineHeight, int right, Qt::Alignment alignment, bool lastLine);
    void room(int height);

    Canvas &m_canvas;
    QFont m_default;
    int m_y = 0;
};

CanvasFont LetterLayout::fontOf(const QTextCharFormat &f) const
{
    CanvasFont c;
    const QStringList families = f.hasProperty(QTextFormat::FontFamilies) ? f.fontFamilies().toStringList()
                                                                          : QStringList();
    c.name = families.isEmpty() ? m_default.family() : families.first();
    const double points = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : m_default.pointSizeF();
    c.size = qMax(1, int(std::lround(points > 0 ? points : 10)));
    c.bold = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() >= QFont::Bold : m_default.bold();
    c.italic = f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : m_default.italic();
    c.underline = f.fontUnderline();
    c.strikeOut = f.fontStrikeOut();
    c.color = f.foreground().style() != Qt::NoBrush ? f.foreground().color() : QColor(Qt::black);
    return c;
}

int LetterLayout::width(const QString &text, const CanvasFont &font)
{
    m_canvas.setFont(font);
    return m_canvas.textWidth(text);
}

int LetterLayout::height(const CanvasFont &font)
{
    m_canvas.setFont(font);
    return m_canvas.textHeight(QStringLiteral("Xg"));
}

// Starts a new page when a line of that height no longer fits on this one (a page always takes its first line).
void LetterLayout::room(int h)
{
    if (m_y > 0 && m_y + h > m_canvas.pageHeight()) {
        m_canvas.newPage();
        m_y = 0;
    }
}

// Draws the line; right and centred lines move by the room left after the last word's blanks are taken off, and
// a justified line that is not a paragraph's last spreads that room over its gaps.
void LetterLayout::flush(QList<Placed> &line, int lineHeight, int right, Qt::Alignment alignment, bool lastLine)
{
    room(lineHeight);
    int spare = 0;
    if (!line.isEmpty()) {
        const Placed &last = line.last();
        spare = qMax(0, right - last.x - width(last.text.trimmed(), last.font));
    }
    const bool justify = (alignment & Qt::AlignJustify) && !lastLine && line.size() > 1;
    int shift = 0;
    if (alignment & Qt::AlignHCenter)
        shift = spare / 2;
    else if (alignment & Qt::AlignRight)
        shift = spare;
    for (qsizetype k = 0; k < line.size(); ++k) {
        const Placed &p = line.at(k);
        if (p.text.trimmed().isEmpty())
            continue;
        const int extra = justify ? int(spare * k / (line.size() - 1)) : 0;
        m_canvas.setFont(p.font);
        m_canvas.textOut(p.x + shift + extra, m_y, p.text);
    }
    m_y += lineHeight;
    line.clear();
}

void LetterLayout::block(const QTextBlock &block)
{
    const QTextBlockFormat bf = block.blockFormat();
    const bool bullet = block.textList() != nullptr;
    const int pageRight = m_canvas.pageWidth();
    const int left = toX(bf.leftMargin() + (bullet ? kBulletPixels : 0));
    const int right = qMax(left + 1, pageRight - toX(bf.rightMargin()));
    const int firstLeft = qBound(0, left + toX(bf.textIndent()), right - 1);
    const Qt::Alignment alignment = bf.alignment();

    QList<Piece> pieces;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (!frag.isValid())
            continue;
        const CanvasFont font = fontOf(frag.charFormat());
        const QString text = frag.text();
        QString word;
        auto push = [&] {
            if (!word.isEmpty())
                pieces << Piece{Piece::Word, word, font};
            word.clear();
        };
        for (QChar ch : text) {
            if (ch == QLatin1Char('\t')) {
                push();
                pieces << Piece{Piece::Tab, QString(), font};
            } else if (ch == QChar::LineSeparator) {
                push();
                pieces << Piece{Piece::Break, QString(), font};
            } else {
                if (ch != QLatin1Char(' ') && !word.isEmpty() && word.endsWith(QLatin1Char(' ')))
                    push();
                word += ch;
            }
        }
        push();
    }
    const CanvasFont blockFont = fontOf(block.charFormat());

    m_y += toY(bf.topMargin());
    QList<Placed> line;
    int x = firstLeft;
    int lineHeight = height(blockFont);
    if (bullet) {
        room(lineHeight);
        m_canvas.setFont(pieces.isEmpty() ? blockFont : pieces.first().font);
        m_canvas.textOut(qMax(0, left - toX(kBulletPixels) + toX(6)), m_y, QString(QChar(0x2022)));
    }
    auto newLine = [&](bool lastLine) {
        flush(line, lineHeight, right, alignment, lastLine);
        x = left;
        lineHeight = height(blockFont);
    };
    for (const Piece &p : pieces) {
        if (p.kind == Piece::Break) {
            lineHeight = qMax(lineHeight, height(p.font));
            newLine(true);
            continue;
        }
        if (p.kind == Piece::Tab) {
            const int stop = toX(kTabStopPixels);
            const int next = ((x / stop) + 1) * stop;
            if (next >= right && !line.isEmpty())
                newLine(false);
            else
                x = next;
            continue;
        }
        QString text = p.text;
        int w = width(text.trimmed(), p.font);
        if (x + w > right && !line.isEmpty())
            newLine(false);
        // A word wider than the whole line is broken between characters.
        while (x + w > right && text.size() > 1) {
            int n = int(text.size()) - 1;
            while (n > 1 && x + width(text.left(n), p.font) > right)
                --n;
            line << Placed{x, text.left(n), p.font};
            lineHeight = qMax(lineHeight, height(p.font));
            newLine(false);
            text = text.mid(n);
            w = width(text.trimmed(), p.font);
        }
        line << Placed{x, text, p.font};
        lineHeight = qMax(lineHeight, height(p.font));
        x += width(text, p.font);
    }
    flush(line, lineHeight, right, alignment, true);
    m_y += toY(bf.bottomMargin());
}

} // namespace

void DrawLetter(Canvas &canvas, const QTextDocument &letter, const QString &title)
{
    canvas.beginDoc(title);
    qvn::print::CanvasBrush clear;
    clear.style = qvn::print::BrushStyle::Clear;
    canvas.setBrush(clear);
    LetterLayout layout(canvas, letter.defaultFont());
    for (QTextBlock b = letter.begin(); b.isValid(); b = b.next())
        layout.block(b);
    canvas.endDoc();
}
