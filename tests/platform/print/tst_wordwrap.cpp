// The word wrapper of the hidden memos: where it breaks, what it keeps, and that it measures at 96 dpi whatever
// the screen's resolution.

#include "platform/print/WordWrap.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QtTest>

using namespace qvn::print;

namespace {

// A fixed-pitch font, so that a width can be given in characters.
QFont fixedFont()
{
    return QFont(QStringLiteral("Courier New"), 10);
}

} // namespace

class TestWordWrap : public QObject {
    Q_OBJECT
private slots:
    void breaks_data();
    void breaks();
    void measuresAtNinetySixDotsPerInch();
    void proportionalLinesFit();
    void canvasFontIsTheSameFont();
};

void TestWordWrap::breaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("characters"); // the width: that many characters of the fixed-pitch font
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("fits") << "one two" << 20 << QStringList{"one two"};
    QTest::newRow("breaks at a blank") << "alpha beta gamma" << 12 << QStringList{"alpha beta ", "gamma"};
    QTest::newRow("word ends on the edge") << "alpha beta gamma" << 10 << QStringList{"alpha beta ", "gamma"};
    QTest::newRow("word one past the edge") << "alpha beta gamma" << 9 << QStringList{"alpha ", "beta ", "gamma"};
    QTest::newRow("long word broken") << "abcdefghijklmnop" << 6 << QStringList{"abcdef", "ghijkl", "mnop"};
    QTest::newRow("long word on a line of its own") << "ab abcdefghij cd" << 6 << QStringList{"ab ", "abcdef", "ghij ", "cd"};
    QTest::newRow("blanks hang past the edge") << "one      two" << 5 << QStringList{"one      ", "two"};
    QTest::newRow("leading blanks kept") << "   indented text" << 12 << QStringList{"   indented ", "text"};
    QTest::newRow("tab is a blank") << "one\ttwo" << 4 << QStringList{"one\t", "two"};
    QTest::newRow("no blank only hyphens") << "one-two-three" << 8 << QStringList{"one-two-", "three"};
    QTest::newRow("line breaks kept") << "one\r\ntwo\nthree\rfour" << 20 << QStringList{"one", "two", "three", "four"};
    QTest::newRow("empty paragraph") << "one\r\n\r\ntwo" << 20 << QStringList{"one", "", "two"};
    QTest::newRow("final line break") << "one two\r\n" << 20 << QStringList{"one two"};
    QTest::newRow("only a line break") << "\r\n" << 20 << QStringList{""};
    QTest::newRow("empty") << "" << 20 << QStringList{};
    QTest::newRow("wrapped paragraphs") << "aaa bbb ccc\r\nddd eee" << 7 << QStringList{"aaa bbb ", "ccc", "ddd eee"};
    QTest::newRow("surrogate pair kept whole") << "\U0001F600\U0001F600" << 1 << QStringList{"\U0001F600", "\U0001F600"};
}

void TestWordWrap::breaks()
{
    QFETCH(QString, text);
    QFETCH(int, characters);
    QFETCH(QStringList, lines);
    QCOMPARE(wrapText(text, fixedFont(), wrapTextWidth(QString(characters, QLatin1Char('X')), fixedFont())), lines);
}

void TestWordWrap::measuresAtNinetySixDotsPerInch()
{
    // 12 points at 96 dpi are 16 pixels; a fixed-pitch character is 0.6 of that.
    const QFont font(QStringLiteral("Courier New"), 12);
    const int width = wrapTextWidth(QString(10, QLatin1Char('X')), font);
    QVERIFY2(width >= 94 && width <= 98, qPrintable(QString::number(width)));
    // The screen here has 144 dpi (see main): its metrics are not the wrapper's.
    const int screen = QFontMetrics(font).horizontalAdvance(QString(10, QLatin1Char('X')));
    QVERIFY2(screen > width * 5 / 4, qPrintable(QStringLiteral("%1 vs %2").arg(screen).arg(width)));
}

void TestWordWrap::proportionalLinesFit()
{
    const QFont font(QStringLiteral("Arial"), 9);
    const QString words = QStringLiteral("Stainless steel shelving unit, five shelves, 72 x 36 x 18 inches, "
                                         "assembly required; ships flat-packed in two cartons from the warehouse.");
    const int width = memoTextWidth(440);
    const QStringList lines = wrapText(words, font, width);
    QVERIFY2(lines.size() >= 2, qPrintable(lines.join('|')));
    QCOMPARE(lines.join(QString()), words);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString shown = lines[i].trimmed();
        QVERIFY2(wrapTextWidth(shown, font) <= width, qPrintable(lines[i]));
        // A line stops only where the next word would not have fitted.
        if (i + 1 < lines.size()) {
            const QString next = lines[i] + lines[i + 1].section(QLatin1Char(' '), 0, 0);
            QVERIFY2(wrapTextWidth(next, font) > width, qPrintable(next));
        }
    }
}

void TestWordWrap::canvasFontIsTheSameFont()
{
    CanvasFont f;
    f.name = QStringLiteral("Times New Roman");
    f.size = 11;
    f.bold = true;
    QFont q(QStringLiteral("Times New Roman"), 11);
    q.setBold(true);
    const QString text = QStringLiteral("Deliveries only on weekdays between eight and four; ring the bell twice.");
    QCOMPARE(wrapText(text, f, 150), wrapText(text, q, 150));
    QVERIFY(wrapText(text, f, 150).size() > 2);
}

int main(int argc, char **argv)
{
    // A screen of another resolution than the wrapper's, so that a measurement on the screen would show.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_FONT_DPI", "144");
    QGuiApplication app(argc, argv);
    TestWordWrap test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wordwrap.moc"
