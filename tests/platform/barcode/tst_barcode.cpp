// The bar-code service: which codes each type takes and the check character it adds, the bars drawn into a
// canvas rectangle with the canvas's state left alone, where they stand in a room with their quiet zones, and the
// linear types read back from an image by zbarimg (Debian zbar-tools), so that what is printed scans as the code
// that was meant.

#include "platform/barcode/BarCode.h"
#include "platform/print/PainterCanvas.h"
#include "platform/print/RecordingCanvas.h"
#include "support/Tools.h"

#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using qvn::barcode::BarCode;
using qvn::barcode::BarCodeError;
using qvn::barcode::BarCodeType;
using qvn::print::CanvasOp;

Q_DECLARE_METATYPE(qvn::barcode::BarCodeType)

namespace {

QString zbarimg()
{
    return QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
}

// What zbarimg reads in an image file, without the symbology's name; empty when it reads nothing.
QString scanned(const QString &path)
{
    const QString tool = zbarimg();
    QProcess p;
    // UPC-A is read as UPC-A, not as an EAN-13 with a leading zero.
    p.start(tool, {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Supca.enable"), path});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The image with a white margin around it: the quiet zone a scanner needs, which the bars themselves leave out.
QImage withQuietZone(const QImage &image, int margin)
{
    QImage framed(image.width() + 2 * margin, image.height() + 2 * margin, QImage::Format_RGB32);
    framed.fill(Qt::white);
    QPainter(&framed).drawImage(margin, margin, image);
    return framed;
}

} // namespace

class TestBarCode : public QObject {
    Q_OBJECT

private slots:
    void codes_data();
    void codes();
    void validateRaisesOnlyWhenAsked();
    void paintFillsTheRectangleAndLeavesTheCanvasAlone();
    void placedWithQuietZones_data();
    void placedWithQuietZones();
    void postnetBarsHaveTwoHeights();
    void linearCodesScanBack_data();
    void linearCodesScanBack();
    void savedBitmapScansBack();
};

void TestBarCode::codes_data()
{
    QTest::addColumn<BarCodeType>("type");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("check"); // empty: refused

    QTest::newRow("Code 39 digits") << BarCodeType::Code39 << "123456789012" << "5";
    QTest::newRow("Code 39 letters") << BarCodeType::Code39 << "ABC" << "X";
    QTest::newRow("Code 39 punctuation") << BarCodeType::Code39 << "WIDGET-1 $/+%." << "9";
    QTest::newRow("Code 39 longest") << BarCodeType::Code39 << QString(85, 'A') << "X";
    QTest::newRow("Code 39 too long") << BarCodeType::Code39 << QString(86, 'A') << "";
    QTest::newRow("Code 39 lower case") << BarCodeType::Code39 << "abc" << "";
    QTest::newRow("Code 39 start character") << BarCodeType::Code39 << "A*B" << "";
    QTest::newRow("Code 39 empty") << BarCodeType::Code39 << "" << "";
    QTest::newRow("UPC-A 11 digits") << BarCodeType::UPC_A << "03600029145" << "2";
    QTest::newRow("UPC-A with its check digit") << BarCodeType::UPC_A << "036000291452" << "2";
    QTest::newRow("UPC-A wrong check digit") << BarCodeType::UPC_A << "036000291453" << "";
    QTest::newRow("UPC-A short") << BarCodeType::UPC_A << "123" << "";
    QTest::newRow("UPC-A letter") << BarCodeType::UPC_A << "0360002914A" << "";
    QTest::newRow("EAN-13 12 digits") << BarCodeType::EAN_13 << "400638133393" << "1";
    QTest::newRow("EAN-13 with its check digit") << BarCodeType::EAN_13 << "4006381333931" << "1";
    QTest::newRow("EAN-13 wrong check digit") << BarCodeType::EAN_13 << "4006381333932" << "";
    QTest::newRow("EAN-13 short, not an EAN-8") << BarCodeType::EAN_13 << "1234567" << "";
    QTest::newRow("EAN-13 UPC-A length") << BarCodeType::EAN_13 << "03600029145" << "";
    QTest::newRow("POSTNET ZIP") << BarCodeType::PostNet << "12345" << "5";
    QTest::newRow("POSTNET ZIP+4") << BarCodeType::PostNet << "123456789" << "5";
    QTest::newRow("POSTNET delivery point") << BarCodeType::PostNet << "12345678901" << "4";
    QTest::newRow("POSTNET short") << BarCodeType::PostNet << "1234" << "";
    QTest::newRow("POSTNET letter") << BarCodeType::PostNet << "1234A" << "";
}

void TestBarCode::codes()
{
    QFETCH(BarCodeType, type);
    QFETCH(QString, code);
    QFETCH(QString, check);

    const QString problem = qvn::barcode::CodeProblem(type, code);
    QCOMPARE(problem.isEmpty(), !check.isEmpty());
    QCOMPARE(QString(qvn::barcode::CheckCharacter(type, code)).remove(QChar()), check);
    BarCode bar;
    bar.setBarCodeType(type);
    bar.setCode(code);
    if (check.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(BarCodeError, bar.toImage());
    } else {
        const QImage image = bar.toImage();
        QCOMPARE(image.size(), BarCode::kBitmapSize);
    }
}

void TestBarCode::validateRaisesOnlyWhenAsked()
{
    BarCode bar;
    bar.setBarCodeType(BarCodeType::UPC_A);
    bar.setCode(QStringLiteral("12AB"));
    QVERIFY(!bar.validate(false));
    try {
        bar.validate(true);
        QFAIL("no error raised");
    } catch (const BarCodeError &e) {
        QCOMPARE(e.message(), QStringLiteral("A UPC-A bar code has 11 digits, or 12 with its check digit."));
    }
    bar.setCode(QStringLiteral("03600029145"));
    QVERIFY(bar.validate(true));
}

void TestBarCode::paintFillsTheRectangleAndLeavesTheCanvasAlone()
{
    qvn::print::RecordingCanvas canvas;
    canvas.beginDoc(QStringLiteral("t"));
    const qvn::print::CanvasBrush brush{Qt::green, qvn::print::BrushStyle::Clear};
    const qvn::print::CanvasPen pen{Qt::blue, 5, qvn::print::PenStyle::Dash};
    canvas.setBrush(brush);
    canvas.setPen(pen);
    BarCode bar;
    bar.setBarCodeType(BarCodeType::EAN_13);
    bar.setCode(QStringLiteral("400638133393"));
    const QRect rect(100, 200, 380, 60);
    bar.paintToCanvas(canvas, rect);

    const QList<CanvasOp> fills = canvas.ops(CanvasOp::FillRect);
    QCOMPARE(fills.first().rect, rect);
    QCOMPARE(fills.first().brush.color, QColor(Qt::white));
    // 30 bars: the three guards and two bars for each of the twelve digits after the first.
    QCOMPARE(fills.size(), 1 + 30);
    for (const CanvasOp &op : fills.mid(1)) {
        QCOMPARE(op.brush.color, QColor(Qt::black));
        QVERIFY2(rect.contains(op.rect),
                 qPrintable(QStringLiteral("bar outside: %1,%2").arg(op.rect.x()).arg(op.rect.right())));
    }
    QCOMPARE(fills.at(1).rect.left(), rect.left());
    QCOMPARE(fills.last().rect.right(), rect.right());
    QCOMPARE(canvas.brush(), brush);
    QCOMPARE(canvas.pen(), pen);

    canvas.clear();
    bar.setCode(QStringLiteral("4006381333932"));
    QVERIFY_THROWS_EXCEPTION(BarCodeError, bar.paintToCanvas(canvas, rect));
    QVERIFY(canvas.ops().isEmpty());
}

void TestBarCode::placedWithQuietZones_data()
{
    // "A100" at 300 dots an inch: 90 narrowest bars (7 characters of 13, less the last gap), 203 dots at 7.5 mil,
    // and a quiet zone of 10 of them, 23 dots; stretched to 450 dots its bars are 5 dots, its quiet zone 50. The bars
    // are 40 dots high, the room 60 from 50 down unless told.
    QTest::addColumn<int>("roomWidth");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("roomHeight");
    QTest::addColumn<int>("x"); // where the bars start; -1 for none
    QTest::addColumn<int>("barsWidth");
    QTest::newRow("where asked") << 1000 << 1100 << 0 << 60 << 60 << 1100 << 203;
    QTest::newRow("a quiet zone in from the room's left") << 1000 << 1000 << 0 << 60 << 60 << 1023 << 203;
    QTest::newRow("moved left for the quiet zone on the right") << 1000 << 1900 << 0 << 60 << 60 << 2000 - 23 - 203 << 203;
    QTest::newRow("a room just wide enough") << 249 << 1000 << 0 << 60 << 60 << 1023 << 203;
    QTest::newRow("a room one dot too narrow") << 248 << 1000 << 0 << 60 << 60 << -1 << 0;
    QTest::newRow("stretched: wider bars, wider quiet zones") << 1000 << 1000 << 450 << 60 << 60 << 1050 << 450;
    QTest::newRow("stretched, in a room too narrow for its quiet zones") << 549 << 1000 << 450 << 60 << 60 << -1 << 0;
    QTest::newRow("from the room's top") << 1000 << 1100 << 0 << 50 << 40 << 1100 << 203;
    QTest::newRow("down to the room's foot") << 1000 << 1100 << 0 << 70 << 60 << 1100 << 203;
    QTest::newRow("one dot past the room's foot") << 1000 << 1100 << 0 << 71 << 60 << -1 << 0;
    QTest::newRow("wholly below the room") << 1000 << 1100 << 0 << 200 << 60 << -1 << 0;
    QTest::newRow("one dot above the room") << 1000 << 1100 << 0 << 49 << 60 << -1 << 0;
}

// The one fit test: the bars at least as wide as asked and as bars a scanner reads need, with ten of their own
// narrowest bars clear on either side inside the room (from 1000 on), as near where they were asked as that allows,
// and as high as asked from where they were asked, none of them past the room's foot.
void TestBarCode::placedWithQuietZones()
{
    QFETCH(int, roomWidth);
    QFETCH(int, left);
    QFETCH(int, width);
    QFETCH(int, top);
    QFETCH(int, roomHeight);
    QFETCH(int, x);
    QFETCH(int, barsWidth);
    BarCode bar;
    bar.setCode(QStringLiteral("A100"));
    const QRect room(1000, 50, roomWidth, roomHeight);
    const std::optional<QRect> bars = bar.placeIn(room, {left, top}, {width, 40}, 300);
    if (x < 0) {
        QVERIFY(!bars);
        return;
    }
    QVERIFY(bars);
    QCOMPARE(*bars, QRect(x, top, barsWidth, 40));
    QVERIFY(room.contains(*bars));
    QVERIFY(bar.roomNeeded(width, 300) <= roomWidth);
    QCOMPARE(bar.quietZone(barsWidth), barsWidth == 203 ? 23 : 50);
}

void TestBarCode::postnetBarsHaveTwoHeights()
{
    qvn::print::RecordingCanvas canvas;
    canvas.beginDoc(QStringLiteral("t"));
    BarCode bar;
    bar.setBarCodeType(BarCodeType::PostNet);
    bar.setCode(QStringLiteral("12345"));
    bar.paintToCanvas(canvas, QRect(0, 0, 630, 40));
    const QList<CanvasOp> bars = canvas.ops(CanvasOp::FillRect).mid(1);
    // Five bars for each of the five digits and the check digit, and the two frame bars.
    QCOMPARE(bars.size(), 6 * 5 + 2);
    QSet<int> heights;
    for (const CanvasOp &op : bars) {
        heights.insert(op.rect.height());
        QCOMPARE(op.rect.bottom(), 39); // every bar stands on the base line
    }
    QCOMPARE(heights.size(), 2);
}

void TestBarCode::linearCodesScanBack_data()
{
    QTest::addColumn<BarCodeType>("type");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("read"); // the code with its check character

    QTest::newRow("Code 39") << BarCodeType::Code39 << "PROD.22" << "PROD.221";
    QTest::newRow("UPC-A") << BarCodeType::UPC_A << "03600029145" << "036000291452";
    QTest::newRow("EAN-13") << BarCodeType::EAN_13 << "4006381333931" << "4006381333931";
}

void TestBarCode::linearCodesScanBack()
{
    QFETCH(BarCodeType, type);
    QFETCH(QString, code);
    QFETCH(QString, read);
    if (zbarimg().isEmpty())
        QVN_SKIP_MISSING_TOOL("zbarimg (Debian zbar-tools) is not installed");

    QTemporaryDir dir;
    qvn::print::ImageCanvas canvas(QSize(900, 300), 300);
    canvas.beginDoc(QStringLiteral("scan"));
    BarCode bar;
    bar.setBarCodeType(type);
    bar.setCode(code);
    bar.paintToCanvas(canvas, QRect(100, 50, 700, 200));
    canvas.endDoc();
    const QString path = dir.filePath(QStringLiteral("bar.png"));
    QVERIFY(canvas.pages().constFirst().save(path));
    QCOMPARE(scanned(path), read);
}

void TestBarCode::savedBitmapScansBack()
{
    if (zbarimg().isEmpty())
        QVN_SKIP_MISSING_TOOL("zbarimg (Debian zbar-tools) is not installed");
    QTemporaryDir dir;
    BarCode bar;
    bar.setBarCodeType(BarCodeType::EAN_13);
    bar.setCode(QStringLiteral("400638133393"));
    const QString bmp = dir.filePath(QStringLiteral("bar.bmp"));
    bar.saveToFile(bmp);
    QImage saved(bmp, "BMP");
    QCOMPARE(saved.size(), BarCode::kBitmapSize);
    const QString png = dir.filePath(QStringLiteral("framed.png"));
    QVERIFY(withQuietZone(saved, 40).save(png));
    QCOMPARE(scanned(png), QStringLiteral("4006381333931"));
    QVERIFY_THROWS_EXCEPTION(BarCodeError, bar.saveToFile(dir.filePath(QStringLiteral("missing/bar.bmp"))));
}

QTEST_MAIN(TestBarCode)
#include "tst_barcode.moc"
