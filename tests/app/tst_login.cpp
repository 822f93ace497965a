// The login window end to end against a real qvnserver on loopback: what the dialog is offered, the status box,
// the refusals as the user sees them (a server with no room now offering the dialog again), the server found by
// discovery, what the main window shows afterwards, and
// the company's own server known by its key when another company's server on the machine holds its port.
// The rules of the login (which rows and passwords it accepts, what it writes) are tested on the flow itself in
// tst_loginflow.cpp.

#include "support/CompanyFolder.h"
#include "support/CompanyTables.h"
#include "support/RemoteLogin.h"
#include "support/ScriptedLogin.h"
#include "support/ServerProcess.h"
#include "support/StartedServer.h"
#include "support/TestFiles.h"
#include "support/Wait.h"
#include "support/WindowChecks.h"

#include "app/MainForm.h"
#include "platform/core/DateFormat.h"
#include "platform/db/PasswordHash.h"
#include "platform/files/AtomicFile.h"
#include "platform/net/Discovery.h"
#include "platform/net/ServerFolder.h"
#include "platform/proto/Keys.h"
#include "platform/remote/Channel.h"
#include "platform/remote/RemoteEngine.h"
#include "platform/remote/ServerKeyPins.h"
#include "platform/server/ServerKeys.h"
#include "platform/sys/Workstation.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/FrameShape.h"
#include "shell/common/Session.h"
#include "shell/common/StartFolder.h"
#include "shell/dialogs/MyMsgBx.h"
#include "shell/session/CompanySettings.h"
#include "shell/session/DataModule.h"
#include "shell/session/Login.h"
#include "shell/session/LoginQV.h"
#include "shell/settings/SettingsRecords.h"
#include "shell/start/RunProgram.h"

#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvn::test;
using qvn::ui::DialogScript;

namespace {

// What the user types; an address left unset is the server's.
using Typed = LoginAnswer;

// The login stamp and the aging day are compared against this date.
QString today(qvn::ShortDatePattern pattern)
{
    return qvn::formatShortDate(QDate::currentDate(), pattern);
}

} // namespace

// Each test gets a fresh company folder holding one open invoice, a server process on its data, a
// remote data module, the message box, the login dialog and the main window. FormShow on the main
// window runs the whole login, and its result says whether the login went through; a DialogScript
// answers the dialogs.
class TestLogin : public QObject {
    Q_OBJECT

private slots:
    // The title is the caption of the program's own errors and notices, as the refusal tests
    // check.
    void initTestCase() { qvn::ui::setApplicationTitle(QStringLiteral("QV Stockwright Summit")); }
    void init();
    void cleanup();

    void loginFillsSessionAndStampsUser();
    void refusals_data();
    void refusals();
    void refusalsTheServerExplains_data();
    void refusalsTheServerExplains();
    void busyServerOffersTheDialogAgain_data();
    void busyServerOffersTheDialogAgain();
    void otherCompanysServerOnTheOwnPort_data();
    void otherCompanysServerOnTheOwnPort();
    void firstStartFindsServerByDiscovery_data();
    void firstStartFindsServerByDiscovery();
    void storedUserOptsPrefillTheDialog();
    void userOptsWithoutServerOfferNothing();
    void unreachableServerEndsProgram();
    void cancelledDialogEndsProgramSilently();
    void unreadableUserOptsEndsLogin_data();
    void unreadableUserOptsEndsLogin();
    void unwritableUserOptsEndsLoginAndLeavesUserLoggedOut();
    void dayFirstCompanyWithAgingDoneToday();
    void emptyLoginIdKeepsDialogOpen();

private:
    bool startServer();
    void queueLogin(DialogScript &script, Typed typed);
    // The program started again in the start folder: a new data module and main window (whose creation starts
    // the local server when the start folder asks for one).
    void startProgramAgain();
    // Reads the given fields of the pwords row through the running server, in the order given.
    QStringList adminRow(const QStringList &fields) { return readFields(*m_server, "pwords", fields); }

    CompanyFolder *m_dir = nullptr;
    QString m_data;
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<TDataModule1> m_module;
    TMainForm *m_form = nullptr;
};

void TestLogin::init()
{
    m_dir = new CompanyFolder(CompanyFolder::Uls | CompanyFolder::Company);
    m_dir->enter();
    m_data = m_dir->dataPath();
    // One open invoice, 45 days old: the aging pass of the login has something to age and to chart.
    appendOpenInvoice(m_data, "A1001", 45, "100.00");
    // The server is only created here. Each test starts it itself, after changing the data or the
    // server's configuration.
    m_server = std::make_unique<ServerProcess>(m_data);

    // The session globals are cleared so that no login from an earlier test carries over.
    ProgramEndRequested = false;
    LoginID.clear();
    SecurityLevel.clear();
    UserID.clear();
    NoPasswordFlag.clear();
    DateOrder = QStringLiteral("M");
    qvn::net::setDiscoverySettings({{QHostAddress(QHostAddress::LocalHost)}, 9}); // nothing answers there

    m_module = makeRemoteDataModule();
    DataModule1 = m_module.get();
    MyMsgBx = new TMyMsgBx;
    LoginQV = new TLoginQV;
    m_form = new TMainForm;
}

// Teardown runs in reverse: the windows first, then the data module and the server. Next come the
// start folder's server program and the rename hook some tests set, and the folder last.
void TestLogin::cleanup()
{
    delete m_form;
    m_form = nullptr;
    delete LoginQV;
    LoginQV = nullptr;
    delete MyMsgBx;
    MyMsgBx = nullptr;
    DataModule1 = nullptr;
    m_module.reset();
    m_server.reset(); // stops the server
    LocalServerProgram.clear();
    qvn::testing::setBeforeRenameHook({});
    delete m_dir;
    m_dir = nullptr;
    qvn::test::verifyNoTopLevelWindowsLeft();
}

// A start failure is logged with its reason, so a failed QVERIFY(startServer()) can be read.
bool TestLogin::startServer()
{
    if (!m_server->start()) {
        qWarning("qvnserver did not start: %s", qPrintable(m_server->why()));
        return false;
    }
    return true;
}

void TestLogin::startProgramAgain()
{
    // DataModule1 is cleared while the old module is replaced, so the global never points at one
    // being destroyed.
    delete m_form;
    DataModule1 = nullptr;
    m_module = makeRemoteDataModule();
    DataModule1 = m_module.get();
    // An earlier refused login has set this; the restarted program starts without it.
    ProgramEndRequested = false;
    m_form = new TMainForm;
}

// When the typed answer leaves the address unset, the running server's address is used.
void TestLogin::queueLogin(DialogScript &script, Typed typed)
{
    if (!typed.address)
        typed.address = m_server->address();
    qvn::test::queueLogin(script, typed);
}

void TestLogin::loginFillsSessionAndStampsUser()
{
    QVERIFY(startServer());
    DialogScript script;
    queueLogin(script, Typed{});

    QVERIFY(m_form->FormShow());

    QVERIFY(!ProgramEndRequested);
    QVERIFY(script.messages().isEmpty());
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // The status box told the user the network was being scanned.
    bool statusShown = false;
    // Only the non-modal MyMsgBx titled Server Connection counts, wherever it appears among the
    // recorded forms.
    for (const qvn::ui::RecordedForm &f : script.forms())
        statusShown |= (f.objectName == "MyMsgBx" && !f.modal && f.windowTitle == "Server Connection");
    QVERIFY(statusShown);
    QCOMPARE(MyMsgBx->Lbl1->text(), QStringLiteral("Scanning your network..."));
    QVERIFY(!MyMsgBx->isVisible());

    // The typed password is not kept in the dialog.
    QVERIFY(LoginQV->upw->text().isEmpty());

    // The session.
    QCOMPARE(LoginID, QStringLiteral("ADMIN"));
    QCOMPARE(SecurityLevel, QStringLiteral("123456789"));
    QCOMPARE(UserID, QStringLiteral("A"));
    QCOMPARE(NoPasswordFlag, QStringLiteral("N"));
    QVERIFY(!LabelQueueChanged);
    QCOMPARE(CompanyName, QStringLiteral("Test Company"));
    QCOMPARE(DateOrder, QStringLiteral("M"));
    QCOMPARE(qvn::shortDatePattern(), qvn::ShortDatePattern::MonthFirst);
    QCOMPARE(InvTodayDate, today(qvn::ShortDatePattern::MonthFirst));
    QCOMPARE(POTodayDate, InvTodayDate);

    // The main window.
    QCOMPARE(m_form->windowTitle(), QStringLiteral("QV Stockwright Summit"));
    QCOMPARE(m_form->Label1->text(), QStringLiteral("NWSTK@") + m_server->address());
    QCOMPARE(m_form->GroupBox4->title(), QStringLiteral(" Login ID: ADMIN "));
    // The level string 123456789 is shown as System Administrator (9), while
    // dayFirstCompanyWithAgingDoneToday shows 12345 as it stands.
    QCOMPARE(m_form->Label10->text(), QStringLiteral("Security: System Administrator (9)"));
    QCOMPARE(m_form->TXTSystemID->text(), qvn::sys::GetComputerNameText());
    QCOMPARE(m_form->DateFMT->text(),
             QStringLiteral("Month/Day/Year (%1)").arg(today(qvn::ShortDatePattern::MonthFirst)));
    // Shape7 lies exactly over the information panel.
    QCOMPARE(m_form->Shape7->geometry(), m_form->ServPanel->geometry());
    // The aging pass aged the invoice and shows its chart beside the information panel.
    QVERIFY(!m_form->Panel3->isHidden());
    QCOMPARE(m_form->Panel3->x(), m_form->ServPanel->x() + m_form->ServPanel->width() + 20);
    QCOMPARE(m_form->statusPanelText(1), QStringLiteral("Hold mouse over chart to see aging."));
    // The invoice seeded 45 days back now carries iagedays 45.
    QCOMPARE(readFields(*m_server, "Invs", {"iagedays"}), QStringList{"45"});

    // The tables are closed again; the database stays connected.
    QVERIFY(DataModule1->ThisDB->isOpen());
    for (qvn::db::Table *t : DataModule1->ThisDB->tables())
        QVERIFY2(!t->isOpen(), qPrintable(t->objectName()));

    // The workstation knows the server it chose, there, by its name and key from now on.
    QVERIFY(readAll(m_dir->ulsPath(QString::fromLatin1(qvn::remote::ServerKeysFileName)))
                .contains(" NWSTK@" + m_server->address().toUtf8() + " testsrv\n"));

    // "useropts.qvs" remembers the server and the login.
    qvn::UserOptsRecord opts;
    QVERIFY(qvn::loadSettingsRecord(m_dir->path(), "useropts.qvs", &opts).complete());
    QCOMPARE(opts.server, QStringLiteral("NWSTK@") + m_server->address());
    QCOMPARE(opts.loginId, QStringLiteral("ADMIN"));
    QCOMPARE(opts.marker, QStringLiteral("T"));

    // The stamp, and the day of the aging pass.
    QCOMPARE(adminRow({"plogged", "sid", "compname"}),
             QStringList({"Y", qvn::sys::WorkstationIdText(), qvn::sys::GetComputerNameText()}));
    // lastaging is stored year first whatever the display order.
    QCOMPARE(readFields(*m_server, "Global", {"lastaging"}), QStringList{today(qvn::ShortDatePattern::YearFirst)});
}

// Each row sets the ADMIN row's plogged and sid and the Global flag dcprininv, types a login and a
// password, and names the single message expected, with its caption and type.
void TestLogin::refusals_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("plogged");
    QTest::addColumn<QString>("sid");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("type");

    const QString pw = QString::fromLatin1(kAdminPassword);
    QTest::newRow("unknown login") << "NOONE" << pw << "N"
                                   << "0"
                                   << "N" << QString::fromLatin1(kLoginNotFoundText) << "Your Login"
                                   << int(qvn::ui::MsgType::Information);
    // XOR with a nonzero constant gives a sid that never equals the drive serial.
    QTest::newRow("logged in at another workstation")
        << "ADMIN" << pw << "Y" << QString::number(qvn::sys::GetSystemDriveSerial() ^ 0x5a5a) << "N"
        << QString::fromLatin1(kAlreadyLoggedInText) << "User Already Logged In" << int(qvn::ui::MsgType::Error);
    QTest::newRow("wrong password") << "ADMIN"
                                    << "sesame-42"
                                    << "N"
                                    << "0"
                                    << "N"
                                    << "Your password is not valid."
                                    << "Password" << int(qvn::ui::MsgType::Error);
    // An empty password gets the same refusal as a wrong one.
    QTest::newRow("no password") << "ADMIN"
                                 << ""
                                 << "N"
                                 << "0"
                                 << "N"
                                 << "Your password is not valid."
                                 << "Password" << int(qvn::ui::MsgType::Error);
}

void TestLogin::refusals()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, plogged);
    QFETCH(QString, sid);
    QFETCH(QString, flag);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QFETCH(int, type);

    // Both tables are written in the data folder before the server starts.
    setFields(m_data, "pwords", {{"plogged", plogged}, {"sid", sid}});
    setFields(m_data, "Global", {{"dcprininv", flag}});
    QVERIFY(startServer());
    DialogScript script;
    script.autoOk();
    Typed typed;
    typed.login = login;
    typed.password = password;
    queueLogin(script, typed);

    // One message, then FormShow returns false and the program is asked to end.
    QVERIFY(!m_form->FormShow());

    QVERIFY(ProgramEndRequested);
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages().at(0).text, text);
    QCOMPARE(script.messages().at(0).caption, caption);
    QCOMPARE(int(script.messages().at(0).type), type);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QVERIFY(LoginID.isEmpty());
    // The password field is cleared on refusal too.
    QVERIFY(LoginQV->upw->text().isEmpty());
    QVERIFY(m_form->Label10->text().isEmpty());
    // Disconnected, and nothing written: no stamp, no "useropts.qvs".
    QVERIFY(!DataModule1->ThisDB->isOpen());
    QVERIFY(!DataModule1->NLegTrans->Enabled());
    QVERIFY(!QFile::exists(m_dir->path() + "/useropts.qvs"));
    // The stamp fields keep the row's values, and compname stays empty.
    QCOMPARE(adminRow({"plogged", "sid", "compname"}), QStringList({plogged, sid, ""}));
}

// Two refusals the server itself explains: a pinned key that is not its own, and a peer address
// already at its connection limit. Each row lists words the message must contain.
void TestLogin::refusalsTheServerExplains_data()
{
    QTest::addColumn<bool>("anotherKey"); // else: the address at its limit
    QTest::addColumn<QStringList>("told");
    QTest::newRow("server with another key") << true << QStringList{"posing as the server"};
    QTest::newRow("address at its limit") << false << QStringList{"which holds 1 already", "max-connections-per-peer"};
}

void TestLogin::refusalsTheServerExplains()
{
    QFETCH(bool, anotherKey);
    QFETCH(QStringList, told);
    // The socket lives to the end of the test, so the one connection it holds stays taken during
    // the login.
    QTcpSocket other;
    if (anotherKey) {
        // The workstation knows the server "testsrv" by another key than the one it greets with.
        writeAll(m_dir->ulsPath(QString::fromLatin1(qvn::remote::ServerKeysFileName)),
                 qvn::proto::KeyPair::generate().publicKey.toBase64() + " testsrv\n");
        QVERIFY(startServer());
    } else {
        // Another workstation behind the same address holds the one connection the address may.
        writeAll(m_data + QStringLiteral("/qvnserver.conf"), "max-connections-per-peer = 1\n");
        QVERIFY(startServer());
        other.connectToHost(QHostAddress::LocalHost, m_server->port());
        QVERIFY(other.waitForConnected(5000));
    }
    DialogScript script;
    script.autoOk();
    queueLogin(script, Typed{});

    QVERIFY(!m_form->FormShow());

    QVERIFY(ProgramEndRequested);
    QCOMPARE(script.messages().size(), 1);
    const QString text = script.messages().at(0).text;
    for (const QString &words : told)
        QVERIFY2(text.contains(words), qPrintable(text));
    // These refusals carry the application title as caption and are errors.
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("QV Stockwright Summit"));
    QCOMPARE(script.messages().at(0).type, qvn::ui::MsgType::Error);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QVERIFY(LoginID.isEmpty());
    QVERIFY(!DataModule1->ThisDB->isOpen());
    QVERIFY(!QFile::exists(m_dir->path() + "/useropts.qvs"));
    // plogged stays N: no stamp was written.
    QCOMPARE(adminRow({"plogged"}), QStringList{"N"});
}

void TestLogin::busyServerOffersTheDialogAgain_data()
{
    QTest::addColumn<bool>("tryAgain"); // else: the user cancels the dialog offered again
    QTest::newRow("logged in at the next try") << true;
    QTest::newRow("cancelled at the next try") << false;
}

// max-connections 2 and two logged-in engines fill the server. The login is refused with a notice,
// and the dialog is offered again, filled in but with no password.
void TestLogin::busyServerOffersTheDialogAgain()
{
    QFETCH(bool, tryAgain);
    // Every place of the server is held by another workstation's logins.
    writeAll(m_data + QStringLiteral("/qvnserver.conf"), "max-connections = 2\n");
    QVERIFY(startServer());
    std::vector<std::unique_ptr<qvn::remote::RemoteEngine>> others;
    for (int i = 0; i < 2; ++i)
        others.push_back(loggedInEngine(m_server->address()));

    DialogScript script;
    script.autoOk();
    Typed typed;
    typed.login = QStringLiteral("admin");
    queueLogin(script, typed);
    LoginOffer offered;
    // Starts non-empty, so the later isEmpty check proves the dialog cleared the field.
    QString passwordOffered = QStringLiteral("unread");
    bool placeFree = false;
    // Answers the dialog when it is offered again after the refusal.
    script.onModal<TLoginQV>([&](TLoginQV *d) {
        offered = {d->Serv->text(), d->NBIP->text(), d->ulogin->text(), d->windowTitle()};
        passwordOffered = d->upw->text();
        if (!tryAgain) {
            d->Button2->click();
            return DialogScript::FormResult;
        }
        // The other workstation goes; a description is answered once the server has heard so and has room again.
        others.clear();
        const auto endpoint = qvn::remote::Endpoint::fromServerEntry(m_server->address());
        // describe is retried until it stops throwing DbError or 30000 ms pass; placeFree records
        // which happened.
        placeFree = waitFor(
            [&] {
                try {
                    qvn::remote::Channel::describe(*endpoint, 5000);
                    return true;
                } catch (const qvn::db::DbError &) {
                    return false;
                }
            },
            30000);
        // The password has to be typed again, since the dialog offered none.
        d->upw->setText(QString::fromLatin1(kAdminPassword));
        d->Button1->click();
        return DialogScript::FormResult;
    });

    // FormShow succeeds only in the row that tries again.
    QCOMPARE(m_form->FormShow(), tryAgain);

    QVN_VERIFY_DIALOG_SCRIPT(script);
    // The server's own words, not a network fault, and the dialog again with what was typed but the password.
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages().at(0).text, QStringLiteral("The server testsrv takes no more connections"));
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("QV Stockwright Summit"));
    QCOMPARE(script.messages().at(0).type, qvn::ui::MsgType::Information);
    // The typed login "admin" comes back upper-cased as ADMIN.
    QCOMPARE(offered, (LoginOffer{"NWSTK", m_server->address(), "ADMIN", "QV Stockwright Summit"}));
    QVERIFY(passwordOffered.isEmpty());
    QVERIFY(!MyMsgBx->isVisible());
    QCOMPARE(ProgramEndRequested, !tryAgain);
    if (tryAgain) {
        QVERIFY(placeFree);
        QCOMPARE(LoginID, QStringLiteral("ADMIN"));
        QCOMPARE(m_form->GroupBox4->title(), QStringLiteral(" Login ID: ADMIN "));
        QCOMPARE(adminRow({"plogged"}), QStringList{"Y"});
    } else {
        QVERIFY(LoginID.isEmpty());
        QVERIFY(!DataModule1->ThisDB->isOpen());
        QVERIFY(!QFile::exists(m_dir->path() + "/useropts.qvs"));
        QCOMPARE(adminRow({"plogged"}), QStringList{"N"});
    }
}

void TestLogin::otherCompanysServerOnTheOwnPort_data()
{
    QTest::addColumn<bool>("mixUpPinned"); // a login that met the other company's server there pinned its key
    QTest::newRow("nothing pinned") << false;
    QTest::newRow("the other company's server pinned there") << true;
}

void TestLogin::otherCompanysServerOnTheOwnPort()
{
    QFETCH(bool, mixUpPinned);
    // Another company on this machine, its server on a port the system picked, with the same ADMIN password.
    CompanyFolder other(CompanyFolder::Company);
    // A different company name lets the final CompanyName check show whose data was entered.
    setFields(other.dataPath(), "Global", {{"DCName", "Other Co"}});
    ServerProcess otherServer(other.dataPath());
    QVERIFY2(otherServer.start(), qPrintable(otherServer.why()));
    // The port the system gave the other server; this company's server is then configured to take
    // the same one.
    const QByteArray port = QByteArray::number(otherServer.port());

    // This company's server (named as the other one, as two servers of one host are unless told) would take the
    // same port; the program starts it from the start folder.
    const QByteArray ownKey = qvn::server::loadOrCreateServerKeys(m_data).publicKey;
    // Configures this company's server for that same port, named testsrv, with discovery and
    // single-user off.
    writeAll(m_data + "/qvnserver.conf",
             "listen = 127.0.0.1\nport = " + port + "\ndiscovery-port = off\nsingle-user = off\nname = testsrv\n");
    writeAll(m_dir->filePath("lastserv.dat"), "x");
    QTemporaryDir bin;
    // The start folder names a script that runs the real server, and allows 120000 for it to come
    // up. The scope guard stops whatever it started on every way out of the test.
    LocalServerProgram = makeRealServerScript(bin.path());
    LocalServerWaitMs = 120000;
    const auto stopOwnServer = qScopeGuard([&] { stopStartedServer(bin.path(), m_dir->path()); });

    const QString pins = m_dir->ulsPath(QString::fromLatin1(qvn::remote::ServerKeysFileName));
    // The tail of a pin line for the shared port and the name testsrv; a whole line is a base64
    // key followed by it.
    const QByteArray there = " NWSTK@127.0.0.1:" + port + " testsrv\n";
    // In the second row the other company's key is already pinned for that entry.
    if (mixUpPinned)
        writeAll(pins, qvn::net::serverPublicKeyOf(other.dataPath()).toBase64() + there);
    const QByteArray pinsBefore = readAll(pins);
    Typed typed;
    // Both logins type the other server's address, which is also the shared port.
    typed.address = otherServer.address();

    {
        DialogScript script;
        script.autoOk();
        queueLogin(script, typed);
        startProgramAgain();
        QVERIFY(!m_form->FormShow());
        QVERIFY(ProgramEndRequested);
        // The start said this company's server did not start; the login then met the other one and says so.
        QCOMPARE(script.messages().size(), 2);
        QCOMPARE(script.messages().at(0).caption, QStringLiteral("Database Server Not Started"));
        const QString refused = script.messages().at(1).text;
        QVERIFY2(refused.startsWith(QStringLiteral("The database server reached at NWSTK@%1 is not the one of this "
                                                   "company's data folder %2: ")
                                        .arg(otherServer.address(), m_data)),
                 qPrintable(refused));
        QCOMPARE(script.messages().at(1).type, qvn::ui::MsgType::Error);
        QVN_VERIFY_DIALOG_SCRIPT(script);
    }
    // Nothing of the other company's was entered or written, and nothing was pinned.
    QVERIFY(LoginID.isEmpty());
    // The other company's ADMIN row stays unstamped and the pins file unchanged, even in the row
    // where its key was already pinned.
    QCOMPARE(readFields(otherServer, "pwords", {"plogged"}), QStringList{"N"});
    QCOMPARE(readAll(pins), pinsBefore);
    QVERIFY(!QFile::exists(m_dir->path() + "/useropts.qvs"));

    // Once the other server has stopped, the program started again starts this company's own, and the login goes
    // through with nothing removed by hand: this company's key is the one pinned there.
    QVERIFY(otherServer.stop());
    DialogScript script;
    queueLogin(script, typed);
    startProgramAgain();
    QVERIFY(m_form->FormShow());
    QVERIFY(script.messages().isEmpty());
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(CompanyName, QString::fromLatin1(kCompanyName));
    // The pin for that entry now holds this company's key.
    QCOMPARE(readAll(pins), ownKey.toBase64() + there);
}

void TestLogin::firstStartFindsServerByDiscovery_data()
{
    QTest::addColumn<QString>("address");
    // An address that is empty or one character long both send the login to discovery.
    QTest::newRow("address left empty") << "";
    QTest::newRow("one character counts as empty") << "x";
}

void TestLogin::firstStartFindsServerByDiscovery()
{
    QFETCH(QString, address);
    QVERIFY(startServer());
    // Discovery now asks the server's own discovery port on loopback, instead of port 9 from init.
    qvn::net::setDiscoverySettings({{QHostAddress(QHostAddress::LocalHost)}, m_server->discoveryPort()});
    // No useropts.qvs yet: a first start.
    QVERIFY(!QFile::exists(m_dir->path() + "/useropts.qvs"));

    DialogScript script;
    LoginPrefill offered;
    script.onModal<TLoginQV>([&](TLoginQV *d) {
        offered = {d->Serv->text(), d->NBIP->text(), d->ulogin->text()};
        d->upw->setText(QString::fromLatin1(kAdminPassword));
        d->NBIP->setText(address);
        d->Button1->click();
        return DialogScript::FormResult;
    });

    QVERIFY(m_form->FormShow());
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // With nothing stored, the dialog offers server NWSTK, no address and the login ADMIN.
    QCOMPARE(offered, (LoginPrefill{"NWSTK", "", "ADMIN"}));
    // The server the search found, and its address remembered for the next start.
    QCOMPARE(m_form->Label1->text(), m_server->entry());
    qvn::UserOptsRecord opts;
    QVERIFY(qvn::loadSettingsRecord(m_dir->path(), "useropts.qvs", &opts).ok);
    QCOMPARE(opts.server, QStringLiteral("NWSTK@") + m_server->address());
    QCOMPARE(adminRow({"plogged"}), QStringList{"Y"});
}

void TestLogin::storedUserOptsPrefillTheDialog()
{
    QVERIFY(startServer());
    qvn::UserOptsRecord opts;
    // The spaces around the stored address are trimmed in the offer.
    opts.server = QStringLiteral("NWSTK@ ") + m_server->address() + QStringLiteral(" ");
    opts.loginId = QStringLiteral("ADMIN");
    opts.marker = QStringLiteral("T");
    QVERIFY(qvn::saveSettingsRecord(m_dir->path(), "useropts.qvs", opts).ok);

    DialogScript script;
    LoginPrefill offered;
    script.onModal<TLoginQV>([&](TLoginQV *d) {
        offered = {d->Serv->text(), d->NBIP->text(), d->ulogin->text()};
        d->upw->setText(QString::fromLatin1(kAdminPassword));
        d->Button1->click();
        return DialogScript::FormResult;
    });
    QVERIFY(m_form->FormShow());
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(offered, (LoginPrefill{"NWSTK", m_server->address(), "ADMIN"}));
    QCOMPARE(m_form->Label1->text(), QStringLiteral("NWSTK@") + m_server->address());
}

void TestLogin::userOptsWithoutServerOfferNothing()
{
    qvn::UserOptsRecord opts;
    opts.server = QStringLiteral("NWSTK");
    opts.loginId = QStringLiteral("BOB");
    QVERIFY(qvn::saveSettingsRecord(m_dir->path(), "useropts.qvs", opts).ok);

    DialogScript script;
    // Each field starts as "x", so matching an empty prefill proves all three were overwritten.
    LoginPrefill offered{"x", "x", "x"};
    script.onModal<TLoginQV>([&](TLoginQV *d) {
        offered = {d->Serv->text(), d->NBIP->text(), d->ulogin->text()};
        // Returning mrCancel closes the dialog as cancelled.
        return int(qvn::ui::mrCancel);
    });
    QVERIFY(!m_form->FormShow());
    // A stored entry with no @address offers nothing, not even the stored login BOB.
    QCOMPARE(offered, LoginPrefill{});
}

void TestLogin::unreachableServerEndsProgram()
{
    // The port listened on 0 is picked by the system and closed again as the block ends, so
    // nothing answers there.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    DialogScript script;
    script.autoOk();
    Typed typed;
    typed.address = QStringLiteral("127.0.0.1:%1").arg(closedPort);
    queueLogin(script, typed);

    QVERIFY(!m_form->FormShow());
    QVERIFY(ProgramEndRequested);
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages().at(0).text, QString::fromLatin1(kConnectFailedText));
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Unable to connect to the Database Server"));
    QCOMPARE(script.messages().at(0).type, qvn::ui::MsgType::Information);
    QVERIFY(!MyMsgBx->isVisible());
    // Label1 stays empty and no server is remembered.
    QVERIFY(m_form->Label1->text().isEmpty());
    QVERIFY(!QFile::exists(m_dir->path() + "/useropts.qvs"));
}

void TestLogin::cancelledDialogEndsProgramSilently()
{
    DialogScript script;
    script.onModal<TLoginQV>([](TLoginQV *d) {
        d->Button2->click();
        return DialogScript::FormResult;
    });
    // A cancelled dialog ends the program with no message, and the database is not opened.
    QVERIFY(!m_form->FormShow());
    QVERIFY(ProgramEndRequested);
    QVERIFY(script.messages().isEmpty());
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QVERIFY(!DataModule1->ThisDB->isOpen());
}

void TestLogin::unreadableUserOptsEndsLogin_data()
{
    QTest::addColumn<QString>("kind");
    // Three ways the file cannot be read: a link whose target folder does not exist, an empty
    // file, and a record cut 8 bytes short.
    QTest::newRow("a link to nowhere") << "link";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("shorter than its record") << "short";
}

void TestLogin::unreadableUserOptsEndsLogin()
{
    QFETCH(QString, kind);
    const QString path = m_dir->path() + "/useropts.qvs";
    if (kind == "link") {
        QVERIFY(QFile::link(m_dir->path() + "/nowhere/useropts.qvs", path));
    } else {
        // The start of a record that names a server, cut off before the login id.
        qvn::UserOptsRecord opts;
        opts.server = QStringLiteral("NWSTK@127.0.0.1");
        opts.loginId = QStringLiteral("ADMIN");
        opts.marker = QStringLiteral("T");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The "empty" kind writes nothing, so opening for write leaves a zero-length file.
        if (kind == "short")
            f.write(opts.encode().left(qvn::UserOptsRecord::Size - 8));
        f.close();
    }
    DialogScript script;
    script.autoOk();
    QVERIFY(!m_form->FormShow());
    QVERIFY(ProgramEndRequested);
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("QV Stockwright Summit"));
    QCOMPARE(script.messages().at(0).type, qvn::ui::MsgType::Error);
    QVERIFY(script.messages().at(0).text.contains(QLatin1String("useropts.qvs")));
    QVERIFY(script.forms().isEmpty()); // the login dialog never came
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QVERIFY(LoginID.isEmpty());
}

void TestLogin::unwritableUserOptsEndsLoginAndLeavesUserLoggedOut()
{
    QVERIFY(startServer());
    // The hook answers false only for a rename onto useropts.qvs, so saving that file fails while
    // other renames go on.
    qvn::testing::setBeforeRenameHook(
        [](const QString &, const QString &target) { return !target.endsWith(QLatin1String("useropts.qvs")); });
    DialogScript script;
    script.autoOk();
    queueLogin(script, Typed{});

    QVERIFY(!m_form->FormShow());
    QVERIFY(ProgramEndRequested);
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("QV Stockwright Summit"));
    QCOMPARE(script.messages().at(0).type, qvn::ui::MsgType::Error);
    QVERIFY(script.messages().at(0).text.contains(QLatin1String("useropts.qvs")));
    // The error text must not contain the typed password.
    QVERIFY(!script.messages().at(0).text.contains(QLatin1String(kAdminPassword)));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QVERIFY(LoginID.isEmpty());
    QVERIFY(!DataModule1->ThisDB->isOpen());
    QVERIFY(!QFile::exists(m_dir->path() + "/useropts.qvs"));
    // The ADMIN row ends unstamped, with plogged N and sid 0.
    QCOMPARE(adminRow({"plogged", "sid"}), QStringList({"N", "0"}));
}

// Display order D and an aging stamp of today: dates show day first, the security level 12345 is
// shown as the bare string, and lastaging keeps the stamp written before the login.
void TestLogin::dayFirstCompanyWithAgingDoneToday()
{
    const QString stamp = today(qvn::ShortDatePattern::YearFirst);
    setFields(m_data, "Global", {{"DCDispDate", "D"}, {"lastaging", stamp}});
    setFields(m_data, "pwords", {{"plevel", "12345"}});
    QVERIFY(startServer());
    DialogScript script;
    queueLogin(script, Typed{});

    QVERIFY(m_form->FormShow());
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(DateOrder, QStringLiteral("D"));
    QCOMPARE(m_form->DateFMT->text(),
             QStringLiteral("Day/Month/Year (%1)").arg(today(qvn::ShortDatePattern::DayFirst)));
    QCOMPARE(qvn::shortDatePattern(), qvn::ShortDatePattern::DayFirst);
    QCOMPARE(InvTodayDate, today(qvn::ShortDatePattern::DayFirst));
    QCOMPARE(m_form->Label10->text(), QStringLiteral("Security: 12345"));
    QCOMPARE(readFields(*m_server, "Global", {"lastaging"}), QStringList{stamp});
}

// Calls Button1Click on the dialog without showing it. A blank login is refused and the page
// returns to loginsheet; a padded lower-case login is trimmed, upper-cased and accepted with mrOk.
void TestLogin::emptyLoginIdKeepsDialogOpen()
{
    DialogScript script;
    script.autoOk();
    // Starting on TabSheet2 shows that the refusal switches the page back.
    LoginQV->PageControl1->setCurrentWidget(LoginQV->TabSheet2);
    LoginQV->ulogin->setText("   ");
    LoginQV->Button1Click();
    QCOMPARE(script.messageTexts(), QStringList{"Your user id login is required."});
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Your Login"));
    QCOMPARE(script.messages().at(0).type, qvn::ui::MsgType::Information);
    QCOMPARE(LoginQV->result(), int(qvn::ui::mrNone));
    QCOMPARE(LoginQV->PageControl1->currentWidget(), LoginQV->loginsheet);

    LoginQV->ulogin->setText(" bob ");
    LoginQV->Button1Click();
    QCOMPARE(LoginQV->ulogin->text(), QStringLiteral("BOB"));
    QCOMPARE(LoginQV->result(), int(qvn::ui::mrOk));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
