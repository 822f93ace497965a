// Stock moved by postings, which the server adds to while it holds the products table, over a real server: the stock
// stays exact when two workstations post the same products at once, and a product not on file moves nothing.

#include "support/CompanyTables.h"
#include "support/DataFolder.h"
#include "support/RemoteLogin.h"
#include "support/ServerProcess.h"

#include "invoicing/InvoicePosting.h"
#include "platform/core/Decimal.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"

#include <QtTest>

#include <mutex>
#include <thread>

using namespace qvn;
using namespace qvn::test;

namespace {

const QStringList kCodes{"P1", "P2", "P3", "P4", "P5"};

// One posting's stock moves: each line's quantity out of stock (a code may come twice, as two lines of one product
// do).
void postMoves(db::Database &db, db::Table &products, const QStringList &codes, int quantity)
{
    db.startTransaction();
    try {
        for (const QString &code : codes)
            MoveStock(products, code, Decimal(-quantity));
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
}

QHash<QString, QString> stocksOf(const QString &dataFolder)
{
    QHash<QString, QString> stocks;
    const int code = companyField("Products", "ProdCode");
    const int onHand = companyField("Products", "ProdOnHand");
    for (const db::Row &row : rowsOf(dataFolder, QStringLiteral("Products")))
        stocks.insert(row.value(code), row.value(onHand));
    return stocks;
}

} // namespace

class TestStockMoves : public QObject {
    Q_OBJECT

private slots:
    void stockExactWithTwoWorkstations_data();
    void stockExactWithTwoWorkstations();
};

void TestStockMoves::stockExactWithTwoWorkstations_data()
{
    QTest::addColumn<QStringList>("lines");  // the codes of one posting's lines
    QTest::addColumn<QStringList>("stocks"); // P1 .. P5 afterwards, from 100 each

    // Each workstation posts 10 times.
    QTest::newRow("every product once") << kCodes << QStringList{"80", "80", "80", "80", "80"};
    QTest::newRow("a product on two lines, one not on file") << QStringList{"P1", "P2", "X9", "p1", ""} << QStringList{"60", "80", "100", "100", "100"};
}

void TestStockMoves::stockExactWithTwoWorkstations()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, stocks);
    DataFolder data;
    QList<FieldValues> products;
    for (const QString &code : kCodes)
        products.append({{"ProdCode", code}, {"ProdOnHand", "100"}});
    appendRecords(data.path(), QStringLiteral("Products"), products);
    ServerProcess server(data.path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(server.port());

    std::mutex loggingIn; // one password checked at a time, as the server does for one address
    QStringList failures;
    std::mutex failed;
    auto workstation = [&] {
        try {
            std::unique_ptr<remote::RemoteEngine> engine;
            {
                const std::lock_guard lock(loggingIn);
                engine = loggedInEngine(address);
            }
            db::Database db(engine.get());
            db::Table table(&db, QStringLiteral("Products"));
            table.open();
            for (int i = 0; i < 10; ++i)
                postMoves(db, table, lines, 1);
        } catch (const std::exception &e) {
            const std::lock_guard lock(failed);
            failures.append(QString::fromUtf8(e.what()));
        }
    };
    std::thread first(workstation);
    std::thread second(workstation);
    first.join();
    second.join();
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    const QHash<QString, QString> after = stocksOf(data.path());
    for (qsizetype i = 0; i < kCodes.size(); ++i)
        QCOMPARE(after.value(kCodes[i]).trimmed(), stocks[i]);
}

QTEST_GUILESS_MAIN(TestStockMoves)
#include "tst_stockmoves.moc"
