// What a look-up asks of the server: a table opened again and searched is one read, with nothing else waited for,
// a manager's grid opens a table with one page sent with the count (the table's first read as well), a walk by
// customer finds the next customer in the rows it has read, and a failure of the first read leaves the table closed
// as a failed open does.

#include "support/ConnectionsThread.h"
#include "support/DataFolder.h"
#include "support/ReadCountingEngine.h"
#include "support/RemoteLogin.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/remote/RemoteEngine.h"
#include "platform/ui/TableModel.h"

#include <QTest>


using namespace qvn;
using namespace qvn::test;
using db::DbError;

namespace {

struct CountingServer {
    DataFolder dir;
    ReadCountingEngine engine{dir.path()};
    ConnectionsThread connections{&engine};
    quint16 port = connections.startListening();
};

void addInvoice(db::Table &invs, const QString &number, const QString &customer)
{
    invs.append();
    invs.fieldByName(QStringLiteral("IvNum")).setAsString(number);
    invs.fieldByName(QStringLiteral("IvCustNo")).setAsString(customer);
    invs.post();
}

// The numbers of one customer's documents, as a customer's aging reads them: a table of its own on "custn", the
// customer's number gone to, its rows walked.
QStringList documentsOf(db::Database &db, const QString &customer)
{
    db::Table invs(&db, QStringLiteral("Invs"));
    invs.setIndexName(QStringLiteral("custn"));
    invs.open();
    invs.setKey();
    invs.fieldByName(QStringLiteral("IvCustNo")).setAsString(customer);
    QStringList numbers;
    if (invs.gotoKey())
        for (; !invs.eof() && invs.fieldByName(QStringLiteral("IvCustNo")).asString() == customer; invs.next())
            numbers << invs.fieldByName(QStringLiteral("IvNum")).asString();
    return numbers;
}

} // namespace

class TestServerLookups : public QObject {
    Q_OBJECT

private slots:
    void lookupIsOneRead();
    void managerGridOpensInOneRoundTrip();
    void walkByCustomerFindsTheNextInTheRowsRead();
    void failedReadOfAReopenedTableLeavesItClosed();
};

void TestServerLookups::lookupIsOneRead()
{
    CountingServer server;
    auto remote = loggedInEngine(QStringLiteral("127.0.0.1:%1").arg(server.port));
    db::Database db(remote.get());
    db.open();
    {
        db::Table invs(&db, QStringLiteral("Invs"));
        invs.open();
        addInvoice(invs, QStringLiteral("1001"), QStringLiteral("C1"));
        addInvoice(invs, QStringLiteral("1002"), QStringLiteral("C2"));
        addInvoice(invs, QStringLiteral("1003"), QStringLiteral("C1"));
        addInvoice(invs, QStringLiteral("1004"), QStringLiteral("C3"));
    }
    server.engine.reset();
    QCOMPARE(documentsOf(db, QStringLiteral("C1")), QStringList({"1001", "1003"}));
    // The table's definition is known from the first open: the look-up is the search alone.
    QCOMPARE(server.engine.opens.load(), 0);
    QCOMPARE(server.engine.fetches.load(), 1);
    QCOMPARE(server.engine.otherReads.load(), 0);

    // The invoice manager's first screen: opened and its first rows read in one read.
    server.engine.reset();
    db::Table screen(&db, QStringLiteral("Invs"));
    screen.setIndexName(QStringLiteral("ino"));
    screen.open();
    QStringList numbers;
    for (; !screen.eof(); screen.next())
        numbers << screen.fieldByName(QStringLiteral("IvNum")).asString();
    QCOMPARE(numbers, QStringList({"1001", "1002", "1003", "1004"}));
    QCOMPARE(server.engine.opens.load(), 0);
    QCOMPARE(server.engine.fetches.load(), 2); // the rows, and the one read past the last that finds none
    QCOMPARE(server.engine.otherReads.load(), 0);
}

void TestServerLookups::managerGridOpensInOneRoundTrip()
{
    CountingServer server;
    auto remote = loggedInEngine(QStringLiteral("127.0.0.1:%1").arg(server.port));
    db::Database db(remote.get());
    db.open();
    db::Table invs(&db, QStringLiteral("Invs"));
    invs.setIndexName(QStringLiteral("ino"));
    invs.open();
    for (int i = 1; i <= 50; ++i)
        addInvoice(invs, QString::number(1000 + i), QStringLiteral("C1"));
    invs.close();

    server.engine.reset();
    invs.open();
    ui::TableModel grid(&invs, {{QStringLiteral("IvNum"), {}}});
    QCOMPARE(grid.rowCount(), 50);
    QCOMPARE(grid.currentRow(), 0);
    // A first screen: more rows than a manager shows when it opens.
    for (int row : {0, 1, 20})
        QCOMPARE(grid.data(grid.index(row, 0)).toString(), QString::number(1001 + row));
    // The grid's first page, sent ahead of the count so the two come back together, is the table's first read too.
    QCOMPARE(server.engine.opens.load(), 0);
    QCOMPARE(server.engine.fetches.load(), 1);
    QCOMPARE(server.engine.fetchesBeforeCount.load(), 1);
    QCOMPARE(invs.fieldByName(QStringLiteral("IvNum")).asString(), QStringLiteral("1001"));
    QVERIFY(invs.bof());
    QCOMPARE(server.engine.fetches.load(), 1);
    QCOMPARE(grid.stats().requests, 1);
    QCOMPARE(grid.data(grid.index(32, 0)).toString(), QStringLiteral("1033"));
    QCOMPARE(grid.data(grid.index(49, 0)).toString(), QStringLiteral("1050"));
}

// One handle walking customer after customer (as the statements' batch run does): the walk of one customer ends on
// the next one's first document, read with a new batch; the search for that customer lands there without asking.
void TestServerLookups::walkByCustomerFindsTheNextInTheRowsRead()
{
    CountingServer server;
    auto remote = loggedInEngine(QStringLiteral("127.0.0.1:%1").arg(server.port));
    db::Database db(remote.get());
    db.open();
    db::Table invs(&db, QStringLiteral("Invs"));
    invs.setIndexName(QStringLiteral("custn"));
    invs.open();
    // C1's documents fill the search's few rows and the batch after them exactly: C2's first comes with the next.
    for (int i = 1; i <= 36; ++i)
        addInvoice(invs, QString::number(1000 + i), QStringLiteral("C1"));
    for (int i = 1; i <= 3; ++i)
        addInvoice(invs, QString::number(2000 + i), QStringLiteral("C2"));
    auto walk = [&](const QString &customer) {
        invs.setKey();
        invs.fieldByName(QStringLiteral("IvCustNo")).setAsString(customer);
        QStringList numbers;
        if (invs.gotoKey())
            for (; !invs.eof() && invs.fieldByName(QStringLiteral("IvCustNo")).asString() == customer; invs.next())
                numbers << invs.fieldByName(QStringLiteral("IvNum")).asString();
        return numbers;
    };
    QCOMPARE(walk(QStringLiteral("C1")).size(), 36);
    QCOMPARE(invs.fieldByName(QStringLiteral("IvNum")).asString(), QStringLiteral("2001"));

    server.engine.reset();
    invs.setKey();
    invs.fieldByName(QStringLiteral("IvCustNo")).setAsString(QStringLiteral("C2"));
    QVERIFY(invs.gotoKey());
    QCOMPARE(server.engine.fetches.load(), 0);
    QCOMPARE(walk(QStringLiteral("C2")), QStringList({"2001", "2002", "2003"}));
    // A customer before those rows is asked for: the record they were read after is C1's last, not its first.
    QCOMPARE(walk(QStringLiteral("C1")).first(), QStringLiteral("1001"));
    invs.setKey();
    invs.fieldByName(QStringLiteral("IvCustNo")).setAsString(QStringLiteral("C15"));
    invs.gotoNearest();
    QCOMPARE(invs.fieldByName(QStringLiteral("IvNum")).asString(), QStringLiteral("2001"));
}

void TestServerLookups::failedReadOfAReopenedTableLeavesItClosed()
{
    CountingServer server;
    auto remote = loggedInEngine(QStringLiteral("127.0.0.1:%1").arg(server.port));
    db::Database db(remote.get());
    db.open();
    QVERIFY(documentsOf(db, QStringLiteral("C1")).isEmpty());
    server.engine.refusing = true;
    db::Table invs(&db, QStringLiteral("Invs"));
    invs.setIndexName(QStringLiteral("custn"));
    invs.open();
    try {
        invs.eof();
        QFAIL("the read of a table the server no longer has did not fail");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::NotFound);
    }
    QVERIFY(!invs.isOpen());
    server.engine.refusing = false;
    invs.open();
    QVERIFY(invs.isEmpty());
}

QTEST_GUILESS_MAIN(TestServerLookups)
#include "tst_server_lookups.moc"
