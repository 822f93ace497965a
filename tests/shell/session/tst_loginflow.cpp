// The login flow without its window, on the in-process engine: what it accepts and refuses, what it leaves
// behind either way (session, stamp, "useropts.qvs", connection), the texts it hands the main window, and which
// errors of the engine's login are told as the server's own words, which as a connection that failed.

#include "support/CompanyTables.h"
#include "support/DataFolder.h"
#include "support/ForwardingEngine.h"

#include "platform/core/DateFormat.h"
#include "platform/db/Database.h"
#include "platform/db/LocalEngine.h"
#include "platform/db/PasswordHash.h"
#include "platform/files/AtomicFile.h"
#include "platform/sys/Workstation.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Session.h"
#include "shell/session/DataModule.h"
#include "shell/session/LoginFlow.h"

#include <QDate>
#include <QtTest>

using namespace qvn::test;
using qvn::ui::MsgType;

// These declarations let LoginOutcome, MsgType and DbError::Kind serve as QTest data columns and
// be read back with QFETCH.
Q_DECLARE_METATYPE(LoginOutcome)
Q_DECLARE_METATYPE(qvn::ui::MsgType)
Q_DECLARE_METATYPE(qvn::db::DbError::Kind)

namespace {

// The company's engine, whose login ends in the error a remote engine raises for what it met when told to.
class RefusingEngine : public CountingEngine {
public:
    using CountingEngine::CountingEngine;
    // Empty by default, so the engine logs in just as CountingEngine does; once set, every logIn
    // throws a copy of it before any login is tried.
    std::optional<qvn::db::DbError> error;
    qvn::db::LoginRefusal logIn(const qvn::db::LoginRequest &request) override
    {
        if (error)
            throw *error;
        return CountingEngine::logIn(request);
    }
};

// Today's date in the given short pattern, the form compared with InvTodayDate, dateFormatText and
// the lastaging stamp.
QString today(qvn::ShortDatePattern pattern)
{
    return qvn::formatShortDate(QDate::currentDate(), pattern);
}

} // namespace

// init() gives each test a fresh company folder, and most tests reach the flow through login(),
// which opens the company on first use.
class TestLoginFlow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loginSetsSessionStampsUserAndHandsOverTexts();
    void companyWithoutInvoicesIsAgedAgainAtTheNextLogin();
    void userOfLowRightsHoldingGlobalKeepsNoLoginOut();
    void refusals_data();
    void refusals();
    void acceptedLogins_data();
    void acceptedLogins();
    void clearTextPasswordIsVerifiedOnceAndHashed();
    void addressFoundBySearchIsRemembered();
    void unwritableUserOptsTakesTheStampBack();
    void dayFirstCompanyWithAgingDoneToday();
    void noDataModuleIsAFailedConnection();
    void errorsOfTheLogin_data();
    void errorsOfTheLogin();
    void prepareOffersStoredServerOrDefaults();

private:
    // Opens the company for the flow; the fields set before it are on disk by then.
    void openCompany();
    // The defaults log in as ADMIN with the company's administrator password at the loopback
    // address.
    LoginResult login(const QString &loginId = QStringLiteral("ADMIN"),
                      const QString &password = QString::fromLatin1(kAdminPassword),
                      const QString &address = QStringLiteral("127.0.0.1"));
    QStringList row(const QString &table, const QStringList &fields);
    void verifyNothingLeftBehind(const QString &plogged, const QString &sid);

    // m_dir owns the temporary folder; m_data is its data subfolder holding the company's tables,
    // while useropts.qvs is written at the folder's top level.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_data;
    // m_engine and m_refusing are the two engines a module may be built on, and m_module holds a
    // raw pointer to one of them.
    std::unique_ptr<qvn::db::LocalEngine> m_engine;
    std::unique_ptr<RefusingEngine> m_refusing;
    std::unique_ptr<TDataModule1> m_module;
};

void TestLoginFlow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_data = m_dir->path() + QStringLiteral("/data");
    makeCompany(m_data);
    // The session globals are cleared and DateOrder is set back to "M", so a login left over from
    // an earlier test cannot make a check pass; dayFirstCompanyWithAgingDoneToday is one that
    // changes DateOrder.
    LoginID.clear();
    SecurityLevel.clear();
    UserID.clear();
    NoPasswordFlag.clear();
    DateOrder = QStringLiteral("M");
}

void TestLoginFlow::cleanup()
{
    // The module goes before either engine because it was built on a raw pointer to one of them;
    // the rename hook is cleared so later tests can write useropts.qvs; the folder goes last, once
    // nothing holds files in it.
    m_module.reset();
    m_engine.reset();
    m_refusing.reset();
    qvn::testing::setBeforeRenameHook({});
    m_dir.reset();
}

void TestLoginFlow::openCompany()
{
    m_engine = std::make_unique<qvn::db::LocalEngine>(m_data);
    m_module = std::make_unique<TDataModule1>(m_engine.get());
}

LoginResult TestLoginFlow::login(const QString &loginId, const QString &password, const QString &address)
{
    // A test that built m_module itself, as errorsOfTheLogin does, keeps that module; otherwise
    // the company opens on a fresh LocalEngine.
    if (!m_module)
        openCompany();
    // PrepareLogin must run before RunLoginFlow, and a failure here aborts the whole run through
    // qFatal rather than failing one test.
    const LoginStart start = PrepareLogin(m_module.get(), m_dir->path());
    if (!start.ok)
        qFatal("PrepareLogin: %s", qPrintable(start.error));
    return RunLoginFlow(m_module.get(), m_dir->path(), LoginInput{"NWSTK", address, loginId, password});
}

// A field of the ADMIN row (pwords) or of the company record (Global) as stored: read by an engine of its own, since
// the flow's engine acts for the user who logged in and hands out no password hash.
QStringList TestLoginFlow::row(const QString &table, const QStringList &fields)
{
    qvn::db::LocalEngine engine(m_data);
    qvn::db::Database db(&engine);
    qvn::db::Table t(&db, table);
    t.open();
    // first() places Global on its only record read here; for pwords the key search below moves to
    // the ADMIN row instead.
    t.first();
    if (table == QLatin1String("pwords")) {
        t.setIndexName(QStringLiteral("plog"));
        t.setKey();
        t.fieldByName(QStringLiteral("plogin")).setAsString(QStringLiteral("ADMIN"));
        // A missing ADMIN row gives an empty list, which fails any comparison with expected
        // values.
        if (!t.gotoKey())
            return {};
    }
    QStringList values;
    for (const QString &f : fields)
        values << t.fieldByName(f).asString();
    return values;
}

void TestLoginFlow::verifyNothingLeftBehind(const QString &plogged, const QString &sid)
{
    // Each check is one trace a refused or failed login must not leave: session globals, an open
    // database, an enabled transport, a useropts.qvs file, or a changed plogged/sid pair on the
    // ADMIN row.
    QVERIFY(LoginID.isEmpty());
    QVERIFY(SecurityLevel.isEmpty());
    QVERIFY(!m_module->ThisDB->isOpen());
    QVERIFY(!m_module->NLegTrans->Enabled());
    QVERIFY(!QFile::exists(m_dir->path() + "/useropts.qvs"));
    QCOMPARE(row("pwords", {"plogged", "sid"}), QStringList({plogged, sid}));
}

void TestLoginFlow::loginSetsSessionStampsUserAndHandsOverTexts()
{
    // One open invoice, so the aging pass has something to age.
    appendOpenInvoice(m_data, "A1001", 45, "100.00");
    openCompany();
    QStringList steps;
    LoginProgress progress;
    // The callbacks record their order: connecting, then connectDone, then the aging status text.
    progress.connecting = [&] { steps << "connecting"; };
    progress.connectDone = [&] { steps << "done"; };
    progress.aging.status = [&](const QString &text) { steps << text; };
    QVERIFY(PrepareLogin(m_module.get(), m_dir->path()).ok);
    const LoginResult r = RunLoginFlow(m_module.get(), m_dir->path(),
                                       LoginInput{"NWSTK", "127.0.0.1", "ADMIN", kAdminPassword}, progress);

    QCOMPARE(r.outcome, LoginOutcome::LoggedIn);
    QCOMPARE(steps, QStringList({"connecting", "done", "Calculating Aging..."}));
    QCOMPARE(r.loginBoxCaption, QStringLiteral(" Login ID: ADMIN "));
    QCOMPARE(r.securityLabel, QStringLiteral("Security: System Administrator (9)"));
    QCOMPARE(r.computerName, qvn::sys::GetComputerNameText());
    QCOMPARE(r.address, QStringLiteral("127.0.0.1"));
    QCOMPARE(r.dateFormatText, QStringLiteral("Month/Day/Year (%1)").arg(today(qvn::ShortDatePattern::MonthFirst)));

    QCOMPARE(LoginID, QStringLiteral("ADMIN"));
    QCOMPARE(SecurityLevel, QStringLiteral("123456789"));
    QCOMPARE(UserID, QStringLiteral("A"));
    QCOMPARE(NoPasswordFlag, QStringLiteral("N"));
    QCOMPARE(CompanyName, QStringLiteral("Test Company"));
    // InvTodayDate follows the display order, month first here, while the lastaging stamp checked
    // below is written year first.
    QCOMPARE(InvTodayDate, today(qvn::ShortDatePattern::MonthFirst));

    // Tables closed, the database still connected.
    QVERIFY(m_module->ThisDB->isOpen());
    for (qvn::db::Table *t : m_module->ThisDB->tables())
        QVERIFY2(!t->isOpen(), qPrintable(t->objectName()));

    qvn::UserOptsRecord opts;
    QVERIFY(qvn::loadSettingsRecord(m_dir->path(), "useropts.qvs", &opts).complete());
    // The server is stored as alias@address, the form PrepareLogin later splits back into prefill
    // fields.
    QCOMPARE(opts.server, QStringLiteral("NWSTK@127.0.0.1"));
    QCOMPARE(opts.loginId, QStringLiteral("ADMIN"));
    // The ADMIN row is marked as logged in, with this workstation's id and computer name, which
    // the refusals then test against.
    QCOMPARE(row("pwords", {"plogged", "sid", "compname"}),
             QStringList({"Y", qvn::sys::WorkstationIdText(), qvn::sys::GetComputerNameText()}));
    QCOMPARE(row("Global", {"lastaging"}), QStringList{today(qvn::ShortDatePattern::YearFirst)});
    // The pass the login ran, for the main window to chart.
    QVERIFY(r.aging && r.aging->done());
    // One invoice is aged and its 100.00 is reported in totals[1]; a pass that completes carries
    // no message.
    QCOMPARE(r.aging->aged, 1);
    QCOMPARE(r.aging->totals[1].toFixed(2), QStringLiteral("100.00"));
    QVERIFY(!r.aging->message);
}

void TestLoginFlow::companyWithoutInvoicesIsAgedAgainAtTheNextLogin()
{
    const LoginResult r = login();
    QCOMPARE(r.outcome, LoginOutcome::LoggedIn);
    QVERIFY(r.aging);
    // Even with nothing to age, a result is returned, and it carries the kAgingNoInvoicesText
    // message.
    QCOMPARE(r.aging->outcome, AgingPassResult::Outcome::NoInvoices);
    QVERIFY(r.aging->message);
    QCOMPARE(r.aging->message->text, QString::fromLatin1(kAgingNoInvoicesText));
    // The date format box is filled all the same; nothing is stamped, so the next login ages again.
    QCOMPARE(r.dateFormatText, QStringLiteral("Month/Day/Year (%1)").arg(today(qvn::ShortDatePattern::MonthFirst)));
    QCOMPARE(row("Global", {"lastaging"}), QStringList{""});
}

void TestLoginFlow::userOfLowRightsHoldingGlobalKeepsNoLoginOut()
{
    appendOpenInvoice(m_data, "A1001", 45, "100.00");
    // BOB has right 1 and CAROL right 2, and their passwords are stored hashed, the way the table
    // keeps them.
    appendRecords(
        m_data, "pwords",
        {{{"plogin", "BOB"}, {"plword", qvn::db::hashPassword(QStringLiteral("bobs-pw"))}, {"plevel", "1"}},
         {{"plogin", "CAROL"}, {"plword", qvn::db::hashPassword(QStringLiteral("carols-pw"))}, {"plevel", "2"}}});
    // A workstation of a user of right 1, on a day whose aging pass has not run: it cannot lock Global's record,
    // and holds a transaction that wrote the aging stamp.
    qvn::db::LocalEngine bobs(m_data);
    // bobs is a second engine on the same folder, acting as another workstation; an accepted login
    // returns LoginRefusal::None.
    QCOMPARE(bobs.logIn({QStringLiteral("BOB"), QStringLiteral("bobs-pw"), QStringLiteral("77"), {}}),
             qvn::db::LoginRefusal::None);
    auto bob = bobs.createSession();
    const qvn::db::Row global = rowsOf(*bob, QStringLiteral("Global")).first();
    // The test goes on only if lockRecord throws for this user of right 1.
    QVERIFY_THROWS_EXCEPTION(qvn::db::DbError, bob->lockRecord(QStringLiteral("Global"), global.id));
    bob->beginTransaction(10000);
    // This write of "2000/01/01" stays uncommitted through the loop, and row() keeps reading
    // Global's lastaging as empty meanwhile.
    bob->updateFields(QStringLiteral("Global"), global.id, {companyField("Global", "lastaging")},
                      {QStringLiteral("2000/01/01")}, 10000);

    // The administrator and a user of right 2 log in all the same; the pass runs, and its stamp is left for a
    // login after the transaction.
    for (const auto &[loginId, password] : {std::pair{"ADMIN", kAdminPassword}, std::pair{"CAROL", "carols-pw"}}) {
        // Module and engine are rebuilt for each user, so each login runs on an engine of its own.
        m_module.reset();
        m_engine.reset();
        const LoginResult r = login(QString::fromLatin1(loginId), QString::fromLatin1(password));
        QCOMPARE(r.outcome, LoginOutcome::LoggedIn);
        QVERIFY(r.aging && r.aging->done());
        // The flow reports its pass as done, yet Global still reads empty.
        QCOMPARE(row("Global", {"lastaging"}), QStringList{""});
    }
    // After the rollback, the next login writes today's stamp.
    bob->rollbackTransaction();
    m_module.reset();
    m_engine.reset();
    QCOMPARE(login().outcome, LoginOutcome::LoggedIn);
    QCOMPARE(row("Global", {"lastaging"}), QStringList{today(qvn::ShortDatePattern::YearFirst)});
}

void TestLoginFlow::refusals_data()
{
    QTest::addColumn<QString>("loginId");
    QTest::addColumn<QString>("password");
    // plogged and sid are written into the ADMIN row and flag into Global's dcprininv before the
    // login; the last four columns describe the message expected.
    QTest::addColumn<QString>("plogged");
    QTest::addColumn<QString>("sid");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<LoginOutcome>("outcome");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<MsgType>("type");

    const QString pw = QString::fromLatin1(kAdminPassword);
    // XOR with a nonzero constant always changes the drive serial, so this sid never equals the
    // serial this workstation reads.
    const QString elsewhere = QString::number(qvn::sys::GetSystemDriveSerial() ^ 0x5a5a);
    QTest::newRow("unknown login") << "NOONE" << pw << "N" << "0" << "N" << LoginOutcome::LoginNotFound
                                   << kLoginNotFoundText << "Your Login" << MsgType::Information;
    QTest::newRow("logged in at another workstation")
        << "ADMIN" << pw << "Y" << elsewhere << "N" << LoginOutcome::LoggedInElsewhere << kAlreadyLoggedInText
        << "User Already Logged In" << MsgType::Error;
    // Another workstation's mark is checked before the password, also where no password is asked.
    QTest::newRow("logged in elsewhere, no password asked")
        << "ADMIN" << "wrong" << "Y" << elsewhere << "Y" << LoginOutcome::LoggedInElsewhere
        << kAlreadyLoggedInText << "User Already Logged In" << MsgType::Error;
    QTest::newRow("wrong password") << "ADMIN" << "sesame-42" << "N" << "0" << "N" << LoginOutcome::PasswordRefused
                                    << kBadPasswordText << "Password" << MsgType::Error;
    // With dcprininv "N", an empty password is refused just like a wrong one.
    QTest::newRow("no password") << "ADMIN" << "" << "N" << "0" << "N" << LoginOutcome::PasswordRefused
                                 << kBadPasswordText << "Password" << MsgType::Error;
}

void TestLoginFlow::refusals()
{
    QFETCH(QString, loginId);
    QFETCH(QString, password);
    QFETCH(QString, plogged);
    QFETCH(QString, sid);
    QFETCH(QString, flag);
    QFETCH(LoginOutcome, outcome);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QFETCH(MsgType, type);

    setFields(m_data, "pwords", {{"plogged", plogged}, {"sid", sid}});
    setFields(m_data, "Global", {{"dcprininv", flag}});
    const LoginResult r = login(loginId, password);

    QCOMPARE(r.outcome, outcome);
    QCOMPARE(r.message.text, text);
    QCOMPARE(r.message.caption, caption);
    QCOMPARE(r.message.type, type);
    QVERIFY(r.loginBoxCaption.isEmpty());
    // A refusal must leave plogged and sid exactly as the test set them.
    verifyNothingLeftBehind(plogged, sid);
}

void TestLoginFlow::acceptedLogins_data()
{
    QTest::addColumn<QString>("loginId");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("plogged");
    QTest::addColumn<QString>("sid");
    QTest::addColumn<QString>("flag");

    const QString pw = QString::fromLatin1(kAdminPassword);
    // Accepted cases: the login id is folded to upper case, blanks around the password are
    // dropped, this workstation's own mark is accepted, and a dcprininv of "Y" or empty lets a
    // wrong password through.
    QTest::newRow("lower-case login") << "admin" << pw << "N" << "0" << "N";
    QTest::newRow("blanks around the password") << "ADMIN" << "  " + pw + " " << "N" << "0" << "N";
    QTest::newRow("logged in at this workstation before")
        << "ADMIN" << pw << "Y" << qvn::sys::WorkstationIdText() << "N";
    QTest::newRow("wrong password, no password asked") << "ADMIN" << "wrong" << "N" << "0" << "Y";
    QTest::newRow("wrong password, flag empty") << "ADMIN" << "wrong" << "N" << "0" << "";
}

void TestLoginFlow::acceptedLogins()
{
    QFETCH(QString, loginId);
    QFETCH(QString, password);
    QFETCH(QString, plogged);
    QFETCH(QString, sid);
    QFETCH(QString, flag);

    setFields(m_data, "pwords", {{"plogged", plogged}, {"sid", sid}});
    setFields(m_data, "Global", {{"dcprininv", flag}});
    const LoginResult r = login(loginId, password);

    QCOMPARE(r.outcome, LoginOutcome::LoggedIn);
    QCOMPARE(LoginID, QStringLiteral("ADMIN"));
    // NoPasswordFlag copies dcprininv as stored, an empty value included.
    QCOMPARE(NoPasswordFlag, flag);
    // Every accepted login, whatever plogged and sid held before, leaves "Y" and this
    // workstation's id.
    QCOMPARE(row("pwords", {"plogged", "sid"}), QStringList({"Y", qvn::sys::WorkstationIdText()}));
}

void TestLoginFlow::clearTextPasswordIsVerifiedOnceAndHashed()
{
    // An older table still holds the password as clear text.
    setFields(m_data, "pwords", {{"plword", "OpenUp"}});
    // The comparison with the clear text is case-sensitive, and a refused attempt does not rewrite
    // the field.
    QCOMPARE(login("ADMIN", "openup").outcome, LoginOutcome::PasswordRefused); // case matters
    QCOMPARE(row("pwords", {"plword"}), QStringList{"OpenUp"});                // refused: left as it was

    // Blanks are trimmed before comparing, and on success the stored field is replaced by a hash
    // that verifies against "OpenUp".
    QCOMPARE(login("ADMIN", " OpenUp ").outcome, LoginOutcome::LoggedIn);
    const QString stored = row("pwords", {"plword"}).value(0);
    QVERIFY(qvn::db::isPasswordHash(stored));
    QVERIFY(qvn::db::verifyPassword("OpenUp", stored));
}

void TestLoginFlow::addressFoundBySearchIsRemembered()
{
    openCompany();
    QVERIFY(PrepareLogin(m_module.get(), m_dir->path()).ok);
    // No address typed: the connection manager keeps the server the search found.
    m_module->NLegTrans->SetServerName(QStringLiteral("NWSTK@10.1.2.3:27183"));
    // With an empty address, serverName comes from the connection manager, and address is the part
    // after the "@".
    const LoginResult r = RunLoginFlow(m_module.get(), m_dir->path(), LoginInput{"NWSTK", "", "ADMIN", kAdminPassword});

    QCOMPARE(r.outcome, LoginOutcome::LoggedIn);
    QCOMPARE(r.serverName, QStringLiteral("NWSTK@10.1.2.3:27183"));
    QCOMPARE(r.address, QStringLiteral("10.1.2.3:27183"));
    qvn::UserOptsRecord opts;
    QVERIFY(qvn::loadSettingsRecord(m_dir->path(), "useropts.qvs", &opts).ok);
    QCOMPARE(opts.server, QStringLiteral("NWSTK@10.1.2.3:27183"));
}

void TestLoginFlow::unwritableUserOptsTakesTheStampBack()
{
    // The hook returns false for any rename whose target ends in useropts.qvs, so writing that
    // file fails while other atomic writes still go through.
    qvn::testing::setBeforeRenameHook(
        [](const QString &, const QString &target) { return !target.endsWith(QLatin1String("useropts.qvs")); });
    const LoginResult r = login();

    QCOMPARE(r.outcome, LoginOutcome::Failed);
    QCOMPARE(r.message.caption, qvn::ui::applicationTitle());
    QCOMPARE(r.message.type, MsgType::Error);
    QVERIFY(r.message.text.contains(QLatin1String("useropts.qvs")));
    // The message names the file and does not echo the password.
    QVERIFY(!r.message.text.contains(QLatin1String(kAdminPassword)));
    // The marks the login made on the ADMIN row are undone: plogged and sid are back to "N" and
    // "0", the values a fresh company holds, as errorsOfTheLogin also shows.
    verifyNothingLeftBehind("N", "0");
}

void TestLoginFlow::dayFirstCompanyWithAgingDoneToday()
{
    const QString stamp = today(qvn::ShortDatePattern::YearFirst);
    // DCDispDate "D" switches the display to day first, and lastaging already holds today's stamp.
    setFields(m_data, "Global", {{"DCDispDate", "D"}, {"lastaging", stamp}});
    setFields(m_data, "pwords", {{"plevel", "12345"}});
    const LoginResult r = login();

    QCOMPARE(r.outcome, LoginOutcome::LoggedIn);
    QCOMPARE(DateOrder, QStringLiteral("D"));
    QCOMPARE(r.dateFormatText, QStringLiteral("Day/Month/Year (%1)").arg(today(qvn::ShortDatePattern::DayFirst)));
    QCOMPARE(qvn::shortDatePattern(), qvn::ShortDatePattern::DayFirst);
    QCOMPARE(InvTodayDate, today(qvn::ShortDatePattern::DayFirst));
    // With plevel "12345", the label shows that string itself with no role name.
    QCOMPARE(r.securityLabel, QStringLiteral("Security: 12345"));
    QCOMPARE(row("Global", {"lastaging"}), QStringList{stamp});
    // Aging already ran today, so no pass result is returned and the stamp is left as it was.
    QVERIFY(!r.aging);
}

void TestLoginFlow::noDataModuleIsAFailedConnection()
{
    bool closed = false;
    LoginProgress progress;
    progress.connectDone = [&] { closed = true; };
    // A null module cannot connect, yet connectDone is still called, so a progress display is
    // closed either way.
    const LoginResult r = RunLoginFlow(nullptr, m_dir->path(), LoginInput{"NWSTK", "", "ADMIN", ""}, progress);
    QCOMPARE(r.outcome, LoginOutcome::ConnectFailed);
    QCOMPARE(r.message.text, QString::fromLatin1(kConnectFailedText));
    QCOMPARE(r.message.caption, QStringLiteral("Unable to connect to the Database Server"));
    QVERIFY(closed);
}

void TestLoginFlow::errorsOfTheLogin_data()
{
    using Kind = qvn::db::DbError::Kind;
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("error");
    QTest::addColumn<LoginOutcome>("outcome");
    QTest::addColumn<QString>("text"); // empty: the error's own
    QTest::addColumn<QString>("caption");
    QTest::addColumn<MsgType>("type");

    const QString title = qvn::ui::applicationTitle();
    const QString failed = QString::fromLatin1(kConnectFailedText);
    const QString unable = QStringLiteral("Unable to connect to the Database Server");
    // The server's refusals for want of room: its words, and another try.
    QTest::newRow("queue full") << Kind::Busy << "The server vm is busy; log in again" << LoginOutcome::ServerBusy << "" << title << MsgType::Information;
    QTest::newRow("every place taken") << Kind::Busy << "The server vm takes no more connections" << LoginOutcome::ServerBusy << "" << title << MsgType::Information;
    // No server reached, or none that answered in time: the connection failed, as ever.
    QTest::newRow("unreachable") << Kind::Connection << "The database server at vm cannot be reached: Connection refused" << LoginOutcome::ConnectFailed << failed << unable << MsgType::Information;
    QTest::newRow("no answer in time") << Kind::Timeout << "The database server at vm did not answer within 5000 ms" << LoginOutcome::ConnectFailed << failed << unable << MsgType::Information;
    // A refusal that says what to do ends the login in its words.
    QTest::newRow("address at its limit") << Kind::Denied << "The server vm takes no more connections from your address" << LoginOutcome::Failed << "" << title << MsgType::Error;
}

void TestLoginFlow::errorsOfTheLogin()
{
    QFETCH(qvn::db::DbError::Kind, kind);
    QFETCH(QString, error);
    QFETCH(LoginOutcome, outcome);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QFETCH(MsgType, type);

    // The module is built on the refusing engine, so login() finds m_module set and skips
    // openCompany().
    m_refusing = std::make_unique<RefusingEngine>(m_data);
    m_refusing->error = qvn::db::DbError(kind, error);
    m_module = std::make_unique<TDataModule1>(m_refusing.get());
    const LoginResult r = login();

    QCOMPARE(r.outcome, outcome);
    // An empty text column means the message must be the DbError's own text.
    QCOMPARE(r.message.text, text.isEmpty() ? error : text);
    QCOMPARE(r.message.caption, caption);
    QCOMPARE(r.message.type, type);
    // Only a ServerBusy outcome invites another try.
    QCOMPARE(r.mayTryAgain(), outcome == LoginOutcome::ServerBusy);
    QVERIFY(!r.loggedIn());
    // Even when the engine's login threw, nothing is left behind.
    verifyNothingLeftBehind("N", "0");
}

void TestLoginFlow::prepareOffersStoredServerOrDefaults()
{
    // Set to true first, so the check below shows that PrepareLogin clears it.
    LabelQueueChanged = true;
    // A null module is accepted, and with no useropts.qvs the prefill holds the defaults.
    LoginStart start = PrepareLogin(nullptr, m_dir->path());
    QVERIFY(start.ok);
    QCOMPARE(start.prefill, (LoginPrefill{"NWSTK", "", "ADMIN"}));
    QVERIFY(!LabelQueueChanged);

    qvn::UserOptsRecord opts;
    opts.server = QStringLiteral("MAIN@192.168.1.5");
    opts.loginId = QStringLiteral("BOB");
    QVERIFY(qvn::saveSettingsRecord(m_dir->path(), "useropts.qvs", opts).ok);
    start = PrepareLogin(nullptr, m_dir->path());
    QCOMPARE(start.prefill, (LoginPrefill{"MAIN", "192.168.1.5", "BOB"}));

    QFile f(m_dir->path() + "/useropts.qvs");
    // Truncated to ten bytes, the record makes PrepareLogin report not ok, with an error naming
    // the file.
    QVERIFY(f.resize(10));
    start = PrepareLogin(nullptr, m_dir->path());
    QVERIFY(!start.ok);
    QVERIFY(start.error.contains(QLatin1String("useropts.qvs")));
}

QTEST_MAIN(TestLoginFlow)
#include "tst_loginflow.moc"
