// A picture on the printer page: screen size times the printer scale, halved, toward zero; the purchase order
// printing passes its own scale pair.

#include "platform/print/RecordingCanvas.h"
#include "shell/common/PrintBitmap.h"
#include "shell/common/PrinterScale.h"
#include "support/WindowChecks.h"

#include <QtTest>

using namespace qvn::print;

// Each row sets the global printer scale, prints one picture on a recording canvas, and checks the
// single stretched draw that results. The purchase order test passes its own scale pair and
// compares it with a call that uses the globals.
class TestPrintBitmap : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { qvn::test::verifyNoTopLevelWindowsLeft(); }
    void sizes_data();
    void sizes();
    void purchaseOrderPair();
};

void TestPrintBitmap::sizes_data()
{
    QTest::addColumn<QSize>("bitmap");
    QTest::addColumn<int>("scaleX");
    QTest::addColumn<int>("scaleY");
    QTest::addColumn<QSize>("expected");

    // 101 × 3 / 2 is 151.5, which becomes 151, and 51 × 5 / 2 is 127.5, which becomes 127.
    QTest::newRow("odd sizes truncate") << QSize(101, 51) << 3 << 5 << QSize(151, 127);
    QTest::newRow("scale 2 keeps the size") << QSize(64, 48) << 2 << 2 << QSize(64, 48);
    QTest::newRow("600 dpi on a 96 dpi screen") << QSize(200, 100) << 6 << 6 << QSize(600, 300);
    // 1 × 1 / 2 truncates to 0, so the picture is drawn at zero size.
    QTest::newRow("scale 1 halves, 1x1 vanishes") << QSize(1, 1) << 1 << 1 << QSize(0, 0);
    QTest::newRow("printer coarser than screen") << QSize(80, 40) << 0 << 0 << QSize(0, 0);
}

void TestPrintBitmap::sizes()
{
    QFETCH(QSize, bitmap);
    QFETCH(int, scaleX);
    QFETCH(int, scaleY);
    QFETCH(QSize, expected);

    // PrintBitmap reads these globals when no scale pair is passed.
    PrinterScaleX = scaleX;
    PrinterScaleY = scaleY;
    QImage img(bitmap, QImage::Format_RGB32);
    img.fill(Qt::blue);
    RecordingCanvas c;
    c.beginDoc(QString());
    PrintBitmap(c, img, 37, 211);
    // One picture must give exactly one stretched draw, placed at the given top-left corner.
    const QList<CanvasOp> draws = c.ops(CanvasOp::StretchDraw);
    QCOMPARE(draws.size(), 1);
    QCOMPARE(draws[0].rect.topLeft(), QPoint(37, 211));
    QCOMPARE(draws[0].rect.size(), expected);
    QCOMPARE(draws[0].image, img); // the whole picture is the source
}

void TestPrintBitmap::purchaseOrderPair()
{
    PrinterScaleX = 2;
    PrinterScaleY = 2;
    // The purchase order pair differs from the global 2 and 2, so each call shows which pair it
    // used.
    POPrinterScaleX = 3;
    POPrinterScaleY = 5;
    QImage img(101, 51, QImage::Format_RGB32);
    img.fill(Qt::white);
    RecordingCanvas c;
    c.beginDoc(QString());
    PrintBitmap(c, img, 0, 0, POPrinterScaleX, POPrinterScaleY);
    PrintBitmap(c, img, 0, 0);
    const QList<CanvasOp> draws = c.ops(CanvasOp::StretchDraw);
    // The passed pair gives 151 × 127. The call without a pair uses 2 and 2, leaving 101 × 51.
    QCOMPARE(draws[0].rect.size(), QSize(151, 127));
    QCOMPARE(draws[1].rect.size(), QSize(101, 51));
}

QTEST_MAIN(TestPrintBitmap)
#include "tst_printbitmap.moc"
