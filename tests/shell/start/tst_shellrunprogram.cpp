// The four programs QVNStock starts: where each is looked for, and the exact message when it cannot be started.

#include "platform/ui/Dialogs.h"
#include "shell/start/RunProgram.h"
#include "support/TestFiles.h"
#include "support/WindowChecks.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvn::test;
using namespace qvn::ui;

using Routine = bool (*)();
// Declaring the function-pointer type as a metatype lets it be a QTest data column, so one test
// body covers all four programs.
Q_DECLARE_METATYPE(Routine)

namespace {

// Fits StartLocalServer to the bool-returning shape of the other routines: true for any outcome
// but NotFound.
bool serverStarted()
{
    return StartLocalServer().state != LocalServerOutcome::State::NotFound;
}

} // namespace

class TestShellRunProgram : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup() { qvn::test::verifyNoTopLevelWindowsLeft(); }
    void paths();
    void calculatorsInOrder();
    void missingProgramShowsItsMessage_data();
    void missingProgramShowsItsMessage();
    void serverProgramSetting();
    void cleanupTestCase();

private:
    QByteArray m_path;
    QTemporaryDir m_empty;
};

void TestShellRunProgram::initTestCase()
{
    // The message captions are checked against this title in missingProgramShowsItsMessage.
    setApplicationTitle(QStringLiteral("QV Stockwright Summit"));
    // PATH is saved here and put back in cleanupTestCase, since missingProgramShowsItsMessage
    // replaces it.
    m_path = qgetenv("PATH");
}

void TestShellRunProgram::cleanupTestCase()
{
    qputenv("PATH", m_path);
    LocalServerProgram.clear();
}

void TestShellRunProgram::paths()
{
    const QString dir = QCoreApplication::applicationDirPath();
    // With no setting, the server is looked for beside the test program; a set path is taken as it
    // is. The conversion utilities are always looked for beside the program.
    LocalServerProgram.clear();
    QCOMPARE(localServerProgramPath(), dir + QStringLiteral("/qvnserver"));
    LocalServerProgram = QStringLiteral("/opt/qvn/qvnserver");
    QCOMPARE(localServerProgramPath(), QStringLiteral("/opt/qvn/qvnserver"));
    LocalServerProgram.clear();
    QCOMPARE(singleUserConversionPath(), dir + QStringLiteral("/QV5Convert"));
    QCOMPARE(tallywrightConversionPath(), dir + QStringLiteral("/TLPro4Convert"));
}

void TestShellRunProgram::calculatorsInOrder()
{
    QCOMPARE(calculatorCandidates(),
             QStringList({QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("galculator"),
                          QStringLiteral("mate-calc"), QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")}));
    QTemporaryDir a, b;
    writeExecutable(b.filePath(QStringLiteral("xcalc")), "#!/bin/sh\n");
    writeExecutable(a.filePath(QStringLiteral("kcalc")), "#!/bin/sh\n");
    writeExecutable(b.filePath(QStringLiteral("galculator")), "#!/bin/sh\n");
    // Present but not executable: not a candidate.
    writeAll(a.filePath(QStringLiteral("gnome-calculator")), QByteArray());
    // The result follows the candidate order, not the order the files were written or the order of
    // the folders. That gives kcalc from a, then galculator and xcalc from b, though xcalc was
    // written first.
    QCOMPARE(findCalculators({a.path(), b.path()}),
             QStringList({a.filePath(QStringLiteral("kcalc")), b.filePath(QStringLiteral("galculator")),
                          b.filePath(QStringLiteral("xcalc"))}));
    QVERIFY(findCalculators({m_empty.path()}).isEmpty());
}

void TestShellRunProgram::missingProgramShowsItsMessage_data()
{
    QTest::addColumn<Routine>("routine");
    QTest::addColumn<QString>("message");
    QTest::newRow("server") << Routine(&serverStarted) << QStringLiteral("Server not found.");
    QTest::newRow("single-user conversion") << Routine(&RunSingleUserConversion)
                                            << QStringLiteral("Stockwright Conversion Utility not found.");
    QTest::newRow("Tallywright conversion") << Routine(&RunTallywrightConversion)
                                            << QStringLiteral("Tallywright 4 Conversion Utility not found.");
    QTest::newRow("calculator") << Routine(&RunCalculator) << QStringLiteral("Windows Calculator not found.");
}

void TestShellRunProgram::missingProgramShowsItsMessage()
{
    QFETCH(Routine, routine);
    QFETCH(QString, message);
    // Nothing of these exists beside the test program, and PATH holds only an empty folder.
    LocalServerProgram = m_empty.filePath(QStringLiteral("qvnserver"));
    qputenv("PATH", QFile::encodeName(m_empty.path()));
    DialogScript script;
    script.answer(mrOk);
    QVERIFY(!routine());
    // PATH and the setting are put back before the checks, so a failed row leaves nothing changed
    // for the next one.
    qputenv("PATH", m_path);
    LocalServerProgram.clear();
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages().at(0).text, message);
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("QV Stockwright Summit"));
    QCOMPARE(script.messages().at(0).type, MsgType::Custom);
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestShellRunProgram::serverProgramSetting()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("QVNStock.INI");
    LocalServerProgram.clear();
    // Without a settings file, the default path beside the program is used.
    LoadLocalServerSetting(ini); // no file: the server beside this program
    QCOMPARE(localServerProgramPath(), QCoreApplication::applicationDirPath() + "/qvnserver");

    // The Program value under [LocalServer] is read with its spaces trimmed, from a file with CRLF
    // line ends and another section before it.
    qvn::test::writeAll(ini, "[MainForm]\r\nTop=10\r\n[LocalServer]\r\nProgram= /opt/qvn/bin/qvnserver \r\n");
    LoadLocalServerSetting(ini);
    QCOMPARE(localServerProgramPath(), QStringLiteral("/opt/qvn/bin/qvnserver"));
    LocalServerProgram.clear();
}

QTEST_MAIN(TestShellRunProgram)
#include "tst_shellrunprogram.moc"
