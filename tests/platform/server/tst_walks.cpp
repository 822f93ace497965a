// Walks that read many rows, in process and over the link: every row in order across the batches a cursor reads
// (and reads ahead), rows that carry only the fields a walk names, such a row never written back, and rows read
// ahead given up when something may have changed them since.

#include "support/DataFolder.h"
#include "support/DbErrors.h"
#include "support/RemoteLogin.h"
#include "support/ServerThread.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/remote/Channel.h"
#include "platform/remote/RemoteEngine.h"

#include <QTest>
#include <QThread>

#include <algorithm>

using namespace qvn;
using namespace qvn::test;
using db::DbError;

namespace {

// Enough products for a walk to read batches of 32, 64, ... 1024 and more than one of the server's replies.
constexpr int kProducts = 2500;

QString code(int i)
{
    // Scattered, so the code order is not the insertion order.
    return QStringLiteral("P%1").arg((i * 7919) % kProducts, 5, 10, QLatin1Char('0'));
}

// One product as the walks see it: the fields they name and one they never name.
struct Product {
    QString code, desc, price, poDesc;
    bool operator==(const Product &) const = default;
};

Product stored(int i)
{
    return {code(i), QStringLiteral("desc %1").arg(i), QStringLiteral("%1.25").arg(i), QStringLiteral("po %1").arg(i)};
}

void fillProducts(const QString &folder)
{
    db::LocalEngine engine(folder);
    db::Database database(&engine);
    db::Table t(&database, QStringLiteral("Products"));
    t.open();
    database.startTransaction();
    for (int i = 0; i < kProducts; ++i) {
        const Product p = stored(i);
        t.append();
        t.fieldByName(QStringLiteral("ProdCode")).setAsString(p.code);
        t.fieldByName(QStringLiteral("ProdDesc")).setAsString(p.desc);
        t.fieldByName(QStringLiteral("ProdSell")).setAsString(p.price);
        t.fieldByName(QStringLiteral("PPODesc")).setAsString(p.poDesc);
        t.post();
    }
    database.commit();
}

Product current(db::Table &t)
{
    return {t.fieldByName(QStringLiteral("ProdCode")).asString(), t.fieldByName(QStringLiteral("ProdDesc")).asString(),
            t.fieldByName(QStringLiteral("ProdSell")).asString(), t.fieldByName(QStringLiteral("PPODesc")).asString()};
}

// The products as stored, in insertion order (index 0) or by code (index 1).
QList<Product> inOrder(int index)
{
    QList<Product> out;
    for (int i = 0; i < kProducts; ++i)
        out.append(stored(i));
    if (index == 1)
        std::sort(out.begin(), out.end(), [](const Product &a, const Product &b) { return a.code < b.code; });
    return out;
}

} // namespace

class TestWalks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void walkReadsEveryRowInOrder_data();
    void walkReadsEveryRowInOrder();
    void rowReadInPartIsNeverWrittenBack_data();
    void rowReadInPartIsNeverWrittenBack();
    void rowsReadAheadGiveWayToAChange_data();
    void rowsReadAheadGiveWayToAChange();
    void badFieldListsAreRefused_data();
    void badFieldListsAreRefused();

private:
    // The server's folder, and a copy of the same products for the engine in process.
    std::unique_ptr<DataFolder> m_served;
    std::unique_ptr<DataFolder> m_local;
    std::unique_ptr<ServerThread> m_server;

    std::unique_ptr<remote::RemoteEngine> client()
    {
        return loggedInEngine(m_server->address(), QStringLiteral("ADMIN"), QString::fromLatin1(kAdminPassword));
    }
    db::Engine *engine(bool overLink, std::unique_ptr<remote::RemoteEngine> &keep)
    {
        if (!overLink)
            return m_local->engine();
        keep = client();
        return keep.get();
    }
};

void TestWalks::initTestCase()
{
    remote::setReplyGraceMs(1000);
    m_served = std::make_unique<DataFolder>();
    m_local = std::make_unique<DataFolder>();
    fillProducts(m_served->path());
    fillProducts(m_local->path());
    m_server = std::make_unique<ServerThread>(loopbackSettings(m_served->path()));
    QString error;
    QVERIFY2(m_server->startServer(&error), qPrintable(error));
}

void TestWalks::cleanupTestCase()
{
    m_server.reset();
    m_served.reset();
    m_local.reset();
}

void TestWalks::walkReadsEveryRowInOrder_data()
{
    QTest::addColumn<bool>("overLink");
    QTest::addColumn<QStringList>("wanted");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("backward");
    const QStringList some{QStringLiteral("ProdSell"), QStringLiteral("proddesc")};
    QTest::newRow("in process, whole records, by code") << false << QStringList() << 1 << false;
    QTest::newRow("in process, some fields, by code") << false << some << 1 << false;
    QTest::newRow("in process, some fields, insertion order") << false << some << 0 << false;
    QTest::newRow("over the link, whole records, by code") << true << QStringList() << 1 << false;
    QTest::newRow("over the link, some fields, by code") << true << some << 1 << false;
    QTest::newRow("over the link, some fields, insertion order") << true << some << 0 << false;
    QTest::newRow("over the link, some fields, by code, backward") << true << some << 1 << true;
}

void TestWalks::walkReadsEveryRowInOrder()
{
    QFETCH(bool, overLink);
    QFETCH(QStringList, wanted);
    QFETCH(int, index);
    QFETCH(bool, backward);
    std::unique_ptr<remote::RemoteEngine> keep;
    db::Database database(engine(overLink, keep));
    db::Table t(&database, QStringLiteral("Products"));
    t.setIndexNumber(index);
    t.setFieldsWanted(wanted);
    t.open();

    QList<Product> got;
    if (backward) {
        for (t.last(); !t.bof(); t.prior())
            got.prepend(current(t));
    } else {
        for (t.first(); !t.eof(); t.next())
            got.append(current(t));
    }

    QList<Product> expected = inOrder(index);
    if (!wanted.isEmpty()) {
        // Only the named fields and the key of the walk's index come; the others read as "".
        for (Product &p : expected) {
            if (index == 0)
                p.code.clear();
            p.poDesc.clear();
        }
    }
    QCOMPARE(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        if (!(got[i] == expected[i]))
            QFAIL(qPrintable(QStringLiteral("row %1: %2 %3 %4 %5")
                                 .arg(i)
                                 .arg(got[i].code, got[i].desc, got[i].price, got[i].poDesc)));
}

void TestWalks::rowReadInPartIsNeverWrittenBack_data()
{
    QTest::addColumn<bool>("overLink");
    QTest::addColumn<bool>("inTransaction");
    QTest::newRow("in process") << false << false;
    QTest::newRow("in process, in a transaction") << false << true;
    QTest::newRow("over the link") << true << false;
    // Inside a transaction the remote session answers a record it has read from what it keeps.
    QTest::newRow("over the link, in a transaction") << true << true;
}

void TestWalks::rowReadInPartIsNeverWrittenBack()
{
    QFETCH(bool, overLink);
    QFETCH(bool, inTransaction);
    std::unique_ptr<remote::RemoteEngine> keep;
    db::Database database(engine(overLink, keep));
    db::Table t(&database, QStringLiteral("Products"));
    t.setIndexName(QStringLiteral("PCode"));
    t.setFieldsWanted({QStringLiteral("ProdSell")});
    t.open();
    if (inTransaction)
        database.startTransaction();
    // Past the first batches, onto a row read in part.
    for (int i = 0; i < 100; ++i)
        t.next();
    const Product before = inOrder(1)[100];
    QCOMPARE(t.fieldByName(QStringLiteral("ProdDesc")).asString(), QString());

    t.edit();
    QCOMPARE(current(t), before); // the edit reads the record whole
    const QString price = QStringLiteral("%1.9%2").arg(overLink ? 1 : 2).arg(inTransaction ? 1 : 2);
    t.fieldByName(QStringLiteral("ProdSell")).setAsString(price);
    t.post();
    if (inTransaction)
        database.commit();

    db::Table whole(&database, QStringLiteral("Products"));
    whole.setIndexName(QStringLiteral("PCode"));
    whole.open();
    whole.setKey();
    whole.fieldByName(QStringLiteral("ProdCode")).setAsString(before.code);
    QVERIFY(whole.gotoKey());
    Product after = before;
    after.price = price;
    QCOMPARE(current(whole), after);

    whole.edit();
    whole.fieldByName(QStringLiteral("ProdSell")).setAsString(before.price);
    whole.post();
}

void TestWalks::rowsReadAheadGiveWayToAChange_data()
{
    QTest::addColumn<bool>("sameSession");
    QTest::newRow("this session writes through another handle") << true;
    QTest::newRow("another client writes, and a moment passes") << false;
}

void TestWalks::rowsReadAheadGiveWayToAChange()
{
    QFETCH(bool, sameSession);
    const QList<Product> all = inOrder(1);
    auto a = client();
    auto b = sameSession ? nullptr : client();
    db::Database database(a.get());
    db::Database other(b.get());
    // The writer stands on the record before the walk starts: the edit and the write are all that go between.
    db::Table writer(sameSession ? &database : &other, QStringLiteral("Products"));
    writer.setIndexName(QStringLiteral("PCode"));
    writer.open();
    writer.setKey();
    writer.fieldByName(QStringLiteral("ProdCode")).setAsString(all[96].code);
    QVERIFY(writer.gotoKey());

    db::Table t(&database, QStringLiteral("Products"));
    t.setIndexName(QStringLiteral("PCode"));
    t.open();
    // On the last row of the second batch: the third has been asked for ahead of need by now.
    t.first();
    for (int i = 0; i < 95; ++i)
        t.next();
    QCOMPARE(current(t), all[95]);

    const QString changed = sameSession ? QStringLiteral("changed here") : QStringLiteral("changed there");
    writer.edit();
    writer.fieldByName(QStringLiteral("ProdDesc")).setAsString(changed);
    writer.post();
    if (!sameSession)
        QThread::msleep(400);

    t.next();
    QCOMPARE(t.fieldByName(QStringLiteral("ProdCode")).asString(), all[96].code);
    QCOMPARE(t.fieldByName(QStringLiteral("ProdDesc")).asString(), changed);
    // And the walk goes on from there as before.
    t.next();
    QCOMPARE(current(t), all[97]);

    writer.edit();
    writer.fieldByName(QStringLiteral("ProdDesc")).setAsString(all[96].desc);
    writer.post();
}

void TestWalks::badFieldListsAreRefused_data()
{
    QTest::addColumn<bool>("overLink");
    QTest::addColumn<QList<int>>("fields");
    QTest::newRow("in process, a negative position") << false << QList<int>{1, -1};
    QTest::newRow("in process, past the last field") << false << QList<int>{28};
    QTest::newRow("in process, a field twice") << false << QList<int>{3, 3};
    QTest::newRow("over the link, a negative position") << true << QList<int>{1, -1};
    QTest::newRow("over the link, past the last field") << true << QList<int>{28};
    QTest::newRow("over the link, a field twice") << true << QList<int>{3, 3};
}

void TestWalks::badFieldListsAreRefused()
{
    QFETCH(bool, overLink);
    QFETCH(QList<int>, fields);
    std::unique_ptr<remote::RemoteEngine> keep;
    std::unique_ptr<db::SessionBackend> s = engine(overLink, keep)->createSession();
    s->openTable(QStringLiteral("Products"), 10000);
    db::FetchRequest q;
    q.table = QStringLiteral("Products");
    q.limit = 200;
    q.fields = fields;
    QCOMPARE(kindOf([&] { s->fetch(q); }), DbError::Kind::BadName);
    // The session goes on.
    q.fields = {1};
    QCOMPARE(s->fetch(q).size(), 200);

    std::unique_ptr<remote::RemoteEngine> keepToo;
    db::Database database(engine(overLink, keepToo));
    db::Table t(&database, QStringLiteral("Products"));
    QCOMPARE(kindOf([&] {
                 t.setFieldsWanted({QStringLiteral("NoSuchField")});
                 t.open();
             }),
             DbError::Kind::BadName);
    QVERIFY(!t.isOpen());
}

QTEST_GUILESS_MAIN(TestWalks)
#include "tst_walks.moc"
