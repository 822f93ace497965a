// The Windows font names the program sizes its windows and documents for are drawn in their metric-compatible
// stand-ins, never in the much wider DejaVu Sans that fontconfig falls back to.

#include "platform/ui/FontSubstitutes.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QtTest>

class TestFontSubstitutes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qvn::ui::InstallFontSubstitutes(); }
    void drawnInItsStandIn_data();
    void drawnInItsStandIn();
    void windowFontIsNotWiderThanArial();
};

void TestFontSubstitutes::drawnInItsStandIn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("drawnIn");
    QTest::newRow("the windows' font") << "MS Sans Serif" << "Tahoma";
    QTest::newRow("the rule's fallback") << "Tahoma" << "Tahoma";
    QTest::newRow("documents") << "Arial" << "Liberation Sans";
    QTest::newRow("serif") << "Times New Roman" << "Liberation Serif";
    QTest::newRow("fixed") << "Courier New" << "Liberation Mono";
}

void TestFontSubstitutes::drawnInItsStandIn()
{
    QFETCH(QString, name);
    QFETCH(QString, drawnIn);
    QCOMPARE(QFontInfo(QFont(name, 8)).family(), drawnIn);
}

// The manager's column of dates ("2026/12/31" under "Year/Mo/Dy") is sized for the window font at 8 points.
void TestFontSubstitutes::windowFontIsNotWiderThanArial()
{
    const QString date = QStringLiteral("2026/12/31");
    const int window = QFontMetrics(QFont(QStringLiteral("MS Sans Serif"), 8)).horizontalAdvance(date);
    const int arial = QFontMetrics(QFont(QStringLiteral("Arial"), 8)).horizontalAdvance(date);
    QVERIFY2(window <= arial + 2, qPrintable(QStringLiteral("%1 > %2").arg(window).arg(arial)));
}

QTEST_MAIN(TestFontSubstitutes)
#include "tst_fontsubstitutes.moc"
