// Windows open with their whole frame, title bar first, on the available screen area: the rule on rectangles, and
// windows placed above, left of and past the screen's edges put back on it as they are shown.

#include "platform/ui/OnScreen.h"

#include "support/WindowChecks.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QScreen>
#include <QtTest>

using qvn::ui::KeepFrameInArea;

class TestOnScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void frameKeptInArea_data();
    void frameKeptInArea();
    void windowsShownAreOnTheScreen_data();
    void windowsShownAreOnTheScreen();
    void dialogCentredByQtIsLeftAlone();
};

void TestOnScreen::initTestCase()
{
    qvn::ui::KeepWindowsOnScreen(qApp);
}

void TestOnScreen::cleanup()
{
    qvn::test::verifyNoTopLevelWindowsLeft();
}

void TestOnScreen::frameKeptInArea_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("kept");
    QTest::newRow("inside") << QRect(10, 10, 300, 200) << QRect(10, 10, 300, 200);
    QTest::newRow("above the top") << QRect(100, -40, 300, 200) << QRect(100, 0, 300, 200);
    QTest::newRow("left of the screen") << QRect(-30, 50, 300, 200) << QRect(0, 50, 300, 200);
    QTest::newRow("past the right and bottom") << QRect(1100, 900, 300, 200) << QRect(980, 824, 300, 200);
    // Taller and wider than the screen: the title bar and the left edge stay on it.
    QTest::newRow("larger than the screen") << QRect(-50, -60, 1400, 1100) << QRect(0, 0, 1400, 1100);
}

void TestOnScreen::frameKeptInArea()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, kept);
    QCOMPARE(KeepFrameInArea(frame, QRect(0, 0, 1280, 1024)), kept);
    QCOMPARE(KeepFrameInArea(frame, QRect()), frame);
}

void TestOnScreen::windowsShownAreOnTheScreen_data()
{
    QTest::addColumn<QPoint>("placed");
    QTest::newRow("above the top") << QPoint(40, -120);
    QTest::newRow("left and above") << QPoint(-300, -5);
    QTest::newRow("past the bottom right") << QPoint(5000, 5000);
}

void TestOnScreen::windowsShownAreOnTheScreen()
{
    QFETCH(QPoint, placed);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QDialog dialog;
    dialog.resize(320, 240);
    dialog.move(placed);
    dialog.show();
    QVERIFY2(area.contains(dialog.frameGeometry()),
             qPrintable(QStringLiteral("%1,%2").arg(dialog.frameGeometry().x()).arg(dialog.frameGeometry().y())));
    // Shown again from where the user left it off the screen, it comes back too.
    dialog.hide();
    dialog.move(placed);
    dialog.show();
    QVERIFY(area.contains(dialog.frameGeometry()));
}

void TestOnScreen::dialogCentredByQtIsLeftAlone()
{
    QWidget owner;
    owner.resize(400, 300);
    owner.move(100, 100);
    owner.show();
    QMessageBox box(&owner);
    box.setText(QStringLiteral("Centred"));
    box.show();
    const QPoint first = box.pos();
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(box.frameGeometry()));
    box.hide();
    owner.move(150, 120);
    box.show();
    // Still placed by Qt at each showing: it follows its owner.
    QCOMPARE(box.pos(), first + QPoint(50, 20));
    box.hide();
}

QTEST_MAIN(TestOnScreen)
#include "tst_onscreen.moc"
