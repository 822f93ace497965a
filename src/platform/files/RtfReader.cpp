// The rich text reader: one pass over the bytes with an explicit stack of group states, never recursion, so a file
// of any shape costs at most its length in steps and kRtfMaxDepth states in memory.

#include "platform/files/Rtf.h"
#include "platform/files/TextFile.h"

#include "platform/files/Windows1252.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <optional>

namespace qvn {

namespace {

// What a group is read for: text of the document, a table the reader keeps, or nothing.
enum class Destination { Text, FontTable, ColorTable, Skip };

struct GroupState {
    Destination destination = Destination::Text;
    RtfCharFormat format;
    int fontNumber = 0;
    bool colorSet = false;      // \cf named a colour of the table (else the default black)
    int unicodeSkip = 1;        // \ucN: characters standing in for each \uN
    bool inBulletWords = false; // inside a \pn group, whose words describe the paragraph's bullet
};

constexpr int kMaxParameter = 1 << 24;

// Words that open a group whose contents are not text of the letter.
bool skippedDestination(const QByteArray &word)
{
    static const char *const words[] = {"stylesheet",   "info",
                                        "pict",         "object",
                                        "objdata",      "fldinst",
                                        "header",       "headerl",
                                        "headerr",      "headerf",
                                        "footer",       "footerl",
                                        "footerr",      "footerf",
                                        "footnote",     "annotation",
                                        "bkmkstart",    "bkmkend",
                                        "listtable",    "listoverridetable",
                                        "revtbl",       "rsidtbl",
                                        "generator",    "xmlnstbl",
                                        "themedata",    "colorschememapping",
                                        "latentstyles", "datastore",
                                        "filetbl",      "template",
                                        "shp",          "nonshppict",
                                        "atnid",        "atnauthor",
                                        "pntext",       "listtext",
                                        "xe",           "tc",
                                        "private",      "userprops",
                                        "mmathPr"};
    for (const char *w : words)
        if (word == w)
            return true;
    return false;
}

class Reader {
public:
    explicit Reader(const QByteArray &bytes) : m_in(bytes) {}

    QList<RtfParagraph> read();

private:
    void controlWord(const QByteArray &word, std::optional<int> parameter);
    void text(const QString &t);
    void endParagraph();
    void skipUnicodeFallback();
    bool readControlWord(QByteArray &word, std::optional<int> &parameter);
    void openGroup();
    void closeGroup();

    GroupState &state() { return m_stack.last(); }

    const QByteArray &m_in;
    qsizetype m_pos = 0;
    QList<GroupState> m_stack;
    int m_skippedDepth = 0; // groups beyond kRtfMaxDepth, read past unseen
    bool m_ignorableNext = false;
    bool m_done = false;

    QHash<int, QString> m_fonts;
    QString m_fontName;
    int m_fontEntry = 0;
    QList<std::optional<QColor>> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorTouched = false;

    RtfParagraphFormat m_paragraphFormat;
    RtfParagraph m_paragraph;
    QList<RtfParagraph> m_out;
};

void Reader::text(const QString &t)
{
    GroupState &s = state();
    switch (s.destination) {
    case Destination::Skip: return;
    case Destination::FontTable:
        for (QChar ch : t) {
            if (ch == QLatin1Char(';')) {
                m_fonts.insert(m_fontEntry, m_fontName.trimmed());
                m_fontName.clear();
            } else if (m_fontName.size() < 256 && ch.unicode() >= 0x20 && ch.unicode() != 0x7F) {
                m_fontName += ch;
            }
        }
        return;
    case Destination::ColorTable:
        for (QChar ch : t) {
            if (ch == QLatin1Char(';') && m_colors.size() < 4096) {
                m_colors << (m_colorTouched ? std::optional<QColor>(QColor(m_red, m_green, m_blue)) : std::nullopt);
                m_red = m_green = m_blue = 0;
                m_colorTouched = false;
            }
        }
        return;
    case Destination::Text: break;
    }
    QString clean;
    clean.reserve(t.size());
    for (QChar ch : t) {
        const char16_t u = ch.unicode();
        // Controls, and the characters a text document takes for its own structure, are no text of a letter.
        if (u == u'\t' || u == 0x2028 ||
            (u >= 0x20 && u != 0x7F && u != 0x2029 && u != 0xFFFC && u != 0xFDD0 && u != 0xFDD1))
            clean += ch;
    }
    if (clean.isEmpty())
        return;
    QList<RtfRun> &runs = m_paragraph.runs;
    if (!runs.isEmpty() && runs.last().format == s.format)
        runs.last().text += clean;
    else
        runs << RtfRun{clean, s.format};
}

void Reader::endParagraph()
{
    m_paragraph.format = m_paragraphFormat;
    m_out << m_paragraph;
    m_paragraph = RtfParagraph();
}

int clampTwips(std::optional<int> p)
{
    return qBound(-31680, p.value_or(0), 31680);
}

void Reader::controlWord(const QByteArray &word, std::optional<int> p)
{
    GroupState &s = state();
    const bool ignorable = m_ignorableNext;
    m_ignorableNext = false;

    if (word == "fonttbl") {
        s.destination = Destination::FontTable;
        return;
    }
    if (word == "colortbl") {
        s.destination = Destination::ColorTable;
        return;
    }
    // Bullets: the rendered bullet of a paragraph, and the words that make a paragraph a bulleted one.
    if (word == "pntext" || word == "listtext") {
        m_paragraphFormat.bullet = true;
        s.destination = Destination::Skip;
        return;
    }
    if (word == "pn") {
        s.destination = Destination::Skip;
        s.inBulletWords = true;
        return;
    }
    if ((word == "pnlvlblt" || word == "pnlvlbody") && (s.inBulletWords || s.destination == Destination::Text)) {
        m_paragraphFormat.bullet = true;
        return;
    }
    if (word == "ls" && p.value_or(0) > 0 && s.destination == Destination::Text) {
        m_paragraphFormat.bullet = true;
        return;
    }
    if (word == "fldrslt")
        return; // a field's result is text of the letter, also when marked ignorable
    if (skippedDestination(word)) {
        s.destination = Destination::Skip;
        return;
    }
    if (s.destination == Destination::FontTable) {
        if (word == "f")
            m_fontEntry = p.value_or(0);
        return;
    }
    if (s.destination == Destination::ColorTable) {
        const int v = qBound(0, p.value_or(0), 255);
        if (word == "red")
            m_red = v, m_colorTouched = true;
        else if (word == "green")
            m_green = v, m_colorTouched = true;
        else if (word == "blue")
            m_blue = v, m_colorTouched = true;
        return;
    }
    if (s.destination == Destination::Skip)
        return;

    const bool on = !p.has_value() || *p != 0;
    if (word == "par") {
        endParagraph();
    } else if (word == "line") {
        text(QString(QChar(0x2028)));
    } else if (word == "tab") {
        text(QStringLiteral("\t"));
    } else if (word == "plain") {
        s.format = RtfCharFormat();
        s.format.fontName = m_fonts.value(0, s.format.fontName);
        s.format.pointSize = 12;
    } else if (word == "f") {
        s.fontNumber = p.value_or(0);
        s.format.fontName = m_fonts.value(s.fontNumber, s.format.fontName);
    } else if (word == "fs") {
        s.format.pointSize = qBound(1, p.value_or(24), 3276) / 2.0;
    } else if (word == "b") {
        s.format.bold = on;
    } else if (word == "i") {
        s.format.italic = on;
    } else if (word == "ul") {
        s.format.underline = on;
    } else if (word == "ulnone") {
        s.format.underline = false;
    } else if (word == "strike") {
        s.format.strikeOut = on;
    } else if (word == "cf") {
        const int n = p.value_or(0);
        s.format.color = (n > 0 && n < m_colors.size() && m_colors.at(n)) ? *m_colors.at(n) : QColor(Qt::black);
    } else if (word == "pard") {
        m_paragraphFormat = RtfParagraphFormat();
    } else if (word == "ql") {
        m_paragraphFormat.alignment = RtfAlignment::Left;
    } else if (word == "qr") {
        m_paragraphFormat.alignment = RtfAlignment::Right;
    } else if (word == "qc") {
        m_paragraphFormat.alignment = RtfAlignment::Center;
    } else if (word == "qj") {
        m_paragraphFormat.alignment = RtfAlignment::Justify;
    } else if (word == "fi") {
        m_paragraphFormat.firstIndent = clampTwips(p);
    } else if (word == "li") {
        m_paragraphFormat.leftIndent = clampTwips(p);
    } else if (word == "ri") {
        m_paragraphFormat.rightIndent = clampTwips(p);
    } else if (word == "sb") {
        m_paragraphFormat.spaceBefore = qMax(0, clampTwips(p));
    } else if (word == "sa") {
        m_paragraphFormat.spaceAfter = qMax(0, clampTwips(p));
    } else if (word == "uc") {
        s.unicodeSkip = qBound(0, p.value_or(1), 8);
    } else if (word == "u") {
        int v = p.value_or(0);
        if (v < 0)
            v += 65536;
        if (v > 0 && v < 65536)
            text(QString(QChar(char16_t(v))));
        skipUnicodeFallback();
    } else if (word == "bullet") {
        text(QString(QChar(0x2022)));
    } else if (word == "emdash") {
        text(QString(QChar(0x2014)));
    } else if (word == "endash") {
        text(QString(QChar(0x2013)));
    } else if (word == "lquote") {
        text(QString(QChar(0x2018)));
    } else if (word == "rquote") {
        text(QString(QChar(0x2019)));
    } else if (word == "ldblquote") {
        text(QString(QChar(0x201C)));
    } else if (word == "rdblquote") {
        text(QString(QChar(0x201D)));
    } else if (word == "bin") {
        // Binary data is never text: step over it whole (what is left of the input at most).
        const qsizetype n = qBound(qsizetype(0), qsizetype(p.value_or(0)), m_in.size() - m_pos);
        m_pos += n;
    } else if (ignorable) {
        // An ignorable destination this reader does not know: its whole group is skipped.
        s.destination = Destination::Skip;
    }
}

// Steps over the characters that stand in for a \uN for readers without Unicode: a byte, a \'hh or a control
// word each, never past a brace.
void Reader::skipUnicodeFallback()
{
    for (int k = state().unicodeSkip; k > 0 && m_pos < m_in.size(); --k) {
        const char c = m_in.at(m_pos);
        if (c == '{' || c == '}')
            return;
        if (c == '\\') {
            if (m_pos + 1 < m_in.size() && m_in.at(m_pos + 1) == '\'') {
                m_pos = qMin(m_in.size(), m_pos + 4);
            } else {
                QByteArray word;
                std::optional<int> parameter;
                ++m_pos;
                if (!readControlWord(word, parameter) && m_pos < m_in.size())
                    ++m_pos; // a control symbol
            }
        } else if (c == '\r' || c == '\n') {
            ++k, ++m_pos; // line ends are not characters of the text
        } else {
            ++m_pos;
        }
    }
}

// Reads a control word after its backslash: letters, an optional signed number, and the blank that ends it.
// Returns false (nothing read) when no letter follows.
bool Reader::readControlWord(QByteArray &word, std::optional<int> &parameter)
{
    const qsizetype start = m_pos;
    while (m_pos < m_in.size() && m_pos - start < 32 && std::isalpha(static_cast<unsigned char>(m_in.at(m_pos))))
        ++m_pos;
    if (m_pos == start)
        return false;
    word = m_in.mid(start, m_pos - start);
    while (m_pos < m_in.size() && std::isalpha(static_cast<unsigned char>(m_in.at(m_pos))))
        ++m_pos; // an overlong word is cut, its tail is no text
    bool negative = false;
    if (m_pos < m_in.size() && m_in.at(m_pos) == '-') {
        negative = true;
        ++m_pos;
    }
    if (m_pos < m_in.size() && std::isdigit(static_cast<unsigned char>(m_in.at(m_pos)))) {
        qint64 v = 0;
        while (m_pos < m_in.size() && std::isdigit(static_cast<unsigned char>(m_in.at(m_pos)))) {
            v = qMin<qint64>(v * 10 + (m_in.at(m_pos) - '0'), kMaxParameter);
            ++m_pos;
        }
        parameter = int(negative ? -v : v);
    }
    if (m_pos < m_in.size() && m_in.at(m_pos) == ' ')
        ++m_pos;
    return true;
}

void Reader::openGroup()
{
    if (m_skippedDepth > 0 || m_stack.size() >= kRtfMaxDepth) {
        ++m_skippedDepth;
        return;
    }
    GroupState inner = state();
    m_stack << inner;
}

void Reader::closeGroup()
{
    if (m_skippedDepth > 0) {
        --m_skippedDepth;
        return;
    }
    if (m_stack.size() <= 2) {
        m_done = true; // the document's own group ends here
        return;
    }
    const Destination closed = state().destination;
    m_stack.removeLast();
    if (closed == Destination::FontTable && !m_fontName.trimmed().isEmpty()) {
        m_fonts.insert(m_fontEntry, m_fontName.trimmed());
        m_fontName.clear();
    }
}

QList<RtfParagraph> Reader::read()
{
    // The bottom state stands outside the document's group, so a stray closing brace never empties the stack.
    GroupState base;
    base.format.fontName = QStringLiteral("Arial");
    base.format.pointSize = 12;
    m_stack << base;

    qsizetype start = 0;
    while (start < m_in.size() && std::isspace(static_cast<unsigned char>(m_in.at(start))))
        ++start;
    m_pos = start;
    if (m_pos < m_in.size() && m_in.at(m_pos) == '{') {
        ++m_pos;
        m_stack << base;
    }

    QByteArray pending; // 8-bit text waiting to be decoded, so runs are joined in one step
    auto flush = [&] {
        if (!pending.isEmpty())
            text(fromWindows1252(pending));
        pending.clear();
    };
    while (!m_done && m_pos < m_in.size()) {
        const char c = m_in.at(m_pos);
        if (c == '{' || c == '}') {
            flush();
            ++m_pos;
            m_ignorableNext = false;
            if (c == '{')
                openGroup();
            else
                closeGroup();
            continue;
        }
        if (m_skippedDepth > 0) {
            if (c == '\\' && m_pos + 1 < m_in.size())
                ++m_pos; // an escaped brace inside a skipped group is no brace
            ++m_pos;
            continue;
        }
        if (c == '\r' || c == '\n') {
            ++m_pos;
            continue;
        }
        if (c != '\\') {
            pending += c;
            ++m_pos;
            continue;
        }
        ++m_pos;
        if (m_pos >= m_in.size())
            break;
        const char next = m_in.at(m_pos);
        if (next == '\'') {
            // A byte in hex; a cut or broken one gives nothing.
            const QByteArray hex = m_in.mid(m_pos + 1, 2);
            m_pos = qMin(m_in.size(), m_pos + 3);
            bool ok = false;
            const int b = hex.size() == 2 ? hex.toInt(&ok, 16) : -1;
            if (ok && b >= 0)
                pending += char(b);
            continue;
        }
        QByteArray word;
        std::optional<int> parameter;
        if (readControlWord(word, parameter)) {
            flush();
            controlWord(word, parameter);
            continue;
        }
        ++m_pos;
        switch (next) {
        case '\\':
        case '{':
        case '}': pending += next; break;
        case '~': pending += '\xA0'; break;
        case '_': pending += '-'; break;
        case '*':
            flush();
            m_ignorableNext = true;
            break;
        case '\r':
        case '\n':
            flush();
            controlWord("par", std::nullopt);
            break;
        default: break; // \- (optional hyphen), \: and the rest show nothing
        }
    }
    flush();
    // The text after the last \par is the last paragraph, also when empty: a letter ending in an empty line
    // opens as it was saved.
    endParagraph();
    return m_out;
}

} // namespace

QTextListFormat BulletListFormat()
{
    QTextListFormat f;
    f.setStyle(QTextListFormat::ListDisc);
    f.setIndent(1);
    return f;
}

bool IsRtf(const QByteArray &bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes.at(i))))
        ++i;
    return bytes.mid(i, 5) == "{\\rtf";
}

QList<RtfParagraph> ReadRtf(const QByteArray &bytes)
{
    return Reader(bytes.left(kRtfMaxBytes)).read();
}

void RtfToDocument(const QList<RtfParagraph> &paragraphs, QTextDocument &document)
{
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    QTextList *list = nullptr;
    for (qsizetype k = 0; k < paragraphs.size(); ++k) {
        const RtfParagraph &p = paragraphs.at(k);
        QTextBlockFormat bf;
        switch (p.format.alignment) {
        case RtfAlignment::Left: bf.setAlignment(Qt::AlignLeft); break;
        case RtfAlignment::Right: bf.setAlignment(Qt::AlignRight); break;
        case RtfAlignment::Center: bf.setAlignment(Qt::AlignHCenter); break;
        case RtfAlignment::Justify: bf.setAlignment(Qt::AlignJustify); break;
        }
        // Twips to the document's unit, screen pixels at 96 dpi.
        bf.setTextIndent(p.format.firstIndent / 15.0);
        bf.setLeftMargin(p.format.leftIndent / 15.0);
        bf.setRightMargin(p.format.rightIndent / 15.0);
        bf.setTopMargin(p.format.spaceBefore / 15.0);
        bf.setBottomMargin(p.format.spaceAfter / 15.0);
        QTextCharFormat blockChars;
        if (!p.runs.isEmpty()) {
            const RtfCharFormat &f = p.runs.first().format;
            blockChars.setFontFamilies(QStringList{f.fontName});
            blockChars.setFontPointSize(f.pointSize);
        }
        if (k == 0)
            cursor.setBlockFormat(bf);
        else
            cursor.insertBlock(bf, blockChars);
        if (p.format.bullet) {
            if (list)
                list->add(cursor.block());
            else
                list = cursor.createList(BulletListFormat());
        } else {
            list = nullptr;
        }
        for (const RtfRun &r : p.runs) {
            QTextCharFormat cf;
            cf.setFontFamilies(QStringList{r.format.fontName});
            cf.setFontPointSize(r.format.pointSize);
            cf.setFontWeight(r.format.bold ? QFont::Bold : QFont::Normal);
            cf.setFontItalic(r.format.italic);
            cf.setFontUnderline(r.format.underline);
            cf.setFontStrikeOut(r.format.strikeOut);
            cf.setForeground(r.format.color);
            cursor.insertText(r.text, cf);
        }
    }
    cursor.endEditBlock();
}

void LoadRichOrPlainText(const QByteArray &bytes, QTextDocument &document)
{
    if (IsRtf(bytes)) {
        RtfToDocument(ReadRtf(bytes), document);
        return;
    }
    QString text = decodeText(bytes);
    text.remove(QLatin1Char('\r'));
    document.setPlainText(text);
}

} // namespace qvn
