// The rich text writer: escaping of the three RTF specials and of characters beyond ASCII, the document frame
// with its font and colour tables, format changes written once, and runs taken from a text document.

#include "platform/files/Rtf.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace {

// Whether the braces that are not escaped balance, never going below zero.
bool bracesBalance(const QByteArray &rtf)
{
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            // Skipping one character makes \{ and \} not count, and the remaining letters of a
            // control word are never braces.
            ++i; // the escaped character (or the first letter of a control word)
            continue;
        }
        if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}' && --depth < 0)
            return false;
    }
    // The braces balance only if every opened brace is closed by the end.
    return depth == 0;
}

} // namespace

class TestRtfWriter : public QObject {
    Q_OBJECT
private slots:
    void escape_data();
    void escape();
    void plainTextDocument();
    void formatChangesAndTables();
    void specialsInTextAndFontNamesKeepTheFrame();
    void runsFromDocument();
};

void TestRtfWriter::escape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("rtf");
    QTest::newRow("plain") << QStringLiteral("Acme Ltd. 10% #5") << QByteArray("Acme Ltd. 10% #5");
    // Each backslash is doubled.
    QTest::newRow("backslash") << QStringLiteral("C:\\uls\\x") << QByteArray("C:\\\\uls\\\\x");
    QTest::newRow("braces") << QStringLiteral("{a}") << QByteArray("\\{a\\}");
    QTest::newRow("e acute") << QStringLiteral("Caf\u00e9") << QByteArray("Caf\\u233\\'e9");
    QTest::newRow("euro sign in 1252") << QStringLiteral("\u20ac5") << QByteArray("\\u8364\\'805");
    QTest::newRow("not in 1252") << QStringLiteral("\u03a9") << QByteArray("\\u937?");
    QTest::newRow("above 32767 is negative") << QStringLiteral("\uff21") << QByteArray("\\u-223?");
    // Each UTF-16 unit is written on its own: D83D gives 55357 - 65536 = -10179 and DE00 gives
    // 56832 - 65536 = -8704.
    QTest::newRow("surrogate pair") << QString::fromUtf8("\xF0\x9F\x98\x80") << QByteArray("\\u-10179?\\u-8704?");
    // The space after \tab ends the control word and is not part of the text.
    QTest::newRow("tab") << QStringLiteral("a\tb") << QByteArray("a\\tab b");
    // LF becomes \par plus a newline, and CR is dropped, so CR LF makes one paragraph break.
    QTest::newRow("paragraphs, CR dropped") << QStringLiteral("x\r\ny") << QByteArray("x\\par\ny");
    // U+2028, the line separator, becomes \line.
    QTest::newRow("line break") << QStringLiteral("x\u2028y") << QByteArray("x\\line y");
    // Other control characters, DEL included, are dropped.
    QTest::newRow("controls dropped") << QStringLiteral("a\x01\x7f" "b") << QByteArray("ab");
}

void TestRtfWriter::escape()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, rtf);
    QCOMPARE(qvn::RtfEscape(text), rtf);
}

void TestRtfWriter::plainTextDocument()
{
    qvn::RtfCharFormat f;
    f.fontName = QStringLiteral("Courier New");
    f.pointSize = 10;
    f.color = Qt::black;
    // One format gives a single \plain group: font 0, 10 points as \fs20 half points, and colour
    // 1, because the empty entry before the first ';' of the colour table is index 0.
    QCOMPARE(qvn::RtfFromPlainText(QStringLiteral("Customer List\nA {1}"), f),
             QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n"
                        "{\\fonttbl{\\f0\\fnil\\fcharset0 Courier New;}}\n"
                        "{\\colortbl ;\\red0\\green0\\blue0;}\n"
                        "\\plain\\f0\\fs20\\cf1 Customer List\\par\n"
                        "A \\{1\\}}\n"));
}

void TestRtfWriter::formatChangesAndTables()
{
    qvn::RtfCharFormat a;
    a.fontName = QStringLiteral("Arial");
    a.pointSize = 10.5;
    a.color = QColor(255, 0, 0);
    a.bold = true;
    qvn::RtfCharFormat b = a;
    b.fontName = QStringLiteral("Times New Roman");
    b.pointSize = 12;
    b.color = QColor(0, 0, 255);
    b.bold = false;
    b.italic = b.underline = b.strikeOut = true;
    const QByteArray rtf = qvn::RtfFromRuns({{QStringLiteral("one "), a},
                                             {QStringLiteral("two "), a},
                                             {QStringLiteral("three"), b},
                                             {QStringLiteral(" four"), a}});
    // Fonts are numbered in the order of their first use.
    QVERIFY(rtf.contains("{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0 Times New Roman;}}"));
    QVERIFY(rtf.contains("{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"));
    // Equal formats in a row are written once; 10.5 points are 21 half points.
    QVERIFY(rtf.contains("\\plain\\f0\\fs21\\cf1\\b one two \\plain\\f1\\fs24\\cf2\\i\\ul\\strike three"
                         "\\plain\\f0\\fs21\\cf1\\b  four}"));
    // Only three format switches appear: a, then b, then a again; the repeated a for "two " adds
    // none.
    QCOMPARE(rtf.count("\\plain"), 3);
    QVERIFY(bracesBalance(rtf));
}

void TestRtfWriter::specialsInTextAndFontNamesKeepTheFrame()
{
    qvn::RtfCharFormat f;
    // The font name's braces and backslash are escaped the same way as in text.
    f.fontName = QStringLiteral("Odd {Font}\\");
    // The unbalanced braces in the text are all escaped, so the document's own braces still
    // balance.
    const QByteArray rtf = qvn::RtfFromPlainText(QStringLiteral("}}}{{\\\\ \u00e9\u00fc\n{"), f);
    QVERIFY(bracesBalance(rtf));
    QVERIFY(rtf.contains("Odd \\{Font\\}\\\\;"));
    QVERIFY(rtf.startsWith("{\\rtf1"));
    // The document ends with its closing brace and a newline.
    QVERIFY(rtf.endsWith("}\n"));
    // Pure ASCII: readers of the file never see a raw 8-bit byte.
    for (char c : rtf)
        QVERIFY(static_cast<unsigned char>(c) < 0x80);
}

void TestRtfWriter::runsFromDocument()
{
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Courier New"), 10));
    doc.setPlainText(QStringLiteral("Line 1\n\nLine 3"));
    // A document whose text all has one format gives one run; the colour argument is used where
    // the text has no foreground of its own.
    QList<qvn::RtfRun> runs = qvn::RtfRunsFromDocument(doc, QColor(0, 128, 0));
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs[0].text, QStringLiteral("Line 1\n\nLine 3"));
    QCOMPARE(runs[0].format.fontName, QStringLiteral("Courier New"));
    QCOMPARE(runs[0].format.pointSize, 10.0);
    QCOMPARE(runs[0].format.color, QColor(0, 128, 0));
    QVERIFY(!runs[0].format.bold);

    // A fragment with its own format becomes a run of its own.
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(255, 0, 0));
    // The inserted fragment has its own weight and colour, so it forms a second run, and it takes
    // the document's default font because the format sets none.
    c.insertText(QStringLiteral(" total"), bold);
    runs = qvn::RtfRunsFromDocument(doc, Qt::black);
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs[1].text, QStringLiteral(" total"));
    QVERIFY(runs[1].format.bold);
    QCOMPARE(runs[1].format.color, QColor(255, 0, 0));
    QCOMPARE(runs[1].format.fontName, QStringLiteral("Courier New"));
    // The green is gone from the first run, so black is colour 1 and the red of the new run is
    // colour 2, hence \cf2; the run's line breaks become \par.
    const QByteArray rtf = qvn::RtfFromDocument(doc, Qt::black);
    QVERIFY(rtf.contains("Line 1\\par\n\\par\nLine 3\\plain\\f0\\fs20\\cf2\\b  total}"));
}

// QTEST_MAIN is used here instead of the GUI-less form because the tests use QFont and
// QTextDocument.
QTEST_MAIN(TestRtfWriter)
#include "tst_rtf.moc"
