// Starting an outside program: no shell between us and the program, the current folder as its working folder,
// no waiting; a program that cannot be started shows its message in the plain message box.

#include "platform/sys/RunProgram.h"
#include "platform/ui/Dialogs.h"
#include "support/TestFiles.h"
#include "support/WindowChecks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvn::test;
using namespace qvn::ui;

class TestRunProgram : public QObject {
    Q_OBJECT
private slots:
    // The caption checked in failureShowsTheMessage must equal this title, so it is set once
    // before any test runs.
    void initTestCase() { setApplicationTitle(QStringLiteral("QV Stockwright Summit")); }
    // Runs after every test, so a test that leaves a message box or window open fails there.
    void cleanup() { qvn::test::verifyNoTopLevelWindowsLeft(); }
    void failureShowsTheMessage_data();
    void failureShowsTheMessage();
    void startsWithArgumentsAsGivenInTheCurrentFolder();
};

void TestRunProgram::failureShowsTheMessage_data()
{
    QTest::addColumn<QString>("program");
    // Each row names a program that cannot be started: a path that does not exist, a bare name not
    // found on PATH, an empty name, and a path that exists but cannot be run.
    QTest::newRow("missing file") << QStringLiteral("/nonexistent/folder/QV5Convert");
    QTest::newRow("not on PATH") << QStringLiteral("qvn-no-such-program-here");
    QTest::newRow("empty") << QString();
    QTest::newRow("not executable") << QStringLiteral(QVN_FIXTURES);
}

void TestRunProgram::failureShowsTheMessage()
{
    QFETCH(QString, program);
    DialogScript script;
    // Exactly one OK answer is queued. The size check below fails if no box or a second box
    // appears.
    script.answer(mrOk);
    // The third argument is the text shown only when starting fails.
    QVERIFY(!qvn::sys::RunProgram(program, {}, QStringLiteral("Stockwright Conversion Utility not found.")));
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages().at(0).text, QStringLiteral("Stockwright Conversion Utility not found."));
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("QV Stockwright Summit"));
    QCOMPARE(script.messages().at(0).type, MsgType::Custom);
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestRunProgram::startsWithArgumentsAsGivenInTheCurrentFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("probe"));
    // The probe writes its physical working folder, then each remaining argument on its own line.
    // It writes to a .tmp file and renames it, so the output file appears only when complete and
    // the wait below never reads half a file.
    writeExecutable(program, "#!/bin/sh\n"
                             "out=\"$1\"; shift\n"
                             "pwd -P > \"$out.tmp\"\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\n"
                             "mv \"$out.tmp\" \"$out\"\n");
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("work")));
    // canonicalPath matches pwd -P, which resolves links, for example a temporary folder reached
    // through a symlink.
    const QString work = QDir(dir.filePath(QStringLiteral("work"))).canonicalPath();
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work));

    // Texts a shell would act on must reach the program untouched.
    const QStringList args{QStringLiteral("a b; touch hacked"), QStringLiteral("$(touch hacked2)"),
                           QStringLiteral("*")};
    DialogScript script;
    const bool started = qvn::sys::RunProgram(program, QStringList{out} + args, QStringLiteral("not found."));
    // Restored before any QVERIFY, which would return early and leave the test run in the work
    // folder.
    QDir::setCurrent(before);
    QVERIFY(started);
    QVERIFY(script.messages().isEmpty());
    QVN_VERIFY_DIALOG_SCRIPT(script);

    // RunProgram does not wait, so the output is polled for up to 20000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 20000);
    const QStringList lines = QString::fromUtf8(readAll(out)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines, QStringList{work} + args);
    // If a shell had read the first two arguments, these files would exist in the work folder.
    QVERIFY(!QFile::exists(QDir(work).filePath(QStringLiteral("hacked"))));
    QVERIFY(!QFile::exists(QDir(work).filePath(QStringLiteral("hacked2"))));
}

QTEST_MAIN(TestRunProgram)
#include "tst_runprogram.moc"
