// Adding to a number kept as text where the record is stored (SessionBackend::addToField), through the engine in
// process and through a server on loopback: which record it takes, what it writes and refuses (the server's
// refusal arriving with the commit), what the tables of the session show after it, two workstations adding to one
// record at once, and the users table's rules.

#include "support/CompanyTables.h"
#include "support/ConnectionsThread.h"
#include "support/DataFolder.h"
#include "support/RawFrames.h"
#include "support/RemoteLogin.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/PasswordHash.h"
#include "platform/db/Table.h"
#include "platform/remote/RemoteEngine.h"

#include <QHostAddress>
#include <QMap>
#include <QTcpSocket>
#include <QTest>

#include <thread>

using namespace qvn;
using namespace qvn::test;
using db::DbError;

namespace {

// Seeds one company folder with ten products whose stocks and flags cover each case, then adds to
// a stock either through the folder's engine directly or through a ConnectionsThread serving that
// same engine on a loopback port, with a login per workstation. Every check reads the outcome back
// from the folder with rowsOf, so what counts is what reached the stored rows, not what a handle
// shows. addInTransaction is the one path the tests take for an addition: begin, addToField,
// commit, and on error roll back and return the message. The raw frame builders bypass the client
// to hand the server AddToField bodies it must refuse.
const QString kStock = QStringLiteral("ProdOnHand");
// Passed to the additions in these tests: a product with either field reading as true is skipped
// without an error, so NS with "y" and ND with "T" stay at 5, while NN with "N" and "n" goes from
// 5 to 4.
const QStringList kFlags{QStringLiteral("PNoStock"), QStringLiteral("PNoDeplet")};
// The refusal text for a result wider than the field: for BIG at -999999999 plus -5 it reads "BIG
// would become -1000000004, over 10", the new figure being eleven characters.
const QString kTooLong = QStringLiteral("%1 would become %2, over %3");

// A company with products, reached in process or through a server on loopback.
struct Company {
    // Declared before connections, so members are destroyed in reverse and the server thread goes
    // before the folder it serves.
    DataFolder dir;
    std::unique_ptr<ConnectionsThread> connections;
    quint16 port = 0;
    QString address;

    explicit Company(bool overServer)
    {
        // TXT holds text to reach the parse refusal, BIG is already ten characters wide so any
        // further fall overflows, and LONGCODE000000000001 is twenty characters to test a key one
        // character longer.
        appendRecords(dir.path(), QStringLiteral("Products"),
                      {{{"ProdCode", "A1"}, {"ProdOnHand", "10"}},
                       {{"ProdCode", "A12"}, {"ProdOnHand", "12"}},
                       {{"ProdCode", "ab"}, {"ProdOnHand", "3"}},
                       {{"ProdCode", "NS"}, {"ProdOnHand", "5"}, {"PNoStock", "y"}},
                       {{"ProdCode", "ND"}, {"ProdOnHand", "5"}, {"PNoDeplet", "T"}},
                       {{"ProdCode", "NN"}, {"ProdOnHand", "5"}, {"PNoStock", "N"}, {"PNoDeplet", "n"}},
                       {{"ProdCode", "BIG"}, {"ProdOnHand", "-999999999"}},
                       {{"ProdCode", "DEC"}, {"ProdOnHand", "8.5"}},
                       {{"ProdCode", "TXT"}, {"ProdOnHand", "abc"}},
                       {{"ProdCode", "LONGCODE000000000001"}, {"ProdOnHand", "1"}}});
        if (overServer) {
            // The thread serves the folder's own engine, so both modes write the same stored rows
            // that stocks() reads.
            connections = std::make_unique<ConnectionsThread>(dir.engine());
            port = connections->startListening();
            address = QStringLiteral("127.0.0.1:%1").arg(port);
        }
    }

    // An engine for one workstation: the server's login, or the engine in process.
    std::shared_ptr<db::Engine> workstation(const QString &login = QStringLiteral("ADMIN"),
                                            const QString &password = QString::fromLatin1(kAdminPassword))
    {
        // Over a server each call logs in anew, giving every workstation its own connection and
        // session.
        if (connections)
            return loggedInEngine(address, login, password);
        // In process every call returns the same engine; the empty deleter keeps the shared
        // pointer from deleting an engine that dir hands out.
        return std::shared_ptr<db::Engine>(dir.engine(), [](db::Engine *) {});
    }

    // Code to stock for every product as stored in the folder, read outside any workstation's
    // session.
    QMap<QString, QString> stocks()
    {
        QMap<QString, QString> out;
        const int code = companyField("Products", "ProdCode");
        const int stock = companyField("Products", "ProdOnHand");
        for (const db::Row &row : rowsOf(dir.path(), QStringLiteral("Products")))
            out.insert(row.value(code), row.value(stock));
        return out;
    }
};

// One transaction that adds amount to the stock of code; the error it ends in (the commit's, over a server), or "".
QString addInTransaction(db::Database &db, db::Table &products, const QString &code, const QString &amount)
{
    db.startTransaction();
    try {
        // The parse result is dereferenced unchecked, so every amount in the test rows must be a
        // valid number.
        products.addToField({code}, kStock, *Decimal::parse(amount), kFlags, kTooLong);
        db.commit();
        return {};
    } catch (const DbError &e) {
        // The error can come from addToField or from commit; rollback runs only while the
        // transaction is still open.
        if (db.inTransaction())
            db.rollback();
        return e.message();
    }
}

// AddToField requests the program's client would never send.
QByteArray additionCutShort()
{
    // Ends after the table name and one integer, short of the key, field and amount a full
    // addition carries.
    return rawFrame(5, proto::Op::AddToField, [](proto::Writer &w) {
        w.str(QStringLiteral("Products"));
        w.i32(1);
    });
}

QByteArray additionWithBytesAfterIt()
{
    // A complete addition of 1 to A1 followed by one stray byte; the stock check afterwards shows
    // the addition is not applied either.
    return rawFrame(5, proto::Op::AddToField, [](proto::Writer &w) {
        db::FieldAddition a;
        a.table = QStringLiteral("Products");
        a.key = {QStringLiteral("A1")};
        a.field = companyField("Products", "ProdOnHand");
        a.amount = QStringLiteral("1");
        proto::writeFieldAddition(w, a);
        w.u8(0);
    });
}

QByteArray additionWithMoreFlagsThanBody()
{
    return rawFrame(5, proto::Op::AddToField, [](proto::Writer &w) {
        w.str(QStringLiteral("Products"));
        w.i32(1);
        w.strs({QStringLiteral("A1")});
        w.i32(companyField("Products", "ProdOnHand"));
        w.str(QStringLiteral("1"));
        // A flag count far beyond the single integer written after it.
        w.u32(1000000);
        w.i32(5);
    });
}

} // namespace

class TestServerAddition : public QObject {
    Q_OBJECT

private slots:
    void additions_data();
    void additions();
    void tablesShowTheNewFigure_data();
    void tablesShowTheNewFigure();
    void twoWorkstationsAtOnceLoseNothing_data();
    void twoWorkstationsAtOnceLoseNothing();
    void usersTableKeepsItsRules();
    void malformedAdditionsAreRefused_data();
    void malformedAdditionsAreRefused();
};

void TestServerAddition::additions_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("changed"); // the product whose stock changes; "": none
    QTest::addColumn<QString>("stock");   // its stock afterwards
    QTest::addColumn<QString>("error");   // what the refusal says; "": none

    QTest::newRow("found") << "A1" << "-3" << "A1" << "7" << "";
    QTest::newRow("any case, blanks around") << " a1 " << "-1" << "A1" << "9" << "";
    QTest::newRow("stored in lower case") << "AB" << "2" << "ab" << "5" << "";
    // A code not on file is no error: nothing changes and no refusal comes back.
    QTest::newRow("not on file") << "ZZ" << "5" << "" << "" << "";
    // Matching is exact apart from case and blanks, so a prefix of A1 and A12 finds neither.
    QTest::newRow("the start of a code") << "A" << "5" << "" << "" << "";
    // Its first twenty characters equal LONGCODE000000000001, yet nothing changes: the key is not
    // cut down to match.
    QTest::newRow("longer than the code field") << "LONGCODE0000000000012" << "5" << "" << "" << "";
    QTest::newRow("non-stock") << "NS" << "-1" << "" << "" << "";
    QTest::newRow("non-depleting") << "ND" << "-1" << "" << "" << "";
    QTest::newRow("flags that read as false") << "NN" << "-1" << "NN" << "4" << "";
    QTest::newRow("below zero") << "A1" << "-12" << "A1" << "-2" << "";
    QTest::newRow("to a decimal") << "A1" << "-1.5" << "A1" << "8.5" << "";
    // 8.5 plus 0.5 is stored as 9, with no decimal part.
    QTest::newRow("decimal to whole") << "DEC" << "0.5" << "DEC" << "9" << "";
    QTest::newRow("to zero") << "DEC" << "-8.5" << "DEC" << "0" << "";
    // -999999999 plus 899999999 gives -100000000, ten characters like the stored value, so it
    // fits.
    QTest::newRow("exactly as long as the field") << "BIG" << "899999999" << "BIG" << "-100000000" << "";
    QTest::newRow("longer than the field") << "BIG" << "-5" << "" << "" << "BIG would become -1000000004, over 10";
    QTest::newRow("no number stored") << "TXT" << "1" << "" << "" << "'abc' is not a valid floating point value.";
}

void TestServerAddition::additions()
{
    QFETCH(QString, code);
    QFETCH(QString, amount);
    QFETCH(QString, changed);
    QFETCH(QString, stock);
    QFETCH(QString, error);
    // Each row runs twice, in process and then over a server, with a fresh company each time, so
    // both runs must end alike.
    for (const bool overServer : {false, true}) {
        Company company(overServer);
        // The expected map is the seeded stocks with at most one entry replaced, so a change to
        // any other product fails the comparison.
        QMap<QString, QString> expected = company.stocks();
        if (!changed.isEmpty())
            expected[changed] = stock;
        {
            // The engine and its handles live only in this block, so they are gone before the
            // stocks are read back.
            const std::shared_ptr<db::Engine> engine = company.workstation();
            db::Database db(engine.get());
            db::Table products(&db, QStringLiteral("Products"));
            products.setIndexName(QStringLiteral("PCode"));
            products.open();
            const QString refusal = addInTransaction(db, products, code, amount);
            // A refusal need only contain the expected text; with no expected error, any message
            // at all fails.
            QVERIFY2(error.isEmpty() ? refusal.isEmpty() : refusal.contains(error), qPrintable(refusal));
        }
        QCOMPARE(company.stocks(), expected);
    }
}

void TestServerAddition::tablesShowTheNewFigure_data()
{
    QTest::addColumn<bool>("overServer");
    QTest::newRow("in process") << false;
    QTest::newRow("server") << true;
}

void TestServerAddition::tablesShowTheNewFigure()
{
    QFETCH(bool, overServer);
    Company company(overServer);
    const std::shared_ptr<db::Engine> engine = company.workstation();
    db::Database db(engine.get());
    // The handle that adds, and a window's handle of the same table, both standing on the product and holding
    // the rows around it.
    db::Table products(&db, QStringLiteral("Products"));
    // A second handle on the same table, as a window would hold it, used only to see whether it
    // picks up the change without being moved to A1 again.
    db::Table window(&db, QStringLiteral("Products"));
    for (db::Table *t : {&products, &window}) {
        t->setIndexName(QStringLiteral("PCode"));
        t->open();
        t->setKey();
        t->fieldByName(QStringLiteral("ProdCode")).setAsString(QStringLiteral("A1"));
        QVERIFY(t->gotoKey());
        QCOMPARE(t->fieldByName(kStock).asString(), QStringLiteral("10"));
    }
    db.startTransaction();
    // Both keys are read ahead before either addition; the checks below show the additions land in
    // what the handle holds.
    products.readKeysAhead({{QStringLiteral("A1")}, {QStringLiteral("A12")}});
    // Lower-case a1 still reaches A1: 10 - 3 = 7, and A12 becomes 12 + 1 = 13.
    products.addToField({QStringLiteral("a1")}, kStock, Decimal(-3), kFlags);
    products.addToField({QStringLiteral("A12")}, kStock, Decimal(1), kFlags);
    // Inside the transaction already, and still on the same record.
    QCOMPARE(products.fieldByName(kStock).asString(), QStringLiteral("7"));
    QCOMPARE(products.fieldByName(QStringLiteral("ProdCode")).asString(), QStringLiteral("A1"));
    products.setKey();
    products.fieldByName(QStringLiteral("ProdCode")).setAsString(QStringLiteral("A12"));
    QVERIFY(products.gotoKey());
    QCOMPARE(products.fieldByName(kStock).asString(), QStringLiteral("13"));
    db.commit();
    // The window was positioned before the transaction and not moved to A1 again, yet shows 7
    // after the commit and, one row on, A12's 13.
    QCOMPARE(window.fieldByName(kStock).asString(), QStringLiteral("7"));
    window.next();
    QCOMPARE(window.fieldByName(kStock).asString(), QStringLiteral("13"));
}

void TestServerAddition::twoWorkstationsAtOnceLoseNothing_data()
{
    tablesShowTheNewFigure_data();
}

void TestServerAddition::twoWorkstationsAtOnceLoseNothing()
{
    QFETCH(bool, overServer);
    Company company(overServer);
    // Two workstations each post 25 additions of 1.5 to A1, so A1 must go from 10 to 10 + 50 × 1.5
    // = 85; a lost update would leave less.
    constexpr int kPostings = 25;
    const std::shared_ptr<db::Engine> first = company.workstation();
    // In process both calls return the same engine, but each thread still builds its own Database
    // and Table.
    const std::shared_ptr<db::Engine> second = company.workstation();
    // Indexed by who, so each thread appends only to its own list.
    QStringList errors[2];
    auto post = [&](db::Engine *engine, int who) {
        db::Database db(engine);
        db::Table products(&db, QStringLiteral("Products"));
        products.setIndexName(QStringLiteral("PCode"));
        products.open();
        for (int i = 0; i < kPostings; ++i) {
            const QString e = addInTransaction(db, products, QStringLiteral("A1"), QStringLiteral("1.5"));
            if (!e.isEmpty())
                errors[who].append(e);
        }
    };
    std::thread a(post, first.get(), 0);
    std::thread b(post, second.get(), 1);
    a.join();
    b.join();
    QCOMPARE(errors[0], QStringList());
    QCOMPARE(errors[1], QStringList());
    QCOMPARE(company.stocks().value(QStringLiteral("A1")), QStringLiteral("85"));
}

void TestServerAddition::usersTableKeepsItsRules()
{
    Company company(true);
    {
        const auto local = company.dir.engine()->createSession();
        QStringList bob(8);
        bob[companyField("pwords", "plogin")] = QStringLiteral("BOB");
        bob[companyField("pwords", "plword")] = db::hashPassword(QStringLiteral("bobs-pw"));
        bob[companyField("pwords", "plevel")] = QStringLiteral("12345");
        // BOB is written straight into the folder before any login, with a hashed password and
        // rights 12345.
        local->insertRecord(QStringLiteral("pwords"), bob, 10000);
    }
    // Login, hash and level of every row, so a change to any user, not only the one targeted,
    // shows in the comparison.
    auto rights = [&] {
        QStringList out;
        for (const db::Row &row : rowsOf(company.dir.path(), QStringLiteral("pwords")))
            out << row.value(companyField("pwords", "plogin")) << row.value(companyField("pwords", "plword"))
                << row.value(companyField("pwords", "plevel"));
        return out;
    };
    const QStringList before = rights();
    auto attempt = [&](const QString &login, const QString &password, const QString &user, const QString &field) {
        const std::shared_ptr<db::Engine> engine = company.workstation(login, password);
        db::Database db(engine.get());
        db::Table users(&db, QStringLiteral("pwords"));
        users.setIndexName(QStringLiteral("plog"));
        users.open();
        db.startTransaction();
        try {
            users.addToField({user}, field, Decimal(1));
            db.commit();
        } catch (const DbError &e) {
            db.rollback();
            return e.kind();
        }
        // Kind(-1) marks an addition that committed.
        return DbError::Kind(-1);
    };
    // A user without right 9 raises no right of their own, and no one's password hash is a number to add to.
    QCOMPARE(attempt(QStringLiteral("BOB"), QStringLiteral("bobs-pw"), QStringLiteral("BOB"), QStringLiteral("plevel")),
             DbError::Kind::Denied);
    QCOMPARE(
        attempt(QStringLiteral("BOB"), QStringLiteral("bobs-pw"), QStringLiteral("ADMIN"), QStringLiteral("plevel")),
        DbError::Kind::Denied);
    // The stored hash is not a number, so even ADMIN's addition must fail; which kind of error is
    // left open.
    QVERIFY(attempt(QStringLiteral("ADMIN"), QString::fromLatin1(kAdminPassword), QStringLiteral("ADMIN"),
                    QStringLiteral("plword")) != DbError::Kind(-1));
    QCOMPARE(rights(), before);
}

void TestServerAddition::malformedAdditionsAreRefused_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("cut short") << additionCutShort();
    QTest::newRow("bytes after it") << additionWithBytesAfterIt();
    QTest::newRow("more flag fields than the body holds") << additionWithMoreFlagsThanBody();
}

void TestServerAddition::malformedAdditionsAreRefused()
{
    QFETCH(QByteArray, frame);
    Company company(true);
    const QMap<QString, QString> before = company.stocks();
    QTcpSocket bad;
    bad.connectToHost(QHostAddress::LocalHost, company.port);
    QVERIFY(bad.waitForConnected(5000));
    RawLink link(bad);
    // The frame goes out only after a real login, so the refusal is about its body, not about a
    // missing login.
    QCOMPARE(link.logIn(QStringLiteral("ADMIN"), QString::fromLatin1(kAdminPassword)), 0);
    link.write(frame);
    const std::optional<RawReply> reply = link.read();
    QVERIFY(reply);
    QCOMPARE(reply->status, proto::Status::Error);
    proto::Reader r(reply->body);
    const DbError e = proto::readError(r);
    // A malformed body is answered as a connection error and the server closes the socket, where a
    // well-formed but disallowed addition gets Denied.
    QCOMPARE(e.kind(), DbError::Kind::Connection);
    QVERIFY2(e.message().contains(QStringLiteral("refused a request")), qPrintable(e.message()));
    QVERIFY(waitForClose(bad));
    // Nothing of any of the three frames reached the stored stocks.
    QCOMPARE(company.stocks(), before);
}

QTEST_GUILESS_MAIN(TestServerAddition)
#include "tst_server_addition.moc"
