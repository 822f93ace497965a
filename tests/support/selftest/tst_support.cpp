// The support library's own checks: the window check sees a window left behind and reports it once, does not
// count one whose deletion was asked for, and leaves out the windows a test keeps with those they own; the
// company folder lays out what was asked for and gives the current folder back.

#include "support/CompanyFolder.h"
#include "support/DataFolder.h"
#include "support/WindowChecks.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QtTest>

using namespace qvn::test;

class TestSupport : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function, so each check below must end with no unexpected window; the
    // ones that leak on purpose clean up themselves.
    void cleanup() { verifyNoTopLevelWindowsLeft(); }

    void windowLeftBehindIsSeen();
    void windowLeftBehindFailsTheCheckOnce();
    void deletionAskedForIsNoLeak();
    void windowClosedForDeletionIsNoLeak();
    void keptWindowsAndTheirOwnAreLeftOut();

    void companyFolderParts();
    void companyFolderGivesTheCurrentFolderBack();
    void dataFolderEngine();
};

void TestSupport::windowLeftBehindIsSeen()
{
    auto *w = new QWidget;
    // A new widget with no parent is top-level at once, even though it is never shown.
    QCOMPARE(topLevelWindowsLeft(), QWidgetList{w});
    delete w;
    QVERIFY(topLevelWindowsLeft().isEmpty());
}

void TestSupport::windowLeftBehindFailsTheCheckOnce()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("Forgotten"));
    w->show();
    // The next failed verification counts as expected, so the leak report does not fail this test.
    QEXPECT_FAIL("", "the window is left behind on purpose", Continue);
    verifyNoTopLevelWindowsLeft();
    QVERIFY(w->isHidden());
    // Reported once: the next test's check does not fail for it again.
    QVERIFY(verifyNoTopLevelWindowsLeft());
    // Deleted here, so the cleanup check that follows finds nothing.
    delete w;
}

void TestSupport::deletionAskedForIsNoLeak()
{
    auto *w = new QWidget;
    w->show();
    // The deletion is only requested here; topLevelWindowsLeft must run the posted deletion itself
    // before it counts.
    w->deleteLater();
    QVERIFY(topLevelWindowsLeft().isEmpty());
}

void TestSupport::windowClosedForDeletionIsNoLeak()
{
    auto *d = new QDialog;
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->show();
    // Closing only posts the deletion, and the check must run it rather than report a live dialog.
    d->close();
    QVERIFY(topLevelWindowsLeft().isEmpty());
}

void TestSupport::keptWindowsAndTheirOwnAreLeftOut()
{
    QWidget main;
    auto *owned = new QDialog(&main);
    QVERIFY(owned->isWindow());
    QWidget other;
    // The owned dialog is a window of its own, yet it goes with main, so only other remains.
    QCOMPARE(topLevelWindowsLeft({&main}), QWidgetList{&other});
    QCOMPARE(topLevelWindowsLeft({&main, &other}), QWidgetList());
    // With nothing kept, all three count: main, its dialog and other. All three are gone when the
    // locals go out of scope.
    QCOMPARE(topLevelWindowsLeft().size(), 3);
}

void TestSupport::companyFolderParts()
{
    {
        const CompanyFolder empty;
        QVERIFY(empty.isValid());
        QVERIFY(QDir(empty.path()).isEmpty());
    }
    // Three parts are requested at once as or-ed flags; the checks below find the uls folder empty
    // and the other parts' files present.
    const CompanyFolder full(CompanyFolder::Uls | CompanyFolder::ShippedDefaults | CompanyFolder::Company);
    QVERIFY(QFileInfo(full.ulsPath()).isDir());
    QVERIFY(QDir(full.ulsPath()).isEmpty());
    QCOMPARE(full.ulsPath(QStringLiteral("formfont.qvs")), full.path() + QStringLiteral("/uls/formfont.qvs"));
    QVERIFY(QFileInfo::exists(full.filePath(QStringLiteral("formfont.fnt"))));
    QVERIFY(QFileInfo::exists(full.filePath(QStringLiteral("QVNStock.INI"))));
    QVERIFY(QFileInfo::exists(QDir(full.dataPath()).filePath(QStringLiteral("pwords.FF2"))));
}

void TestSupport::companyFolderGivesTheCurrentFolderBack()
{
    const QString before = QDir::currentPath();
    QString inside;
    {
        CompanyFolder folder;
        // enter changes the current folder, and leaving the block must restore it and remove the
        // folder.
        folder.enter();
        inside = QDir::currentPath();
        QCOMPARE(QDir(inside).canonicalPath(), QDir(folder.path()).canonicalPath());
    }
    QCOMPARE(QDir::currentPath(), before);
    QVERIFY(!QFileInfo::exists(inside));
}

void TestSupport::dataFolderEngine()
{
    DataFolder company;
    QVERIFY(company.engine());
    // The same engine comes back on each call, not a new one.
    QCOMPARE(company.engine(), company.engine());
    QCOMPARE(company.engine()->clientCount(), 0);
    auto session = company.engine()->createSession();
    QCOMPARE(company.engine()->clientCount(), 1);
}

QTEST_MAIN(TestSupport)
#include "tst_support.moc"
