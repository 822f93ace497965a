// The data-bound grid model: a large table opens with few rows read, rows anywhere in the
// order read right, the view's current row and the table's cursor follow each other, and the
// model follows index switches, filters and writes.

#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/LocalEngine.h"
#include "platform/db/Table.h"
#include "platform/db/TableFile.h"
#include "platform/ui/TableModel.h"
#include "support/DataFolder.h"
#include "support/ForwardingEngine.h"
#include "support/WindowChecks.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>

using namespace qvn;
using qvn::ui::TableModel;
using qvn::ui::TableViewLink;

namespace {

constexpr int kBig = 100000;

db::TableDef itemsDef()
{
    db::TableDef t;
    t.name = QStringLiteral("Items");
    t.fields = {
        {QStringLiteral("Code"), 10, false}, {QStringLiteral("Name"), 20, false}, {QStringLiteral("Kind"), 1, false}};
    t.indexes = {{QStringLiteral("byCode"), {QStringLiteral("Code")}, false, false},
                 {QStringLiteral("byName"), {QStringLiteral("Name")}, false, false}};
    return t;
}

QString codeOf(int i)
{
    return QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
}
// A permutation of the record numbers, so the name order differs from the insertion order;
// every other name is in lower case (the index compares without regard to case).
QString nameOf(int i)
{
    const QString n = QStringLiteral("N%1").arg(qint64(i) * 7919 % kBig, 5, 10, QLatin1Char('0'));
    return i % 2 ? n.toLower() : n;
}
QString kindOf(int i)
{
    return QString(QLatin1Char("ABC"[i % 3]));
}

// Counts what every session of an engine asks for.
struct Counts {
    int fetches = 0;
    qint64 rows = 0;
    int counts = 0;
    int waits = 0; // requests a session over a link waits for: counts, and fetches not sent ahead (readAhead)
};

class CountingSession final : public test::ForwardingSession {
public:
    CountingSession(std::unique_ptr<db::SessionBackend> inner, Counts &counts)
        : ForwardingSession(std::move(inner)), m_c(counts)
    {
    }
    QList<db::Row> fetch(const db::FetchRequest &r) override
    {
        QList<db::Row> rows = ForwardingSession::fetch(r);
        ++m_c.fetches;
        m_c.rows += rows.size();
        // A link answers the fetch sent ahead from the reply already on its way, and only that one.
        if (!(m_ahead && *m_ahead == r))
            ++m_c.waits;
        m_ahead.reset();
        return rows;
    }
    void readAhead(const db::FetchRequest &next, AheadLeaves) override { m_ahead = next; }
    qint64 count(const QString &t, const db::FilterProgram &f, int fms, int ms) override
    {
        ++m_c.counts;
        ++m_c.waits;
        return ForwardingSession::count(t, f, fms, ms);
    }

private:
    Counts &m_c;
    std::optional<db::FetchRequest> m_ahead;
};

class CountingEngine final : public test::ForwardingEngine {
public:
    using ForwardingEngine::ForwardingEngine;
    Counts counts;

protected:
    std::unique_ptr<db::SessionBackend> wrapSession(std::unique_ptr<db::SessionBackend> session) override
    {
        return std::make_unique<CountingSession>(std::move(session), counts);
    }
};

// A folder of its own with the given items, and the table open on their codes.
struct ItemsByCode {
    explicit ItemsByCode(const QList<db::NewRecord> &records)
        : data({itemsDef()}, records), database(data.engine()), table(&database, QStringLiteral("Items"))
    {
        table.setIndexName(QStringLiteral("byCode"));
        table.open();
    }
    test::DataFolder data;
    db::Database database;
    db::Table table;
};

// A view on screen linked to a model, as a manager window shows its grid.
struct ShownGrid {
    explicit ShownGrid(TableModel &model) : link(&view, &model)
    {
        view.resize(500, 400);
        view.show();
    }
    QTableView view;
    TableViewLink link;
};

const QList<ui::TableColumn> kColumns{{QStringLiteral("code"), QStringLiteral("Item Code")},
                                      {QStringLiteral("Name"), QString()}};

} // namespace

class TestTableModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void bigTableOpensWithFewRowsRead();
    void freshlyOpenedTableIsOneRoundTrip_data();
    void freshlyOpenedTableIsOneRoundTrip();
    void rowsAnywhereInTheOrder_data();
    void rowsAnywhereInTheOrder();
    void nearbyRowsAfterFarJumpAreCheap();
    void currentRowFollowsCursor();
    void seekAndSaveReadOnlyAroundTheRecord_data();
    void seekAndSaveReadOnlyAroundTheRecord();
    void estimatedRowBecomesExactWhenReached();
    void cursorFollowsView();
    void followsIndexSwitch();
    void followsFilter();
    void followsWrites();
    void everyRowDrawnFromItsRecordAfterWrites_data();
    void everyRowDrawnFromItsRecordAfterWrites();
    void disabledControlsDoNotFollow();
    void hiddenViewReadsNothingUntilShown();
    void transactionsWritesShowAtItsEnd_data();
    void transactionsWritesShowAtItsEnd();
    void othersWritesShowAfterReload();
    void firstRecordNoLongerFirst();
    void closedTableShowsNothing();
    void unknownColumnIsRefused();

private:
    void openBig(const QString &index);

    std::unique_ptr<test::DataFolder> m_data;
    std::unique_ptr<CountingEngine> m_engine;
    std::unique_ptr<db::Database> m_db;
    std::unique_ptr<db::Table> m_table;
    QList<int> m_byName; // record numbers in name order
};

void TestTableModel::initTestCase()
{
    QList<db::NewRecord> records;
    records.reserve(kBig);
    for (int i = 0; i < kBig; ++i)
        records.append(db::NewRecord{QStringLiteral("Items"),
                                     {{QStringLiteral("Code"), codeOf(i)},
                                      {QStringLiteral("Name"), nameOf(i)},
                                      {QStringLiteral("Kind"), kindOf(i)}}});
    m_data = std::make_unique<test::DataFolder>(QList<db::TableDef>{itemsDef()}, records);
    m_engine = std::make_unique<CountingEngine>(m_data->path());

    m_byName.resize(kBig);
    std::iota(m_byName.begin(), m_byName.end(), 0);
    std::stable_sort(m_byName.begin(), m_byName.end(),
                     [](int a, int b) { return db::compareKeyText(nameOf(a), nameOf(b)) < 0; });
}

void TestTableModel::cleanup()
{
    m_table.reset();
    m_db.reset();
    qvn::test::verifyNoTopLevelWindowsLeft();
}

void TestTableModel::openBig(const QString &index)
{
    m_db = std::make_unique<db::Database>(m_engine.get());
    m_table = std::make_unique<db::Table>(m_db.get(), QStringLiteral("Items"));
    m_table->setIndexName(index);
    m_table->open();
}

void TestTableModel::bigTableOpensWithFewRowsRead()
{
    openBig(QStringLiteral("byName"));
    QVERIFY(!m_table->eof()); // the table's own first read, which the view does not count
    m_engine->counts = {};

    TableModel model(m_table.get(), kColumns);
    ShownGrid grid(model);
    QTableView &view = grid.view;
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.grab(); // paints: the view asks for the rows it shows

    QCOMPARE(model.rowCount(), kBig);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Item Code"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name")); // no caption: the field
    QVERIFY2(m_engine->counts.rows <= 256, qPrintable(QString::number(m_engine->counts.rows)));
    // The table's cursor is on the first record: the page from the start is the one read.
    QCOMPARE(m_engine->counts.fetches, 1);
    QCOMPARE(m_engine->counts.counts, 1);
    QCOMPARE(m_engine->counts.waits, 1); // the page went out ahead of the count
    QCOMPARE(model.stats().rows, m_engine->counts.rows);

    const int shown = view.rowAt(view.viewport()->height() - 1);
    QVERIFY(shown > 5);
    for (int row = 0; row <= shown; ++row) {
        QCOMPARE(model.data(model.index(row, 0)).toString(), codeOf(m_byName[row]));
        QCOMPARE(model.data(model.index(row, 1)).toString(), nameOf(m_byName[row]));
    }
    QCOMPARE(view.currentIndex().row(), 0);
    QCOMPARE(model.currentRow(), 0);
}

void TestTableModel::freshlyOpenedTableIsOneRoundTrip_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("kind"); // the filter's; "" for none
    QTest::addColumn<QStringList>("fieldsWanted");
    QTest::newRow("by name") << QStringLiteral("byName") << QString() << QStringList();
    QTest::newRow("insertion order") << QString() << QString() << QStringList();
    QTest::newRow("filtered") << QStringLiteral("byName") << QStringLiteral("B") << QStringList();
    QTest::newRow("a few fields") << QStringLiteral("byCode") << QString() << QStringList{QStringLiteral("Name")};
    QTest::newRow("nothing in view") << QStringLiteral("byName") << QStringLiteral("D") << QStringList();
}

void TestTableModel::freshlyOpenedTableIsOneRoundTrip()
{
    QFETCH(QString, index);
    QFETCH(QString, kind);
    QFETCH(QStringList, fieldsWanted);
    QList<int> order; // the record numbers in the view's order
    for (int k = 0; k < kBig; ++k) {
        const int i = index == QLatin1String("byName") ? m_byName[k] : k;
        if (kind.isEmpty() || kindOf(i) == kind)
            order.append(i);
    }
    m_db = std::make_unique<db::Database>(m_engine.get());
    m_table = std::make_unique<db::Table>(m_db.get(), QStringLiteral("Items"));
    m_table->setIndexName(index);
    m_table->setFilter(QStringLiteral("Kind = '%1'").arg(kind));
    m_table->setFiltered(!kind.isEmpty());
    m_table->setFieldsWanted(fieldsWanted);
    m_table->open();
    m_engine->counts = {};

    // The grid's page from the start goes out ahead of the count and brings the table's first record as well.
    TableModel model(m_table.get(), kColumns);
    ShownGrid grid(model);
    QVERIFY(QTest::qWaitForWindowExposed(&grid.view));
    grid.view.grab();
    QCOMPARE(m_engine->counts.waits, 1);
    QCOMPARE(m_engine->counts.fetches, 1);
    QCOMPARE(m_engine->counts.counts, 1);
    QCOMPARE(model.rowCount(), order.size());
    QCOMPARE(model.currentRow(), order.isEmpty() ? -1 : 0);
    QCOMPARE(grid.view.currentIndex().row(), model.currentRow());
    for (int row = 0; row < std::min<qsizetype>(order.size(), 10); ++row)
        QCOMPARE(model.data(model.index(row, 1)).toString(), nameOf(order[row]));

    // The table's cursor stands as its own read would have left it, and walks on past the rows the grid read.
    QVERIFY(m_table->bof());
    QCOMPARE(m_table->eof(), order.isEmpty());
    for (int k = 0; k < std::min<qsizetype>(order.size(), 80); ++k, m_table->next()) {
        QCOMPARE(m_table->fieldByName(QStringLiteral("Code")).asString(), codeOf(order[k]));
        QCOMPARE(m_table->fieldByName(QStringLiteral("Name")).asString(), nameOf(order[k]));
        QCOMPARE(model.currentRow(), k);
    }
    QCOMPARE(m_table->eof(), order.isEmpty());
}

void TestTableModel::rowsAnywhereInTheOrder_data()
{
    QTest::addColumn<int>("pageSize");
    QTest::newRow("default pages") << 64;
    QTest::newRow("small pages") << 10;
    QTest::newRow("odd pages") << 333;
}

void TestTableModel::rowsAnywhereInTheOrder()
{
    QFETCH(int, pageSize);
    openBig(QStringLiteral("byName"));
    TableModel model(m_table.get(), kColumns);
    model.setPageSize(pageSize);
    model.reload();
    // Jumps back and forth, the last rows, rows just around page edges.
    const QList<int> rows{kBig - 1, 0, 50000, 49999, 50001, 99000, 1, 73333, 12345, kBig - 2, 64, 63, 128, 25000};
    for (int row : rows)
        QCOMPARE(model.data(model.index(row, 0)).toString(), codeOf(m_byName[row]));
    QCOMPARE(model.data(model.index(kBig, 0)), QVariant());
    QCOMPARE(model.bookmarkAt(70000).id, qint64(m_byName[70000]) + 1); // ids start at 1
    QVERIFY(model.lastError().isEmpty());
}

void TestTableModel::nearbyRowsAfterFarJumpAreCheap()
{
    openBig(QStringLiteral("byName"));
    TableModel model(m_table.get(), kColumns);
    QCOMPARE(model.data(model.index(60000, 1)).toString(), nameOf(m_byName[60000]));
    // Once the way there is known, a row a few pages away needs only a read near it.
    model.resetStats();
    QCOMPARE(model.data(model.index(60000 + 5 * model.pageSize(), 1)).toString(),
             nameOf(m_byName[60000 + 5 * model.pageSize()]));
    QCOMPARE(model.data(model.index(59000, 1)).toString(), nameOf(m_byName[59000]));
    QVERIFY2(model.stats().rows <= 3000, qPrintable(QString::number(model.stats().rows)));
}

void TestTableModel::currentRowFollowsCursor()
{
    openBig(QStringLiteral("byName"));
    TableModel model(m_table.get(), kColumns);
    QTableView view;
    view.resize(500, 400);
    TableViewLink link(&view, &model);
    QSignalSpy spy(&model, &TableModel::currentRowChanged);

    struct Step {
        const char *what;
        std::function<void()> move;
        int row;
    };
    const int target = 77777;
    const QList<Step> steps{
        {"gotoKey",
         [&] {
             m_table->setKey();
             m_table->fieldByName(QStringLiteral("Name")).setAsString(nameOf(m_byName[target]).toUpper());
             QVERIFY(m_table->gotoKey());
         },
         target},
        {"next", [&] { m_table->next(); }, target + 1},
        {"prior twice",
         [&] {
             m_table->prior();
             m_table->prior();
         },
         target - 1},
        {"last", [&] { m_table->last(); }, kBig - 1},
        {"first", [&] { m_table->first(); }, 0},
        {"nearest",
         [&] {
             m_table->setKey();
             m_table->fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("N5"));
             m_table->gotoNearest();
         },
         50000},
        {"bookmark", [&] { m_table->gotoBookmark(db::Bookmark{qint64(m_byName[31]) + 1}); }, 31},
    };
    for (const Step &s : steps) {
        s.move();
        QVERIFY2(model.currentRow() == s.row, s.what);
        QVERIFY2(view.currentIndex().row() == s.row, s.what);
        QCOMPARE(model.data(model.index(s.row, 0)).toString(), m_table->fieldByName(QStringLiteral("Code")).asString());
    }
    QVERIFY(spy.count() >= steps.size());
}

void TestTableModel::seekAndSaveReadOnlyAroundTheRecord_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<int>("target"); // row of the record sought
    QTest::newRow("middle of the names") << "byName" << 54321;
    QTest::newRow("near the end of the codes") << "byCode" << kBig - 40;
    QTest::newRow("insertion order") << "" << 65432;
}

void TestTableModel::seekAndSaveReadOnlyAroundTheRecord()
{
    QFETCH(QString, index);
    QFETCH(int, target);
    openBig(index);
    TableModel model(m_table.get(), kColumns);
    ShownGrid grid(model);
    QTableView &view = grid.view;
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int record = index == QLatin1String("byName") ? m_byName[target] : target;
    const int bound = 5 * model.pageSize(); // a few pages, whatever the size of the table

    // A jump into the middle of the order reads the page around the record, not the way there.
    model.resetStats();
    m_table->gotoBookmark(db::Bookmark{qint64(record) + 1});
    view.grab();
    QVERIFY2(model.stats().rows <= bound, qPrintable(QString::number(model.stats().rows)));
    const int row = model.currentRow();
    QVERIFY(row >= 0);
    QCOMPARE(view.currentIndex().row(), row);
    QCOMPARE(model.data(model.index(row, 0)).toString(), codeOf(record));
    // Its neighbours are exact.
    m_table->next();
    QCOMPARE(model.currentRow(), row + 1);
    QCOMPARE(model.data(model.index(row + 1, 0)).toString(), m_table->fieldByName(QStringLiteral("Code")).asString());
    m_table->prior();

    // Saving an edit with the grid attached reads the count and the page around the record again.
    model.resetStats();
    m_table->edit();
    m_table->fieldByName(QStringLiteral("Kind")).setAsString(QStringLiteral("Z"));
    m_table->post();
    view.grab();
    QVERIFY2(model.stats().rows <= bound, qPrintable(QString::number(model.stats().rows)));
    QCOMPARE(model.stats().counts, 1);
    QCOMPARE(model.rowCount(), kBig);
    QCOMPARE(model.currentRow(), row);
    QCOMPARE(model.data(model.index(row, 0)).toString(), codeOf(record));
    m_table->edit();
    m_table->fieldByName(QStringLiteral("Kind")).setAsString(kindOf(record));
    m_table->post();
}

void TestTableModel::estimatedRowBecomesExactWhenReached()
{
    // Codes crowded at the start of the key range: a record's place estimated from its key
    // between the first and the last is well off.
    constexpr int kCrowded = 19000;
    constexpr int kAll = 20000;
    QList<db::NewRecord> records;
    for (int i = 0; i < kAll; ++i)
        records.append({QStringLiteral("Items"),
                        {{QStringLiteral("Code"),
                          QStringLiteral("K%1%2").arg(i < kCrowded ? 0 : 9).arg(i, 5, 10, QLatin1Char('0'))}}});
    ItemsByCode items(records);
    db::Table &table = items.table;
    TableModel model(&table, kColumns);
    QTableView view;
    TableViewLink link(&view, &model);

    table.setKey();
    table.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("K5"));
    table.gotoNearest(); // the first of the crowd at the end: row 19000
    const int estimated = model.currentRow();
    QVERIFY2(std::abs(estimated - kCrowded) > 100, qPrintable(QString::number(estimated)));
    QCOMPARE(model.data(model.index(estimated, 0)).toString(), QStringLiteral("K919000"));
    QCOMPARE(model.data(model.index(estimated - 1, 0)).toString(), QStringLiteral("K018999"));

    // Reading on from the start reaches the record's run: from then on its row is exact, and
    // the view's current row moves with it.
    for (int row = 0; row < kAll && model.currentRow() != kCrowded; row += 1000) {
        QVERIFY(!model.data(model.index(row, 0)).toString().isEmpty());
        QCoreApplication::processEvents();
    }
    QCOMPARE(model.currentRow(), kCrowded);
    QCOMPARE(view.currentIndex().row(), kCrowded);
    QCOMPARE(model.data(model.index(kCrowded, 0)).toString(), QStringLiteral("K919000"));
    for (int row : {0, 5000, kCrowded - 1, kAll - 1})
        QCOMPARE(model.data(model.index(row, 0)).toString(),
                 QStringLiteral("K%1%2").arg(row < kCrowded ? 0 : 9).arg(row, 5, 10, QLatin1Char('0')));
}

void TestTableModel::cursorFollowsView()
{
    openBig(QStringLiteral("byName"));
    TableModel model(m_table.get(), kColumns);
    QTableView view;
    TableViewLink link(&view, &model);

    for (int row : {12345, 12346, 99999, 3}) {
        view.setCurrentIndex(model.index(row, 1));
        QCOMPARE(m_table->fieldByName(QStringLiteral("Code")).asString(), codeOf(m_byName[row]));
        QCOMPARE(model.currentRow(), row);
        QCOMPARE(view.currentIndex().row(), row);
    }
    // The table walks on from there in its own order.
    m_table->next();
    QCOMPARE(m_table->fieldByName(QStringLiteral("Code")).asString(), codeOf(m_byName[4]));
    QCOMPARE(view.currentIndex().row(), 4);
}

void TestTableModel::followsIndexSwitch()
{
    openBig(QStringLiteral("byName"));
    TableModel model(m_table.get(), kColumns);
    QTableView view;
    TableViewLink link(&view, &model);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    view.setCurrentIndex(model.index(40000, 0));
    const int record = m_byName[40000];

    // The current record stays current; its row is its place in the new order.
    m_table->setIndexName(QStringLiteral("BYCODE"));
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.currentRow(), record);
    QCOMPARE(view.currentIndex().row(), record);
    QCOMPARE(model.data(model.index(0, 0)).toString(), codeOf(0));
    QCOMPARE(model.data(model.index(kBig - 1, 0)).toString(), codeOf(kBig - 1));

    m_table->setIndexNumber(0); // insertion order
    QCOMPARE(resets.count(), 2);
    QCOMPARE(model.currentRow(), record);
    QCOMPARE(model.data(model.index(record, 1)).toString(), nameOf(record));
}

void TestTableModel::followsFilter()
{
    openBig(QStringLiteral("byCode"));
    TableModel model(m_table.get(), kColumns);
    QTableView view;
    TableViewLink link(&view, &model);

    m_table->setFilter(QStringLiteral("Kind = 'B'"));
    QCOMPARE(model.rowCount(), kBig); // not in force yet
    m_table->setFiltered(true);
    QCOMPARE(model.rowCount(), kBig / 3); // 1, 4, 7, ... 99997
    QCOMPARE(model.data(model.index(0, 0)).toString(), codeOf(1));
    QCOMPARE(model.data(model.index(kBig / 3 - 1, 0)).toString(), codeOf(99997));
    QCOMPARE(model.data(model.index(1000, 0)).toString(), codeOf(3001));
    QCOMPARE(model.currentRow(), 0);

    m_table->setFilter(QStringLiteral("Kind = 'C' and Code >= '099990'"));
    QCOMPARE(model.rowCount(), 3); // 99992, 99995, 99998
    QCOMPARE(model.data(model.index(2, 0)).toString(), codeOf(99998));
    m_table->last();
    QCOMPARE(view.currentIndex().row(), 2);

    m_table->setFiltered(false);
    QCOMPARE(model.rowCount(), kBig);
}

void TestTableModel::followsWrites()
{
    QList<db::NewRecord> records;
    for (int i = 0; i < 10; ++i)
        records.append(
            {QStringLiteral("Items"), {{QStringLiteral("Code"), codeOf(i * 10)}, {QStringLiteral("Name"), nameOf(i)}}});
    ItemsByCode items(records);
    db::Database &database = items.database;
    db::Table &table = items.table;
    TableModel model(&table, kColumns);
    QTableView view;
    TableViewLink link(&view, &model);
    QCOMPARE(model.rowCount(), 10);

    // A new record lands in its place in the order and becomes the current row.
    table.append();
    table.fieldByName(QStringLiteral("Code")).setAsString(codeOf(45));
    table.post();
    QCOMPARE(model.rowCount(), 11);
    QCOMPARE(model.currentRow(), 5);
    QCOMPARE(view.currentIndex().row(), 5);
    QCOMPARE(model.data(model.index(5, 0)).toString(), codeOf(45));

    // An edit that moves the record in the order: the row follows it.
    table.edit();
    table.fieldByName(QStringLiteral("Code")).setAsString(codeOf(1));
    table.post();
    QCOMPARE(model.currentRow(), 1);
    QCOMPARE(model.data(model.index(1, 0)).toString(), codeOf(1));

    // Deleting moves to the next record.
    table.deleteRecord();
    QCOMPARE(model.rowCount(), 10);
    QCOMPARE(model.currentRow(), 1);
    QCOMPARE(model.data(model.index(1, 0)).toString(), codeOf(10));

    // A rolled-back append never shows: the grid holds still while the transaction is under way.
    database.startTransaction();
    table.append();
    table.fieldByName(QStringLiteral("Code")).setAsString(codeOf(2));
    table.post();
    QCOMPARE(model.rowCount(), 10);
    database.rollback();
    QCOMPARE(model.rowCount(), 10);
    QCOMPARE(model.data(model.index(1, 0)).toString(), codeOf(10));

    // A write through another handle of the table in the same database shows as well.
    db::Table other(&database, QStringLiteral("Items"));
    other.open();
    other.append();
    other.fieldByName(QStringLiteral("Code")).setAsString(codeOf(85));
    other.post();
    QCOMPARE(model.rowCount(), 11);
    QCOMPARE(model.data(model.index(9, 0)).toString(), codeOf(85));
    QCOMPARE(model.data(model.index(10, 0)).toString(), codeOf(90));
}

// What the grid shows is what the table holds, row by row, and the current row is the table's current record.
static void verifyRowsAreTheTable(TableModel &model, db::Database &database, const QString &index, const char *step)
{
    db::Table truth(&database, QStringLiteral("Items"));
    truth.setIndexName(index);
    truth.open();
    QStringList expected;
    for (truth.first(); !truth.eof(); truth.next())
        expected << truth.fieldByName(QStringLiteral("Code")).asString() + QLatin1Char('/') +
                        truth.fieldByName(QStringLiteral("Name")).asString();
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown << model.data(model.index(row, 0)).toString() + QLatin1Char('/') +
                     model.data(model.index(row, 1)).toString();
    QVERIFY2(
        shown == expected,
        qPrintable(
            QStringLiteral("%1: shown %2, on file %3").arg(QLatin1String(step), shown.join(' '), expected.join(' '))));
    db::Table *table = model.table();
    const int current = model.currentRow();
    QVERIFY2(current >= 0, step);
    QCOMPARE(model.data(model.index(current, 0)).toString(), table->fieldByName(QStringLiteral("Code")).asString());
    QCOMPARE(model.data(model.index(current, 1)).toString(), table->fieldByName(QStringLiteral("Name")).asString());
}

void TestTableModel::everyRowDrawnFromItsRecordAfterWrites_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<bool>("elsewhere"); // written through another component of the database, in a transaction
    QTest::newRow("own component, key order") << "byName" << false;
    QTest::newRow("posting component, key order") << "byName" << true;
    QTest::newRow("posting component, insertion order") << "" << true;
}

// The manager's grid after edit, new and delete, new rows sorting before, between and after those on screen,
// while a view paints it: each row comes from its own record, and the count matches the rows.
void TestTableModel::everyRowDrawnFromItsRecordAfterWrites()
{
    QFETCH(QString, index);
    QFETCH(bool, elsewhere);
    QList<db::NewRecord> records;
    for (int i = 1; i <= 3; ++i)
        records.append({QStringLiteral("Items"),
                        {{QStringLiteral("Code"), codeOf(i * 10)},
                         {QStringLiteral("Name"), QStringLiteral("2026/12/%1").arg(10 + i)}}});
    ItemsByCode items(records);
    db::Database &database = items.database;
    db::Table &table = items.table;
    table.setIndexName(index);
    TableModel model(&table, kColumns);
    ShownGrid grid(model);
    QVERIFY(QTest::qWaitForWindowExposed(&grid.view));
    table.last();
    grid.view.grab();
    db::Table poster(&database, QStringLiteral("Items"));
    poster.setIndexName(index);
    poster.open();

    // Writes as a posting makes them: one transaction, the grid's table then put on the record written.
    auto write = [&](const std::function<void(db::Table &)> &work) {
        db::Table &t = elsewhere ? poster : table;
        if (elsewhere) {
            poster.gotoBookmark(table.bookmark());
            database.startTransaction();
        }
        work(t);
        if (elsewhere) {
            database.commit();
            if (poster.bookmark().isValid())
                table.gotoBookmark(poster.bookmark());
        }
        grid.view.grab();
    };
    auto add = [&](const QString &code, const QString &name) {
        write([&](db::Table &t) {
            t.append();
            t.fieldByName(QStringLiteral("Code")).setAsString(code);
            t.fieldByName(QStringLiteral("Name")).setAsString(name);
            t.post();
        });
    };
    auto rename = [&](const QString &name) {
        write([&](db::Table &t) {
            t.edit();
            t.fieldByName(QStringLiteral("Name")).setAsString(name);
            t.post();
        });
    };

    rename(QStringLiteral("2026/12/13"));
    verifyRowsAreTheTable(model, database, index, "edited unchanged");
    rename(QStringLiteral("2026/12/01"));
    verifyRowsAreTheTable(model, database, index, "edited to sort first");
    add(codeOf(5), QStringLiteral("2026/11/30"));
    verifyRowsAreTheTable(model, database, index, "new before");
    add(codeOf(15), QStringLiteral("2026/12/11"));
    verifyRowsAreTheTable(model, database, index, "new between");
    add(codeOf(95), QStringLiteral("2026/12/31"));
    verifyRowsAreTheTable(model, database, index, "new after");
    add(codeOf(25), QStringLiteral("2026/12/11"));
    verifyRowsAreTheTable(model, database, index, "new beside an equal key");
    table.first();
    table.next();
    rename(QStringLiteral("2026/12/20"));
    verifyRowsAreTheTable(model, database, index, "second edited to sort later");
    write([](db::Table &t) { t.deleteRecord(); });
    table.first();
    grid.view.grab();
    verifyRowsAreTheTable(model, database, index, "deleted");
    table.last();
    write([](db::Table &t) { t.deleteRecord(); });
    table.last();
    grid.view.grab();
    verifyRowsAreTheTable(model, database, index, "last deleted");
    QCOMPARE(model.rowCount(), table.recordCount());
}

void TestTableModel::disabledControlsDoNotFollow()
{
    openBig(QStringLiteral("byName"));
    TableModel model(m_table.get(), kColumns);
    QTableView view;
    TableViewLink link(&view, &model);
    view.setCurrentIndex(model.index(10, 0));

    model.disableControls();
    model.disableControls();
    model.resetStats();
    // A command switches the index and walks the table.
    m_table->setIndexName(QStringLiteral("byCode"));
    for (int i = 0; i < 300; ++i)
        m_table->next();
    QCOMPARE(model.stats().requests, 0);
    QCOMPARE(model.stats().counts, 0);
    QCOMPARE(view.currentIndex().row(), 10);
    m_table->setIndexName(QStringLiteral("byName"));
    const db::Bookmark back{qint64(m_byName[10]) + 1};
    m_table->gotoBookmark(back);

    model.enableControls();
    QCOMPARE(model.stats().counts, 0); // still disabled once
    model.enableControls();
    QCOMPARE(model.stats().counts, 1);
    QCOMPARE(model.currentRow(), 10);
    QCOMPARE(view.currentIndex().row(), 10);
    model.enableControls(); // one too many changes nothing
    QCOMPARE(model.stats().counts, 1);
}

void TestTableModel::hiddenViewReadsNothingUntilShown()
{
    QList<db::NewRecord> records;
    for (int i = 0; i < 10; ++i)
        records.append({QStringLiteral("Items"), {{QStringLiteral("Code"), codeOf(i * 10)}}});
    ItemsByCode items(records);
    db::Table &table = items.table;
    TableModel model(&table, kColumns);
    QWidget window; // a manager's window with its grid
    QTableView *view = new QTableView(&window);
    TableViewLink link(view, &model);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The window closed, as a manager is after use: writes to its table (a posting's) read nothing for it.
    window.hide();
    model.resetStats();
    for (int i = 0; i < 5; ++i) {
        table.append();
        table.fieldByName(QStringLiteral("Code")).setAsString(codeOf(i * 10 + 5));
        table.post();
    }
    QCOMPARE(model.stats().counts, 0);
    QCOMPARE(model.stats().requests, 0);

    // Shown again, it shows the table as it is now.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(model.stats().counts, 1);
    QCOMPARE(model.rowCount(), 15);
    QCOMPARE(model.data(model.index(model.currentRow(), 0)).toString(), codeOf(45));

    // The program's own disabling still counts on its own.
    model.disableControls();
    window.hide();
    window.show();
    table.append();
    table.fieldByName(QStringLiteral("Code")).setAsString(codeOf(99));
    table.post();
    QCOMPARE(model.rowCount(), 15);
    model.enableControls();
    QCOMPARE(model.rowCount(), 16);
}

void TestTableModel::transactionsWritesShowAtItsEnd_data()
{
    QTest::addColumn<bool>("throughGrid"); // written through the grid's own handle, or another (a posting's)
    QTest::addColumn<bool>("commit");
    QTest::newRow("another handle, committed") << false << true;
    QTest::newRow("another handle, rolled back") << false << false;
    QTest::newRow("the grid's handle, committed") << true << true;
    QTest::newRow("the grid's handle, rolled back") << true << false;
}

void TestTableModel::transactionsWritesShowAtItsEnd()
{
    QFETCH(bool, throughGrid);
    QFETCH(bool, commit);
    QList<db::NewRecord> records;
    for (int i = 0; i < 10; ++i)
        records.append(
            {QStringLiteral("Items"), {{QStringLiteral("Code"), codeOf(i * 10)}, {QStringLiteral("Name"), nameOf(i)}}});
    ItemsByCode items(records);
    db::Table &table = items.table;
    TableModel model(&table, kColumns);
    ShownGrid grid(model);
    QVERIFY(QTest::qWaitForWindowExposed(&grid.view));
    db::Table other(&items.database, QStringLiteral("Items"));
    other.setIndexName(QStringLiteral("byCode"));
    other.open();
    db::Table &writer = throughGrid ? table : other;

    items.database.startTransaction();
    model.resetStats();
    writer.append();
    writer.fieldByName(QStringLiteral("Code")).setAsString(codeOf(45));
    writer.post();
    writer.first();
    writer.edit();
    writer.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Renamed"));
    writer.post();
    // The writing handle sees its writes; the grid reads nothing while the transaction holds the table, and
    // shows what it showed.
    QCOMPARE(writer.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Renamed"));
    QCOMPARE(model.stats().counts, 0);
    QCOMPARE(model.stats().requests, 0);
    QCOMPARE(model.rowCount(), 10);
    QCOMPARE(model.data(model.index(0, 1)).toString(), nameOf(0));

    if (commit)
        items.database.commit();
    else
        items.database.rollback();
    QCOMPARE(model.rowCount(), commit ? 11 : 10);
    QCOMPARE(model.data(model.index(0, 1)).toString(), commit ? QStringLiteral("Renamed") : nameOf(0));
    QCOMPARE(model.data(model.index(5, 0)).toString(), commit ? codeOf(45) : codeOf(50));
}

void TestTableModel::othersWritesShowAfterReload()
{
    QList<db::NewRecord> records;
    for (int i = 0; i < 100; ++i)
        records.append({QStringLiteral("Items"), {{QStringLiteral("Code"), codeOf(i)}}});
    ItemsByCode items(records);
    db::LocalEngine &engine = *items.data.engine();
    db::Table &table = items.table;
    TableModel model(&table, kColumns);
    model.setPageSize(8);
    model.reload();
    QCOMPARE(model.data(model.index(7, 0)).toString(), codeOf(7));

    // Another workstation empties the table: the rows not read yet are not there.
    db::Database other(&engine);
    db::Table otherTable(&other, QStringLiteral("Items"));
    otherTable.open();
    otherTable.emptyTable();
    QCOMPARE(model.rowCount(), 100);
    QCOMPARE(model.data(model.index(40, 0)).toString(), QString());
    // Looking again does not search again.
    const int requests = model.stats().requests;
    QCOMPARE(model.data(model.index(41, 1)).toString(), QString());
    QCOMPARE(model.stats().requests, requests);

    model.reload();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.currentRow(), -1);
}

void TestTableModel::firstRecordNoLongerFirst()
{
    QList<db::NewRecord> records;
    for (int i = 10; i < 110; ++i)
        records.append({QStringLiteral("Items"), {{QStringLiteral("Code"), codeOf(i)}}});
    ItemsByCode items(records);
    db::Table &table = items.table;
    QCOMPARE(table.fieldByName(QStringLiteral("Code")).asString(), codeOf(10)); // the cursor on the first record

    // Another workstation adds two records ahead of it: the model finds its record where it is now.
    db::Database other(items.data.engine());
    db::Table otherTable(&other, QStringLiteral("Items"));
    otherTable.open();
    for (int i : {1, 2}) {
        otherTable.append();
        otherTable.fieldByName(QStringLiteral("Code")).setAsString(codeOf(i));
        otherTable.post();
    }
    TableModel model(&table, kColumns);
    model.setPageSize(8);
    model.reload();
    QCOMPARE(model.rowCount(), 102);
    QCOMPARE(model.currentRow(), 2);
    for (int row : {0, 1, 2, 3, 20})
        QCOMPARE(model.data(model.index(row, 0)).toString(), codeOf(row < 2 ? row + 1 : row + 8));
}

void TestTableModel::closedTableShowsNothing()
{
    m_db = std::make_unique<db::Database>(m_engine.get());
    m_table = std::make_unique<db::Table>(m_db.get(), QStringLiteral("Items"));
    TableModel model(m_table.get(), kColumns);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.currentRow(), -1);
    m_table->open();
    QCOMPARE(model.rowCount(), kBig);
    QCOMPARE(model.currentRow(), 0);
    m_table->close();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.currentRow(), -1);
    m_table.reset(); // a model whose table is gone shows nothing
    QCOMPARE(model.rowCount(), 0);
}

void TestTableModel::unknownColumnIsRefused()
{
    openBig(QStringLiteral("byName"));
    TableModel model(m_table.get(), kColumns);
    try {
        model.setColumns({{QStringLiteral("Code"), {}}, {QStringLiteral("Colour"), {}}});
        QFAIL("an unknown field was taken");
    } catch (const db::DbError &e) {
        QCOMPARE(e.kind(), db::DbError::Kind::BadName);
        QCOMPARE(e.table(), QStringLiteral("Items"));
        QCOMPARE(e.name(), QStringLiteral("Colour"));
    }
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Item Code"));
}

QTEST_MAIN(TestTableModel)
#include "tst_tablemodel.moc"
