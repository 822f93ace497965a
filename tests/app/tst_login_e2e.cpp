// From a fresh company folder to a logged-in main window: the company made by "qvnserver --init", the server
// running as its own process on loopback, the program's forms made as the program makes them, the main window
// shown, the login dialog answered, and the login stamp read back from the server.

#include "support/CompanyFolder.h"
#include "support/CompanyTables.h"
#include "support/ScriptedLogin.h"
#include "support/ServerProcess.h"
#include "support/WindowChecks.h"

#include "app/MainForm.h"
#include "app/ProgramStart.h"
#include "platform/core/DateFormat.h"
#include "platform/sys/Workstation.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/Session.h"
#include "shell/common/StartFolder.h"
#include "shell/dialogs/CalForm.h"
#include "shell/dialogs/MyMsgBx.h"
#include "shell/session/AgingPass.h"
#include "shell/session/DataModule.h"
#include "shell/session/LoginQV.h"
#include "shell/settings/SettingsRecords.h"
#include "shell/start/StartSteps.h"

#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qvn::test;
using qvn::ui::DialogScript;

class TestLoginEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { qvn::test::verifyNoTopLevelWindowsLeft(); }
    void freshCompanyToLoggedInMainWindow();
};

void TestLoginEndToEnd::freshCompanyToLoggedInMainWindow()
{
    CompanyFolder start(CompanyFolder::ShippedDefaults);
    start.enter();

    // The company, as the run command makes it.
    QProcess init;
    init.start(ServerProcess::program(),
               {"--init", start.path() + "/data", "--company", "End To End Ltd", "--admin-password", "Tr1cky pw"});
    QVERIFY(init.waitForFinished(60000));
    QCOMPARE(init.exitCode(), 0);
    QVERIFY(!init.readAllStandardOutput().contains("Tr1cky pw"));

    ServerProcess server(start.path() + "/data");
    QVERIFY2(server.start(), qPrintable(server.why()));
    QCOMPARE(readFields(server, "pwords", {"plogged", "sid"}), QStringList({"N", "0"}));

    DialogScript script;
    script.autoOk(); // the uls folder is new: its two notes; and the company has no invoice to age yet
    LoginOffer offered;
    LoginAnswer typed;
    typed.password = QStringLiteral("Tr1cky pw");
    typed.address = server.address();
    queueLogin(script, typed, &offered);

    // The program's start, as the program entry runs it.
    qvn::ui::setApplicationTitle(QString::fromLatin1(kApplicationTitle));
    new TMainForm;
    QVERIFY(MainForm);
    CreateRemainingForms(makeRemoteDataModule);
    QVERIFY(DataModule1 && LoginQV && MyMsgBx && CalForm);
    QVERIFY(QFileInfo(start.path() + "/uls/formfont.qvs").isFile());
    QVERIFY(MainForm->Panel3->isHidden());

    MainForm->show();
    QTRY_VERIFY_WITH_TIMEOUT(MainForm->loginRan(), 30000);
    QVERIFY(MainForm->loginDone());
    QVERIFY(!ProgramEndRequested);
    QCOMPARE(script.messageTexts(),
             QStringList({QString::fromLatin1(kUlsMissingText), QString::fromLatin1(kUlsCreatedText),
                          QString::fromLatin1(kAgingNoInvoicesText)}));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(offered, (LoginOffer{"NWSTK", "", "ADMIN", "QV Stockwright Summit"}));

    // The main window's labels.
    QVERIFY(MainForm->isVisible());
    QCOMPARE(MainForm->windowTitle(), QStringLiteral("QV Stockwright Summit"));
    QCOMPARE(MainForm->Label1->text(), QStringLiteral("NWSTK@") + server.address());
    QCOMPARE(MainForm->GroupBox4->title(), QStringLiteral(" Login ID: ADMIN "));
    QCOMPARE(MainForm->Label10->text(), QStringLiteral("Security: System Administrator (9)"));
    QCOMPARE(MainForm->TXTSystemID->text(), qvn::sys::GetComputerNameText());
    const QString today = qvn::formatShortDate(QDate::currentDate(), qvn::ShortDatePattern::MonthFirst);
    QCOMPARE(MainForm->DateFMT->text(), QStringLiteral("Month/Day/Year (%1)").arg(today));
    QCOMPARE(MainForm->statusPanelText(0), QStringLiteral("Ready..."));
    QCOMPARE(MainForm->statusPanelText(1), QStringLiteral(" "));
    QVERIFY(MainForm->Panel3->isHidden());

    // The session.
    QCOMPARE(LoginID, QStringLiteral("ADMIN"));
    QCOMPARE(SecurityLevel, QStringLiteral("123456789"));
    QCOMPARE(UserID, QStringLiteral("A"));
    QCOMPARE(NoPasswordFlag, QStringLiteral("N"));
    QCOMPARE(InvTodayDate, today);
    QCOMPARE(POTodayDate, today);
    QCOMPARE(QDir(StartFolder).canonicalPath(), QDir(start.path()).canonicalPath());
    qvn::UserOptsRecord opts;
    QVERIFY(qvn::loadSettingsRecord(start.path(), "useropts.qvs", &opts).complete());
    QCOMPARE(opts.server, QStringLiteral("NWSTK@") + server.address());

    // The login stamp on the server.
    QCOMPARE(readFields(server, "pwords", {"plogged", "sid", "compname"}),
             QStringList({"Y", qvn::sys::WorkstationIdText(), qvn::sys::GetComputerNameText()}));

    DestroyForms();
    server.stop();
}

QTEST_MAIN(TestLoginEndToEnd)
#include "tst_login_e2e.moc"
