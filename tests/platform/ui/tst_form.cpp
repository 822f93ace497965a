// The form base: the shared font at creation, the modal result conventions, and the window position that a
// form with a section reads when it is created and writes when it closes (by a result, Esc or the close box).

#include "platform/ui/Form.h"
#include "platform/ui/WindowPosition.h"
#include "support/WindowChecks.h"

#include <QFile>
#include <QFontInfo>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvn;
using namespace qvn::ui;

// Each test gets its own temporary INI for window positions, set up in init and dropped in
// cleanup, so no test reads what another wrote.
class TestForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fontRuleAtCreation();
    void modalResults();
    void defaultsFromTheSectionTable();
    void keepsItsPositionThroughTheIni_data();
    void keepsItsPositionThroughTheIni();
    void offTheWorkAreaMovesToTheEdge();
    void scriptedModalWritesPosition();
    void formWithoutSectionWritesNothing();
    void noFileSetReadsAndWritesNothing();

private:
    QTemporaryDir *m_dir = nullptr;
    QString m_ini;
    QRect workArea() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

void TestForm::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_ini = m_dir->filePath(QStringLiteral("QVNStock.INI"));
    setWindowPositionFile(m_ini);
}

// The position file is cleared before its folder is deleted; with no file set, forms read and
// write nothing, as noFileSetReadsAndWritesNothing shows.
void TestForm::cleanup()
{
    setWindowPositionFile(QString());
    delete m_dir;
    m_dir = nullptr;
    qvn::test::verifyNoTopLevelWindowsLeft();
}

void TestForm::fontRuleAtCreation()
{
    QFont probe;
    probe.setFamilies({QStringLiteral("Segoe UI")});
    // The expected font depends on whether "Segoe UI" really resolves here: Segoe UI at 9 points
    // if it does, else Tahoma at 8.
    const bool segoe = QFontInfo(probe).family().compare(QStringLiteral("Segoe UI"), Qt::CaseInsensitive) == 0;

    Form plain;
    QCOMPARE(plain.font().family(), segoe ? QStringLiteral("Segoe UI") : QStringLiteral("Tahoma"));
    QCOMPARE(plain.font().pointSize(), segoe ? 9 : 8);

    // A form designed in "Segoe UI" keeps both family and size, so 10 stays 10 with no one-point
    // growth.
    Form designed(nullptr, QString(), QFont(QStringLiteral("Segoe UI"), 10));
    QCOMPARE(designed.font().family(), QStringLiteral("Segoe UI"));
    QCOMPARE(designed.font().pointSize(), 10);
}

void TestForm::modalResults()
{
    Form f;
    f.show();
    f.reject(); // Esc or the close box
    QCOMPARE(f.modalResult(), int(mrCancel));
    QVERIFY(!f.isVisible());

    f.show();
    // Setting mrNone leaves the form shown; any other result, as mrYes next, hides it and is kept
    // as its modal result.
    f.setModalResult(mrNone); // a refused OK: stays open
    QVERIFY(f.isVisible());
    f.setModalResult(mrYes);
    QCOMPARE(f.modalResult(), int(mrYes));
    QVERIFY(!f.isVisible());
}

void TestForm::defaultsFromTheSectionTable()
{
    // The default rectangle needs 578 by 492 pixels of work area (10 + 568, 10 + 482); on a
    // smaller screen the size check could not hold.
    if (workArea().width() < 10 + 568 || workArea().height() < 10 + 482)
        QSKIP("screen too small for the default size");
    Form f(nullptr, QStringLiteral("CuedForm"));
    QCOMPARE(f.pos(), QPoint(10, 10));
    QCOMPARE(f.size(), QSize(568, 482));
}

void TestForm::keepsItsPositionThroughTheIni_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("closed with a result") << false;
    QTest::newRow("closed by Esc/close box") << true;
}

void TestForm::keepsItsPositionThroughTheIni()
{
    QFETCH(bool, byEscape);
    const QRect area = workArea();
    const QRect wanted(area.left() + 30, area.top() + 40, 300, 200);
    {
        Form f(nullptr, QStringLiteral("VnedForm"));
        f.move(wanted.topLeft());
        f.resize(wanted.size());
        f.show();
        // Both ways of closing must save the position; the inner block ends the form before the
        // INI is read back.
        if (byEscape)
            f.close();
        else
            f.done(mrOk);
    }
    QVERIFY(QFile::exists(m_ini));
    const WindowGeometry g = readWindowPosition(m_ini, QStringLiteral("VnedForm"), QSize(1, 1), area);
    QCOMPARE(QRect(g.left, g.top, g.width, g.height), wanted);

    // A new form with the same section checks that the saved rectangle is also restored at
    // creation.
    Form again(nullptr, QStringLiteral("VnedForm"));
    QCOMPARE(again.pos(), wanted.topLeft());
    QCOMPARE(again.size(), wanted.size());
}

void TestForm::offTheWorkAreaMovesToTheEdge()
{
    const QRect area = workArea();
    WindowGeometry g;
    // With width 400 the right edge lands 300 pixels past the work area; the form is expected at
    // the area's left edge, same top, and full size.
    g.left = area.right() - 100; // right edge past the work area
    g.top = area.top() + 20;
    g.width = 400;
    g.height = 100;
    QVERIFY(writeWindowPosition(m_ini, QStringLiteral("ProdWin"), g));
    Form f(nullptr, QStringLiteral("ProdWin"));
    QCOMPARE(f.x(), area.left());
    QCOMPARE(f.y(), g.top);
    QCOMPARE(f.size(), QSize(400, 100)); // never shrunk
}

void TestForm::scriptedModalWritesPosition()
{
    const QRect area = workArea();
    Form f(nullptr, QStringLiteral("IvedForm"));
    f.resize(320, 240);
    f.move(area.left() + 5, area.top() + 6);
    DialogScript script;
    // The script answers the single modal showing with mrOk, so ShowModal returns without input
    // and the position is still written.
    script.onModal([](QWidget *) { return int(mrOk); });
    QCOMPARE(ShowModal(&f), int(mrOk));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    const WindowGeometry g = readWindowPosition(m_ini, QStringLiteral("IvedForm"), QSize(1, 1), area);
    QCOMPARE(QRect(g.left, g.top, g.width, g.height), QRect(area.left() + 5, area.top() + 6, 320, 240));
}

void TestForm::formWithoutSectionWritesNothing()
{
    {
        Form f;
        f.show();
        f.done(mrOk);
    }
    // A form created without a section name leaves no INI behind even after closing with a result.
    QVERIFY(!QFile::exists(m_ini));
}

void TestForm::noFileSetReadsAndWritesNothing()
{
    setWindowPositionFile(QString());
    Form f(nullptr, QStringLiteral("CLForm"));
    f.show();
    f.done(mrOk);
    QVERIFY(!QFile::exists(m_ini));
    // With no file set, restoring and saving both report failure instead of touching any file.
    QVERIFY(!restoreWindowPosition(&f, QStringLiteral("CLForm")));
    QVERIFY(!saveWindowPosition(&f, QStringLiteral("CLForm")));
}

QTEST_MAIN(TestForm)
#include "tst_form.moc"
