// The qvnserver program as workstations meet it: a real process on 127.0.0.1 with ports the
// system picks, read from its first line of output.

#include "support/DataFolder.h"
#include "support/DbErrors.h"
#include "support/RawFrames.h"
#include "support/RemoteLogin.h"
#include "support/ServerProcess.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include "platform/db/DbError.h"
#include "platform/db/LocalEngine.h"
#include "platform/db/TableFileLocks.h"
#include "platform/net/Discovery.h"
#include "platform/remote/Channel.h"
#include "platform/remote/RemoteEngine.h"
#include "platform/server/ServerKeys.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace qvn;
using namespace qvn::test;
using db::DbError;
using remote::RemoteEngine;

namespace {

// Time-out in milliseconds given as the last argument of the table calls here. At 10000 ms a slow
// machine does not end a call early, so only a real refusal such as a lock fails one.
constexpr int T = 10000;

// Path of the helper program built next to these tests; QVN_BINARY_DIR is pasted in at compile
// time. killedClientReleasesLockAndTransaction starts it with the server address, a record id and
// the admin password, and waits for it to print "ready".
QString helperProgram()
{
    return QStringLiteral(QVN_BINARY_DIR "/tests/platform/server/qvn_server_client_helper");
}

// Gives the 28 field values insertRecord takes for a Products record here: every slot empty except
// slot 0, which holds the product code.
QStringList product(const QString &code)
{
    QStringList v(28);
    v[0] = code;
    return v;
}

} // namespace

// Each slot runs a real qvnserver process on a new data folder and checks it from outside. The
// checks cover its start line, locks and client counts across clients, clients that die, bad bytes
// on the socket, refused peers and folders, folder setup, SIGTERM and the config file.
class TestQvnServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startLineNamesServerAndPorts();
    void twoClientsSeeLocksAndCount();
    void killedClientReleasesLockAndTransaction();
    void discoveryOnLoopbackFindsServerAndAlias();
    void malformedAndOversizedRequestsDoNotStopServer();
    void peerOutsideAllowedNetworksIsRefused();
    void secondServerOnSameFolderRefusesToStart();
    void serverRefusesFolderHeldInProcess();
    void initCreatesAndRefusesFolderWithTables();
    void olderFolderGetsItsKeyAndPrivateTableFiles();
    void sigtermRollsBackAndReleasesFiles();
    void configFile_data();
    void configFile();

private:
    std::unique_ptr<DataFolder> m_dir;
};

void TestQvnServer::initTestCase()
{
    // Fails the whole run at once, naming the missing path, if the server program was not built.
    QVERIFY2(QFile::exists(ServerProcess::program()), qPrintable(ServerProcess::program()));
    // The helper must be built too, or the killed-client test could not start it.
    QVERIFY2(QFile::exists(helperProgram()), qPrintable(helperProgram()));
    // Sets the remote reply grace to 2000 ms for every test in this run. TestRemote uses 1000
    // against a server in its own process.
    remote::setReplyGraceMs(2000);
}

void TestQvnServer::init()
{
    // A new DataFolder for each test, so no test sees records, locks or files left by another.
    m_dir = std::make_unique<DataFolder>();
}

void TestQvnServer::cleanup()
{
    // Dropped after each test; by then every ServerProcess made in the test has gone out of scope
    // and no longer holds the folder.
    m_dir.reset();
}

void TestQvnServer::startLineNamesServerAndPorts()
{
    // ServerProcess takes only the folder here; start() waits for the first output line, and why()
    // gives the reason when it fails.
    ServerProcess server(m_dir->path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    QCOMPARE(server.entry(), QStringLiteral("testsrv@127.0.0.1:%1").arg(server.port()));
    // Zero would mean no discovery port was read from the start line.
    QVERIFY(server.discoveryPort() != 0);
    // The log goes to stderr, apart from the start line that start() reads.
    QVERIFY(server.stderrContains(QStringLiteral("Serving")));
}

void TestQvnServer::twoClientsSeeLocksAndCount()
{
    ServerProcess server(m_dir->path());
    QVERIFY(server.start());
    // The first client connects by the full entry ("name@host:port").
    auto a = loggedInEngine(server.entry());
    auto sa = a->createSession();
    // clientCount is the server's own count of connected clients, asked over this client's link.
    QCOMPARE(a->clientCount(), 1);
    // The second connects by address alone; the server takes either form.
    auto b = loggedInEngine(server.address());
    auto sb = b->createSession();
    QCOMPARE(a->clientCount(), 2);

    // Inserted outside a transaction, so the record is stored at once and b can see it.
    const db::Row row = sa->insertRecord(QStringLiteral("Products"), product(QStringLiteral("P1")), T);
    sa->lockRecord(QStringLiteral("Products"), row.id);
    // kindOf runs the call and returns the kind of the DbError it throws; here b is refused
    // because a holds the lock.
    QCOMPARE(kindOf([&] { sb->lockRecord(QStringLiteral("Products"), row.id); }), DbError::Kind::Locked);
    sa->unlockRecord(QStringLiteral("Products"), row.id);
    // Once a unlocks, b can take the lock.
    sb->lockRecord(QStringLiteral("Products"), row.id);
    // The refusal now goes the other way: a lock belongs to the client that took it, not to
    // whoever locked the record first.
    QCOMPARE(kindOf([&] { sa->lockRecord(QStringLiteral("Products"), row.id); }), DbError::Kind::Locked);
    // Dropping the session and then the engine ends b's link without an unlock.
    sb.reset();
    b.reset();
    // The server notices the closed link in its own time, so the count is polled until it falls
    // back to 1.
    QVERIFY(waitFor([&] { return a->clientCount() == 1; }));
    // Succeeds only if the server let b's lock go when b's link ended.
    sa->lockRecord(QStringLiteral("Products"), row.id);
}

void TestQvnServer::killedClientReleasesLockAndTransaction()
{
    ServerProcess server(m_dir->path());
    QVERIFY(server.start());
    auto b = loggedInEngine(server.address());
    auto sb = b->createSession();
    // Committed outside a transaction, so the helper's session sees this record by its id.
    const db::Row row = sb->insertRecord(QStringLiteral("Products"), product(QStringLiteral("P1")), T);

    QProcess helper;
    // The helper is told where to connect, which record to lock and which password to log in with.
    helper.start(helperProgram(), {server.address(), QString::number(row.id), QString::fromLatin1(kAdminPassword)});
    QVERIFY(helper.waitForStarted(10000));
    // Polls for a whole line. It checks lines already buffered, then waits up to 50 ms for more
    // data; the comma operator drops waitForReadyRead's result, so only canReadLine decides. It
    // gives up after 15000 ms.
    QVERIFY(
        waitFor([&] { return helper.canReadLine() || (helper.waitForReadyRead(50), helper.canReadLine()); }, 15000));
    // "ready" means the helper holds its lock and has its write pending in a transaction.
    QCOMPARE(helper.readLine().trimmed(), QByteArray("ready"));
    // The helper is the server's second client.
    QCOMPARE(b->clientCount(), 2);
    // The helper holds the record lock, so b is refused.
    QCOMPARE(kindOf([&] { sb->lockRecord(QStringLiteral("Products"), row.id); }), DbError::Kind::Locked);

    helper.kill(); // SIGKILL: no goodbye of any kind
    // Waits for the process to end, so nothing the helper does can reach the server after this
    // point.
    QVERIFY(helper.waitForFinished(10000));
    // The server has to notice the dead link before the count falls; it is polled.
    QVERIFY(waitFor([&] { return b->clientCount() == 1; }));
    // The lock is free again, though the helper never unlocked.
    sb->lockRecord(QStringLiteral("Products"), row.id);
    // The helper's write went with its transaction.
    QCOMPARE(sb->count(QStringLiteral("Products"), {}, 0, T), qint64(1));
    // The server logs the rollback of the dead client's transaction.
    QVERIFY(server.stderrContains(QStringLiteral("its open transaction was rolled back")));
}

void TestQvnServer::discoveryOnLoopbackFindsServerAndAlias()
{
    ServerProcess server(m_dir->path());
    QVERIFY(server.start());
    // Asks only the loopback address on this server's discovery port, and waits 500 ms for
    // answers.
    const QList<net::DiscoveredServer> found = net::discover(500, {QHostAddress(QHostAddress::LocalHost)},
                                                             server.discoveryPort());
    // Exactly one answer, from the server started above.
    QCOMPARE(found.size(), 1);
    // The answer yields the same entry the start line gave.
    QCOMPARE(found[0].entry(), server.entry());
    // The answer lists the alias NWSTK among those the server serves.
    QVERIFY(found[0].aliases.contains(QStringLiteral("NWSTK")));
}

void TestQvnServer::malformedAndOversizedRequestsDoNotStopServer()
{
    ServerProcess server(m_dir->path());
    QVERIFY(server.start());
    // A logged-in client that stays open through all the bad links; each case checks that it is
    // still served.
    auto good = loggedInEngine(server.address());
    auto sg = good->createSession();

    // A 4-byte length header in big-endian order announcing 512 MiB (536870912 bytes); only 64 KiB
    // follow it in the first case.
    QByteArray oversized(4, 0);
    qToBigEndian(quint32(512 * 1024 * 1024), oversized.data());
    // Each with whether it comes after a greeting, inside the encrypted stream.
    const QList<std::pair<bool, QByteArray>> attacks{
        {false, oversized + QByteArray(64 * 1024, 'x')},
        {true, rawFrame(2, proto::Op(0x7F))},
        {true, rawFrame(2, proto::Op::Fetch, [](proto::Writer &w) { w.u32(0xFFFFFFFF); })},
        {false, QByteArray(70000, '\xff')}};
    // Each case gets a new socket, since the server closes the link after every bad request.
    for (const auto &[greeted, bytes] : attacks) {
        QTcpSocket bad;
        bad.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(bad.waitForConnected(5000));
        RawLink link(bad);
        // The greeting sets up the encrypted stream that the later bytes are written into.
        if (greeted)
            QVERIFY(link.greet());
        // The bytes go out as they are, not wrapped in a frame.
        link.write(bytes);
        std::optional<RawReply> reply;
        // Replies with status Ok, such as the greeting's, are skipped until the first one that is
        // not Ok.
        do {
            reply = link.read();
        } while (reply && reply->status == proto::Status::Ok);
        // An empty result means the link closed with no error reply at all; that fails here.
        QVERIFY(reply);
        QCOMPARE(reply->status, proto::Status::Error);
        // After its error reply the server closes the bad link.
        QVERIFY(waitForClose(bad));
        // The good client still gets answers after each bad link; a fresh folder's pwords table
        // holds one row, as the count shows.
        QCOMPARE(sg->count(QStringLiteral("pwords"), {}, 0, T), qint64(1));
    }
    // The process is still running after all four cases.
    QCOMPARE(server.process().state(), QProcess::Running);
    // Every bad link has been dropped from the count, leaving only the good client.
    QVERIFY(waitFor([&] { return good->clientCount() == 1; }));
}

void TestQvnServer::peerOutsideAllowedNetworksIsRefused()
{
    // Two allowed ranges, neither of which holds 127.0.0.1.
    ServerProcess server(m_dir->path(), {QStringLiteral("--allow"), QStringLiteral("10.0.0.0/8"),
                                         QStringLiteral("--allow"), QStringLiteral("192.168.7.0/24")});
    QVERIFY(server.start());
    try {
        // connectNow is called at once, so the refusal surfaces inside this try block.
        loggedInEngine(server.address())->connectNow();
        // Reached only if the server took the connection.
        QFAIL("a peer outside the allowed networks was served");
    } catch (const DbError &e) {
        // The refusal comes back as a Connection error carrying the server's words.
        QCOMPARE(e.kind(), DbError::Kind::Connection);
        QVERIFY2(e.message().contains(QStringLiteral("does not serve your network")), qPrintable(e.message()));
    }
    // The log names the refused peer and the allowed networks in the order they were given.
    QVERIFY(server.stderrContains(QStringLiteral("Refused a connection from 127.0.0.1: not in the allowed networks "
                                                 "(10.0.0.0/8, 192.168.7.0/24)")));
    // Nor does the discovery answer it.
    QCOMPARE(net::discover(300, {QHostAddress(QHostAddress::LocalHost)}, server.discoveryPort()).size(), 0);
}

void TestQvnServer::secondServerOnSameFolderRefusesToStart()
{
    // The first server opens the folder and holds its table files.
    ServerProcess first(m_dir->path());
    QVERIFY(first.start());
    ServerProcess second(m_dir->path());
    // launch() starts the process without waiting for a start line, since this one is expected to
    // exit.
    second.launch();
    // Exit code 3 is the one the server gives for a folder that another program holds.
    QCOMPARE(second.waitExit(), 3);
    QVERIFY2(second.errorText().contains(QStringLiteral("is in use by another program")),
             qPrintable(second.errorText()));
    // The first server still holds its files; the second one's failed start did not release them.
    QVERIFY(db::isTableFileInUse(QDir(m_dir->path()).filePath(QStringLiteral("Invs.FF2"))));
    // The first one goes on serving.
    auto a = loggedInEngine(first.address());
    // A new client is served, and it is the only one, so the refused server left nothing
    // connected.
    QCOMPARE(a->clientCount(), 1);
}

// Two scopes: inside the braces a LocalEngine holds the folder; after them it is closed.
void TestQvnServer::serverRefusesFolderHeldInProcess()
{
    {
        // A program with the folder open in process: the two would keep separate record locks.
        db::LocalEngine engine(m_dir->path());
        auto s = engine.createSession();
        // Locking a record through the in-process engine; the server must refuse the folder while
        // the engine has it open.
        s->lockRecord(QStringLiteral("Products"), 1);
        ServerProcess server(m_dir->path());
        server.launch();
        // Same exit code 3 as when another server holds the folder.
        QCOMPARE(server.waitExit(), 3);
        QVERIFY2(server.errorText().contains(QStringLiteral("is in use by another program")),
                 qPrintable(server.errorText()));
    }
    // Once the LocalEngine is destroyed at the brace, a server on the same folder starts.
    ServerProcess server(m_dir->path());
    QVERIFY(server.start());
}

void TestQvnServer::initCreatesAndRefusesFolderWithTables()
{
    // A QTemporaryDir is removed with everything in it when the test ends.
    QTemporaryDir dir;
    // The folder does not exist yet; --init creates it.
    const QString folder = dir.filePath(QStringLiteral("company"));
    QProcess init;
    init.start(ServerProcess::program(),
               {QStringLiteral("--init"), folder, QStringLiteral("--company"), QStringLiteral("Acme")});
    QVERIFY(init.waitForFinished(30000));
    // Exit code 0: the folder was created.
    QCOMPARE(init.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(init.readAllStandardOutput());
    // Without --admin-password, the generated password for ADMIN is printed to stdout.
    QVERIFY2(out.contains(QStringLiteral("The password of the user ADMIN is ")), qPrintable(out));
    QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("pwords.FF2"))));
    // Masked with 0777 so only the permission bits are compared; 0600 is owner read and write
    // only.
    QCOMPARE(modeOf(QDir(folder).filePath(QStringLiteral("pwords.FF2"))) & 0777, mode_t(0600));
    // The server's key file is kept to the owner as well.
    QCOMPARE(modeOf(QDir(folder).filePath(QString::fromLatin1(server::ServerKeyFileName))) & 0777, mode_t(0600));
    {
        // Opened in process inside braces, so the engine lets the files go before the second
        // --init.
        db::LocalEngine engine(folder);
        auto s = engine.createSession();
        db::FetchRequest q;
        q.table = QStringLiteral("Global");
        // The first value of the first Global row holds the company name given with --company.
        QCOMPARE(s->fetch(q).value(0).values().value(0), QStringLiteral("Acme"));
    }

    // A folder that holds table files is refused, and left as it was.
    const QByteArray before = readAll(QDir(folder).filePath(QStringLiteral("pwords.FF2")));
    QProcess again;
    again.start(ServerProcess::program(),
                {QStringLiteral("--init"), folder, QStringLiteral("--admin-password"), QStringLiteral("x")});
    QVERIFY(again.waitForFinished(30000));
    // Exit code 1 is what the refused --init gives.
    QCOMPARE(again.exitCode(), 1);
    // The reason is written to stderr.
    QVERIFY(QString::fromLocal8Bit(again.readAllStandardError()).contains(QStringLiteral("already holds table files")));
    // Guards the next comparison, which would also pass if both reads came back empty.
    QVERIFY(!before.isEmpty());
    // The file is byte for byte as it was before.
    QCOMPARE(readAll(QDir(folder).filePath(QStringLiteral("pwords.FF2"))), before);

    // Given a password, none is printed.
    QProcess quiet;
    // "-" as the password means it is read from standard input; the target folder is a second new
    // one.
    quiet.start(ServerProcess::program(), {QStringLiteral("--init"), dir.filePath(QStringLiteral("second")),
                                           QStringLiteral("--admin-password"), QStringLiteral("-")});
    QVERIFY(quiet.waitForStarted(10000));
    // The newline ends the password line.
    quiet.write("hunter22\n");
    // Closing the write channel gives the process end of input.
    quiet.closeWriteChannel();
    QVERIFY(quiet.waitForFinished(30000));
    QCOMPARE(quiet.exitCode(), 0);
    const QString quietOut = QString::fromLocal8Bit(quiet.readAllStandardOutput());
    // Nothing that mentions a password is printed when one was given.
    QVERIFY(!quietOut.contains(QStringLiteral("password")));
    // The password itself is not echoed either.
    QVERIFY(!quietOut.contains(QStringLiteral("hunter22")));
}

void TestQvnServer::olderFolderGetsItsKeyAndPrivateTableFiles()
{
    // A company made before servers had keys, with table files others could read.
    const QDir dir(m_dir->path());
    // The new DataFolder has no key file, so the server has to make one.
    QVERIFY(!QFile::exists(dir.filePath(QString::fromLatin1(server::ServerKeyFileName))));
    // Gives every table file read access for others on top of owner read and write; QVERIFY also
    // checks that each change took.
    for (const QString &name : dir.entryList({QStringLiteral("*.FF2")}, QDir::Files))
        QVERIFY(QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));

    ServerProcess server(m_dir->path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    // On start the server reports how many table files it restricted; this folder has 15.
    QVERIFY(server.stderrContains(QStringLiteral("Made 15 table files readable by their owner only")));
    // The key pair is made on start too.
    QVERIFY(server.stderrContains(QStringLiteral("Made this server's key pair")));
    // Invs.FF2 is checked as one sample of the restricted files.
    QCOMPARE(modeOf(dir.filePath(QStringLiteral("Invs.FF2"))) & 0777, mode_t(0600));
    QCOMPARE(modeOf(dir.filePath(QString::fromLatin1(server::ServerKeyFileName))) & 0777, mode_t(0600));
    // The server still serves after both changes; the new client is its only one.
    QCOMPARE(loggedInEngine(server.address())->clientCount(), 1);
}

void TestQvnServer::sigtermRollsBackAndReleasesFiles()
{
    // Held across both scopes: checked while the server runs and after it stops.
    const QString products = QDir(m_dir->path()).filePath(QStringLiteral("Products.FF2"));
    {
        ServerProcess server(m_dir->path());
        QVERIFY(server.start());
        auto a = loggedInEngine(server.address());
        auto sa = a->createSession();
        // Committed outside a transaction: this record must survive the stop.
        sa->insertRecord(QStringLiteral("Products"), product(QStringLiteral("KEPT")), T);
        sa->beginTransaction(T);
        // Written inside the open transaction: this one must be rolled back.
        sa->insertRecord(QStringLiteral("Products"), product(QStringLiteral("UNDONE")), T);
        // count waits for its reply, so the pipelined insert before it has reached the server
        // before the signal is sent.
        sa->count(QStringLiteral("Products"), {}, 0, T);
        // While serving, the server holds the table file.
        QVERIFY(db::isTableFileInUse(products));
        server.process().terminate(); // SIGTERM
        // Exit code 0 on SIGTERM.
        QCOMPARE(server.waitExit(), 0);
        // The log reports the signal and then that the files are closed.
        QVERIFY(server.errorText().contains(QStringLiteral("Stopping on SIGTERM")));
        QVERIFY(server.errorText().contains(QStringLiteral("Stopped; the table files are closed")));
        // The session's link died with the server, so its next call fails as a Connection error.
        QCOMPARE(kindOf([&] { sa->count(QStringLiteral("Products"), {}, 0, T); }), DbError::Kind::Connection);
    }
    // The ServerProcess is destroyed at the brace; after that the file is free.
    QVERIFY(!db::isTableFileInUse(products));
    // Opened in process to read what the server left on disk.
    db::LocalEngine engine(m_dir->path());
    auto s = engine.createSession();
    db::FetchRequest q;
    q.table = QStringLiteral("Products");
    const QList<db::Row> rows = s->fetch(q);
    // Only the committed record is there; UNDONE went with its transaction.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].values()[0], QStringLiteral("KEPT"));
}

void TestQvnServer::configFile_data()
{
    // The config text is written to qvnserver.conf in the data folder.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("exitCode");   // -1: starts
    QTest::addColumn<QString>("expect"); // in the start line, or in the error

    // A comment line, a blank line and two settings; the server starts and its start line holds
    // the name from the file.
    QTest::newRow("settings from the file") << "# test server\nname = fromfile\n\nping-interval = 30\n" << -1
                                            << "fromfile@127.0.0.1:";
    QTest::newRow("unknown key") << "name = a\ncolour = blue\n" << 2 << "line 2: unknown setting \"colour\"";
    // A line without "=" is refused, with its line number.
    QTest::newRow("not key = value") << "port 80\n" << 2 << "line 1: expected \"key = value\"";
    // A prefix length of 99 is more than an IPv4 address has, so the range is refused.
    QTest::newRow("bad network") << "allow = 10.0.0.0/99\n" << 2 << "allow: \"10.0.0.0/99\" is not a network";
    // A name may not hold "@", the character that separates name and address in an entry.
    QTest::newRow("name with at sign") << "name = a@b\n" << 2 << "is not a server name";
}

void TestQvnServer::configFile()
{
    QFETCH(QString, text);
    QFETCH(int, exitCode);
    QFETCH(QString, expect);
    // Overwrites any config file left from the row before; each row gets a new folder from init
    // anyway.
    writeAll(m_dir->filePath(QStringLiteral("qvnserver.conf")), text.toUtf8());
    // No --name here, so the file's name shows.
    QProcess p;
    // Port 0 lets the system pick the port. Discovery and single-user are turned off so nothing
    // else needs a port or a name.
    p.start(ServerProcess::program(),
            {m_dir->path(), QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
             QStringLiteral("0"), QStringLiteral("--discovery-port"), QStringLiteral("off"),
             QStringLiteral("--single-user"), QStringLiteral("off")});
    // Error rows wait for the process to end and check both the exit code and stderr.
    if (exitCode >= 0) {
        QVERIFY(p.waitForFinished(15000));
        QCOMPARE(p.exitCode(), exitCode);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(err.contains(expect), qPrintable(err));
        return;
    }
    // Rows that start wait for the start line, polling in the same way as for the helper's
    // "ready".
    QVERIFY(waitFor([&] { return p.canReadLine() || (p.waitForReadyRead(50), p.canReadLine()); }, 15000));
    const QString line = QString::fromLocal8Bit(p.readLine());
    // Stopped once the line is read, before the checks, so a failed check leaves no process
    // running.
    p.terminate();
    QVERIFY(p.waitForFinished(10000));
    QVERIFY2(line.contains(expect), qPrintable(line));
    // With --discovery-port off, the start line says so.
    QVERIFY(line.contains(QStringLiteral("discovery port off")));
}

QTEST_GUILESS_MAIN(TestQvnServer)
#include "tst_qvnserver.moc"
