// The label queue as the managers and later the label wizard use it: rows appended at the end (duplicates too),
// removed, cleared and sorted by a column, and the changed mark the main window asks about at exit.

#include "shell/common/LabelQueue.h"
#include "shell/common/Session.h"

#include <QPersistentModelIndex>
#include <QtTest>

class TestLabelQueue : public QObject {
    Q_OBJECT

private slots:
    void init();
    void columns();
    void changesMarkTheQueue();
    void sortByColumn_data();
    void sortByColumn();
};

void TestLabelQueue::init()
{
    LabelQueueChanged = false;
}

void TestLabelQueue::columns()
{
    TLabelQueue queue;
    QCOMPARE(queue.columnCount(), 5);
    QStringList captions;
    QList<int> widths;
    for (int c = 0; c < 5; ++c) {
        captions << queue.headerData(c, Qt::Horizontal).toString();
        widths << TLabelQueue::columnWidth(c);
    }
    QCOMPARE(captions, (QStringList{"No./Code", "Name/Product Desc.", "Sort Cd/Price", "Type/Key Code", "C"}));
    QCOMPARE(widths, (QList<int>{125, 200, 100, 145, 25}));
    queue.append({"1001A", "Acme ", "WEST", "Retail", "C"});
    QCOMPARE(queue.data(queue.index(0, 1)).toString(), QStringLiteral("Acme ")); // as stored
    QCOMPARE(queue.data(queue.index(0, 4)).toString(), QStringLiteral("C"));
}

void TestLabelQueue::changesMarkTheQueue()
{
    TLabelQueue queue;
    const LabelRow row{"1001A", "Acme", "WEST", "Retail", "C"};
    queue.append(row);
    QVERIFY(LabelQueueChanged);
    queue.append(row); // the same customer again
    QCOMPARE(queue.count(), 2);

    LabelQueueChanged = false; // as a save of the record list leaves it
    queue.removeRow(0);
    QVERIFY(LabelQueueChanged);
    queue.removeRow(5); // no such row: nothing changes
    QCOMPARE(queue.count(), 1);
    queue.removeRow(0); // the last row: nothing left to lose
    QVERIFY(!LabelQueueChanged);

    queue.append(row);
    queue.clear();
    QCOMPARE(queue.count(), 0);
    QVERIFY(!LabelQueueChanged);
}

void TestLabelQueue::sortByColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("number") << 0 << QStringList{"1001A", "1002A", "1003A", "P-7"};
    QTest::newRow("name") << 1 << QStringList{"1002A", "1003A", "P-7", "1001A"};
    QTest::newRow("kind, equal texts keep their order") << 4 << QStringList{"1003A", "1001A", "1002A", "P-7"};
}

void TestLabelQueue::sortByColumn()
{
    QFETCH(int, column);
    QFETCH(QStringList, captions);
    TLabelQueue queue;
    queue.append({"1003A", "Baker", "", "", "C"});
    queue.append({"P-7", "Bolts", "1.25", "HW", "P"});
    queue.append({"1001A", "Zenith", "", "", "C"});
    queue.append({"1002A", "Acme", "", "", "C"});
    const QPersistentModelIndex bolts = queue.index(1, 0);
    queue.sort(column);
    QStringList got;
    for (const LabelRow &r : queue.rows())
        got << r.caption;
    QCOMPARE(got, captions);
    QCOMPARE(bolts.data().toString(), QStringLiteral("P-7")); // a view's selection stays on its row
}

QTEST_GUILESS_MAIN(TestLabelQueue)
#include "tst_labelqueue.moc"
