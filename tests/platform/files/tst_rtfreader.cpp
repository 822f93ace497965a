// The rich text reader: hand-written files read into the paragraphs they mean and written back to the same
// document, hostile and broken files loaded without a crash, and a short fuzz loop over mutated files.

#include "platform/files/Rtf.h"

#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QtTest>

using qvn::RtfAlignment;
using qvn::RtfParagraph;

namespace {

// Joins each paragraph's text with "\n". This is the form hostileInput_data gives its expected
// texts in, and the form QTextDocument::toPlainText returns, so one string checks both the reader
// and the loaded document.
QString textOf(const QList<RtfParagraph> &paragraphs)
{
    QStringList lines;
    for (const RtfParagraph &p : paragraphs)
        lines << p.text();
    return lines.join(QLatin1Char('\n'));
}

// All fixtures share this header: three fonts, \f0 to \f2, and a colour table whose empty first
// entry makes \cf1 red and \cf2 blue.
const char kHeader[] = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                       "{\\f1\\froman Times New Roman;}{\\f2\\fmodern Courier New;}}"
                       "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n";

// Adds the closing brace of the \rtf1 group that kHeader opens, so a body holds only its own
// groups. Fixture 2 leaves its last paragraph without \par, so text just before the document's end
// must still count.
QByteArray fixture(const char *body)
{
    return QByteArray(kHeader) + body + "}";
}

// The fixtures the round trip and the fuzz loop start from.
QList<QByteArray> fixtures()
{
    return {
        fixture("\\pard\\plain\\f0\\fs20 Dear TLCSTNAME,\\par\\par We thank you.\\par}"),
        fixture("\\f1\\fs28\\b Bold \\b0\\i italic \\i0\\ul under\\ulnone  \\strike gone\\strike0  "
                "\\cf1 red\\cf2  blue\\par"),
        fixture("\\pard\\qc Centre\\par\\pard\\qr Right\\par\\pard\\qj Justified text\\par\\pard\\ql Left"),
        fixture("\\pard\\fi-360\\li720\\ri1440\\sb120\\sa240 Indented\\par\\pard Plain"),
        fixture("{\\pntext\\f0\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'b7}}\\f2 First\\par"
                "{\\pntext\\f0\\'b7\\tab}Second\\par\\pard After"),
        fixture("Caf\\'e9 \\'80 5 \\uc1\\u8364?\\u937? \\uc0\\u945 x \\uc2\\u946\\'3f\\'3fy"),
        fixture("Name:\\tab TLCSTNAME\\line Street\\line Town"),
    };
}

} // namespace

class TestRtfReader : public QObject {
    Q_OBJECT
private slots:
    void readsWhatTheFixtureMeans();
    void fixturesRoundTrip_data();
    void fixturesRoundTrip();
    void documentRoundTrip();
    void hostileInput_data();
    void hostileInput();
    void plainTextFiles_data();
    void plainTextFiles();
    void fuzz();
};

void TestRtfReader::readsWhatTheFixtureMeans()
{
    const QList<QByteArray> f = fixtures();
    // Four paragraphs: each \par ends one, so "\par\par" leaves an empty one and the closing \par
    // leaves an empty last one. \fs20 counts half points, hence 10.
    QList<RtfParagraph> p = qvn::ReadRtf(f[0]);
    QCOMPARE(p.size(), 4);
    QCOMPARE(p[0].text(), QStringLiteral("Dear TLCSTNAME,"));
    QCOMPARE(p[0].runs[0].format.fontName, QStringLiteral("Arial"));
    QCOMPARE(p[0].runs[0].format.pointSize, 10.0);
    QCOMPARE(p[3].text(), QString());

    p = qvn::ReadRtf(f[1]);
    QCOMPARE(p.size(), 2);
    const QList<qvn::RtfRun> &r = p[0].runs;
    QCOMPARE(r[0].text, QStringLiteral("Bold "));
    QVERIFY(r[0].format.bold);
    QCOMPARE(r[0].format.fontName, QStringLiteral("Times New Roman"));
    // \fs28 is 14 points, and \f1 takes its name from the font table.
    QCOMPARE(r[0].format.pointSize, 14.0);
    QVERIFY(r[1].format.italic && !r[1].format.bold);
    QVERIFY(r[2].format.underline);
    QVERIFY(r[4].format.strikeOut);
    QCOMPARE(r.last().text, QStringLiteral(" blue"));
    QCOMPARE(r.last().format.color, QColor(0, 0, 255));
    QCOMPARE(r[r.size() - 2].format.color, QColor(255, 0, 0));

    p = qvn::ReadRtf(f[2]);
    QCOMPARE(p[0].format.alignment, RtfAlignment::Center);
    QCOMPARE(p[1].format.alignment, RtfAlignment::Right);
    QCOMPARE(p[2].format.alignment, RtfAlignment::Justify);
    QCOMPARE(p[3].format.alignment, RtfAlignment::Left);

    // Indents and spacing stay in the twips the file gives. The paragraph after \pard equals a
    // default-constructed format, so \pard resets every paragraph property.
    p = qvn::ReadRtf(f[3]);
    QCOMPARE(p[0].format.firstIndent, -360);
    QCOMPARE(p[0].format.leftIndent, 720);
    QCOMPARE(p[0].format.rightIndent, 1440);
    QCOMPARE(p[0].format.spaceBefore, 120);
    QCOMPARE(p[0].format.spaceAfter, 240);
    QCOMPARE(p[1].format, qvn::RtfParagraphFormat());

    // The rendered bullet is not text; the paragraphs up to \pard are bulleted.
    p = qvn::ReadRtf(f[4]);
    // The \'b7 inside \pntext and \pntxtb adds no character. "Second" stays bulleted without its
    // own \*\pn group because no \pard comes between.
    QCOMPARE(textOf(p), QStringLiteral("First\nSecond\nAfter"));
    QVERIFY(p[0].format.bullet && p[1].format.bullet && !p[2].format.bullet);

    // Windows-1252 bytes, \u with its stand-ins skipped by the count \uc gives.
    QCOMPARE(qvn::ReadRtf(f[5])[0].text(), QStringLiteral("Caf\u00e9 \u20ac 5 \u20ac\u03a9 \u03b1x \u03b2y"));
    // \tab becomes a tab and \line becomes U+2028, which QTextDocument keeps inside a block, so a
    // line break never starts a paragraph.
    QCOMPARE(qvn::ReadRtf(f[6])[0].text(), QStringLiteral("Name:\tTLCSTNAME\u2028Street\u2028Town"));
}

void TestRtfReader::fixturesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("rtf");
    const QList<QByteArray> f = fixtures();
    // Rows are named by their index in fixtures(), so a failing row points at one fixture.
    for (int i = 0; i < f.size(); ++i)
        QTest::newRow(qPrintable(QString::number(i))) << f[i];
}

// Read, shown in a document, taken from it and written: the same paragraphs all the way.
void TestRtfReader::fixturesRoundTrip()
{
    QFETCH(QByteArray, rtf);
    const QList<RtfParagraph> read = qvn::ReadRtf(rtf);
    QTextDocument doc;
    qvn::RtfToDocument(read, doc);
    const QList<RtfParagraph> shown = qvn::RtfParagraphsFromDocument(doc, Qt::black);
    // Whatever the reader keeps must survive being put into a QTextDocument and taken back.
    QCOMPARE(shown, read);
    const QByteArray written = qvn::RtfFromParagraphs(shown);
    // Reading the written bytes gives the first reading again, so the writer emits everything the
    // reader keeps.
    QCOMPARE(qvn::ReadRtf(written), read);
    QTextDocument again;
    qvn::LoadRichOrPlainText(written, again);
    QCOMPARE(again.toPlainText(), doc.toPlainText());
    // Writing the reloaded document gives the same bytes, so loading through LoadRichOrPlainText
    // and writing again changes nothing.
    QCOMPARE(qvn::RtfFromDocument(again, Qt::black), written);
}

// A document made in an editor, with every format the letter window can give, saved and opened again.
void TestRtfReader::documentRoundTrip()
{
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    QTextCursor c(&doc);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centred);
    QTextCharFormat big;
    big.setFontPointSize(18);
    big.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("TLCMPNAME"), big);
    QTextBlockFormat indented;
    // The asserts below expect these margins as 720 and -360 twips, a factor of 15.
    indented.setLeftMargin(48);
    indented.setTextIndent(-24);
    indented.setRightMargin(16);
    c.insertBlock(indented);
    QTextCharFormat red;
    red.setForeground(QColor(200, 10, 10));
    red.setFontItalic(true);
    red.setFontUnderline(true);
    // One run holds a tab, a U+2028 break, ü, € and 中, so the writer must carry characters that no
    // Windows-1252 byte holds.
    c.insertText(QStringLiteral("Due: TLCSTBAL\tnow\u2028next line \u00fc\u20ac\u4e2d"), red);
    c.insertBlock(QTextBlockFormat());
    // createList makes the new empty block a disc list, and the next insertBlock stays in that
    // list, so "one" and "two" are blocks 2 and 3.
    c.createList(QTextListFormat::ListDisc);
    c.insertText(QStringLiteral("one"));
    c.insertBlock();
    c.insertText(QStringLiteral("two"));

    const QList<RtfParagraph> before = qvn::RtfParagraphsFromDocument(doc, Qt::black);
    // Four blocks in all, since the U+2028 inside the red text does not split a block.
    QCOMPARE(before.size(), 4);
    QVERIFY(before[2].format.bullet && before[3].format.bullet);
    QCOMPARE(before[1].format.leftIndent, 720);
    QCOMPARE(before[1].format.firstIndent, -360);

    QTextDocument opened;
    qvn::LoadRichOrPlainText(qvn::RtfFromDocument(doc, Qt::black), opened);
    QCOMPARE(qvn::RtfParagraphsFromDocument(opened, Qt::black), before);
    QCOMPARE(opened.toPlainText(), doc.toPlainText());
    QVERIFY(opened.findBlockByNumber(2).textList());
    // The two bullets must come back as one QTextList, not as two lists of one item.
    QCOMPARE(opened.findBlockByNumber(2).textList(), opened.findBlockByNumber(3).textList());
}

void TestRtfReader::hostileInput_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text"); // the text that loads, paragraphs joined by "\n"
    // The word inside the 100000 groups is not expected, only the text around them.
    QTest::newRow("deep nesting") << "{\\rtf1 a" + QByteArray(100000, '{') + "deep" + QByteArray(100000, '}') + "b}" << "ab";
    // Only the text before the run of open braces survives.
    QTest::newRow("nesting never closed") << "{\\rtf1 start" + QByteArray(50000, '{') << "start";
    QTest::newRow("unclosed groups") << QByteArray("{\\rtf1 {\\b bold {\\i more") << "bold more";
    // Text after the brace that closes the document is dropped.
    QTest::newRow("stray closing braces") << QByteArray("{\\rtf1 one}}}} two") << "one";
    QTest::newRow("bin skipped") << QByteArray("{\\rtf1 a{\\*\\blipuid x}\\bin4 }{\\ b}") << "ab";
    // A count past the end of the input just ends the text.
    QTest::newRow("bin past the end") << QByteArray("{\\rtf1 a\\bin999999999 xyz") << "a";
    QTest::newRow("bin negative") << QByteArray("{\\rtf1 a\\bin-5 b}") << "ab";
    QTest::newRow("object") << QByteArray("{\\rtf1 a{\\object\\objemb{\\*\\objclass Package}{\\*\\objdata 0105}}b}") << "ab";
    QTest::newRow("picture") << QByteArray("{\\rtf1 a{\\pict\\pngblip\\picw10 89504e47}b}") << "ab";
    // The field instruction is dropped and its result is kept.
    QTest::newRow("field keeps its result") << QByteArray("{\\rtf1 see {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt here}} now}") << "see here now";
    QTest::newRow("unknown words") << QByteArray("{\\rtf1 \\zzz a\\qqq12 b\\wordthatisfartoolongtobeanyrealrtfcontrolword c}") << "abc";
    QTest::newRow("unknown ignorable destination") << QByteArray("{\\rtf1 a{\\*\\secret hidden {inner}}b}") << "ab";
    QTest::newRow("cut hex at end") << QByteArray("{\\rtf1 a\\'e") << "a";
    QTest::newRow("bad hex") << QByteArray("{\\rtf1 a\\'zz b}") << "a b";
    QTest::newRow("lone backslash at end") << QByteArray("{\\rtf1 a\\") << "a";
    QTest::newRow("huge parameter") << QByteArray("{\\rtf1\\fs99999999999999\\li-99999999999 a\\u99999999 ?b}") << "ab";
    QTest::newRow("unicode skip beyond the group") << QByteArray("{\\rtf1\\uc5 {\\u65}b}") << "Ab";
    QTest::newRow("font table without entries") << QByteArray("{\\rtf1{\\fonttbl}\\f7 a}") << "a";
    QTest::newRow("colour index out of range") << QByteArray("{\\rtf1{\\colortbl;}\\cf99 a\\cf-1 b}") << "ab";
    // C0 control bytes are dropped.
    QTest::newRow("controls dropped") << QByteArray("{\\rtf1 a\x01\x02\x1f" "b}") << "ab";
    QTest::newRow("header and info skipped") << QByteArray("{\\rtf1{\\info{\\title T}}{\\header H}body}") << "body";
    QTest::newRow("empty") << QByteArray("{\\rtf1}") << "";
    QTest::newRow("only the opening") << QByteArray("{\\rtf") << "";
    // Without a leading {\rtf, IsRtf refuses the input, and it loads as plain text with every
    // brace and backslash kept.
    QTest::newRow("not rich text") << QByteArray("plain } { \\ text") << "plain } { \\ text";
}

void TestRtfReader::hostileInput()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    // The reader runs only on input IsRtf accepts, but must then return at least one paragraph,
    // even for "{\rtf1}".
    if (qvn::IsRtf(rtf)) {
        const QList<RtfParagraph> read = qvn::ReadRtf(rtf);
        QVERIFY(!read.isEmpty());
        QCOMPARE(textOf(read), text);
    }
    QTextDocument doc;
    // Every row also goes through LoadRichOrPlainText, which chooses rich or plain text by itself.
    qvn::LoadRichOrPlainText(rtf, doc);
    QCOMPARE(doc.toPlainText(), text);
}

void TestRtfReader::plainTextFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // CR LF becomes one line break.
    QTest::newRow("utf-8") << QByteArray("Caf\xc3\xa9\r\nline 2") << QStringLiteral("Caf\u00e9\nline 2");
    // These bytes are not valid UTF-8, so they are read as Windows-1252: 0xE9 gives é and 0x80
    // gives €.
    QTest::newRow("windows-1252") << QByteArray("Caf\xe9 \x80") << QStringLiteral("Caf\u00e9 \u20ac");
    // {\rtf later in the file does not make it rich text; the next row shows that only leading
    // blanks may come before it.
    QTest::newRow("rtf word later") << QByteArray("x {\\rtf1 y}") << QStringLiteral("x {\\rtf1 y}");
    QTest::newRow("blanks before rtf") << QByteArray("\r\n {\\rtf1 y}") << QStringLiteral("y");
}

void TestRtfReader::plainTextFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTextDocument doc;
    qvn::LoadRichOrPlainText(bytes, doc);
    QCOMPARE(doc.toPlainText(), text);
}

// Mutated fixtures: bytes changed, cut, doubled and special characters thrown in. None may crash or hang, and
// whatever loads must be written and read again to the same paragraphs.
void TestRtfReader::fuzz()
{
    // A fixed seed gives the same mutations on every run, so a failure repeats.
    QRandomGenerator rng(20261213);
    const QList<QByteArray> seeds = fixtures();
    const char specials[] = "{}\\'*;0123456789-";
    for (int round = 0; round < 3000; ++round) {
        // Each round starts from a random fixture, so earlier edits never pile up.
        QByteArray b = seeds.at(rng.bounded(int(seeds.size())));
        const int edits = 1 + rng.bounded(8);
        // Editing stops once a cut or removal has emptied the bytes, since bounded needs a size
        // above zero.
        for (int e = 0; e < edits && !b.isEmpty(); ++e) {
            const int at = rng.bounded(int(b.size()));
            // Case 0 writes any byte, case 1 a character that means something in RTF, case 2 cuts
            // the rest, case 3 doubles up to 39 bytes in place and the default removes up to 9.
            switch (rng.bounded(5)) {
            case 0: b[at] = char(rng.bounded(256)); break;
            // sizeof minus one leaves out the string's terminating NUL.
            case 1: b[at] = specials[rng.bounded(int(sizeof specials - 1))]; break;
            case 2: b.truncate(at); break;
            case 3: b.insert(at, b.mid(at, rng.bounded(40))); break;
            default: b.remove(at, rng.bounded(10)); break;
            }
        }
        // Mutated bytes go straight to ReadRtf without IsRtf, yet must still give at least one
        // paragraph.
        const QList<RtfParagraph> read = qvn::ReadRtf(b);
        QVERIFY(!read.isEmpty());
        QTextDocument doc;
        qvn::RtfToDocument(read, doc);
        const QList<RtfParagraph> shown = qvn::RtfParagraphsFromDocument(doc, Qt::black);
        // The comparison starts from the paragraphs taken back from the document. The input is
        // printed percent-encoded so its bytes can be copied back into a fixture.
        if (qvn::ReadRtf(qvn::RtfFromParagraphs(shown)) != shown)
            QFAIL(qPrintable(QStringLiteral("no round trip for: ") + QString::fromLatin1(b.toPercentEncoding())));
    }
}

QTEST_MAIN(TestRtfReader)
#include "tst_rtfreader.moc"
