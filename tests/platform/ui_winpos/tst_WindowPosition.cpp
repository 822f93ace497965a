/*
 * Tests the window-position store. defaultWindowSize gives a per-form size. readWindowPosition
 * reads Top, Left, Width and Height from one INI section, falls back per key to position 10,10 and
 * the given default size, and then pulls the window back into the work area. writeWindowPosition
 * updates or appends a section. Each test works in its own QTemporaryDir, writing raw bytes with
 * writeAll and checking whole files byte for byte with readAll. WindowGeometry values are always
 * listed as top, left, width, height.
 */
#include "platform/files/IniFile.h"
#include "platform/ui/WindowPosition.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvn;
using namespace qvn::test;

// Registering WindowGeometry lets it be a QTest data column in readRule_data and be fetched with
// QFETCH.
Q_DECLARE_METATYPE(qvn::WindowGeometry)

namespace {
// A 1920 by 1040 work area at the origin, so a window may end at x 1920 and y 1040.
const QRect kArea(0, 0, 1920, 1040);

// Writes the bytes unchanged to the fixed INI name inside dir, so line endings and letter case
// reach the parser exactly as typed; an empty array gives an empty file.
QString writeIni(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.filePath(QStringLiteral("QVNStock.INI"));
    writeAll(path, text);
    return path;
}

} // namespace

class TestWindowPosition : public QObject {
    Q_OBJECT
private slots:
    void defaultSizes_data();
    void defaultSizes();
    void missingFileGivesDefaults();
    void readRule_data();
    void readRule();
    void nonNumberFallsBackPerKey();
    void writeCreatesFileAndSection();
    void writeKeepsOtherSections();
    void writeThenReadRoundTrips();
    void writeRefusesUnreadableFile();
    void offsetWorkArea();
};

void TestWindowPosition::defaultSizes_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QSize>("size");
    QTest::newRow("MainForm") << "MainForm" << QSize(600, 480);
    QTest::newRow("DymoForm") << "DymoForm" << QSize(421, 441);
    QTest::newRow("IvListForm") << "IvListForm" << QSize(725, 448);
    QTest::newRow("LWzForm") << "LWzForm" << QSize(800, 600);
    QTest::newRow("CLForm") << "CLForm" << QSize(671, 398);
    // Section lookup ignores case, so clform gets CLForm's size.
    QTest::newRow("other case") << "clform" << QSize(671, 398);
    // An unknown form gets an empty, invalid QSize rather than some fallback size.
    QTest::newRow("unknown") << "NoSuchForm" << QSize();
}

void TestWindowPosition::defaultSizes()
{
    QFETCH(QString, section);
    QFETCH(QSize, size);
    QCOMPARE(defaultWindowSize(section), size);
    QCOMPARE(defaultWindowSize(section).isValid(), size.isValid());
}

void TestWindowPosition::missingFileGivesDefaults()
{
    QTemporaryDir dir;
    // The section list holds 18 forms, and writeThenReadRoundTrips writes every one of them.
    QCOMPARE(windowPositionSections().size(), 18);
    // The file does not exist, so every key falls back: position 10,10 and ProdWin's default 703
    // by 408, which fits kArea unchanged.
    const WindowGeometry g = readWindowPosition(dir.filePath(QStringLiteral("QVNStock.INI")), QStringLiteral("ProdWin"),
                                                defaultWindowSize(QStringLiteral("ProdWin")), kArea);
    QCOMPARE(g, (WindowGeometry{10, 10, 703, 408}));
}

void TestWindowPosition::readRule_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<WindowGeometry>("expected");
    const QRect wide(0, 0, 1920, 1040);
    // Left 1500 plus width 700 is 2200, past 1920, so left resets to the area's left edge 0 while
    // top 20 stays.
    QTest::newRow("past right edge") << QByteArray("[IvedForm]\r\nTop=20\r\nLeft=1500\r\nWidth=700\r\nHeight=500\r\n")
                                     << wide << WindowGeometry{20, 0, 700, 500};
    QTest::newRow("fits") << QByteArray("[IvedForm]\r\nTop=20\r\nLeft=1200\r\nWidth=700\r\nHeight=500\r\n") << wide
                          << WindowGeometry{20, 1200, 700, 500};
    // Ending exactly on an edge is allowed: 1220+700 is 1920 and 540+500 is 1040, so both are
    // kept; bare LF line endings are read too.
    QTest::newRow("touches right edge") << QByteArray("[IvedForm]\nTop=540\nLeft=1220\nWidth=700\nHeight=500\n")
                                        << wide << WindowGeometry{540, 1220, 700, 500};
    // 541+500 is 1041, one past the bottom, so top resets to 0.
    QTest::newRow("past bottom edge") << QByteArray("[IvedForm]\nTop=541\nLeft=5\nWidth=700\nHeight=500\n") << wide
                                      << WindowGeometry{0, 5, 700, 500};
    // A window larger than the area keeps its size but is placed at 0,0.
    QTest::newRow("larger than area") << QByteArray("[IvedForm]\nTop=30\nLeft=40\nWidth=2500\nHeight=1200\n") << wide
                                      << WindowGeometry{0, 0, 2500, 1200};
    QTest::newRow("negative position") << QByteArray("[IvedForm]\nTop=-32000\nLeft=-32000\nWidth=160\nHeight=24\n")
                                       << wide << WindowGeometry{0, 0, 160, 24};
    QTest::newRow("negative left only") << QByteArray("[IvedForm]\nTop=100\nLeft=-8\nWidth=700\nHeight=500\n") << wide
                                        << WindowGeometry{100, 0, 700, 500};
    QTest::newRow("far off screen") << QByteArray("[IvedForm]\nTop=5000\nLeft=9000\nWidth=700\nHeight=500\n") << wide
                                    << WindowGeometry{0, 0, 700, 500};
    // Sizes at the int maximum are kept as read, while both positions reset to 0.
    QTest::newRow("int limits") << QByteArray("[IvedForm]\nTop=2147483647\nLeft=2147483647\nWidth=2147483647\n"
                                              "Height=2147483647\n")
                                << wide << WindowGeometry{0, 0, 2147483647, 2147483647};
    // Missing Top falls back to 10, and missing Width and Height fall back to IvedForm's default
    // of 729 by 521.
    QTest::newRow("missing keys take defaults") << QByteArray("[IvedForm]\nLeft=300\n") << wide
                                                << WindowGeometry{10, 300, 729, 521};
    QTest::newRow("names without regard to case") << QByteArray("[ivedform]\ntop=33\nLEFT=44\nwidth=500\nHEIGHT=400\n")
                                                  << wide << WindowGeometry{33, 44, 500, 400};
    // Keys in any other section are ignored.
    QTest::newRow("other section only") << QByteArray("[MainForm]\nTop=1\nLeft=2\nWidth=3\nHeight=4\n") << wide
                                        << WindowGeometry{10, 10, 729, 521};
    QTest::newRow("defaults fit 800x600") << QByteArray() << QRect(0, 0, 800, 600) << WindowGeometry{10, 10, 729, 521};
    // The defaults reach 10+729=739 and 10+521=531, beyond 735 and 520, so both positions reset to
    // 0 while the size stays.
    QTest::newRow("defaults on a small screen") << QByteArray() << QRect(0, 0, 735, 520)
                                                << WindowGeometry{0, 0, 729, 521};
}

void TestWindowPosition::readRule()
{
    QFETCH(QByteArray, ini);
    QFETCH(QRect, area);
    QFETCH(WindowGeometry, expected);
    QTemporaryDir dir;
    const QString path = writeIni(dir, ini);
    const WindowGeometry g = readWindowPosition(path, QStringLiteral("IvedForm"),
                                                defaultWindowSize(QStringLiteral("IvedForm")), area);
    // Compares each field separately so that a failure names the field that differs.
    QCOMPARE(g.top, expected.top);
    QCOMPARE(g.left, expected.left);
    QCOMPARE(g.width, expected.width);
    QCOMPARE(g.height, expected.height);
}

void TestWindowPosition::nonNumberFallsBackPerKey()
{
    QTemporaryDir dir;
    // Each bad value falls back on its own key only: abc, 12x, an empty value, 1.5 and 99999999999
    // (beyond int) take the default, while the padded " 20 " and "+400" are accepted.
    const QString path = writeIni(dir, "[CLForm]\r\nTop=abc\r\nLeft=12x\r\nWidth=\r\nHeight=300\r\n"
                                       "[MainForm]\r\nTop=1.5\r\nLeft= 20 \r\nWidth=99999999999\r\nHeight=+400\r\n");
    QCOMPARE(readWindowPosition(path, QStringLiteral("CLForm"), QSize(671, 398), kArea),
             (WindowGeometry{10, 10, 671, 300}));
    QCOMPARE(readWindowPosition(path, QStringLiteral("MainForm"), QSize(600, 480), kArea),
             (WindowGeometry{10, 20, 600, 400}));
}

void TestWindowPosition::writeCreatesFileAndSection()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QVNStock.INI"));
    // A missing file is created with CRLF lines in Top, Left, Width, Height order.
    QVERIFY(writeWindowPosition(path, QStringLiteral("MainForm"), WindowGeometry{15, 25, 640, 500}));
    QCOMPARE(readAll(path), QByteArray("[MainForm]\r\nTop=15\r\nLeft=25\r\nWidth=640\r\nHeight=500\r\n"));
    // A new section is appended after a blank line, and negative positions are stored as given,
    // not fitted.
    QVERIFY(writeWindowPosition(path, QStringLiteral("CLForm"), WindowGeometry{-8, -8, 700, 400}));
    QCOMPARE(readAll(path), QByteArray("[MainForm]\r\nTop=15\r\nLeft=25\r\nWidth=640\r\nHeight=500\r\n\r\n"
                                       "[CLForm]\r\nTop=-8\r\nLeft=-8\r\nWidth=700\r\nHeight=400\r\n"));
}

void TestWindowPosition::writeKeepsOtherSections()
{
    QTemporaryDir dir;
    const QByteArray before = "; shipped defaults\n[mainform]\nTop=1\nExtra=keep me\nLeft=2\n\n"
                              "[CLForm]\nTop=3\nLeft=4\nWidth=5\nHeight=6\n";
    const QString path = writeIni(dir, before);
    // The existing section keeps its lowercase header, the comment, the extra key, LF endings and
    // key order; present keys change in place, and the missing Width and Height are added at the
    // end of the section, before the blank line.
    QVERIFY(writeWindowPosition(path, QStringLiteral("MainForm"), WindowGeometry{100, 200, 300, 400}));
    QCOMPARE(readAll(path), QByteArray("; shipped defaults\n[mainform]\nTop=100\nExtra=keep me\nLeft=200\n"
                                       "Width=300\nHeight=400\n\n[CLForm]\nTop=3\nLeft=4\nWidth=5\nHeight=6\n"));
}

void TestWindowPosition::writeThenReadRoundTrips()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QVNStock.INI"));
    const QStringList sections = windowPositionSections();
    // Distinct values for each index expose a write that lands in the wrong section; all are small
    // enough that fitting to kArea leaves them unchanged.
    for (int i = 0; i < sections.size(); ++i)
        QVERIFY(writeWindowPosition(path, sections[i], WindowGeometry{i, i + 1, 300 + i, 200 + i}));
    for (int i = 0; i < sections.size(); ++i) {
        const WindowGeometry g = readWindowPosition(path, sections[i], defaultWindowSize(sections[i]), kArea);
        QCOMPARE(g, (WindowGeometry{i, i + 1, 300 + i, 200 + i}));
    }
}

void TestWindowPosition::writeRefusesUnreadableFile()
{
    QTemporaryDir dir;
    // A folder in the file's place cannot be read as a file; it must be reported, not replaced.
    const QString path = dir.filePath(QStringLiteral("QVNStock.INI"));
    QVERIFY(QDir().mkpath(path));
    // The write reports failure and leaves the folder in place.
    QVERIFY(!writeWindowPosition(path, QStringLiteral("MainForm"), WindowGeometry{}));
    QVERIFY(QFileInfo(path).isDir());
    // Reading it gives the defaults.
    QCOMPARE(readWindowPosition(path, QStringLiteral("MainForm"), QSize(600, 480), kArea),
             (WindowGeometry{10, 10, 600, 480}));
    // A missing folder makes the write fail too.
    QVERIFY(!writeWindowPosition(dir.filePath(QStringLiteral("nofolder/QVNStock.INI")), QStringLiteral("MainForm"),
                                 WindowGeometry{}));
}

void TestWindowPosition::offsetWorkArea()
{
    // A work area that does not start at the origin (a panel at the top or left of the screen).
    const QRect area(60, 30, 1860, 1050);
    // The area starts at left 60 and top 30, so a window at 10,10 moves to top 30 and left 60.
    QCOMPARE(fitToWorkArea(WindowGeometry{10, 10, 600, 480}, area), (WindowGeometry{30, 60, 600, 480}));
    // The right edge is 60+1860=1920, and 1300+600=1900 fits.
    QCOMPARE(fitToWorkArea(WindowGeometry{100, 1300, 600, 480}, area), (WindowGeometry{100, 1300, 600, 480}));
    // 1400+600=2000 passes 1920, so left resets to 60, the area's left edge, not 0.
    QCOMPARE(fitToWorkArea(WindowGeometry{100, 1400, 600, 480}, area), (WindowGeometry{100, 60, 600, 480}));
    // Without a known work area only negative positions are mended.
    QCOMPARE(fitToWorkArea(WindowGeometry{-5, 3000, 600, 480}, QRect()), (WindowGeometry{0, 3000, 600, 480}));
}

// Uses a QCoreApplication main, since none of these tests create windows.
QTEST_GUILESS_MAIN(TestWindowPosition)
#include "tst_WindowPosition.moc"
