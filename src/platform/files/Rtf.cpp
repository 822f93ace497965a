#include "platform/files/Rtf.h"

#include "platform/files/Windows1252.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

namespace qvn {

namespace {

// One byte as an RTF \'hh escape with two lowercase hex digits.
QByteArray hexByte(unsigned char b)
{
    static const char digits[] = "0123456789abcdef";
    QByteArray out("\\'");
    out += digits[b >> 4];
    out += digits[b & 0x0F];
    return out;
}

} // namespace

QByteArray RtfEscape(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        const char16_t u = ch.unicode();
        // Backslash and braces are RTF syntax, so each needs a backslash of its own.
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\n') {
            out += "\\par\n";
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u == 0x2028) {
            out += "\\line ";
        } else if (u < 0x20 || u == 0x7F) {
            continue; // carriage returns and other controls have no place in the text
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(int(qint16(u)));
            if (ch.isSurrogate()) {
                out += '?';
            } else {
                const char b = qvn::windows1252Byte(char32_t(u));
                out += (b == '?') ? QByteArray("?") : hexByte(static_cast<unsigned char>(b));
            }
        }
    }
    return out;
}

QString RtfParagraph::text() const
{
    QString t;
    for (const RtfRun &r : runs)
        t += r.text;
    return t;
}

namespace {

QByteArray twips(const char *word, int value)
{
    return QByteArray(word) + QByteArray::number(value);
}

QByteArray paragraphWords(const RtfParagraphFormat &f)
{
    // The bullet's group comes first, so the blank that ends the last word is not taken for text after a brace.
    QByteArray out("\\pard");
    if (f.bullet)
        out += "{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\u8226\\'95}}";
    switch (f.alignment) {
    case RtfAlignment::Left: out += "\\ql"; break;
    case RtfAlignment::Right: out += "\\qr"; break;
    case RtfAlignment::Center: out += "\\qc"; break;
    case RtfAlignment::Justify: out += "\\qj"; break;
    }
    // Zero values are left out, since \pard already sets indents and spacing back to zero.
    if (f.firstIndent)
        out += twips("\\fi", f.firstIndent);
    if (f.leftIndent)
        out += twips("\\li", f.leftIndent);
    if (f.rightIndent)
        out += twips("\\ri", f.rightIndent);
    if (f.spaceBefore)
        out += twips("\\sb", f.spaceBefore);
    if (f.spaceAfter)
        out += twips("\\sa", f.spaceAfter);
    // The trailing blank ends the last control word, so the text after it is not read as part of
    // that word.
    return out + ' ';
}

} // namespace

QByteArray RtfFromParagraphs(const QList<RtfParagraph> &paragraphs)
{
    QStringList fonts;
    QList<QRgb> colors;
    // Fonts and colors are numbered in order of first use; the run writer later finds the same
    // number with indexOf.
    for (const RtfParagraph &p : paragraphs) {
        for (const RtfRun &r : p.runs) {
            if (!fonts.contains(r.format.fontName))
                fonts << r.format.fontName;
            // Alpha is masked off, so colors that differ only in alpha share one table entry.
            const QRgb c = r.format.color.rgb() & 0xFFFFFF;
            if (!colors.contains(c))
                colors << c;
        }
    }
    // With no runs at all, the table still gets one font for \deff0 to name.
    if (fonts.isEmpty())
        fonts << RtfCharFormat().fontName;

    QByteArray out("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl");
    for (int i = 0; i < fonts.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 " + RtfEscape(fonts.at(i)) + ";}";
    // The lone ';' is the color table's empty first entry, the default color, which is why \cf
    // below adds 1 to the list index.
    out += "}\n{\\colortbl ;";
    for (QRgb c : colors)
        out += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) + "\\blue" +
               QByteArray::number(qBlue(c)) + ';';
    out += "}\n";

    bool first = true;
    RtfCharFormat current;
    RtfParagraphFormat currentParagraph;
    for (qsizetype k = 0; k < paragraphs.size(); ++k) {
        const RtfParagraph &p = paragraphs.at(k);
        // \par separates paragraphs, so none follows the last one.
        if (k > 0)
            out += "\\par\n";
        // Paragraph words hold until the next \pard, so only a change (or a bullet, drawn anew each time) writes.
        if (!(p.format == currentParagraph) || p.format.bullet) {
            out += paragraphWords(p.format);
            currentParagraph = p.format;
        }
        if (p.format.bullet)
            out += "{\\pntext\\u8226\\'95\\tab}";
        for (const RtfRun &r : p.runs) {
            // Empty runs are skipped, so they write no format words.
            if (r.text.isEmpty())
                continue;
            // \plain resets all character formatting, so each change writes the whole format
            // rather than a difference; first forces this for the first run even when its format
            // equals a default RtfCharFormat.
            if (first || !(r.format == current)) {
                const RtfCharFormat &f = r.format;
                // \fs is in half-points: 10.5 pt gives 21, held between 1 and 3276.
                out += "\\plain\\f" + QByteArray::number(fonts.indexOf(f.fontName)) + "\\fs" +
                       QByteArray::number(qBound(1, qRound(f.pointSize * 2), 3276)) + "\\cf" +
                       QByteArray::number(colors.indexOf(f.color.rgb() & 0xFFFFFF) + 1);
                if (f.bold)
                    out += "\\b";
                if (f.italic)
                    out += "\\i";
                if (f.underline)
                    out += "\\ul";
                if (f.strikeOut)
                    out += "\\strike";
                out += ' ';
                current = f;
                first = false;
            }
            out += RtfEscape(r.text);
        }
    }
    out += "}\n";
    return out;
}

QByteArray RtfFromRuns(const QList<RtfRun> &runs)
{
    // Starts with one paragraph, and each '\n' inside a run opens a new one whose text keeps the
    // run's format: "a\nb" gives paragraphs "a" and "b", and empty pieces add no run, so "\n\n"
    // gives three empty paragraphs.
    QList<RtfParagraph> paragraphs(1);
    for (const RtfRun &r : runs) {
        const QStringList parts = r.text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                paragraphs.append(RtfParagraph());
            if (!parts.at(i).isEmpty())
                paragraphs.last().runs << RtfRun{parts.at(i), r.format};
        }
    }
    return RtfFromParagraphs(paragraphs);
}

QByteArray RtfFromPlainText(const QString &text, const RtfCharFormat &format)
{
    return RtfFromRuns({RtfRun{text, format}});
}

namespace {

int pixelsToTwips(qreal px)
{
    // One pixel is counted as 15 twips, so a 4-pixel margin gives 60; results are held within
    // ±31680.
    return qBound(-31680, qRound(px * 15), 31680);
}

RtfAlignment alignmentOf(Qt::Alignment a)
{
    // Checked in this order, so when flags mix, center wins, then justify; Trailing counts as
    // right whatever the layout direction.
    if (a & Qt::AlignHCenter)
        return RtfAlignment::Center;
    if (a & Qt::AlignJustify)
        return RtfAlignment::Justify;
    if ((a & Qt::AlignRight) || (a & Qt::AlignTrailing))
        return RtfAlignment::Right;
    return RtfAlignment::Left;
}

RtfCharFormat runFormat(const QTextCharFormat &f, const QFont &base, const QColor &defaultColor)
{
    RtfCharFormat r;
    // Each property falls back to the document's default font when the fragment's format does not
    // set it.
    const QStringList families = f.hasProperty(QTextFormat::FontFamilies) ? f.fontFamilies().toStringList()
                                                                          : QStringList();
    r.fontName = families.isEmpty() ? base.family() : families.first();
    r.pointSize = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : base.pointSizeF();
    // A size of zero or below, as pointSizeF gives for a font set in pixels, becomes 10 points.
    if (r.pointSize <= 0)
        r.pointSize = 10;
    // A foreground with no brush means no color was set, so defaultColor is used.
    r.color = f.foreground().style() != Qt::NoBrush ? f.foreground().color() : defaultColor;
    // Bold means a weight at or above QFont::Bold, so a semibold weight counts as not bold.
    r.bold = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() >= QFont::Bold : base.bold();
    r.italic = f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : base.italic();
    // fontUnderline is read when either underline property is set.
    r.underline = f.hasProperty(QTextFormat::TextUnderlineStyle) || f.hasProperty(QTextFormat::FontUnderline)
                      ? f.fontUnderline()
                      : base.underline();
    r.strikeOut = f.hasProperty(QTextFormat::FontStrikeOut) ? f.fontStrikeOut() : base.strikeOut();
    return r;
}

} // namespace

QList<RtfParagraph> RtfParagraphsFromDocument(const QTextDocument &document, const QColor &defaultColor)
{
    const QFont base = document.defaultFont();
    QList<RtfParagraph> paragraphs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        RtfParagraph p;
        const QTextBlockFormat bf = block.blockFormat();
        p.format.alignment = alignmentOf(bf.alignment());
        p.format.firstIndent = pixelsToTwips(bf.textIndent());
        p.format.leftIndent = pixelsToTwips(bf.leftMargin());
        p.format.rightIndent = pixelsToTwips(bf.rightMargin());
        p.format.spaceBefore = pixelsToTwips(bf.topMargin());
        p.format.spaceAfter = pixelsToTwips(bf.bottomMargin());
        // Membership in any list counts as a bullet, whatever the list's style.
        p.format.bullet = block.textList() != nullptr;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            RtfRun r{frag.text(), runFormat(frag.charFormat(), base, defaultColor)};
            // Neighboring fragments whose RtfCharFormat is equal merge, since their Qt formats may
            // differ only in properties RtfCharFormat does not keep.
            if (!p.runs.isEmpty() && p.runs.last().format == r.format)
                p.runs.last().text += r.text;
            else
                p.runs << r;
        }
        paragraphs << p;
    }
    return paragraphs;
}

QList<RtfRun> RtfRunsFromDocument(const QTextDocument &document, const QColor &defaultColor)
{
    const QFont base = document.defaultFont();
    QList<RtfRun> runs;
    bool firstParagraph = true;
    for (const RtfParagraph &p : RtfParagraphsFromDocument(document, defaultColor)) {
        if (!firstParagraph) {
            // A paragraph break needs a run to hold its '\n'; when every paragraph so far was
            // empty, a run in the document's default format is made for it.
            if (runs.isEmpty()) {
                RtfRun r;
                r.format.fontName = base.family();
                r.format.pointSize = base.pointSizeF() > 0 ? base.pointSizeF() : 10;
                r.format.color = defaultColor;
                runs << r;
            }
            runs.last().text += QLatin1Char('\n');
        }
        firstParagraph = false;
        for (const RtfRun &r : p.runs) {
            // Runs merge across paragraphs when their formats match, so the '\n' ends up inside
            // one run's text.
            if (!runs.isEmpty() && runs.last().format == r.format)
                runs.last().text += r.text;
            else
                runs << r;
        }
    }
    return runs;
}

QByteArray RtfFromDocument(const QTextDocument &document, const QColor &defaultColor)
{
    // Keeps paragraph formats, which RtfFromRuns(RtfRunsFromDocument(...)) loses: it gives every
    // paragraph the default alignment and indents, with no bullets.
    return RtfFromParagraphs(RtfParagraphsFromDocument(document, defaultColor));
}

} // namespace qvn
