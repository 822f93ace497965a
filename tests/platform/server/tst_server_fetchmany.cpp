// A read of several keys in one request: each search answered as gotoKey would find it, the searches that follow it in
// the same transaction answered without asking the server, the session's own writes shown in them, and nothing kept
// once the transaction ends.

#include "support/CompanyTables.h"
#include "support/ConnectionsThread.h"
#include "support/DataFolder.h"
#include "support/ReadCountingEngine.h"
#include "support/RemoteLogin.h"

#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/remote/RemoteEngine.h"

#include <QSet>
#include <QTest>


using namespace qvn;
using namespace qvn::test;

namespace {

// Products A1 (stock 1), A2 (2), A4 (4), B7 (7).
struct ProductServer {
    DataFolder dir;
    ReadCountingEngine engine{dir.path()};
    ConnectionsThread connections{&engine};
    quint16 port = 0;

    ProductServer()
    {
        appendRecords(dir.path(), QStringLiteral("Products"),
                      {{{"ProdCode", "A1"}, {"ProdOnHand", "1"}},
                       {{"ProdCode", "A2"}, {"ProdOnHand", "2"}},
                       {{"ProdCode", "A4"}, {"ProdOnHand", "4"}},
                       {{"ProdCode", "B7"}, {"ProdOnHand", "7"}}});
        port = connections.startListening();
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
};

// A workstation logged in to the server, with `Products` open on its code index.
struct Workstation {
    std::unique_ptr<db::Engine> remote;
    db::Database db;
    db::Table products;

    explicit Workstation(const ProductServer &server)
        : remote(loggedInEngine(server.address())), db(remote.get()), products(&db, QStringLiteral("Products"))
    {
        products.setIndexName(QStringLiteral("PCode"));
        products.open();
    }
};

QList<QStringList> keysOf(const QStringList &codes)
{
    QList<QStringList> keys;
    for (const QString &code : codes)
        keys.append(QStringList{code});
    return keys;
}

// The stock of the product a search for code lands on; "" when it finds none.
QString stockFound(db::Table &products, const QString &code)
{
    products.setKey();
    products.fieldByName(QStringLiteral("ProdCode")).setAsString(code);
    return products.gotoKey() ? products.fieldByName(QStringLiteral("ProdOnHand")).asString() : QString();
}

void setStock(db::Table &products, const QString &stock)
{
    products.edit();
    products.fieldByName(QStringLiteral("ProdOnHand")).setAsString(stock);
    products.post();
}

} // namespace

class TestServerFetchMany : public QObject {
    Q_OBJECT

private slots:
    void searchesAnsweredFromOneRead_data();
    void searchesAnsweredFromOneRead();
    void ownWritesShowInWhatIsServed_data();
    void ownWritesShowInWhatIsServed();
    void nothingKeptOutsideTheTransaction_data();
    void nothingKeptOutsideTheTransaction();
};

void TestServerFetchMany::searchesAnsweredFromOneRead_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("stocks"); // what each search finds, "" for none

    QTest::newRow("found") << QStringList{"A1", "B7"} << QStringList{"1", "7"};
    QTest::newRow("none: before, between, past the end") << QStringList{"A0", "A3", "Z9"} << QStringList{"", "", ""};
    QTest::newRow("any case") << QStringList{"a2", "A2"} << QStringList{"2", "2"};
    QTest::newRow("mixed and repeated") << QStringList{"B7", "A5", "B7", "A1"} << QStringList{"7", "", "7", "1"};
}

void TestServerFetchMany::searchesAnsweredFromOneRead()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, stocks);
    ProductServer server;
    Workstation ws(server);
    db::Database &db = ws.db;
    db::Table &products = ws.products;
    db.startTransaction();
    server.engine.reset();
    products.readKeysAhead(keysOf(keys));
    QCOMPARE(server.engine.fetches.load(), int(QSet<QString>(keys.cbegin(), keys.cend()).size()));
    server.engine.reset();
    for (qsizetype i = 0; i < keys.size(); ++i)
        QCOMPARE(stockFound(products, keys[i]), stocks[i]);
    // The rows after the one found come along as a search brings them.
    if (keys.contains(QLatin1String("A1"))) {
        QCOMPARE(stockFound(products, QStringLiteral("A1")), QStringLiteral("1"));
        products.next();
        QCOMPARE(products.fieldByName(QStringLiteral("ProdOnHand")).asString(), QStringLiteral("2"));
    }
    QCOMPARE(server.engine.fetches.load(), 0);
    QCOMPARE(server.engine.otherReads.load(), 0);
    db.commit();
}

void TestServerFetchMany::ownWritesShowInWhatIsServed_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("found"); // the stock found, "" for none
    QTest::addColumn<QString>("after"); // the stock of the record after it
    QTest::addColumn<int>("fetches");   // reads the search and the move asked of the server

    QTest::newRow("a stock moved: served as written") << "stock" << "A1" << "5" << "2" << 0;
    QTest::newRow("a product added between") << "add" << "A1" << "1" << "15" << 1;
    QTest::newRow("a code changed") << "code" << "A1" << "1" << "4" << 1;
    QTest::newRow("a product deleted") << "delete" << "A1" << "" << "" << 1;
}

void TestServerFetchMany::ownWritesShowInWhatIsServed()
{
    QFETCH(QString, write);
    QFETCH(QString, search);
    QFETCH(QString, found);
    QFETCH(QString, after);
    QFETCH(int, fetches);
    ProductServer server;
    Workstation ws(server);
    db::Database &db = ws.db;
    db::Table &products = ws.products;
    db.startTransaction();
    products.readKeysAhead(keysOf({"A1", "A2"}));
    QVERIFY(!stockFound(products, QStringLiteral("A1")).isEmpty());
    if (write == QLatin1String("stock")) {
        setStock(products, QStringLiteral("5"));
    } else if (write == QLatin1String("add")) {
        products.append();
        products.fieldByName(QStringLiteral("ProdCode")).setAsString(QStringLiteral("A15"));
        products.fieldByName(QStringLiteral("ProdOnHand")).setAsString(QStringLiteral("15"));
        products.post();
    } else if (write == QLatin1String("code")) {
        QVERIFY(!stockFound(products, QStringLiteral("A2")).isEmpty());
        products.edit();
        products.fieldByName(QStringLiteral("ProdCode")).setAsString(QStringLiteral("A0"));
        products.post();
    } else {
        products.deleteRecord();
    }
    server.engine.reset();
    QCOMPARE(stockFound(products, search), found);
    if (!found.isEmpty()) {
        products.next();
        QCOMPARE(products.fieldByName(QStringLiteral("ProdOnHand")).asString(), after);
    }
    QCOMPARE(server.engine.fetches.load(), fetches);
    db.commit();
}

void TestServerFetchMany::nothingKeptOutsideTheTransaction_data()
{
    QTest::addColumn<QString>("ending"); // of the transaction the read was made in; "none": made outside one

    QTest::newRow("read outside a transaction") << "none";
    QTest::newRow("transaction committed") << "commit";
    QTest::newRow("transaction rolled back") << "rollback";
}

void TestServerFetchMany::nothingKeptOutsideTheTransaction()
{
    QFETCH(QString, ending);
    ProductServer server;
    Workstation mine(server);
    Workstation other(server);
    db::Database &db = mine.db;
    db::Table &products = mine.products;
    db::Table &theirs = other.products;
    if (ending != QLatin1String("none"))
        db.startTransaction();
    products.readKeysAhead(keysOf({"A1", "B7"}));
    if (ending == QLatin1String("commit"))
        db.commit();
    else if (ending == QLatin1String("rollback"))
        db.rollback();
    // Another workstation moves the stock now: the searches see what is stored.
    QCOMPARE(stockFound(theirs, QStringLiteral("A1")), QStringLiteral("1"));
    setStock(theirs, QStringLiteral("9"));
    server.engine.reset();
    QCOMPARE(stockFound(products, QStringLiteral("A1")), QStringLiteral("9"));
    QCOMPARE(server.engine.fetches.load(), 1);
}

QTEST_GUILESS_MAIN(TestServerFetchMany)
#include "tst_server_fetchmany.moc"
