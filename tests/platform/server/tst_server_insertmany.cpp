// Many records inserted at once (RecordBatch.h), through the engine in process and through a server on loopback:
// what is stored, all of a request or none of it, a refusal arriving with the commit inside a transaction, and the
// rights of Insert.

#include "support/CompanyTables.h"
#include "support/ConnectionsThread.h"
#include "support/DataFolder.h"
#include "support/RemoteLogin.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/PasswordHash.h"
#include "platform/db/RecordBatch.h"
#include "platform/db/Table.h"
#include "platform/db/Schema.h"
#include "platform/remote/RemoteEngine.h"

#include <QTest>

using namespace qvn;
using namespace qvn::test;
using db::DbError;

namespace {

// Runs each test twice, through the engine in the test's own process and through a
// ConnectionsThread listening on loopback, with the row chosen by the global data and read by
// QFETCH_GLOBAL. Company seeds Products with the one code A1, hands out an engine for either way,
// and reads back the stored codes. The tests add records with AppendRecords on a Table or
// InsertRecords on a session. They then compare what the folder holds, read straight from its
// files, against what each request should have left there.
struct Company {
    DataFolder dir;
    std::unique_ptr<ConnectionsThread> connections;
    QString address;

    explicit Company(bool overServer)
    {
        // Every test starts from this one product, so counts start at 1 and a clashing code is
        // always on file.
        appendRecords(dir.path(), QStringLiteral("Products"), {{{"ProdCode", "A1"}}});
        if (overServer) {
            connections = std::make_unique<ConnectionsThread>(dir.engine());
            // The port startListening returns is the only way the workstations find the server.
            address = QStringLiteral("127.0.0.1:%1").arg(connections->startListening());
        }
    }

    std::shared_ptr<db::Engine> workstation(const QString &login = QStringLiteral("ADMIN"),
                                            const QString &password = QString::fromLatin1(kAdminPassword))
    {
        if (connections)
            return loggedInEngine(address, login, password);
        // In process no login happens, and the no-op deleter keeps the shared pointer from
        // deleting the engine that dir.engine() hands out.
        return std::shared_ptr<db::Engine>(dir.engine(), [](db::Engine *) {});
    }

    QStringList codes()
    {
        QStringList out;
        // Read from the table's file, not through an engine, so only what was really stored shows,
        // in the order it is stored.
        for (const db::Row &row : rowsOf(dir.path(), QStringLiteral("Products")))
            out << row.value(companyField("Products", "ProdCode"));
        return out;
    }
};

// A record of table with every field empty.
QStringList blank(const char *table)
{
    // QStringList(n) holds n empty strings, one for each field the table's schema lists.
    return QStringList(db::companyTable(QString::fromLatin1(table))->fields.size());
}

QList<QStringList> productRecords(const QStringList &codes)
{
    QList<QStringList> records;
    // Only the code is set; every other field stays empty.
    for (const QString &code : codes)
        records << withField(blank("Products"), "Products", "ProdCode", code);
    return records;
}

} // namespace

class TestServerInsertMany : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void storedInOneTransaction();
    void requestOutsideTransactionIsWhole();
    void refusalInsideTransaction();
    void manyRequests();
    void rightsOfInsert();
};

void TestServerInsertMany::initTestCase_data()
{
    QTest::addColumn<bool>("overServer");
    QTest::newRow("in process") << false;
    QTest::newRow("server") << true;
}

void TestServerInsertMany::storedInOneTransaction()
{
    QFETCH_GLOBAL(bool, overServer);
    Company company(overServer);
    const auto engine = company.workstation();
    db::Database db(engine.get());
    db::Table products(&db, QStringLiteral("Products"));
    // The PCode index is the one gotoKey searches below.
    products.setIndexName(QStringLiteral("PCode"));
    products.open();
    QCOMPARE(products.recordCount(), 1);
    db.startTransaction();
    // A code of 25 characters is stored as its first 20, as the expected codes show.
    db::AppendRecords(products, productRecords(QStringList{"B1", "b2", QString(25, 'L')}));
    // The session sees its own records before the commit.
    QCOMPARE(products.recordCount(), 4);
    db.commit();
    QCOMPARE(company.codes(), (QStringList{"A1", "B1", "b2", QString(20, 'L')}));
    // Searching for "B2" finds the stored "b2": the index matches codes without regard to case.
    products.setKey();
    products.fieldByName(QStringLiteral("ProdCode")).setAsString(QStringLiteral("B2"));
    QVERIFY(products.gotoKey());
}

// Outside a transaction a request is stored whole or not at all: a code on file refuses it.
void TestServerInsertMany::requestOutsideTransactionIsWhole()
{
    QFETCH_GLOBAL(bool, overServer);
    if (!overServer)
        QSKIP("a request is the server's");
    Company company(overServer);
    const auto engine = company.workstation();
    const auto session = engine->createSession();
    session->openTable(QStringLiteral("Products"), 10000);
    // "a1" matches A1 on file, so the whole request is refused and C1, sent before it, is not
    // stored either.
    QVERIFY_THROWS_EXCEPTION(DbError, db::InsertRecords(*session, QStringLiteral("Products"),
                                                              productRecords(QStringList{"C1", "a1", "C2"}), 10000));
    QCOMPARE(company.codes(), QStringList{"A1"});
    db::InsertRecords(*session, QStringLiteral("Products"), productRecords(QStringList{"C1", "C2"}), 10000);
    QCOMPARE(company.codes(), (QStringList{"A1", "C1", "C2"}));
}

// Inside a transaction over a server the refusal comes with the commit at the latest, and nothing is stored.
void TestServerInsertMany::refusalInsideTransaction()
{
    QFETCH_GLOBAL(bool, overServer);
    Company company(overServer);
    const auto engine = company.workstation();
    db::Database db(engine.get());
    db::Table products(&db, QStringLiteral("Products"));
    products.open();
    db.startTransaction();
    try {
        // "A1 " with its trailing space still counts as the code on file. The refusal may come
        // from AppendRecords or from the commit; either way the catch rolls back.
        db::AppendRecords(products, productRecords(QStringList{"D1", "A1 "}));
        db.commit();
        QFAIL("a code on file was stored");
    } catch (const DbError &) {
        db.rollback();
    }
    // D1 is gone with the rollback, so only the seed remains.
    QCOMPARE(company.codes(), QStringList{"A1"});
}

// More records than one request carries go in several, all in the transaction.
void TestServerInsertMany::manyRequests()
{
    QFETCH_GLOBAL(bool, overServer);
    Company company(overServer);
    const auto engine = company.workstation();
    db::Database db(engine.get());
    db::Table products(&db, QStringLiteral("Products"));
    products.open();
    QList<QStringList> records;
    // Each record carries two fields of 250 euro signs, so 1500 of them are more than one request
    // takes.
    for (int i = 0; i < 1500; ++i) {
        QStringList values = withField(blank("Products"), "Products", "ProdCode", QStringLiteral("M%1").arg(i));
        values = withField(values, "Products", "ProdDesc", QString(250, QChar(0x20AC)));
        values = withField(values, "Products", "PPODesc", QString(250, QChar(0x20AC)));
        records << values;
    }
    db.startTransaction();
    db::AppendRecords(products, records);
    db.commit();
    // The 1500 new records plus the seed A1.
    QCOMPARE(company.codes().size(), 1501);
}

// Only a user with right 9 adds users, whichever way the records come.
void TestServerInsertMany::rightsOfInsert()
{
    QFETCH_GLOBAL(bool, overServer);
    if (!overServer)
        QSKIP("the rights are the server's");
    Company company(overServer);
    {
        // BOB is written through a local session, so no server rights apply to adding him; his
        // level "12345" holds no right 9.
        const auto local = company.dir.engine()->createSession();
        QStringList bob = withField(blank("pwords"), "pwords", "plogin", QStringLiteral("BOB"));
        bob = withField(bob, "pwords", "plword", db::hashPassword(QStringLiteral("bobs-pw")));
        bob = withField(bob, "pwords", "plevel", QStringLiteral("12345"));
        local->insertRecord(QStringLiteral("pwords"), bob, 10000);
    }
    const auto engine = company.workstation(QStringLiteral("BOB"), QStringLiteral("bobs-pw"));
    db::Database db(engine.get());
    db::Table users(&db, QStringLiteral("pwords"));
    users.open();
    // Counted from the file before the attempt, so the check below shows that nothing at all was
    // written.
    const qint64 before = rowsOf(company.dir.path(), QStringLiteral("pwords")).size();
    try {
        db::AppendRecords(users, {withField(blank("pwords"), "pwords", "plogin", QStringLiteral("EVE"))});
        QFAIL("a user without right 9 added a user");
    } catch (const DbError &e) {
        // The refusal must be for rights, not some other error.
        QCOMPARE(e.kind(), DbError::Kind::Denied);
    }
    QCOMPARE(rowsOf(company.dir.path(), QStringLiteral("pwords")).size(), before);
}

QTEST_GUILESS_MAIN(TestServerInsertMany)
#include "tst_server_insertmany.moc"
