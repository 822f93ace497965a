#pragma once
// Rich text files (RTF 1.x, Windows-1252 with Unicode escapes), read and written: the list reports of the text
// viewer and the form letters. Text comes in runs that each carry a font name, a size, a colour and the bold,
// italic, underline and strike-out styles, inside paragraphs with an alignment, indents, spacing and a bullet.
// No pictures, tables, fields or objects: the reader skips them (a field keeps its result text).
//
// What a reader must not miss: a rich text file is outside input. The reader never recurses, bounds the group
// depth and the size it takes, runs and fetches nothing a file names, and loads what it can of a broken file.

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>

class QTextDocument;
class QTextListFormat;

namespace qvn {

struct RtfCharFormat {
    QString fontName = QStringLiteral("Courier New");
    double pointSize = 10; // written in half points
    QColor color = Qt::black;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    friend bool operator==(const RtfCharFormat &, const RtfCharFormat &) = default;
};

// A piece of text in one format. "\n" ends a paragraph, "\t" is a tab, U+2028 a line break inside a paragraph;
// other control characters are left out.
struct RtfRun {
    QString text;
    RtfCharFormat format;

    friend bool operator==(const RtfRun &, const RtfRun &) = default;
};

enum class RtfAlignment { Left, Right, Center, Justify };

// Indents and spacing in twips (a twentieth of a point), as the file holds them: firstIndent is added to
// leftIndent on the paragraph's first line (negative for a hanging first line).
struct RtfParagraphFormat {
    RtfAlignment alignment = RtfAlignment::Left;
    int firstIndent = 0;
    int leftIndent = 0;
    int rightIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    bool bullet = false;

    friend bool operator==(const RtfParagraphFormat &, const RtfParagraphFormat &) = default;
};

// One paragraph; its runs hold no "\n".
struct RtfParagraph {
    RtfParagraphFormat format;
    QList<RtfRun> runs;

    QString text() const;
    friend bool operator==(const RtfParagraph &, const RtfParagraph &) = default;
};

// The text of a run as RTF: "\", "{" and "}" escaped, characters beyond ASCII as \uN (signed 16-bit, one per
// UTF-16 unit) followed by their Windows-1252 byte as \'hh, or "?" where that code page lacks them.
QByteArray RtfEscape(const QString &text);

// A whole RTF document: font and colour tables, then the paragraphs, each format change written once; a
// paragraph in the default format (left, no indents, no spacing, no bullet) writes no paragraph words.
QByteArray RtfFromParagraphs(const QList<RtfParagraph> &paragraphs);
QByteArray RtfFromRuns(const QList<RtfRun> &runs);
QByteArray RtfFromPlainText(const QString &text, const RtfCharFormat &format);

// The paragraphs of a text document: each fragment's own format, where it sets none the document's default font
// and defaultColor; block margins (screen pixels at 96 dpi, 15 twips each) as indents, a block in a list as a
// bulleted paragraph.
QList<RtfParagraph> RtfParagraphsFromDocument(const QTextDocument &document, const QColor &defaultColor);
// The same as runs, paragraphs ended by "\n" (none after the last).
QList<RtfRun> RtfRunsFromDocument(const QTextDocument &document, const QColor &defaultColor);
QByteArray RtfFromDocument(const QTextDocument &document, const QColor &defaultColor);

// What the reader takes: a longer file is refused whole (the caller says so), a deeper group is skipped.
inline constexpr qsizetype kRtfMaxBytes = 32 * 1024 * 1024;
inline constexpr int kRtfMaxDepth = 200;

// Whether the bytes are rich text: they start with "{\rtf" (after blanks).
bool IsRtf(const QByteArray &bytes);

// The paragraphs of rich text. Unknown words, ignorable destinations, pictures, objects, field instructions,
// binary data, headers, footers, footnotes and the document's information are skipped; an unclosed group ends at
// the end of the input, text after the outermost group is ignored. Runs of equal format are joined. A file
// without text gives one empty paragraph.
QList<RtfParagraph> ReadRtf(const QByteArray &bytes);

// Fills the document with the paragraphs (what it held is replaced); formats are set explicitly on every run, so
// the document shows the same whatever its default font.
void RtfToDocument(const QList<RtfParagraph> &paragraphs, QTextDocument &document);

// The list every bulleted paragraph stands in: a disc, one indent step.
QTextListFormat BulletListFormat();

// A file's bytes into the document: rich text when IsRtf, else plain text (UTF-8 when the bytes are valid UTF-8,
// else Windows-1252) in the document's default format.
void LoadRichOrPlainText(const QByteArray &bytes, QTextDocument &document);

} // namespace qvn
