#pragma once
// A small writer of rich text files (RTF 1.x, Windows-1252 with Unicode escapes): plain text in runs that each
// carry a font name, a size, a colour and the bold, italic, underline and strike-out styles. Enough for the
// list reports of the text viewer; no pictures, tables or paragraph formatting.

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>

class QTextDocument;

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
};

// The text of a run as RTF: "\", "{" and "}" escaped, characters beyond ASCII as \uN (signed 16-bit, one per
// UTF-16 unit) followed by their Windows-1252 byte as \'hh, or "?" where that code page lacks them.
QByteArray RtfEscape(const QString &text);

// A whole RTF document of the runs: font and colour tables, then the runs, each format change written once.
QByteArray RtfFromRuns(const QList<RtfRun> &runs);
QByteArray RtfFromPlainText(const QString &text, const RtfCharFormat &format);

// The runs of a text document: each fragment's own format, where it sets none the document's default font and
// defaultColor; paragraphs end with "\n" (none after the last).
QList<RtfRun> RtfRunsFromDocument(const QTextDocument &document, const QColor &defaultColor);
QByteArray RtfFromDocument(const QTextDocument &document, const QColor &defaultColor);

} // namespace qvn
