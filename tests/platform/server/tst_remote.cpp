// The remote engine against a server in this process (in a thread of its own): requests,
// errors, locks and transactions across clients, pipelined writes, time-outs, lost links,
// the ping rule, refusals and malformed requests, discovery and the connection manager.

#include "support/CompanyTables.h"
#include "support/ConnectionsThread.h"
#include "support/DataFolder.h"
#include "support/DbErrors.h"
#include "support/ForwardingEngine.h"
#include "support/RawFrames.h"
#include "support/RemoteLogin.h"
#include "support/ServerThread.h"
#include "support/Wait.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/LocalEngine.h"
#include "platform/db/Table.h"
#include "platform/db/TableFileLocks.h"
#include "platform/net/ConnectionManager.h"
#include "platform/net/Discovery.h"
#include "platform/remote/Channel.h"
#include "platform/remote/ClientTransport.h"
#include "platform/remote/RemoteEngine.h"
#include "platform/server/ServerConnection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>

using namespace qvn;
using namespace qvn::test;
using db::DbError;
using remote::Channel;
using remote::RemoteEngine;

namespace {

constexpr int T = 10000; // the table time-out

// Like the other file's product(), but with a description in slot 1 and slot 15 set to "5".
QStringList product(const QString &code, const QString &desc = {})
{
    QStringList v(28);
    v[0] = code;
    v[1] = desc;
    v[15] = QStringLiteral("5");
    return v;
}

// An engine whose sessions give their transaction up on the write of the product code
// "GIVEUP", as SQLite does on a full disk or an I/O error: rolled back, then the error; and
// that cannot begin one while refuseBegin is set.
class GivingUpSession final : public ForwardingSession {
public:
    using ForwardingSession::ForwardingSession;
    // Shared by every GivingUpSession, including those on the server's threads, hence atomic; a
    // test that sets it must clear it again.
    static inline std::atomic<bool> refuseBegin{false};
    // When refuseBegin is set, the begin fails with an Io error before the inner session is
    // touched, so no transaction opens on the server.
    void beginTransaction(int ms) override
    {
        if (refuseBegin)
            throw DbError(DbError::Kind::Io, QStringLiteral("The data folder cannot be written (disk full)"));
        ForwardingSession::beginTransaction(ms);
    }
    // For "GIVEUP" inside a transaction, the inner transaction is rolled back before the Io error
    // is thrown. The server thus finds its transaction gone, not just one write failed; outside a
    // transaction the code inserts as usual.
    db::Row insertRecord(const QString &t, const QStringList &v, int ms) override
    {
        if (v.value(0) == QLatin1String("GIVEUP") && inner().inTransaction()) {
            inner().rollbackTransaction();
            throw DbError(DbError::Kind::Io, QStringLiteral("The file Products.FF2 cannot be written (disk full)"));
        }
        return ForwardingSession::insertRecord(t, v, ms);
    }
};

// An engine whose every session is a GivingUpSession around the session the forwarded engine
// makes.
class GivingUpEngine final : public ForwardingEngine {
public:
    using ForwardingEngine::ForwardingEngine;

protected:
    // Called for each new session; the wrapper owns the inner session from here on.
    std::unique_ptr<db::SessionBackend> wrapSession(std::unique_ptr<db::SessionBackend> session) override
    {
        return std::make_unique<GivingUpSession>(std::move(session));
    }
};

// A server of its own whose sessions give up as GivingUpEngine's do, and clients of it.
struct GivingUpServer {
    // Members are built in the order they are declared: the folder, the engine on it, the listener
    // on the engine, then the port.
    DataFolder dir;
    GivingUpEngine engine{dir.path()};
    ConnectionsThread connections{&engine};
    // The port is read once the listener is built; tests check that it is not zero before they use
    // it.
    quint16 port = connections.startListening();
    // Each call makes a new logged-in client of this server on loopback.
    std::unique_ptr<RemoteEngine> client() const { return loggedInEngine(QStringLiteral("127.0.0.1:%1").arg(port)); }
};

// After a failed transaction: once rolled back nothing of it is stored, and the session goes on
// with a transaction of its own (which stores a product of code code).
void rolledBackToNothing(db::SessionBackend &s, const QString &code)
{
    // Used after a failure; the session must still count as in a transaction until rolled back.
    // QVERIFY in a void helper returns from the helper only.
    QVERIFY(s.inTransaction());
    s.rollbackTransaction();
    QVERIFY(!s.inTransaction());
    // Zero rows: nothing of the failed transaction was stored, not even writes sent before the
    // failure. Callers therefore must start from an empty Products table.
    QCOMPARE(s.count(QStringLiteral("Products"), {}, 0, T), qint64(0));
    // A new transaction on the same session has to work normally.
    s.beginTransaction(T);
    s.insertRecord(QStringLiteral("Products"), product(code), T);
    s.commitTransaction(T);
    // One row: the product just committed.
    QCOMPARE(s.count(QStringLiteral("Products"), {}, 0, T), qint64(1));
}

} // namespace

// Tests the remote engine against a server on a thread in this process. Each test gets a new
// folder and a default server, started in init; tests that need other settings restart it through
// startServer.
class TestRemote : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void errorsTravelWithKindAndMessage_data();
    void errorsTravelWithKindAndMessage();
    void clientsSeeEachOthersLocksAndCount();
    void sessionEndReleasesLocksAndRollsBack();
    void pipelinedWritesBehaveAsDirectOnes();
    void insertedRecordFoundInEverySession();
    void updateFieldsOverTheLink();
    void recordsKnownStayAsWrittenPastTheLimit();
    void pipelinedFailureIsReportedAndBlocksCommit();
    void failedPipelinedWriteSeenEarlyStillBlocksCommit();
    void tableClassesOverTheLink();
    void endedSessionLeavesNothingBehindOnALiveLink();
    void lockRefusedInTransactionStopsTheCommit();
    void endedTransactionLetsTheNextWriterOn_data();
    void endedTransactionLetsTheNextWriterOn();
    void transactionGivenUpUnderPipelinedWritesWritesNothingMore();
    void failedPipelinedBeginWritesNothing();
    void pipelinedWritesLeaveWhenIdle();
    void serverSideWaitEndsInTimeout();
    void noReplyIsATimeoutNotAHang();
    void lostServerIsAnErrorNotAHang();
    void silentClientIsDroppedAnsweringOneIsNot();
    void malformedRequestsCloseOnlyTheirConnection_data();
    void malformedRequestsCloseOnlyTheirConnection();
    void peerOutsideAllowedNetworksIsRefused();
    void unknownAliasAndOtherVersionAreRefused();
    void connectionsBeyondTheLimitAreRefused();
    void secondServerOnSameFolderRefusesToStart();
    void largeFetchArrivesWhole();
    void fetchFailingPartWayRepliesWithItsErrorOnly();
    void discoveryOnLoopbackFindsServer();
    void connectionManagerSearchesAndConnects();
    void singleUserOverLocalSocket();
    void packAndTaskStatusOverTheLink();

private:
    std::unique_ptr<DataFolder> m_dir;
    std::unique_ptr<ServerThread> m_server;

    // Builds loopback settings for the folder, lets the caller change them, then replaces any
    // running server.
    void startServer(const std::function<void(server::ServerSettings &)> &adjust = {})
    {
        server::ServerSettings s = loopbackSettings(m_dir->path());
        if (adjust)
            adjust(s);
        m_server = std::make_unique<ServerThread>(s);
        QString error;
        QVERIFY2(m_server->startServer(&error), qPrintable(error));
    }
    // A new engine logged in as ADMIN with the test password, with any options passed through.
    std::unique_ptr<RemoteEngine> client(RemoteEngine::Options options = {})
    {
        return loggedInEngine(m_server->address(), QStringLiteral("ADMIN"), QString::fromLatin1(kAdminPassword),
                              options);
    }
};

void TestRemote::init()
{
    // Sets the reply grace for each test; timing checks below add replyGraceMs() to their bounds.
    remote::setReplyGraceMs(1000);
    m_dir = std::make_unique<DataFolder>();
    startServer();
}

void TestRemote::cleanup()
{
    // The server goes before the folder, since it holds the folder's table files.
    m_server.reset();
    m_dir.reset();
    // Clears the global discovery settings and chosen interface that
    // connectionManagerSearchesAndConnects sets, so they do not carry over to later tests.
    net::setDiscoverySettings({});
    net::setChosenInterface({});
}

void TestRemote::errorsTravelWithKindAndMessage_data()
{
    // Each row picks a case of the switch in errorsTravelWithKindAndMessage.
    QTest::addColumn<int>("which");
    QTest::newRow("no such table") << 0;
    QTest::newRow("no such index") << 1;
    QTest::newRow("commit without transaction") << 2;
    QTest::newRow("duplicate key") << 3;
    QTest::newRow("bad filter program") << 4;
    QTest::newRow("update of a deleted record") << 5;
}

void TestRemote::errorsTravelWithKindAndMessage()
{
    QFETCH(int, which);
    // The same request on the same data in process gives the error to compare with.
    DataFolder localDir;
    db::LocalEngine local(localDir.path());
    auto remoteEngine = client();
    // Runs the same steps on a session and returns the first DbError thrown. An Internal "no
    // error" value is returned when nothing throws.
    auto run = [&](db::SessionBackend &s) -> DbError {
        try {
            // Products is opened first in every case, so the error comes from the case's own step.
            s.openTable(QStringLiteral("Products"), T);
            switch (which) {
            case 0: s.openTable(QStringLiteral("NoSuch"), T); break;
            case 1: {
                db::FetchRequest q;
                q.table = QStringLiteral("Products");
                // Index 9 is asked for on Products, in the case named "no such index".
                q.index = 9;
                s.fetch(q);
                break;
            }
            case 2: s.commitTransaction(T); break;
            case 3:
                s.insertRecord(QStringLiteral("Products"), product(QStringLiteral("A1")), T);
                // The second code differs from A1 only in case and surrounding spaces; whatever
                // the local engine makes of it, the remote engine must match.
                s.insertRecord(QStringLiteral("Products"), product(QStringLiteral(" a1 ")), T);
                break;
            // A filter made of a single And term with field -1 and no value.
            case 4: s.count(QStringLiteral("Products"), {{db::FilterTerm::Op::And, -1, {}}}, 0, T); break;
            // Record id 999 does not exist in a fresh folder.
            case 5: s.updateRecord(QStringLiteral("Products"), 999, product(QStringLiteral("Z")), T); break;
            }
        } catch (const DbError &e) {
            return e;
        }
        return DbError(DbError::Kind::Internal, QStringLiteral("no error"));
    };
    auto ls = local.createSession();
    auto rs = remoteEngine->createSession();
    const DbError expected = run(*ls);
    const DbError got = run(*rs);
    // Guards against both engines giving the "no error" value, which would make every comparison
    // below pass.
    QVERIFY(expected.message() != QLatin1String("no error"));
    // Kinds are compared by name, so a failure prints readable names.
    QCOMPARE(DbError::kindName(got.kind()), DbError::kindName(expected.kind()));
    // Messages that name the data folder name each engine's own.
    QString gotText = got.message();
    // Each folder's canonical path is replaced by "<folder>", so only the rest of the messages are
    // compared.
    gotText.replace(QDir(m_dir->path()).canonicalPath(), QStringLiteral("<folder>"));
    QString expectedText = expected.message();
    expectedText.replace(QDir(localDir.path()).canonicalPath(), QStringLiteral("<folder>"));
    QCOMPARE(gotText, expectedText);
    // The table and name the error carries travel too.
    QCOMPARE(got.table(), expected.table());
    QCOMPARE(got.name(), expected.name());
}

void TestRemote::clientsSeeEachOthersLocksAndCount()
{
    auto a = client();
    auto sa = a->createSession();
    // Only a's session is connected so far.
    QCOMPARE(a->clientCount(), 1);
    auto b = client();
    auto sb = b->createSession();
    QCOMPARE(a->clientCount(), 2);
    // Both engines get the same count from the server.
    QCOMPARE(b->clientCount(), 2);

    const db::Row row = sa->insertRecord(QStringLiteral("Products"), product(QStringLiteral("P1")), T);
    sa->lockRecord(QStringLiteral("Products"), row.id);
    QCOMPARE(kindOf([&] { sb->lockRecord(QStringLiteral("Products"), row.id); }), DbError::Kind::Locked);
    // A locked record refuses an update from another client, not only a lock.
    QCOMPARE(kindOf([&] { sb->updateRecord(QStringLiteral("Products"), row.id, product(QStringLiteral("P2")), T); }),
             DbError::Kind::Locked);
    sa->unlockRecord(QStringLiteral("Products"), row.id);
    // The unlock leaves without waiting, but ahead of anything sent later.
    sa->count(QStringLiteral("Products"), {}, 0, T);
    sb->lockRecord(QStringLiteral("Products"), row.id);
    // Now b holds the lock, and a is refused.
    QCOMPARE(kindOf([&] { sa->lockRecord(QStringLiteral("Products"), row.id); }), DbError::Kind::Locked);

    // A second session of one engine is a client of its own.
    auto sa2 = a->createSession();
    // The count rises to 3 with a's second session.
    QCOMPARE(a->clientCount(), 3);
    sa2.reset();
    // Dropping the session ends its client; the server's count falls in its own time, so it is
    // polled.
    QVERIFY(waitFor([&] { return a->clientCount() == 2; }));
}

void TestRemote::sessionEndReleasesLocksAndRollsBack()
{
    auto b = client();
    auto sb = b->createSession();
    // Committed outside a transaction, so it survives a's rollback below.
    const db::Row row = sb->insertRecord(QStringLiteral("Products"), product(QStringLiteral("KEEP")), T);
    {
        auto a = client();
        auto sa = a->createSession();
        sa->openTable(QStringLiteral("Products"), T);
        // a takes the lock that b must get back after a's link ends.
        sa->lockRecord(QStringLiteral("Products"), row.id);
        sa->beginTransaction(T);
        // An insert inside a's transaction, which the server must roll back.
        sa->insertRecord(QStringLiteral("Products"), product(QStringLiteral("GONE")), T);
        // readRecord waits for its reply, so the lock, begin and insert have all reached the
        // server.
        sa->readRecord(QStringLiteral("Products"), row.id, T);
        // Both clients are connected at this point.
        QCOMPARE(b->clientCount(), 2);
        // The workstation vanishes without a word: its link simply ends.
        a->disconnectNow();
    }
    // The server drops a's client once it sees the link close.
    QVERIFY(waitFor([&] { return b->clientCount() == 1; }));
    // The lock a held is free again.
    sb->lockRecord(QStringLiteral("Products"), row.id);
    // One row: KEEP; GONE went with a's transaction.
    QCOMPARE(sb->count(QStringLiteral("Products"), {}, 0, T), qint64(1));
    // The server logs the rollback.
    QVERIFY(m_server->logContains(QStringLiteral("its open transaction was rolled back")));
}

void TestRemote::pipelinedWritesBehaveAsDirectOnes()
{
    auto a = client();
    auto sa = a->createSession();
    // The returned definition is used below to check the record's field count.
    const db::TableDef def = sa->openTable(QStringLiteral("Products"), T);
    QCOMPARE(def.name, QStringLiteral("Products"));
    sa->beginTransaction(T);
    // The begin is pipelined, yet inTransaction reports it at once.
    QVERIFY(sa->inTransaction());
    const QString longDesc(300, QLatin1Char('d'));
    // The table name in lower case finds Products.
    const db::Row r1 = sa->insertRecord(QStringLiteral("products"), product(QStringLiteral("B"), longDesc), T);
    const db::Row r2 = sa->insertRecord(QStringLiteral("Products"), product(QStringLiteral("A")), T);
    // Worked out on this side: the values as stored, a provisional id.
    QVERIFY(Channel::isPlaceholder(r1.id));
    // The 300-character description comes back as 250 characters, cut to what the field stores.
    QCOMPARE(r1.values()[1].size(), 250);
    // The record has as many values as the table has fields.
    QCOMPARE(r1.values().size(), def.fields.size());

    // The session sees its own writes, under the ids it was given.
    const std::optional<db::Row> back = sa->readRecord(QStringLiteral("Products"), r1.id, T);
    QVERIFY(back);
    QCOMPARE(back->id, r1.id);
    QCOMPARE(back->values(), r1.values());
    db::FetchRequest q;
    q.table = QStringLiteral("Products");
    // Index 1 orders by code, so A comes before B.
    q.index = 1;
    const QList<db::Row> rows = sa->fetch(q);
    QCOMPARE(rows.size(), 2);
    // The rows carry the provisional ids the session was given.
    QCOMPARE(rows[0].id, r2.id);
    QCOMPARE(rows[1].id, r1.id);
    // Moving on from a provisional position works too.
    q.mode = db::FetchMode::After;
    // Key "A" together with the provisional id of record A marks the position; the next row after
    // it is B.
    q.key = {QStringLiteral("A")};
    q.id = r2.id;
    QCOMPARE(sa->fetch(q).value(0).id, r1.id);

    // An update keeps the id it was given.
    const db::Row u = sa->updateRecord(QStringLiteral("Products"), r2.id, product(QStringLiteral("A2")), T);
    QCOMPARE(u.id, r2.id);
    // Locking and unlocking a record known only by its provisional id works inside the
    // transaction.
    sa->lockRecord(QStringLiteral("Products"), r1.id);
    sa->unlockRecord(QStringLiteral("Products"), r1.id);
    // B is deleted, so only A2 remains after the commit.
    sa->deleteRecord(QStringLiteral("Products"), r1.id, T);
    sa->commitTransaction(T);
    QVERIFY(!sa->inTransaction());

    auto b = client();
    // A second client sees only what was committed.
    auto sb = b->createSession();
    db::FetchRequest all;
    all.table = QStringLiteral("Products");
    const QList<db::Row> seen = sb->fetch(all);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].values()[0], QStringLiteral("A2"));
    // Other clients see the record under its real id, not a provisional one.
    QVERIFY(!Channel::isPlaceholder(seen[0].id));
    // The writer keeps knowing the record by the id it was given.
    QCOMPARE(sa->fetch(all).value(0).id, r2.id);
    // Reading by the real id returns the record under the writer's provisional id.
    QCOMPARE(sa->readRecord(QStringLiteral("Products"), seen[0].id, T)->id, r2.id);
}

// A record this session inserted is known to it by a provisional id that no other session shares (the one that
// takes its place after a lost link among them); its lasting bookmark finds it in every session.
void TestRemote::insertedRecordFoundInEverySession()
{
    auto a = client();
    // Database and Table work over the remote engine as they do over a local one.
    db::Database mine(a.get());
    db::Table products(&mine, QStringLiteral("Products"));
    products.open();
    // The append is posted inside a transaction, so the record gets a provisional id.
    mine.startTransaction();
    products.append();
    products.fieldByName(QStringLiteral("ProdCode")).setAsString(QStringLiteral("P1"));
    products.post();
    mine.commit();
    // The plain bookmark holds the provisional id.
    const db::Bookmark known = products.bookmark();
    QVERIFY(Channel::isPlaceholder(known.id));
    // lastingBookmark holds a real id, valid in any session.
    const db::Bookmark lasting = products.lastingBookmark();
    QVERIFY(lasting.isValid() && !Channel::isPlaceholder(lasting.id));
    // The cursor moves off the record first, so the jump back is a real move.
    products.first();
    products.gotoBookmark(lasting);
    QCOMPARE(products.fieldByName(QStringLiteral("ProdCode")).asString(), QStringLiteral("P1"));

    auto b = client();
    db::Database next(b.get());
    db::Table found(&next, QStringLiteral("Products"));
    found.open();
    // The provisional id means nothing to another client, so the jump fails as NotFound.
    QCOMPARE(kindOf([&] { found.gotoBookmark(known); }), DbError::Kind::NotFound);
    // The lasting bookmark finds the record there.
    found.gotoBookmark(lasting);
    QCOMPARE(found.fieldByName(QStringLiteral("ProdCode")).asString(), QStringLiteral("P1"));
}

void TestRemote::updateFieldsOverTheLink()
{
    const QString products = QStringLiteral("Products");
    auto a = client();
    auto sa = a->createSession();
    sa->openTable(products, T);
    const db::Row stored = sa->insertRecord(products, product(QStringLiteral("P1"), QStringLiteral("first")), T);
    auto b = client();
    auto sb = b->createSession();
    // updateFields changes only the listed field indexes and returns the whole record as stored.
    const db::Row other = sb->updateFields(products, stored.id, {1}, {QStringLiteral("changed at b")}, T);
    // Slot 0 keeps its code, since only field 1 was listed.
    QCOMPARE(other.values()[0], QStringLiteral("P1"));
    QCOMPARE(other.values()[1], QStringLiteral("changed at b"));

    // Inside a transaction, on a record this session read there: worked out here, sent pipelined, and the
    // field another session wrote stands.
    sa->beginTransaction(T);
    db::FetchRequest q;
    q.table = products;
    // The fetch makes the record known to the session inside this transaction.
    QCOMPARE(sa->fetch(q).size(), 1);
    // Fields 15 and 2 get "7" and "x"; the other values stay as stored.
    const db::Row mine = sa->updateFields(products, stored.id, {15, 2}, {QStringLiteral("7"), QStringLiteral("x")}, T);
    QCOMPARE(mine.id, stored.id);
    // Field 1 keeps the value b wrote.
    QCOMPARE(mine.values()[1], QStringLiteral("changed at b"));
    QCOMPARE(mine.values()[15], QStringLiteral("7"));
    sa->commitTransaction(T);
    const std::optional<db::Row> seen = sb->readRecord(products, stored.id, T);
    QVERIFY(seen);
    // b reads the committed record exactly as a's call returned it.
    QCOMPARE(seen->values(), mine.values());

    // Refusals travel with their kind, pipelined or not.
    QCOMPARE(kindOf([&] { sb->updateFields(products, stored.id, {99}, {QStringLiteral("v")}, T); }),
             DbError::Kind::BadName);
    // A new transaction where b's lock refuses a's write.
    sa->beginTransaction(T);
    sa->fetch(q);
    // b now holds the lock.
    sb->lockRecord(products, stored.id);
    // The call returns at once; the server's refusal arrives later.
    sa->updateFields(products, stored.id, {1}, {QStringLiteral("refused")}, T);
    // The commit reports the Locked refusal and does not go through.
    QCOMPARE(kindOf([&] { sa->commitTransaction(T); }), DbError::Kind::Locked);
    // After the refused commit the transaction still has to be rolled back.
    sa->rollbackTransaction();
    // Field 1 still holds b's earlier value.
    QCOMPARE(sb->readRecord(products, stored.id, T)->values()[1], QStringLiteral("changed at b"));

    // A write that needs no record back goes inside a transaction without the record read first: its refusal
    // comes with the commit, and what it wrote is stored once nothing refuses it.
    sa->beginTransaction(T);
    // writeFields returns no record, so no read is needed first.
    sa->writeFields(products, stored.id, {1}, {QStringLiteral("refused")}, T);
    // The refusal of writeFields also comes with the commit.
    QCOMPARE(kindOf([&] { sa->commitTransaction(T); }), DbError::Kind::Locked);
    sa->rollbackTransaction();
    // Once b unlocks, a's next writeFields transaction goes through.
    sb->unlockRecord(products, stored.id);
    sa->beginTransaction(T);
    sa->writeFields(products, stored.id, {2}, {QStringLiteral("y")}, T);
    sa->commitTransaction(T);
    const std::optional<db::Row> written = sb->readRecord(products, stored.id, T);
    // Field 1 is untouched; only field 2 was written.
    QCOMPARE(written->values()[1], QStringLiteral("changed at b"));
    QCOMPARE(written->values()[2], QStringLiteral("y"));
}

void TestRemote::recordsKnownStayAsWrittenPastTheLimit()
{
    // A transaction that has read more records than the session keeps still works out each write from a record as
    // this session last wrote it.
    const QString products = QStringLiteral("Products");
    auto a = client();
    auto sa = a->createSession();
    sa->openTable(products, T);
    sa->beginTransaction(T);
    // 20100 records inserted in one transaction, more than the session keeps record of.
    for (int i = 0; i < 20100; ++i)
        sa->insertRecord(products, product(QStringLiteral("P%1").arg(i)), T);
    sa->commitTransaction(T);

    sa->beginTransaction(T);
    db::FetchRequest all;
    all.table = products;
    // The limit is raised to MaxFetchRows, so all 20100 come back in one fetch.
    all.limit = db::MaxFetchRows;
    const QList<db::Row> rows = sa->fetch(all);
    QCOMPARE(rows.size(), 20100);
    const qint64 first = rows.first().id;
    // The first update sets field 1.
    QCOMPARE(sa->updateFields(products, first, {1}, {QStringLiteral("one")}, T).values()[1], QStringLiteral("one"));
    const db::Row both = sa->updateFields(products, first, {2}, {QStringLiteral("two")}, T);
    // The second update, on another field, still shows the first one's change: it starts from the
    // record as this session last wrote it, not as first fetched.
    QCOMPARE(both.values()[1], QStringLiteral("one"));
    QCOMPARE(both.values()[2], QStringLiteral("two"));
    sa->commitTransaction(T);
    // After the commit the stored record matches what the second update returned.
    QCOMPARE(sa->readRecord(products, first, T)->values(), both.values());
}

void TestRemote::pipelinedFailureIsReportedAndBlocksCommit()
{
    auto a = client();
    auto sa = a->createSession();
    sa->openTable(QStringLiteral("Products"), T);
    sa->beginTransaction(T);
    // The three inserts are sent pipelined; none of them waits for its reply.
    sa->insertRecord(QStringLiteral("Products"), product(QStringLiteral("X1")), T);
    sa->insertRecord(QStringLiteral("Products"), product(QStringLiteral("x1")), T); // fails on the server
    sa->insertRecord(QStringLiteral("Products"), product(QStringLiteral("X2")), T);
    // The commit reports the first pipelined failure, a duplicate of X1, and does not go through.
    try {
        sa->commitTransaction(T);
        QFAIL("the commit went through");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::Duplicate);
        // The duplicate's message names the key; case is ignored in the check.
        QVERIFY(e.message().contains(QStringLiteral("X1"), Qt::CaseInsensitive));
    }
    // X1 was stored in the same transaction and goes with it, so the count is 0 before the new
    // commit.
    rolledBackToNothing(*sa, QStringLiteral("X1"));
}

void TestRemote::failedPipelinedWriteSeenEarlyStillBlocksCommit()
{
    auto a = client();
    auto b = client();
    auto sa = a->createSession();
    auto sb = b->createSession();
    // b commits a record and locks it.
    const db::Row row = sb->insertRecord(QStringLiteral("Products"), product(QStringLiteral("L")), T);
    sb->lockRecord(QStringLiteral("Products"), row.id);

    sa->openTable(QStringLiteral("Products"), T);
    sa->beginTransaction(T);
    // The insert and the lock are sent pipelined in a's transaction.
    sa->insertRecord(QStringLiteral("Products"), product(QStringLiteral("NEW")), T);
    sa->lockRecord(QStringLiteral("Products"), row.id); // refused on the server, reported later
    // The next call that waits for a reply surfaces the pending Locked refusal.
    QCOMPARE(kindOf([&] { sa->count(QStringLiteral("Products"), {}, 0, T); }), DbError::Kind::Locked);
    // Even a caller that carries on regardless cannot commit the transaction.
    QCOMPARE(kindOf([&] { sa->commitTransaction(T); }), DbError::Kind::State);
    // The rollback ends the broken transaction.
    sa->rollbackTransaction();
    // Only b's record L is stored; NEW was not committed.
    QCOMPARE(sb->count(QStringLiteral("Products"), {}, 0, T), qint64(1));
}

void TestRemote::failedPipelinedBeginWritesNothing()
{
    // A separate server whose sessions give up as GivingUpSession does.
    GivingUpServer server;
    QVERIFY(server.port != 0);
    auto a = server.client();
    auto sa = a->createSession();
    sa->openTable(QStringLiteral("Products"), T);
    // Every later begin on this server fails, until it is cleared below.
    GivingUpSession::refuseBegin = true;
    sa->beginTransaction(T); // sent without waiting: the failure comes later
    // The client counts itself in a transaction before the reply arrives.
    QVERIFY(sa->inTransaction());
    // A second begin is refused by the client as a State error.
    QCOMPARE(kindOf([&] { sa->beginTransaction(T); }), DbError::Kind::State);
    // This insert was meant for the transaction that never opened.
    sa->insertRecord(QStringLiteral("Products"), product(QStringLiteral("X1")), T);
    // The writes meant for the transaction are not carried out on their own, nor committed.
    QCOMPARE(kindOf([&] { sa->commitTransaction(T); }), DbError::Kind::Io);
    // Cleared before rolledBackToNothing begins its own transaction, and so that later tests start
    // with begins allowed.
    GivingUpSession::refuseBegin = false;
    // The rollback leaves nothing stored, and the session goes on with a working transaction.
    rolledBackToNothing(*sa, QStringLiteral("X2"));
}

void TestRemote::pipelinedWritesLeaveWhenIdle()
{
    auto a = client();
    auto b = client();
    auto sa = a->createSession();
    auto sb = b->createSession();
    // a opens its transaction and posts an insert, then waits for no reply.
    sa->openTable(QStringLiteral("Products"), T);
    sa->beginTransaction(T);
    sa->insertRecord(QStringLiteral("Products"), product(QStringLiteral("MINE")), T);
    // The writer asks nothing more and goes back to the event loop: the insert reaches the
    // server all the same, whose writer queue then keeps others off the table.
    int tries = 0;
    // Each try inserts a new code (B1, B2, …) with a 50 ms wait. Tries made before a's insert
    // reaches the server may go through; the loop ends once one times out behind a's transaction.
    QVERIFY(waitFor([&] {
        ++tries;
        return kindOf([&] {
                   sb->insertRecord(QStringLiteral("Products"), product(QStringLiteral("B%1").arg(tries)), 50);
               }) == DbError::Kind::Timeout;
    }));
    // Committing frees the table for b.
    sa->commitTransaction(T);
    db::FetchRequest q;
    q.table = QStringLiteral("Products");
    q.index = 1;
    // Index 1 orders by code; "MINE" sorts after every "B…" code because 'M' follows 'B', so it is
    // the last row.
    QCOMPARE(sb->fetch(q).last().values().value(0), QStringLiteral("MINE"));
}

void TestRemote::tableClassesOverTheLink()
{
    auto a = client();
    auto b = client();
    // One Database per client, so every post and lock below travels over its own link.
    db::Database dba(a.get());
    db::Database dbb(b.get());
    db::Table ta(&dba, QStringLiteral("Products"));
    db::Table tb(&dbb, QStringLiteral("Products"));
    ta.open();
    tb.open();
    dba.startTransaction();
    // Three products appended in a transaction, each with an on-hand value of 10.
    for (const char *code : {"C", "A", "B"}) {
        ta.append();
        ta.fieldByName(QStringLiteral("ProdCode")).setAsString(QString::fromLatin1(code));
        ta.fieldByName(QStringLiteral("ProdOnHand")).setAsString(QStringLiteral("10"));
        ta.post();
    }
    // The bookmark of the last posted record, C.
    const db::Bookmark mark = ta.bookmark();
    QVERIFY(mark.isValid());
    // With the PCode index the order is A, B, C.
    ta.setIndexName(QStringLiteral("PCode"));
    ta.first();
    QCOMPARE(ta.fieldByName(QStringLiteral("ProdCode")).asString(), QStringLiteral("A"));
    // The cursor moves to B, and B's on-hand value is changed to 7.
    ta.next();
    ta.edit();
    ta.fieldByName(QStringLiteral("ProdOnHand")).setAsString(QStringLiteral("7"));
    ta.post();
    // The bookmark taken on C now reads as B?
    ta.gotoBookmark(mark);
    // The check expects B under the bookmark taken after the three posts.
    QCOMPARE(ta.fieldByName(QStringLiteral("ProdCode")).asString(), QStringLiteral("B"));
    // The commit makes all three visible to b.
    dba.commit();

    // b refreshes to see a's committed records.
    tb.refresh();
    tb.setIndexName(QStringLiteral("PCode"));
    tb.setKey();
    // The search key is "b" in lower case, and the check expects it to find B.
    tb.fieldByName(QStringLiteral("ProdCode")).setAsString(QStringLiteral("b"));
    QVERIFY(tb.gotoKey());
    QCOMPARE(tb.fieldByName(QStringLiteral("ProdOnHand")).asString(), QStringLiteral("7"));
    // b counts all three products.
    QCOMPARE(tb.recordCount(), qint64(3));
    // b's edit takes the record lock.
    tb.edit();
    ta.gotoBookmark(mark);
    // With b editing, a's edit of the same record is refused.
    QCOMPARE(kindOf([&] { ta.edit(); }), DbError::Kind::Locked);
    // Cancelling b's edit releases the lock, so a can edit it.
    tb.cancel();
    ta.edit();
    ta.cancel();
}

void TestRemote::endedSessionLeavesNothingBehindOnALiveLink()
{
    auto a = client();
    auto b = client();
    auto sb = b->createSession();
    const db::Row row = sb->insertRecord(QStringLiteral("Products"), product(QStringLiteral("R")), T);
    {
        // The Database and Table live only inside the braces.
        db::Database dba(a.get());
        db::Table t(&dba, QStringLiteral("Products"));
        t.open();
        t.edit(); // holds the record lock
        dba.startTransaction();
        // The insert goes straight through the database's session, inside its transaction.
        dba.session().insertRecord(QStringLiteral("Products"), product(QStringLiteral("ROLLED")), T);
        // The database closes with the lock and the transaction still open; the link stays.
    }
    // Destroying the Database does not close the engine's link.
    QVERIFY(a->isConnected());
    // The lock the closed Table held is free again.
    sb->lockRecord(QStringLiteral("Products"), row.id);
    // One row, R; ROLLED was rolled back.
    QCOMPARE(sb->count(QStringLiteral("Products"), {}, 0, T), qint64(1));
    // a still counts as a client, next to b.
    QCOMPARE(a->clientCount(), 2);
    // A session that left nothing behind keeps the server's session as it is.
    {
        // A session that leaves nothing open ends without changing the server's side.
        auto s1 = a->createSession();
        QCOMPARE(s1->count(QStringLiteral("Products"), {}, 0, T), qint64(1));
    }
    auto s2 = a->createSession();
    // A new session does not inherit the earlier transaction.
    QVERIFY(!s2->inTransaction());
    // b now holds the lock (taken above), so s2 is refused; s2 is a client apart from b.
    QCOMPARE(kindOf([&] { s2->lockRecord(QStringLiteral("Products"), row.id); }), DbError::Kind::Locked);
}

void TestRemote::lockRefusedInTransactionStopsTheCommit()
{
    auto a = client();
    auto b = client();
    db::Database dba(a.get());
    db::Database dbb(b.get());
    db::Table ta(&dba, QStringLiteral("Products"));
    db::Table tb(&dbb, QStringLiteral("Products"));
    // b posts product E with on-hand 3 and keeps editing it.
    tb.open();
    tb.append();
    tb.fieldByName(QStringLiteral("ProdCode")).setAsString(QStringLiteral("E"));
    tb.fieldByName(QStringLiteral("ProdOnHand")).setAsString(QStringLiteral("3"));
    tb.post();
    tb.edit(); // another workstation is editing the product

    ta.open();
    dba.startTransaction();
    // E is the only product, so first() lands on it.
    ta.first();
    bool refused = false;
    try {
        // The Locked refusal may come at the edit, the post or the commit; each is inside the try.
        ta.edit();
        ta.fieldByName(QStringLiteral("ProdOnHand")).setAsString(QStringLiteral("2"));
        ta.post();
        dba.commit();
    } catch (const DbError &e) {
        refused = e.kind() == DbError::Kind::Locked;
        // The transaction is rolled back after the refusal.
        dba.rollback();
    }
    QVERIFY(refused);
    tb.cancel();
    tb.refresh();
    // E keeps its on-hand value of 3.
    QCOMPARE(tb.fieldByName(QStringLiteral("ProdOnHand")).asString(), QStringLiteral("3"));
}

void TestRemote::endedTransactionLetsTheNextWriterOn_data()
{
    // Rows 0 to 2 end a's transaction in turn by commit, by commit under an id and by rollback;
    // row 3 draws a counter instead.
    QTest::addColumn<int>("how");
    QTest::newRow("committed") << 0;
    QTest::newRow("committed under an id") << 1;
    QTest::newRow("rolled back") << 2;
    QTest::newRow("a counter drawn in a transaction of its own") << 3;
}

void TestRemote::endedTransactionLetsTheNextWriterOn()
{
    QFETCH(int, how);
    const QString products = QStringLiteral("Products");
    const QString counter = QStringLiteral("icounter");
    auto a = client();
    auto sa = a->createSession();
    auto b = client();
    auto sb = b->createSession();
    // drawCounter takes a transaction of its own, so there is none here for the caller to end.
    if (how == 3) {
        sa->drawCounter(counter, T);
    } else {
        sa->beginTransaction(T);
        sa->insertRecord(products, product(QStringLiteral("A1")), T);
        if (how == 0)
            sa->commitTransaction(T);
        else if (how == 1)
            sa->commitTransactionAs(T, QStringLiteral("t-1"));
        else
            sa->rollbackTransaction();
    }
    // a's client stays connected and sends nothing more: b's writes do not wait for it.
    const int shortWait = 2000;
    QElapsedTimer took;
    took.start();
    if (how == 3) {
        sb->drawCounter(counter, shortWait);
    } else {
        sb->beginTransaction(shortWait);
        sb->insertRecord(products, product(QStringLiteral("B1")), shortWait);
        sb->commitTransaction(shortWait);
        // Rolled back leaves only B1 (1); a commit leaves A1 and B1 (2).
        QCOMPARE(sb->count(products, {}, 0, T), qint64(how == 2 ? 1 : 2));
    }
    // Finishing under 2000 ms shows that b never waited for a's ended transaction.
    QVERIFY(took.elapsed() < shortWait);
}

void TestRemote::transactionGivenUpUnderPipelinedWritesWritesNothingMore()
{
    // Sessions on this server give up their transaction on "GIVEUP".
    GivingUpServer server;
    QVERIFY(server.port != 0);
    auto a = server.client();
    {
        auto sa = a->createSession();
        sa->openTable(QStringLiteral("Products"), T);
        sa->beginTransaction(T);
        // X1 is sent in the transaction and later undone with it.
        sa->insertRecord(QStringLiteral("Products"), product(QStringLiteral("X1")), T);
        sa->insertRecord(QStringLiteral("Products"), product(QStringLiteral("GIVEUP")), T); // ends the transaction
        // Sent before the failure is seen, meant for the transaction that is gone.
        sa->insertRecord(QStringLiteral("Products"), product(QStringLiteral("X2")), T);
        sa->insertRecord(QStringLiteral("Products"), product(QStringLiteral("X3")), T);
        // The first failure reaches the caller; the transaction counts as open until rolled back.
        QCOMPARE(kindOf([&] { sa->count(QStringLiteral("Products"), {}, 0, T); }), DbError::Kind::Io);
        // The client keeps the transaction open until the caller rolls it back.
        QVERIFY(sa->inTransaction());
        // Writes after the failure is known are refused too, a commit as well.
        QCOMPARE(kindOf([&] { sa->drawCounter(QStringLiteral("icounter"), T); }), DbError::Kind::State);
        QCOMPARE(kindOf([&] { sa->commitTransaction(T); }), DbError::Kind::State);
        sa->rollbackTransaction();
        QVERIFY(!sa->inTransaction());
        // Nothing of the transaction was committed on its own.
        QCOMPARE(sa->count(QStringLiteral("Products"), {}, 0, T), qint64(0));
        // The session works normally afterwards.
        sa->beginTransaction(T);
        sa->insertRecord(QStringLiteral("Products"), product(QStringLiteral("X4")), T);
        sa->commitTransaction(T);
        // One row: X4.
        QCOMPARE(sa->count(QStringLiteral("Products"), {}, 0, T), qint64(1));
    }
    // A session that ends without rolling back leaves nothing behind for the next one on the
    // same link.
    {
        // This session ends while its transaction is given up and an insert is still pending.
        auto s1 = a->createSession();
        s1->openTable(QStringLiteral("Products"), T);
        s1->beginTransaction(T);
        s1->insertRecord(QStringLiteral("Products"), product(QStringLiteral("GIVEUP")), T);
        s1->insertRecord(QStringLiteral("Products"), product(QStringLiteral("X5")), T);
    }
    auto s2 = a->createSession();
    // Written outside a transaction by the next session on the same link.
    s2->insertRecord(QStringLiteral("Products"), product(QStringLiteral("X6")), T);
    // Two rows: X4 and X6; nothing of s1's transaction stayed.
    QCOMPARE(s2->count(QStringLiteral("Products"), {}, 0, T), qint64(2));
    // sa and s1 have ended, so s2 is the one client.
    QCOMPARE(a->clientCount(), 1);
}

void TestRemote::serverSideWaitEndsInTimeout()
{
    auto a = client();
    auto b = client();
    auto sa = a->createSession();
    auto sb = b->createSession();
    sa->beginTransaction(T);
    sa->insertRecord(QStringLiteral("Products"), product(QStringLiteral("W")), T);
    // count waits for its reply, so a's insert is on the server and holds the table for a's
    // transaction.
    sa->count(QStringLiteral("Products"), {}, 0, T);
    QElapsedTimer t;
    t.start();
    // b's 300 ms wait ends on the server's side, and the call returns as a Timeout.
    QCOMPARE(kindOf([&] { sb->insertRecord(QStringLiteral("Products"), product(QStringLiteral("V")), 300); }),
             DbError::Kind::Timeout);
    // The client gives up no later than the wait plus the reply grace.
    QVERIFY(t.elapsed() < 300 + remote::replyGraceMs());
    // Rolling back frees the table.
    sa->rollbackTransaction();
    // Both links are fine afterwards.
    sb->insertRecord(QStringLiteral("Products"), product(QStringLiteral("V")), T);
    // One row: V; W was rolled back.
    QCOMPARE(sa->count(QStringLiteral("Products"), {}, 0, T), qint64(1));
}

void TestRemote::noReplyIsATimeoutNotAHang()
{
    // A listener that never answers: the system takes the connection, nobody reads it.
    QTcpServer mute;
    // Port 0 lets the system pick the port; nothing ever accepts or reads the connection.
    QVERIFY(mute.listen(QHostAddress::LocalHost, 0));
    remote::Endpoint e;
    e.host = QStringLiteral("127.0.0.1");
    e.port = mute.serverPort();
    QElapsedTimer t;
    t.start();
    // Opening a channel with a 200 ms time-out ends as a Timeout, since no greeting ever comes
    // back.
    QCOMPARE(kindOf([&] { Channel::open(e, proto::DefaultAlias, 200); }), DbError::Kind::Timeout);
    // Allows the wait, the reply grace and 2000 ms of slack on a slow machine.
    QVERIFY(t.elapsed() < 200 + remote::replyGraceMs() + 2000);
}

void TestRemote::lostServerIsAnErrorNotAHang()
{
    auto a = client();
    auto sa = a->createSession();
    sa->beginTransaction(T);
    // The server stops while a's transaction is open.
    m_server->stopServer();
    QCOMPARE(kindOf([&] { sa->count(QStringLiteral("Products"), {}, 0, T); }), DbError::Kind::Connection);
    // Once the link is lost, the client no longer counts a transaction as open.
    QVERIFY(!sa->inTransaction());
    QCOMPARE(kindOf([&] { sa->insertRecord(QStringLiteral("Products"), product(QStringLiteral("Q")), T); }),
             DbError::Kind::Connection);
    sa->rollbackTransaction(); // nothing left to roll back; no error
    // Asking for the client count also fails with a Connection error.
    QCOMPARE(kindOf([&] { a->clientCount(); }), DbError::Kind::Connection);
}

void TestRemote::silentClientIsDroppedAnsweringOneIsNot()
{
    // The default server is dropped first, so the new one can have short ping settings.
    m_server.reset();
    startServer([](server::ServerSettings &s) {
        // Pings every 300 ms; a client silent for 1500 ms is dropped.
        s.pingIntervalMs = 300;
        s.pingTimeoutMs = 1500;
    });
    auto b = client();
    auto sb = b->createSession();
    const db::Row row = sb->insertRecord(QStringLiteral("Products"), product(QStringLiteral("S")), T);

    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, m_server->port());
    QVERIFY(silent.waitForConnected(5000));
    RawLink link(silent);
    // logIn returns 0 when the login is taken.
    QCOMPARE(link.logIn(QStringLiteral("ADMIN"), QString::fromLatin1(kAdminPassword)), 0);
    // A raw Lock request, with 3 as its frame number, for the record b inserted.
    link.write(rawFrame(3, proto::Op::Lock, [&](proto::Writer &w) {
        w.str(QStringLiteral("Products"));
        w.i64(row.id);
    }));
    const std::optional<RawReply> locked = link.read();
    // The server granted the raw client's lock.
    QVERIFY(locked && locked->status == proto::Status::Ok);
    QVERIFY(waitFor([&] { return m_server->clientCount() == 2; }));
    // Polled until b is refused, so the raw client's lock is known to be in place.
    QVERIFY(waitFor(
        [&] { return kindOf([&] { sb->lockRecord(QStringLiteral("Products"), row.id); }) == DbError::Kind::Locked; }));

    // The raw client never answers the pings; the engine client does, from the event loop.
    QVERIFY(waitFor([&] { return m_server->clientCount() == 1; }, 8000));
    // 1800 ms is more than the 1500 ms limit, so an engine client that failed to answer would be
    // dropped by now.
    QTest::qWait(1800);
    // b, which answers from the event loop, is still counted.
    QCOMPARE(b->clientCount(), 1);
    // Dropping the raw client released its lock.
    sb->lockRecord(QStringLiteral("Products"), row.id);
    QVERIFY(m_server->logContains(QStringLiteral("stopped answering")));
}

void TestRemote::malformedRequestsCloseOnlyTheirConnection_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Each row says how far the raw link gets before its bytes are written.
    QTest::addColumn<int>("opening"); // 0: nothing before, 1: greeted, 2: greeted and logged in

    // A length header announcing 64 MiB, with only 1000 bytes after it.
    QByteArray oversized(4, 0);
    qToBigEndian(quint32(64 * 1024 * 1024), oversized.data());
    oversized.append(QByteArray(1000, 'x'));
    // A login frame whose body is bigger than MaxLoginFrameSize allows.
    const QByteArray longerThanALogin = rawFrame(
        5, proto::Op::Login, [](proto::Writer &w) { w.bytes(QByteArray(int(proto::MaxLoginFrameSize), 'x')); });
    QTest::newRow("oversized frame") << oversized << 0;
    QTest::newRow("oversized frame after login") << oversized << 2;
    QTest::newRow("frame larger than a login before the login") << longerThanALogin << 1;
    // Four zero bytes: a frame header that announces a length of 0.
    QTest::newRow("empty frame") << QByteArray(4, 0) << 2;
    QTest::newRow("unknown request") << rawFrame(5, proto::Op(0xEE)) << 2;
    QTest::newRow("request before greeting") << rawFrame(5, proto::Op::ClientCount) << 0;
    QTest::newRow("request before the login") << rawFrame(5, proto::Op::ClientCount) << 1;
    // A login sent before any greeting.
    QTest::newRow("login without a greeting")
        << rawFrame(5, proto::Op::Login, [](proto::Writer &w) { w.bytes("x"); }) << 0;
    // A login frame built with kind 7, which the server does not know.
    QTest::newRow("login of an unknown kind")
        << loginFrame(5, QStringLiteral("ADMIN"), QByteArray(kAdminPassword), 7) << 1;
    QTest::newRow("login cut short") << rawFrame(5, proto::Op::Login, [](proto::Writer &w) { w.u8(0); }) << 1;
    QTest::newRow("body cut short") << rawFrame(5, proto::Op::OpenTable, [](proto::Writer &w) { w.u32(1000); }) << 2;
    QTest::newRow("body too long") << rawFrame(5, proto::Op::ClientCount, [](proto::Writer &w) { w.u32(1); }) << 2;
    // A greeting-shaped frame carrying a value other than the one the server expects.
    QTest::newRow("not our greeting") << rawFrame(1, proto::Op::Hello, [](proto::Writer &w) { w.u32(0x47455420); })
                                      << 0;
    // Plain text where a frame header should come.
    QTest::newRow("text instead of frames") << QByteArray("GET / HTTP/1.0\r\n\r\n") << 0;
}

void TestRemote::malformedRequestsCloseOnlyTheirConnection()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, opening);
    auto good = client();
    auto sg = good->createSession();
    // An open transaction with a pending insert; the bad connection must not disturb it.
    sg->beginTransaction(T);
    sg->insertRecord(QStringLiteral("Products"), product(QStringLiteral("G")), T);

    QTcpSocket bad;
    bad.connectToHost(QHostAddress::LocalHost, m_server->port());
    QVERIFY(bad.waitForConnected(5000));
    RawLink link(bad);
    if (opening == 2) {
        QCOMPARE(link.logIn(QStringLiteral("ADMIN"), QString::fromLatin1(kAdminPassword)), 0);
    } else if (opening == 1) {
        QVERIFY(link.greet());
    }
    link.write(bytes);
    // Exactly one reply is expected, and it is an error.
    const auto reply = link.read();
    QVERIFY(reply);
    QCOMPARE(reply->status, proto::Status::Error);
    proto::Reader r(reply->body);
    // The reply body decodes to a DbError.
    const DbError e = proto::readError(r);
    QCOMPARE(e.kind(), DbError::Kind::Connection);
    // Every malformed case is refused with the same phrase.
    QVERIFY2(e.message().contains(QStringLiteral("refused a request")), qPrintable(e.message()));
    // The server closes the bad link after replying.
    QVERIFY(waitForClose(bad));

    // Everyone else is served as before.
    sg->commitTransaction(T);
    QCOMPARE(sg->count(QStringLiteral("Products"), {}, 0, T), qint64(1));
    // The bad link is gone from the count.
    QVERIFY(waitFor([&] { return good->clientCount() == 1; }));
}

void TestRemote::peerOutsideAllowedNetworksIsRefused()
{
    m_server.reset();
    startServer([](server::ServerSettings &s) {
        s.allow = QList<server::NetworkRange>{*server::parseNetworkRange(QStringLiteral("10.0.0.0/8"))};
    });
    try {
        client()->connectNow();
        QFAIL("connected from a network that is not served");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::Connection);
        QVERIFY2(e.message().contains(QStringLiteral("does not serve your network")), qPrintable(e.message()));
    }
    QVERIFY(m_server->logContains(
        QStringLiteral("Refused a connection from 127.0.0.1: not in the allowed networks (10.0.0.0/8)")));
    // The refused peer never became a client.
    QCOMPARE(m_server->clientCount(), 0);
}

void TestRemote::unknownAliasAndOtherVersionAreRefused()
{
    // An engine for an alias the server does not serve.
    auto other = RemoteEngine::forServer(m_server->address(), QStringLiteral("OTHER"), {});
    QCOMPARE(kindOf([&] { other->connectNow(); }), DbError::Kind::Connection);

    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, m_server->port());
    QVERIFY(s.waitForConnected(5000));
    // A greeting that names protocol version 99.
    s.write(helloFrame(proto::DefaultAlias, 99));
    QByteArray buffer;
    const auto reply = readRawFrame(s, buffer);
    // The server answers the unknown version with an error and then closes the link.
    QVERIFY(reply && reply->status == proto::Status::Error);
    QVERIFY(waitForClose(s));

    // The description alone is answered, and the asker is no client.
    const remote::ServerInfo info = Channel::describe(*remote::Endpoint::fromServerEntry(m_server->address()), 5000);
    QCOMPARE(info.name, QStringLiteral("testsrv"));
    QCOMPARE(info.aliases, QStringList{QStringLiteral("NWSTK")});
    // A client id of 0 shows the asker was never made a client.
    QCOMPARE(info.clientId, qint64(0));
    QCOMPARE(m_server->clientCount(), 0);
}

void TestRemote::connectionsBeyondTheLimitAreRefused()
{
    m_server.reset();
    // Room for two connections only.
    startServer([](server::ServerSettings &s) { s.maxConnections = 2; });
    auto a = client();
    auto b = client();
    // a and b each take one connection.
    a->connectNow();
    b->connectNow();
    // A login is told the server has no room now, in the server's words.
    try {
        client()->connectNow();
        QFAIL("a third connection was taken");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("takes no more connections")), qPrintable(e.message()));
        // A new engine's login is refused as Busy.
        QCOMPARE(e.kind(), DbError::Kind::Busy);
    }
    // To a logged-in workstation whose second session needs a connection of its own, that is a link lost, as its
    // postings answer one.
    {
        const auto first = a->createSession();
        try {
            // A second session of a needs its own connection and is refused; to a logged-in engine
            // that is a Connection error.
            a->createSession();
            QFAIL("a third connection was taken");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("takes no more connections")), qPrintable(e.message()));
            QCOMPARE(e.kind(), DbError::Kind::Connection);
        }
    }
    // Dropping b frees a connection once the server sees the link close.
    b.reset();
    QVERIFY(waitFor([&] { return m_server->clientCount() == 1; }));
    std::unique_ptr<RemoteEngine> c;
    // Retried until creating a client throws nothing; Kind(-1) is the value compared for no error
    // here.
    QVERIFY(waitFor([&] { return kindOf([&] { c = client(); }) == DbError::Kind(-1); }));
    // The new client and a make two.
    QCOMPARE(c->clientCount(), 2);
}

void TestRemote::secondServerOnSameFolderRefusesToStart()
{
    const QString file = QDir(m_dir->path()).filePath(QStringLiteral("Products.FF2"));
    // The running test server holds Products.FF2.
    QVERIFY(db::isTableFileInUse(file));
    server::DatabaseServer second(loopbackSettings(m_dir->path()));
    // An empty log function keeps the second server's messages out of the test output.
    second.setLog([](const QString &) {});
    // start() throws FolderInUse while the first server holds the folder.
    QVERIFY_THROWS_EXCEPTION(server::FolderInUse, second.start());
    QVERIFY(!second.isRunning());
    m_server->stopServer();
    // Stopping the first server releases the file.
    QVERIFY(!db::isTableFileInUse(file));
    // After that the same DatabaseServer object starts.
    second.start();
    QVERIFY(second.isRunning());
    second.stop();
}

void TestRemote::largeFetchArrivesWhole()
{
    auto a = client();
    auto sa = a->createSession();
    sa->openTable(QStringLiteral("Products"), T);
    sa->beginTransaction(T);
    const int n = 6000; // about 3 MB of rows: several reply frames
    for (int i = 0; i < n; ++i)
        sa->insertRecord(QStringLiteral("Products"),
                         product(QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')), QString(250, QLatin1Char('z'))),
                         T);
    sa->commitTransaction(T);
    db::FetchRequest q;
    q.table = QStringLiteral("Products");
    q.index = 1;
    // The limit is above n, so every row comes back.
    q.limit = n + 10;
    const QList<db::Row> rows = sa->fetch(q);
    QCOMPARE(rows.size(), n);
    QCOMPARE(rows.first().values()[0], QStringLiteral("P00000"));
    // n - 1 = 5999, giving "P05999".
    QCOMPARE(rows.last().values()[0], QStringLiteral("P%1").arg(n - 1, 5, 10, QLatin1Char('0')));
    QCOMPARE(rows.last().values()[1].size(), 250);
}

void TestRemote::fetchFailingPartWayRepliesWithItsErrorOnly()
{
    auto a = client();
    auto sa = a->createSession();
    sa->openTable(QStringLiteral("Products"), T);
    sa->beginTransaction(T);
    // The filter takes the first few records at once, then looks at all the others in vain, with 300
    // comparisons each: far more work than one millisecond allows.
    for (int i = 0; i < 20000; ++i)
        sa->insertRecord(
            QStringLiteral("Products"),
            product(QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')), i < 5 ? QStringLiteral("hit") : QString()),
            T);
    sa->commitTransaction(T);
    db::FetchRequest q;
    q.table = QStringLiteral("Products");
    q.index = 1;
    q.limit = 10;
    // The filter starts with a test for "hit" in field 1.
    q.filter = {{db::FilterTerm::Op::Eq, 1, QStringLiteral("hit")}};
    // Then 300 pairs, each a test for "vN" followed by an Or term, so 601 terms in all.
    for (int i = 0; i < 300; ++i)
        q.filter << db::FilterTerm{db::FilterTerm::Op::Eq, 1, QStringLiteral("v%1").arg(i)}
                 << db::FilterTerm{db::FilterTerm::Op::Or, -1, QString()};
    // A filter time-out of 1 ms, which the work described above exceeds.
    q.filterTimeoutMs = 1;
    // The fetch fails as a Timeout, and no rows come with it.
    QCOMPARE(kindOf([&] { sa->fetch(q); }), DbError::Kind::Timeout);
    // The link goes on with the next request's own reply.
    q.filterTimeoutMs = 0;
    const QList<db::Row> rows = sa->fetch(q);
    // The five "hit" records, within the limit of 10.
    QCOMPARE(rows.size(), 5);
    // The last of them is P00004.
    QCOMPARE(rows.last().values()[0], QStringLiteral("P00004"));
    // The failed fetch changed nothing: all 20000 are there.
    QCOMPARE(sa->count(QStringLiteral("Products"), {}, 0, T), qint64(20000));
}

void TestRemote::discoveryOnLoopbackFindsServer()
{
    // Asks only loopback on the test server's discovery port, and waits 500 ms for answers.
    const QList<net::DiscoveredServer> found = net::discover(500, {QHostAddress(QHostAddress::LocalHost)},
                                                             m_server->discoveryPort());
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].name, QStringLiteral("testsrv"));
    QCOMPARE(found[0].address, QStringLiteral("127.0.0.1"));
    QCOMPARE(found[0].tcpPort, m_server->port());
    QCOMPARE(found[0].aliases, QStringList{QStringLiteral("NWSTK")});
    // The entry built from the answer matches the server's own.
    QCOMPARE(found[0].entry(), m_server->entry());
}

void TestRemote::connectionManagerSearchesAndConnects()
{
    net::DiscoverySettings d;
    // Discovery goes to loopback only, on the test server's port; cleanup clears these settings.
    d.targets = {QHostAddress(QHostAddress::LocalHost)};
    d.port = m_server->discoveryPort();
    net::setDiscoverySettings(d);

    net::TFFConnectionManager manager(std::make_shared<remote::ClientTransportFactory>());
    manager.SetAliasName(QStringLiteral("NWSTK"));
    // The manager is set to try local servers first.
    manager.SetTryPriorityLocation(net::plAdviceLocal);
    RemoteEngine engine(&manager);
    // The login is taken, with no refusal.
    QCOMPARE(engine.logIn({QStringLiteral("ADMIN"), QString::fromLatin1(kAdminPassword), {}, {}}),
             db::LoginRefusal::None);
    auto s = engine.createSession();
    // SearchState is 2 once the search has found the server.
    QCOMPARE(manager.SearchState(), 2);
    QCOMPARE(manager.ServerName(), m_server->entry());
    QVERIFY(manager.isConnected());
    // The session is served through the manager's connection.
    QCOMPARE(s->count(QStringLiteral("pwords"), {}, 0, T), qint64(1));
    // The search's trial connection is gone: this workstation is the one client.
    QVERIFY(waitFor([&] { return engine.clientCount() == 1; }));
    // The manager's transport reads the served aliases on its own link.
    QCOMPARE(remote::ClientTransport::find(&manager)->readAliases(2000, {}), QStringList{QStringLiteral("NWSTK")});
}

void TestRemote::singleUserOverLocalSocket()
{
    // The process id and a random number make the socket name unique to this run.
    const QString name = QStringLiteral("qvn-test-%1-%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::global()->generate());
    m_server.reset();
    // Single-user serving on a local socket with that name.
    startServer([&](server::ServerSettings &s) {
        s.singleUser = true;
        s.singleUserName = name;
    });
    // "local:" before the name picks the local socket in place of TCP.
    auto local = loggedInEngine(QStringLiteral("local:") + name);
    auto s = local->createSession();
    // Three rows inserted, each of one value.
    for (const char *terms : {"Net 10", "Net 30", "COD"})
        s->insertRecord(QStringLiteral("ITerms"), {QString::fromLatin1(terms)}, T);
    // As many as the table file holds.
    QCOMPARE(rowsOf(m_dir->path(), QStringLiteral("ITerms")).size(), 3);
    QCOMPARE(s->count(QStringLiteral("ITerms"), {}, 0, T), qint64(3));
    QCOMPARE(local->clientCount(), 1);
    // A transport set to the single-user protocol finds the server by name.
    remote::ClientTransport t(proto::DefaultAlias, name);
    t.setProtocol(net::TffProtocolType::ptSingleUser);
    QCOMPARE(t.broadcastForServers(2000), QStringList{QStringLiteral("testsrv")});
}

void TestRemote::packAndTaskStatusOverTheLink()
{
    auto a = client();
    // startPackTable returns a task id at once; the pack runs on the server.
    const int task = a->startPackTable(QStringLiteral("Products"));
    // The status is polled until the task reports it has finished.
    QVERIFY(waitFor([&] { return a->taskStatus(task).finished; }));
    QVERIFY(!a->taskStatus(task).failed);
    // An id that was never handed out reports as not known.
    QVERIFY(!a->taskStatus(task + 100).known);
    // Reindexing a table that does not exist is refused as NotFound at the start.
    QCOMPARE(kindOf([&] { a->startReindexTable(QStringLiteral("NoSuch"), 1); }), DbError::Kind::NotFound);
}

QTEST_GUILESS_MAIN(TestRemote)
#include "tst_remote.moc"
