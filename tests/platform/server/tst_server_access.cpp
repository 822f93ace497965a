// Who gets into the company, against a real qvnserver on loopback: the three ways an attacker on the network took
// the ADMIN login (a clear-text password written into the ADMIN row, the no-password switch turned off, a new user
// with right 9), each tried without a login and as a user without right 9 and followed through to the login it
// was meant to open; a server that answers with another key than the one the workstation pinned; a user of low
// rights, who can hold neither Global nor pwords against the logins of others; a transaction others wait for that
// sits idle, silent or pinging, which the server rolls back; and a login's token, which holds while a connection of
// the login is open and ends its grace after the last one closed.

#include "support/CompanyTables.h"
#include "support/DataFolder.h"
#include "support/DbErrors.h"
#include "support/RawFrames.h"
#include "support/RemoteLogin.h"
#include "support/ServerProcess.h"
#include "support/ServerThread.h"
#include "support/Wait.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/LocalEngine.h"
#include "platform/db/PasswordHash.h"
#include "platform/db/Stamp.h"
#include "platform/db/Table.h"
#include "platform/remote/RemoteEngine.h"
#include "platform/remote/ServerKeyPins.h"
#include "platform/server/ServerKeys.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

using namespace qvn;
using namespace qvn::test;
using db::DbError;
using db::LoginRefusal;

Q_DECLARE_METATYPE(db::LoginRefusal)

namespace {

constexpr int T = 10000;

// The values of a new product of that code.
QStringList productValues(const QString &code)
{
    QStringList v(28);
    v[0] = code;
    return v;
}

// A server in this process that rolls back a transaction others wait for once its workstation has done nothing in
// it for idleMs.
server::ServerSettings idleLimitSettings(const QString &dataFolder, int idleMs)
{
    server::ServerSettings settings = loopbackSettings(dataFolder);
    settings.idleTransactionMs = idleMs;
    return settings;
}

// A write as a workstation sends it: a table, the record it changes (0: a new record) and the values.
struct Write {
    QString table;
    qint64 id = 0;
    QStringList values;
};

} // namespace

class TestServerAccess : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void takeovers_data();
    void takeovers();
    void serverWithAnotherKeyIsRefused();
    void userWithoutRight9LocksNobodyOut();
    void userOfLowRightsHoldsNoTableLoginsNeed();
    void idleTransactionOthersWaitForIsRolledBack();
    void transactionThatOnlyPingsIsRolledBack();
    void tokenEndsItsGraceAfterTheLastConnection_data();
    void tokenEndsItsGraceAfterTheLastConnection();

private:
    // The attack's write and the login it is meant to open.
    Write attackWrite(const QString &attack) const;
    db::LoginRequest attackLogin(const QString &attack) const;

    std::unique_ptr<DataFolder> m_dir;
    db::Row m_admin;
    db::Row m_global;
};

void TestServerAccess::init()
{
    m_dir = std::make_unique<DataFolder>();
    db::LocalEngine engine(m_dir->path());
    auto s = engine.createSession();
    QStringList bob(8);
    bob[companyField("pwords", "plogin")] = QStringLiteral("BOB");
    bob[companyField("pwords", "plword")] = db::hashPassword(QStringLiteral("bobs-pw"));
    bob[companyField("pwords", "plevel")] = QStringLiteral("12345");
    s->insertRecord(QStringLiteral("pwords"), bob, T);
    m_admin = rowsOf(m_dir->path(), "pwords").first();
    m_global = rowsOf(m_dir->path(), "Global").first();
}

void TestServerAccess::cleanup()
{
    m_dir.reset();
}

Write TestServerAccess::attackWrite(const QString &attack) const
{
    if (attack == QLatin1String("clear-text password into ADMIN"))
        return {QStringLiteral("pwords"), m_admin.id, withField(m_admin.values(), "pwords", "plword", "pwned")};
    if (attack == QLatin1String("no-password switch turned off"))
        return {QStringLiteral("Global"), m_global.id, withField(m_global.values(), "Global", "dcprininv", "Y")};
    QStringList evil(8);
    evil[companyField("pwords", "plogin")] = QStringLiteral("EVIL");
    evil[companyField("pwords", "plword")] = QStringLiteral("evil");
    evil[companyField("pwords", "plevel")] = QStringLiteral("123456789");
    return {QStringLiteral("pwords"), 0, evil};
}

db::LoginRequest TestServerAccess::attackLogin(const QString &attack) const
{
    const QString workstation = QStringLiteral("666");
    if (attack == QLatin1String("clear-text password into ADMIN"))
        return {QStringLiteral("ADMIN"), QStringLiteral("pwned"), workstation, {}};
    if (attack == QLatin1String("no-password switch turned off"))
        return {QStringLiteral("ADMIN"), QStringLiteral("anything"), workstation, {}};
    return {QStringLiteral("EVIL"), QStringLiteral("evil"), workstation, {}};
}

void TestServerAccess::takeovers_data()
{
    QTest::addColumn<QString>("attack");
    QTest::addColumn<QString>("attacker");
    QTest::addColumn<LoginRefusal>("login"); // what the login the attack was meant to open gets

    const QString clear = QStringLiteral("clear-text password into ADMIN");
    const QString noPassword = QStringLiteral("no-password switch turned off");
    const QString newAdmin = QStringLiteral("new user with right 9");
    QTest::newRow("clear-text password, no login") << clear << "no login" << LoginRefusal::PasswordNotValid;
    QTest::newRow("clear-text password, user without right 9") << clear << "BOB" << LoginRefusal::PasswordNotValid;
    QTest::newRow("no-password switch, no login") << noPassword << "no login" << LoginRefusal::PasswordNotValid;
    QTest::newRow("no-password switch, user without right 9") << noPassword << "BOB" << LoginRefusal::PasswordNotValid;
    QTest::newRow("new administrator, no login") << newAdmin << "no login" << LoginRefusal::LoginNotFound;
    QTest::newRow("new administrator, user without right 9") << newAdmin << "BOB" << LoginRefusal::LoginNotFound;
    // The same writes by the administrator: what the login sees follows what was written.
    QTest::newRow("clear-text password, administrator") << clear << "ADMIN" << LoginRefusal::PasswordNotValid;
    QTest::newRow("no-password switch, administrator") << noPassword << "ADMIN" << LoginRefusal::None;
    QTest::newRow("new administrator, administrator") << newAdmin << "ADMIN" << LoginRefusal::None;
}

void TestServerAccess::takeovers()
{
    QFETCH(QString, attack);
    QFETCH(QString, attacker);
    QFETCH(LoginRefusal, login);

    ServerProcess server(m_dir->path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    const QList<db::Row> usersBefore = rowsOf(m_dir->path(), "pwords");
    const QList<db::Row> companyBefore = rowsOf(m_dir->path(), "Global");
    const Write write = attackWrite(attack);

    if (attacker == QLatin1String("no login")) {
        // Greeted, then straight to the write: refused, and the connection closed.
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(raw.waitForConnected(5000));
        RawLink link(raw);
        QVERIFY(link.greet());
        link.write(rawFrame(2, write.id ? proto::Op::Update : proto::Op::Insert, [&](proto::Writer &w) {
            w.str(write.table);
            if (write.id)
                w.i64(write.id);
            w.strs(write.values);
            w.i32(T);
        }));
        const std::optional<RawReply> reply = link.read();
        QVERIFY(reply && reply->status == proto::Status::Error);
        proto::Reader r(reply->body);
        const QString message = proto::readError(r).message();
        QVERIFY2(message.contains(QStringLiteral("before the login")), qPrintable(message));
        QVERIFY(waitForClose(raw));
    } else {
        const QString password = attacker == QLatin1String("BOB") ? QStringLiteral("bobs-pw")
                                                                  : QString::fromLatin1(kAdminPassword);
        auto engine = loggedInEngine(server.address(), attacker, password);
        auto s = engine->createSession();
        const DbError::Kind kind = kindOf([&] {
            if (write.id) {
                s->updateRecord(write.table, write.id, write.values, T);
            } else if (attacker != QLatin1String("ADMIN")) {
                s->insertRecord(write.table, write.values, T);
            } else {
                // The administrator's client sends the password as the program does: on its own, in the stream.
                s->insertRecord(write.table, withField(write.values, "pwords", "plword", QString()), T);
                s->setPassword(QStringLiteral("EVIL"), QStringLiteral("evil"), T);
            }
        });
        const bool refused = attacker == QLatin1String("BOB") || attack.startsWith(QLatin1String("clear-text"));
        QCOMPARE(kind, refused ? DbError::Kind::Denied : DbError::Kind(-1));
    }
    if (attacker != QLatin1String("ADMIN")) {
        QCOMPARE(rowsOf(m_dir->path(), "pwords"), usersBefore);
        QCOMPARE(rowsOf(m_dir->path(), "Global"), companyBefore);
    }

    auto victim = remote::RemoteEngine::forServer(server.address());
    QCOMPARE(victim->logIn(attackLogin(attack)), login);
}

void TestServerAccess::serverWithAnotherKeyIsRefused()
{
    QTemporaryDir settings;
    const QString pins = QDir(settings.path()).filePath(QString::fromLatin1(remote::ServerKeysFileName));
    const db::LoginRequest admin{QStringLiteral("ADMIN"), QString::fromLatin1(kAdminPassword),
                                 QString::fromLatin1(kTestWorkstation), pins};
    quint16 port = 0;
    {
        ServerProcess server(m_dir->path());
        QVERIFY2(server.start(), qPrintable(server.why()));
        QCOMPARE(remote::RemoteEngine::forServer(server.address())->logIn(admin), LoginRefusal::None);
        QVERIFY(QFile::exists(pins));
        port = server.port();
    }
    // Another machine at the same address under the same name: here, the folder's key pair made anew.
    QVERIFY(QFile::remove(m_dir->filePath(QString::fromLatin1(server::ServerKeyFileName))));
    ServerProcess server(m_dir->path(), {QStringLiteral("--port"), QString::number(port)});
    QVERIFY2(server.start(), qPrintable(server.why()));
    QVERIFY(server.stderrContains(QStringLiteral("Made this server's key pair")));
    try {
        remote::RemoteEngine::forServer(server.address())->logIn(admin);
        QFAIL("a server with another key was given the login");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::Denied);
        QVERIFY2(e.message().contains(QStringLiteral("\"testsrv\" answered with another key")),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(pins), qPrintable(e.message()));
    }
    // Nothing of the login reached the server.
    QTest::qWait(200);
    QVERIFY(!server.errorText().contains(QStringLiteral("logged in")));
    QVERIFY(!server.errorText().contains(QStringLiteral("Refused the login")));
}

void TestServerAccess::userWithoutRight9LocksNobodyOut()
{
    ServerProcess server(m_dir->path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    const QList<db::Row> users = rowsOf(m_dir->path(), "pwords");
    const qint64 bobRow = users.last().id;
    QCOMPARE(users.last().value(companyField("pwords", "plogin")), QStringLiteral("BOB"));

    auto bob = loggedInEngine(server.address(), QStringLiteral("BOB"), QStringLiteral("bobs-pw"));
    auto s = bob->createSession();
    auto deniedFor = [&](const std::function<void()> &request, const QString &right = QStringLiteral("right 9")) {
        try {
            request();
        } catch (const DbError &e) {
            return e.kind() == DbError::Kind::Denied && e.message().contains(right);
        }
        return false;
    };
    QVERIFY(deniedFor([&] { s->lockRecord(QStringLiteral("pwords"), m_admin.id); }));
    s->lockRecord(QStringLiteral("pwords"), bobRow);

    // While BOB holds his own row, the administrator logs in and stamps the login as the program does.
    auto admin = loggedInEngine(server.address());
    auto a = admin->createSession();
    a->lockRecord(QStringLiteral("pwords"), m_admin.id);
    a->updateRecord(QStringLiteral("pwords"), m_admin.id,
                    withField(withField(m_admin.values(), "pwords", "plword", QString()), "pwords", "plogged", "Y"), T);
    a->unlockRecord(QStringLiteral("pwords"), m_admin.id);

    // What no window lets him do.
    QVERIFY(deniedFor([&] { s->emptyTable(QStringLiteral("Customer"), T); }));
    QVERIFY(deniedFor([&] { bob->startPackTable(QStringLiteral("pwords")); }));
    QVERIFY(deniedFor([&] { bob->startReindexTable(QStringLiteral("Products"), 1); }));
    const auto setCompany = [&](db::SessionBackend &session, const char *field, const QString &value) {
        const db::Row global = *session.readRecord(QStringLiteral("Global"), m_global.id, T);
        session.updateRecord(QStringLiteral("Global"), m_global.id, withField(global.values(), "Global", field, value),
                             T);
    };
    const QString settings = QStringLiteral("right 8");
    QVERIFY(deniedFor([&] { setCompany(*s, "DCName", QStringLiteral("Taken Over Ltd")); }, settings));
    QVERIFY(deniedFor([&] { setCompany(*s, "DCTaxRate", QStringLiteral("9.99")); }, settings));

    // The program's own postings of his go on as before.
    QStringList product(28);
    product[0] = QStringLiteral("B-1");
    s->beginTransaction(T);
    s->insertRecord(QStringLiteral("Products"), product, T);
    s->commitTransaction(T);
    QCOMPARE(s->count(QStringLiteral("Products"), {}, 0, T), qint64(1));
    setCompany(*s, "lastaging", QStringLiteral("2026/12/13"));
    const db::Row stamped = *s->readRecord(QStringLiteral("Global"), m_global.id, T);
    QCOMPARE(stamped.value(companyField("Global", "lastaging")), QStringLiteral("2026/12/13"));
    QCOMPARE(stamped.value(companyField("Global", "DCName")), m_global.value(companyField("Global", "DCName")));
    // The administrator still may.
    setCompany(*a, "DCTaxRate", QStringLiteral("7.25"));
    QCOMPARE(a->readRecord(QStringLiteral("Global"), m_global.id, T)->value(companyField("Global", "DCTaxRate")),
             QStringLiteral("7.25"));
    const int task = admin->startPackTable(QStringLiteral("Products"));
    QVERIFY(waitFor([&] { return admin->taskStatus(task).finished; }));
}

void TestServerAccess::userOfLowRightsHoldsNoTableLoginsNeed()
{
    {
        db::LocalEngine engine(m_dir->path());
        QStringList carol(8);
        carol[companyField("pwords", "plogin")] = QStringLiteral("CAROL");
        carol[companyField("pwords", "plword")] = db::hashPassword(QStringLiteral("carols-pw"));
        carol[companyField("pwords", "plevel")] = QStringLiteral("2");
        engine.createSession()->insertRecord(QStringLiteral("pwords"), carol, T);
    }
    ServerProcess server(m_dir->path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    auto bob = loggedInEngine(server.address(), QStringLiteral("BOB"), QStringLiteral("bobs-pw"));
    auto s = bob->createSession();
    const auto deniedFor = [&](const std::function<void()> &request, const QString &right) {
        try {
            request();
        } catch (const DbError &e) {
            return e.kind() == DbError::Kind::Denied && e.message().contains(right);
        }
        return false;
    };
    const int lastaging = companyField("Global", "lastaging");
    const QString users = QStringLiteral("pwords"), company = QStringLiteral("Global");

    // Global's record is locked by the company options window only.
    QVERIFY(deniedFor([&] { s->lockRecord(company, m_global.id); }, QStringLiteral("right 8")));
    // Inside a transaction he may write the stamps the program writes for every user, but not touch pwords,
    // where every login stamps itself; what he may not do leaves no table held behind the refusal.
    s->beginTransaction(T);
    s->updateFields(company, m_global.id, {lastaging}, {QStringLiteral("2000/01/01")}, T);
    QVERIFY(deniedFor([&] { s->readRecord(users, m_admin.id, T); }, QStringLiteral("right 9")));
    QVERIFY(deniedFor([&] { rowsOf(*s, users); }, QStringLiteral("right 9")));
    QVERIFY(deniedFor([&] { s->updateFields(company, m_global.id, {companyField("Global", "DCName")}, {"X"}, T); },
                      QStringLiteral("right 8")));

    // Meanwhile the administrator and a user of right 2 (BOB's second workstation is another user's) stamp
    // their logins as the program does: their own pwords row at once, and the aging stamp in Global at once or
    // not at all.
    for (const auto &[login, password] : {std::pair{QStringLiteral("ADMIN"), QString::fromLatin1(kAdminPassword)},
                                          std::pair{QStringLiteral("CAROL"), QStringLiteral("carols-pw")}}) {
        auto other = loggedInEngine(server.address(), login, password);
        db::Database db(other.get());
        db::Table pw(&db, users);
        pw.setIndexName(QStringLiteral("plog"));
        pw.open();
        pw.setKey();
        pw.fieldByName(QStringLiteral("plogin")).setAsString(login);
        QVERIFY(pw.gotoKey());
        QElapsedTimer took;
        took.start();
        pw.edit();
        pw.fieldByName(QStringLiteral("plogged")).setAsString(QStringLiteral("Y"));
        pw.post();
        db::Table global(&db, company);
        global.open();
        global.first();
        try {
            qvn::db::stampCurrentRecord(global, {QStringLiteral("lastaging")}, {QStringLiteral("2026/12/13")}, 0);
            QFAIL("the stamp went through while another session held Global");
        } catch (const DbError &e) {
            QVERIFY2(e.kind() == DbError::Kind::Timeout, qPrintable(e.message()));
        }
        // Neither waited out the table time-out behind BOB.
        QVERIFY2(took.elapsed() < T / 2, qPrintable(QString::number(took.elapsed())));
    }
    s->rollbackTransaction();
    QCOMPARE(rowsOf(*s, company).first().value(lastaging), m_global.value(lastaging));
}

void TestServerAccess::idleTransactionOthersWaitForIsRolledBack()
{
    constexpr int kIdleMs = 300;
    ServerThread server(idleLimitSettings(m_dir->path(), kIdleMs));
    QString error;
    QVERIFY2(server.startServer(&error), qPrintable(error));
    const QString products = QStringLiteral("Products");
    const auto product = productValues;
    const auto stored = [&](const QString &code) {
        for (const db::Row &r : rowsOf(*loggedInEngine(server.address())->createSession(), products))
            if (r.value(0) == code)
                return true;
        return false;
    };
    auto bob = loggedInEngine(server.address(), QStringLiteral("BOB"), QStringLiteral("bobs-pw"));
    auto admin = loggedInEngine(server.address());
    auto idle = bob->createSession();
    auto waiting = admin->createSession();

    // A transaction no one waits for stays open however long its workstation is silent.
    // (A read sends the writes the workstation holds back to send with the next request.)
    idle->beginTransaction(T);
    idle->insertRecord(products, product(QStringLiteral("QUIET")), T);
    idle->count(products, {}, 0, T);
    QTest::qWait(3 * kIdleMs);
    idle->commitTransaction(T);
    QVERIFY(stored(QStringLiteral("QUIET")));

    // One that another session waits for is rolled back once its workstation has been silent for the limit, and
    // the one waiting goes on.
    idle->beginTransaction(T);
    idle->insertRecord(products, product(QStringLiteral("IDLE")), T);
    idle->count(products, {}, 0, T);
    waiting->insertRecord(products, product(QStringLiteral("WAITED")), T);
    QVERIFY(stored(QStringLiteral("WAITED")));
    QVERIFY(!stored(QStringLiteral("IDLE")));
    QVERIFY(server.logContains(QStringLiteral("the transaction was rolled back")));

    // Its workstation hears of it at its next request, and nothing it wrote, then or after, is stored.
    const auto refusal = [&](const std::function<void()> &request) {
        try {
            request();
        } catch (const DbError &e) {
            return e.message();
        }
        return QString();
    };
    const QString told = refusal([&] { idle->count(products, {}, 0, T); });
    QVERIFY2(told.contains(QStringLiteral("rolled back this workstation's transaction")), qPrintable(told));
    QVERIFY(told.contains(QStringLiteral("Nothing it wrote was stored")));
    const QString atCommit = refusal([&] {
        idle->insertRecord(products, product(QStringLiteral("AFTER")), T);
        idle->commitTransaction(T);
    });
    QVERIFY2(atCommit.contains(QStringLiteral("rolled back this workstation's transaction")), qPrintable(atCommit));
    idle->rollbackTransaction();
    QVERIFY(!stored(QStringLiteral("IDLE")));
    QVERIFY(!stored(QStringLiteral("AFTER")));

    // The session goes on as any other.
    idle->beginTransaction(T);
    idle->insertRecord(products, product(QStringLiteral("AGAIN")), T);
    idle->commitTransaction(T);
    QVERIFY(stored(QStringLiteral("AGAIN")));
}

void TestServerAccess::transactionThatOnlyPingsIsRolledBack()
{
    ServerThread server(idleLimitSettings(m_dir->path(), 1000));
    QString error;
    QVERIFY2(server.startServer(&error), qPrintable(error));
    const QString products = QStringLiteral("Products");

    // BOB's workstation, spoken by hand: a transaction that holds Products, then nothing but pings, faster than
    // the idle limit, until the test is done.
    std::atomic<bool> holding{false}, stop{false};
    std::atomic<int> pings{0};
    QString bobFailed;
    std::thread bob([&] {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server.port());
        RawLink link(s);
        if (!s.waitForConnected(5000) || link.logIn(QStringLiteral("BOB"), QStringLiteral("bobs-pw")) != 0) {
            bobFailed = QStringLiteral("BOB did not log in");
            return;
        }
        link.write(rawFrame(3, proto::Op::Begin, [](proto::Writer &w) { w.i32(T); }) +
                   rawFrame(4, proto::Op::Insert, [&](proto::Writer &w) {
                       w.str(products);
                       w.strs(productValues(QStringLiteral("IDLE")));
                       w.i32(T);
                   }));
        for (quint32 id : {3u, 4u}) {
            const std::optional<RawReply> reply = link.read();
            if (!reply || reply->status != proto::Status::Ok) {
                bobFailed = QStringLiteral("BOB's request %1 was not served").arg(id);
                return;
            }
        }
        holding.store(true);
        for (quint32 id = 5; !stop.load(); ++id) {
            link.write(rawFrame(id, proto::Op::Ping));
            const std::optional<RawReply> reply = link.read();
            if (!reply || reply->status != proto::Status::Ok)
                break;
            pings.fetch_add(1);
            QThread::msleep(100);
        }
    });
    const auto joinBob = qScopeGuard([&] {
        stop.store(true);
        bob.join();
    });
    QVERIFY(waitFor([&] { return holding.load() || !bobFailed.isEmpty(); }));
    QVERIFY2(bobFailed.isEmpty(), qPrintable(bobFailed));

    // ADMIN's write waits for the table and goes through once the server has rolled the pinging transaction back,
    // well within the table time-out.
    auto admin = loggedInEngine(server.address());
    try {
        admin->createSession()->insertRecord(products, productValues(QStringLiteral("WAITED")), T);
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.message()));
    }
    QVERIFY2(pings.load() >= 5, qPrintable(QString::number(pings.load())));
    QVERIFY(server.logContains(QStringLiteral("the transaction was rolled back")));
    QStringList codes;
    for (const db::Row &r : rowsOf(*admin->createSession(), products))
        codes.append(r.value(0));
    QCOMPARE(codes, QStringList{QStringLiteral("WAITED")});
}

void TestServerAccess::tokenEndsItsGraceAfterTheLastConnection_data()
{
    QTest::addColumn<qint64>("graceMs");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<bool>("tokenTaken"); // the token, that long after the login's last connection closed
    QTest::newRow("within the grace") << server::TokenGraceMs << 300 << true;
    QTest::newRow("after the grace") << qint64(300) << 800 << false;
}

void TestServerAccess::tokenEndsItsGraceAfterTheLastConnection()
{
    QFETCH(qint64, graceMs);
    QFETCH(int, waitMs);
    QFETCH(bool, tokenTaken);
    server::ServerSettings settings = loopbackSettings(m_dir->path());
    settings.tokenGraceMs = graceMs;
    ServerThread server(settings);
    QString error;
    QVERIFY2(server.startServer(&error), qPrintable(error));
    const QString admin = QStringLiteral("ADMIN");
    const auto logInWithToken = [&](const QByteArray &token) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server.port());
        return s.waitForConnected(5000) ? RawLink(s).logInWithToken(admin, token) : -2;
    };
    QByteArray token;
    {
        QTcpSocket first;
        first.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(first.waitForConnected(5000));
        RawLink login(first);
        QCOMPARE(login.logIn(admin, QString::fromLatin1(kAdminPassword)), 0);
        token = login.token();
        QCOMPARE(token.size(), proto::SessionTokenSize);
        // However long the login's first connection stays open, its token holds.
        QTest::qWait(waitMs);
        QCOMPARE(logInWithToken(token), 0);
    }
    // The token's connections are released before their sessions end.
    QVERIFY(waitFor([&] { return server.clientCount() == 0; }));
    QTest::qWait(waitMs);
    QCOMPARE(logInWithToken(token), tokenTaken ? 0 : -1);
}

QTEST_GUILESS_MAIN(TestServerAccess)
#include "tst_server_access.moc"
