/*
 * Turns runs of formatted text into an RTF document. RtfFromRuns first gathers the distinct fonts
 * and colours into the two tables, then writes each run's text after a \plain reset and its format
 * words, but only where the format changes. RtfRunsFromDocument walks a text document's blocks and
 * fragments into runs, using the document's default font and the given colour for whatever a
 * fragment leaves unset. RtfFromDocument simply chains the two.
 */
#include "platform/files/RtfWriter.h"

#include "platform/files/Windows1252.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

namespace qvn {

namespace {

QByteArray hexByte(unsigned char b)
{
    // Lowercase hex digits, so a byte of 0xE9 is written as \'e9.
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
                // A "?" from the lookup means the code page has no byte for the character, so a
                // literal "?" is the fallback; any other byte goes out as \'hh.
                out += (b == '?') ? QByteArray("?") : hexByte(static_cast<unsigned char>(b));
            }
        }
    }
    return out;
}

QByteArray RtfFromRuns(const QList<RtfRun> &runs)
{
    QStringList fonts;
    QList<QRgb> colors;
    for (const RtfRun &r : runs) {
        if (!fonts.contains(r.format.fontName))
            fonts << r.format.fontName;
        // Alpha is masked off, so colours with the same RGB share one table entry.
        const QRgb c = r.format.color.rgb() & 0xFFFFFF;
        if (!colors.contains(c))
            colors << c;
    }
    // Keeps \f0 in the font table even when there are no runs.
    if (fonts.isEmpty())
        fonts << RtfCharFormat().fontName;

    QByteArray out("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl");
    for (int i = 0; i < fonts.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 " + RtfEscape(fonts.at(i)) + ";}";
    // The leading ";" is an empty entry 0, so the runs' colours are numbered from 1, hence the +1
    // after indexOf.
    out += "}\n{\\colortbl ;";
    for (QRgb c : colors)
        out += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) + "\\blue" +
               QByteArray::number(qBlue(c)) + ';';
    out += "}\n";

    bool first = true;
    RtfCharFormat current;
    for (const RtfRun &r : runs) {
        // An empty run writes no format words at all.
        if (r.text.isEmpty())
            continue;
        if (first || !(r.format == current)) {
            const RtfCharFormat &f = r.format;
            // \plain clears every style first, so only the styles that are on need a word. \fs is
            // in half points: 10.5 pt becomes \fs21, and qMax stops a tiny size from rounding to
            // \fs0.
            out += "\\plain\\f" + QByteArray::number(fonts.indexOf(f.fontName)) + "\\fs" +
                   QByteArray::number(qMax(1, qRound(f.pointSize * 2))) + "\\cf" +
                   QByteArray::number(colors.indexOf(f.color.rgb() & 0xFFFFFF) + 1);
            if (f.bold)
                out += "\\b";
            if (f.italic)
                out += "\\i";
            if (f.underline)
                out += "\\ul";
            if (f.strikeOut)
                out += "\\strike";
            // The space ends the last control word, so text starting with a letter or digit is not
            // read as part of it.
            out += ' ';
            current = f;
            first = false;
        }
        out += RtfEscape(r.text);
    }
    out += "}\n";
    return out;
}

QByteArray RtfFromPlainText(const QString &text, const RtfCharFormat &format)
{
    // A "\n" in the text becomes \par when RtfEscape writes it.
    return RtfFromRuns({RtfRun{text, format}});
}

QList<RtfRun> RtfRunsFromDocument(const QTextDocument &document, const QColor &defaultColor)
{
    const QFont base = document.defaultFont();
    QList<RtfRun> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin()) {
            // A paragraph break needs a run to carry it; when the first block was empty, a run in
            // the default font and colour is made for the "\n".
            if (runs.isEmpty()) {
                RtfRun r;
                r.format.fontName = base.family();
                // pointSizeF is not positive when the font size is set in pixels, so 10 points
                // stands in.
                r.format.pointSize = base.pointSizeF() > 0 ? base.pointSizeF() : 10;
                r.format.color = defaultColor;
                runs << r;
            }
            runs.last().text += QLatin1Char('\n');
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            const QTextCharFormat f = frag.charFormat();
            RtfRun r;
            r.text = frag.text();
            const QStringList families = f.hasProperty(QTextFormat::FontFamilies) ? f.fontFamilies().toStringList()
                                                                                  : QStringList();
            r.format.fontName = families.isEmpty() ? base.family() : families.first();
            r.format.pointSize = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : base.pointSizeF();
            if (r.format.pointSize <= 0)
                r.format.pointSize = 10;
            // A NoBrush foreground means the fragment sets no colour.
            r.format.color = f.foreground().style() != Qt::NoBrush ? f.foreground().color() : defaultColor;
            r.format.bold = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() >= QFont::Bold : base.bold();
            r.format.italic = f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : base.italic();
            r.format.underline = f.hasProperty(QTextFormat::TextUnderlineStyle) ||
                                         f.hasProperty(QTextFormat::FontUnderline)
                                     ? f.fontUnderline()
                                     : base.underline();
            r.format.strikeOut = f.hasProperty(QTextFormat::FontStrikeOut) ? f.fontStrikeOut() : base.strikeOut();
            // Neighbouring fragments with equal formats become one run, so RtfFromRuns writes
            // their format words once.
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
    return RtfFromRuns(RtfRunsFromDocument(document, defaultColor));
}

} // namespace qvn
