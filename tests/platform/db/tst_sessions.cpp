// Several sessions on one data folder: what each sees, record locks, waiting writers, counter
// draws from several threads, and all-or-nothing commits when the writing process is killed.

#include "TestDefs.h"
#include "platform/db/LocalEngineInternal.h"
#include "support/DataFolder.h"
#include "support/ForwardingEngine.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>

using namespace qvn::db;
using namespace qvn::db::test;

namespace {

// Items "one" and "two", and a counter at 1000.
struct Folder : qvn::test::DataFolder {
    Folder()
        : DataFolder({itemsDef(), prodsDef(), counterDef()},
                     {{QStringLiteral("Items"), {{QStringLiteral("Name"), QStringLiteral("one")}}},
                      {QStringLiteral("Items"), {{QStringLiteral("Name"), QStringLiteral("two")}}},
                      {QStringLiteral("Counter"), {{QStringLiteral("nxtnum"), QStringLiteral("1000")}}}})
    {
    }
};

// Two sessions on a fresh folder, each with the Items table open.
struct TwoSessions {
    Folder f;
    Database a{f.engine()};
    Database b{f.engine()};
    Table ta{&a, QStringLiteral("Items")};
    Table tb{&b, QStringLiteral("Items")};
    TwoSessions()
    {
        ta.open();
        tb.open();
    }
};

QString helperPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("qvn_db_crash_helper"));
}

QList<NewRecord> twentyProducts()
{
    QList<NewRecord> products;
    for (int i = 1; i <= 20; ++i)
        products.append({QStringLiteral("Products"),
                         {{QStringLiteral("ProdCode"), QStringLiteral("P%1").arg(i)},
                          {QStringLiteral("ProdOnHand"), QStringLiteral("100")}}});
    return products;
}

// Runs the crash helper on a folder and waits for it to end.
bool runHelper(const QString &folder, const QString &mode)
{
    QProcess child;
    child.start(helperPath(), {folder, mode});
    return child.waitForStarted() && child.waitForFinished(60000);
}

// Waits until n sessions wait in the folder's writer queue.
bool writersWaiting(const QString &folder, int n)
{
    const auto state = detail::folderState(QDir(folder).canonicalPath());
    for (int i = 0; i < 2000 && state->waitingWriters() != n; ++i)
        QThread::msleep(5);
    return state->waitingWriters() == n;
}

// An engine that counts the reads its sessions ask for.
// While failing is set, every read fails with that kind: NotFound as for a table file gone, Timeout as for a
// writer holding the table too long.
class CountingFetches : public qvn::test::ForwardingEngine {
public:
    using ForwardingEngine::ForwardingEngine;
    int fetches = 0;
    std::optional<DbError::Kind> failing;

protected:
    class Session : public qvn::test::ForwardingSession {
    public:
        Session(std::unique_ptr<SessionBackend> inner, CountingFetches &engine)
            : ForwardingSession(std::move(inner)), m_engine(engine)
        {
        }
        QList<Row> fetch(const FetchRequest &request) override
        {
            ++m_engine.fetches;
            if (m_engine.failing)
                throw DbError(*m_engine.failing, QStringLiteral("Table %1 cannot be read").arg(request.table),
                              request.table);
            return ForwardingSession::fetch(request);
        }

    private:
        CountingFetches &m_engine;
    };
    std::unique_ptr<SessionBackend> wrapSession(std::unique_ptr<SessionBackend> session) override
    {
        return std::make_unique<Session>(std::move(session), *this);
    }
};

QStringList fortyNames()
{
    QStringList names;
    for (int i = 0; i < 40; ++i)
        names << QStringLiteral("n%1").arg(i, 2, 10, QChar('0'));
    return names;
}

// Items of the names given (n00 .. n39 unless told), a counting engine on them and a session.
struct CountedItems {
    QTemporaryDir dir;
    std::unique_ptr<CountingFetches> engine;
    std::unique_ptr<Database> db;
    explicit CountedItems(const QStringList &names = fortyNames())
    {
        QList<NewRecord> records;
        for (const QString &name : names)
            records.append({QStringLiteral("Items"), {{QStringLiteral("Name"), name}}});
        createDatabase(dir.path(), {itemsDef()}, records);
        engine = std::make_unique<CountingFetches>(dir.path());
        db = std::make_unique<Database>(engine.get());
        db->open();
    }
};

QStringList commitRecords(const QString &folder)
{
    return QDir(folder + QStringLiteral("/.qvnsys")).entryList({QStringLiteral("commit.db-mj*")}, QDir::Files);
}

} // namespace

class TestSessions : public QObject {
    Q_OBJECT
private slots:
    void uncommittedWritesStayPrivate();
    void recordCountsFollowEveryWrite();
    void openCursorDoesNotBlockCommit();
    void editReadsAfresh();
    void standingCursorMovesOntoCurrentRecords();
    void nearestKeySearchBringsItsPage();
    void openReadsWhenFirstAsked_data();
    void openReadsWhenFirstAsked();
    void searchAfterOpenIsTheOnlyRead_data();
    void searchAfterOpenIsTheOnlyRead();
    void searchesLandInTheRowsReadAhead();
    void failedFirstRead_data();
    void failedFirstRead();
    void fieldNamesFollowEachDefinition();
    void transactionStartsFromWhatIsStored();
    void lockRefusedAndReleased();
    void locksEndWithSession();
    void writeLostBeforeItsPost_data();
    void writeLostBeforeItsPost();
    void enginesOfOneProcessShareTheFolder();
    void writerWaitsThenTimesOut();
    void writerWaitsForCommit();
    void writersQueueFirstComeFirstServed();
    void endedTransactionKeepsItsTurnsUntilHandedOn_data();
    void endedTransactionKeepsItsTurnsUntilHandedOn();
    void oppositeOrderDoesNotDeadlock();
    void concurrentCounterDraws();
    void killedTransaction_data();
    void killedTransaction();
    void commitRecordNotWhereItSays_data();
    void commitRecordNotWhereItSays();
    void unusedCommitRecordsRemovedAtStart();
    void commitIdsPastTheirAgeRemoved();
};

void TestSessions::uncommittedWritesStayPrivate()
{
    TwoSessions two;
    auto &[f, a, b, ta, tb] = two;
    a.startTransaction();
    appendRow(ta, {{QStringLiteral("Name"), QStringLiteral("three")}});
    ta.first();
    ta.edit();
    ta.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("ONE"));
    ta.post();
    QCOMPARE(column(ta, QStringLiteral("Name")), QStringList({"ONE", "two", "three"}));
    QCOMPARE(tb.recordCount(), 2);
    QCOMPARE(column(tb, QStringLiteral("Name")), QStringList({"one", "two"}));
    a.commit();
    QCOMPARE(column(tb, QStringLiteral("Name")), QStringList({"ONE", "two", "three"}));
}

void TestSessions::recordCountsFollowEveryWrite()
{
    // The engine keeps the count of a whole table instead of counting it each time: every way
    // of writing must keep it right, for the writer and for the others.
    TwoSessions two;
    auto &[f, a, b, ta, tb] = two;
    auto counts = [&] { return QList<qint64>{ta.recordCount(), tb.recordCount()}; };
    QCOMPARE(counts(), QList<qint64>({2, 2}));
    appendRow(ta, {{QStringLiteral("Name"), QStringLiteral("three")}});
    QCOMPARE(counts(), QList<qint64>({3, 3}));
    tb.last();
    tb.deleteRecord();
    QCOMPARE(counts(), QList<qint64>({2, 2}));

    a.startTransaction();
    appendRow(ta, {{QStringLiteral("Name"), QStringLiteral("x")}});
    appendRow(ta, {{QStringLiteral("Name"), QStringLiteral("y")}});
    QCOMPARE(ta.recordCount(), 4);
    a.rollback();
    QCOMPARE(counts(), QList<qint64>({2, 2}));

    a.startTransaction();
    ta.emptyTable();
    appendRow(ta, {{QStringLiteral("Name"), QStringLiteral("only")}});
    QCOMPARE(ta.recordCount(), 1);
    QCOMPARE(tb.recordCount(), 2);
    a.commit();
    QCOMPARE(counts(), QList<qint64>({1, 1}));

    b.startTransaction();
    tb.first();
    tb.deleteRecord();
    appendRow(tb, {{QStringLiteral("Name"), QStringLiteral("p")}});
    appendRow(tb, {{QStringLiteral("Name"), QStringLiteral("q")}});
    b.commit();
    QCOMPARE(counts(), QList<qint64>({2, 2}));
    QCOMPARE(column(ta, QStringLiteral("Name")).size(), 2);

    // A file replaced while the engine runs is counted afresh.
    a.close();
    b.close();
    const QString items = findTableFile(f.path(), QStringLiteral("Items"));
    QTemporaryDir other;
    createDatabase(other.path(), {itemsDef()},
                   {{QStringLiteral("Items"), {}}, {QStringLiteral("Items"), {}}, {QStringLiteral("Items"), {}}});
    QVERIFY(QFile::remove(items));
    QVERIFY(QFile::copy(findTableFile(other.path(), QStringLiteral("Items")), items));
    ta.open();
    QCOMPARE(ta.recordCount(), 3);
}

void TestSessions::openCursorDoesNotBlockCommit()
{
    Folder f;
    Database a(f.engine());
    Database b(f.engine());
    Table ta(&a, QStringLiteral("Items"));
    ta.open();
    ta.first(); // a window showing the table, positioned, holding nothing
    Table tb(&b, QStringLiteral("Items"));
    tb.setTimeout(200);
    tb.open();
    b.setTimeout(200);
    b.startTransaction();
    appendRow(tb, {{QStringLiteral("Name"), QStringLiteral("new")}});
    b.commit(); // would time out if a's cursor held a read lock
    ta.next();
    ta.next();
    QCOMPARE(ta.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("new"));
}

void TestSessions::editReadsAfresh()
{
    TwoSessions two;
    auto &[f, a, b, ta, tb] = two;
    QCOMPARE(ta.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("one"));
    tb.edit();
    tb.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("changed"));
    tb.post();
    ta.edit(); // starts from what is stored now, not from what a read earlier
    QCOMPARE(ta.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("changed"));
    ta.cancel();
    tb.deleteRecord();
    const DbError e = expectError([&] { ta.edit(); });
    QCOMPARE(e.kind(), DbError::Kind::NotFound);
    QCOMPARE(ta.state(), Table::State::Browse);
    ta.refresh();
    QCOMPARE(ta.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("two"));
}

void TestSessions::standingCursorMovesOntoCurrentRecords()
{
    Folder f;
    Database a(f.engine());
    Database b(f.engine());
    Table ta(&a, QStringLiteral("Items"));
    Table tb(&b, QStringLiteral("Items"));
    tb.open();
    appendRow(tb, {{QStringLiteral("Name"), QStringLiteral("three")}});
    ta.open(); // on "one", with the records after it read ahead
    QCOMPARE(ta.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("one"));
    tb.first();
    tb.next();
    tb.edit();
    tb.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("TWO"));
    tb.post();
    tb.next();
    tb.deleteRecord(); // "three"
    // A window left standing, then its user moves on: the record as it is now, and the
    // deleted one is not shown.
    QThread::msleep(700);
    ta.next();
    QCOMPARE(ta.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("TWO"));
    QThread::msleep(700);
    ta.next();
    QVERIFY(ta.eof());
    QCOMPARE(ta.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("TWO"));
    // And backward.
    tb.first();
    tb.edit();
    tb.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("ONE"));
    tb.post();
    QThread::msleep(700);
    ta.prior();
    QCOMPARE(ta.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("ONE"));
}

void TestSessions::nearestKeySearchBringsItsPage()
{
    Folder f;
    CountingFetches engine(f.path());
    Database db(&engine);
    db.open();
    Table t(&db, QStringLiteral("Items"));
    t.setIndexName(QStringLiteral("byName"));
    t.open();
    for (int i = 0; i < 40; ++i)
        appendRow(t, {{QStringLiteral("Name"), QStringLiteral("n%1").arg(i, 2, 10, QChar('0'))}});
    engine.fetches = 0;
    t.setKey();
    t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("n1"));
    t.gotoNearest();
    QStringList seen{t.fieldByName(QStringLiteral("Name")).asString()};
    for (int i = 0; i < 5; ++i) {
        t.next();
        seen << t.fieldByName(QStringLiteral("Name")).asString();
    }
    // One read brought the record found and the ones below it.
    QCOMPARE(seen, QStringList({"n10", "n11", "n12", "n13", "n14", "n15"}));
    QCOMPARE(engine.fetches, 1);
}

void TestSessions::openReadsWhenFirstAsked_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("first"); // empty: no record

    QTest::newRow("records") << QStringList{"b", "a"} << QString() << "b";
    QTest::newRow("empty table") << QStringList{} << QString() << QString();
    QTest::newRow("filter matching none") << QStringList{"b", "a"} << "Name = 'zz'" << QString();
    QTest::newRow("filter matching the second") << QStringList{"b", "a"} << "Name = 'a'" << "a";
}

void TestSessions::openReadsWhenFirstAsked()
{
    QFETCH(QStringList, names);
    QFETCH(QString, filter);
    QFETCH(QString, first);
    CountedItems items(names);
    Table t(items.db.get(), QStringLiteral("Items"));
    t.setFilter(filter);
    t.setFiltered(!filter.isEmpty());
    const bool empty = first.isEmpty();
    // Whichever the first question after the open, the answers are those of a table on its first record.
    for (int probe = 0; probe < 5; ++probe) {
        t.open();
        items.engine->fetches = 0;
        switch (probe) {
        case 0: QCOMPARE(t.eof(), empty); break;
        case 1: QVERIFY(t.bof()); break;
        case 2: QCOMPARE(t.isEmpty(), empty); break;
        case 3: QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), first); break;
        case 4: QCOMPARE(t.bookmark().isValid(), !empty); break;
        }
        QCOMPARE(items.engine->fetches, 1);
        QCOMPARE(t.eof(), empty);
        QVERIFY(t.bof());
        QCOMPARE(t.isEmpty(), empty);
        QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), first);
        QCOMPARE(t.currentRecord().has_value(), !empty);
        QCOMPARE(items.engine->fetches, 1);
        t.close();
    }
    // An open and a close alone read nothing.
    items.engine->fetches = 0;
    t.open();
    t.close();
    QCOMPARE(items.engine->fetches, 0);
}

void TestSessions::searchAfterOpenIsTheOnlyRead_data()
{
    QTest::addColumn<bool>("nearest");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("reads");
    QTest::addColumn<QString>("landed"); // where the cursor stands after

    QTest::newRow("key found") << false << "N17" << true << 1 << "n17";
    QTest::newRow("key not found: stays on the first record") << false << "n175" << false << 1 << "n00";
    QTest::newRow("nearest key") << true << "n175" << true << 1 << "n18";
    QTest::newRow("nearest key past the end: on the last record") << true << "z" << true << 2 << "n39";
}

void TestSessions::searchAfterOpenIsTheOnlyRead()
{
    QFETCH(bool, nearest);
    QFETCH(QString, key);
    QFETCH(bool, found);
    QFETCH(int, reads);
    QFETCH(QString, landed);
    CountedItems items;
    Table t(items.db.get(), QStringLiteral("Items"));
    t.setIndexName(QStringLiteral("byName"));
    t.open();
    t.setKey();
    t.fieldByName(QStringLiteral("Name")).setAsString(key);
    if (nearest)
        t.gotoNearest();
    else
        QCOMPARE(t.gotoKey(), found);
    QCOMPARE(items.engine->fetches, reads);
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), landed);
    QCOMPARE(t.eof(), key == QLatin1String("z"));
    QCOMPARE(t.bof(), !found);
}

void TestSessions::searchesLandInTheRowsReadAhead()
{
    CountedItems items;
    Table t(items.db.get(), QStringLiteral("Items"));
    t.setIndexName(QStringLiteral("byName"));
    t.open();
    for (int i = 0; i < 5; ++i)
        t.next(); // on n05, n00 .. n31 read ahead
    auto search = [&](const QString &key, bool nearest) {
        items.engine->fetches = 0;
        t.setKey();
        t.fieldByName(QStringLiteral("Name")).setAsString(key);
        const bool found = nearest ? (t.gotoNearest(), true) : t.gotoKey();
        return std::make_tuple(found, t.fieldByName(QStringLiteral("Name")).asString(), items.engine->fetches);
    };
    // Inside the stretch read ahead (and not on its first row) the engine is not asked: it would answer the same.
    QCOMPARE(search(QStringLiteral("n10"), false), std::make_tuple(true, QStringLiteral("n10"), 0));
    QCOMPARE(search(QStringLiteral("n205"), true), std::make_tuple(true, QStringLiteral("n21"), 0));
    QCOMPARE(search(QStringLiteral("n105"), false), std::make_tuple(false, QStringLiteral("n21"), 0));
    t.next();
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("n22"));
    // On the stretch's first row or past its last one, it is.
    QCOMPARE(search(QStringLiteral("n00"), false), std::make_tuple(true, QStringLiteral("n00"), 1));
    QCOMPARE(search(QStringLiteral("n35"), true), std::make_tuple(true, QStringLiteral("n35"), 1));
    // A record this session added since is found: the write dropped what was read ahead.
    QCOMPARE(search(QStringLiteral("n36"), false), std::make_tuple(true, QStringLiteral("n36"), 0));
    Table other(items.db.get(), QStringLiteral("Items"));
    other.open();
    appendRow(other, {{QStringLiteral("Name"), QStringLiteral("n365")}});
    QCOMPARE(search(QStringLiteral("n365"), false), std::make_tuple(true, QStringLiteral("n365"), 1));
    // Rows read longer ago than a moment are asked for again.
    QCOMPARE(search(QStringLiteral("n37"), false), std::make_tuple(true, QStringLiteral("n37"), 0));
    QThread::msleep(700);
    QCOMPARE(search(QStringLiteral("n38"), false), std::make_tuple(true, QStringLiteral("n38"), 1));
}

void TestSessions::failedFirstRead_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("staysOpen");

    QTest::newRow("table file gone: closed as a failed open") << int(DbError::Kind::NotFound) << false;
    QTest::newRow("table file damaged: closed as a failed open") << int(DbError::Kind::Io) << false;
    QTest::newRow("a writer held the table too long: stays open") << int(DbError::Kind::Timeout) << true;
}

void TestSessions::failedFirstRead()
{
    QFETCH(int, kind);
    QFETCH(bool, staysOpen);
    CountedItems items;
    Table t(items.db.get(), QStringLiteral("Items"));
    t.setIndexName(QStringLiteral("byName"));
    items.engine->failing = DbError::Kind(kind);
    t.open();
    QCOMPARE(int(expectError([&] { t.eof(); }).kind()), kind);
    QCOMPARE(t.isOpen(), staysOpen);
    // A search as the first read fails the same way.
    t.open();
    t.setKey();
    t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("n10"));
    QCOMPARE(int(expectError([&] { t.gotoKey(); }).kind()), kind);
    QCOMPARE(t.isOpen(), staysOpen);
    items.engine->failing.reset();
    t.open();
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("n00"));
    // Once a read has succeeded, a failing one leaves the table open whatever its kind.
    items.engine->failing = DbError::Kind(kind);
    QCOMPARE(int(expectError([&] { t.last(); }).kind()), kind);
    QVERIFY(t.isOpen());
}

void TestSessions::fieldNamesFollowEachDefinition()
{
    // Two folders with a table of one name and other fields: every handle finds the fields of its own table,
    // whichever was opened before and however often.
    TableDef other = itemsDef();
    std::reverse(other.fields.begin(), other.fields.end());
    const QString firstName = QStringLiteral("first");
    const QString secondName = QStringLiteral("second");
    qvn::test::DataFolder first({itemsDef()}, {{QStringLiteral("Items"), {{QStringLiteral("Name"), firstName}}}});
    qvn::test::DataFolder second({other}, {{QStringLiteral("Items"), {{QStringLiteral("Name"), secondName}}}});
    Database a(first.engine());
    Database b(second.engine());
    for (int round = 0; round < 2; ++round) {
        for (Database *db : {&a, &b}) {
            Table t(db, QStringLiteral("Items"));
            t.open();
            const bool isFirst = db == &a;
            QCOMPARE(t.fieldByName(QStringLiteral("name")).position(), isFirst ? 1 : 2);
            QCOMPARE(t.fieldByName(QStringLiteral("NOTE")).position(), isFirst ? 3 : 0);
            QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), isFirst ? firstName : secondName);
        }
    }
}

void TestSessions::transactionStartsFromWhatIsStored()
{
    Folder f;
    Database a(f.engine());
    Database b(f.engine());
    Table ta(&a, QStringLiteral("Items"));
    Table tb(&b, QStringLiteral("Items"));
    ta.open();
    QCOMPARE(ta.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("one")); // "two" read ahead
    tb.open();
    tb.next();
    tb.edit();
    tb.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("TWO"));
    tb.post();
    a.startTransaction();
    ta.next();
    QCOMPARE(ta.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("TWO"));
    a.commit();
}

void TestSessions::lockRefusedAndReleased()
{
    TwoSessions two;
    auto &[f, a, b, ta, tb] = two;
    ta.edit();
    ta.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("mine"));

    const DbError e = expectError([&] { tb.edit(); });
    QCOMPARE(e.kind(), DbError::Kind::Locked);
    QVERIFY(e.message().contains(QStringLiteral("Items")));
    QCOMPARE(tb.state(), Table::State::Browse);
    QCOMPARE(expectError([&] { tb.deleteRecord(); }).kind(), DbError::Kind::Locked);
    QCOMPARE(expectError([&] { tb.emptyTable(); }).kind(), DbError::Kind::Locked);
    // Another record is free.
    tb.next();
    tb.edit();
    tb.cancel();
    tb.first();

    ta.post(); // post ends the lock
    tb.edit();
    QCOMPARE(tb.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("mine"));
    QCOMPARE(expectError([&] { ta.edit(); }).kind(), DbError::Kind::Locked);
    tb.cancel(); // and so does cancel
    ta.edit();
    ta.cancel();
    // A second handle of the same session is not locked out.
    Table ta2(&a, QStringLiteral("Items"));
    ta2.open();
    ta.edit();
    ta2.edit();
    ta2.cancel();
    ta.cancel();
}

void TestSessions::locksEndWithSession()
{
    Folder f;
    Database b(f.engine());
    Table tb(&b, QStringLiteral("Items"));
    tb.open();
    {
        Database a(f.engine());
        Table ta(&a, QStringLiteral("Items"));
        ta.open();
        ta.edit();
        QCOMPARE(expectError([&] { tb.edit(); }).kind(), DbError::Kind::Locked);
        a.close(); // the session ends with the record still being edited
        QVERIFY(!ta.isOpen());
        tb.edit();
        tb.cancel();
        a.open();
        ta.open();
        ta.edit();
        // The session object goes away without cancel or close.
    }
    tb.edit();
    tb.cancel();
}

void TestSessions::writeLostBeforeItsPost_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addColumn<bool>("heardByPost"); // else another request of the session hears of the cut first
    QTest::newRow("edit, heard by another request") << false << false;
    QTest::newRow("edit, heard by its post") << false << true;
    QTest::newRow("insert, heard by another request") << true << false;
    QTest::newRow("insert, heard by its post") << true << true;
}

// The link breaks after the last field of a write is set and before its post. The write went with its session (an
// edit's lock too), so the post fails as the link did, never quietly storing nothing, and the table writes again
// once it starts anew.
void TestSessions::writeLostBeforeItsPost()
{
    QFETCH(bool, insert);
    QFETCH(bool, heardByPost);
    Folder f;
    qvn::test::CountingEngine engine(f.path());
    Database a(&engine);
    Table items(&a, QStringLiteral("Items"));
    Table other(&a, QStringLiteral("Items"));
    items.open();
    other.open();
    insert ? items.append() : items.edit();
    items.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("changed"));
    engine.cutLinks();
    if (!heardByPost)
        other.recordCount();
    const DbError e = expectError([&] { items.post(); });
    QCOMPARE(e.kind(), DbError::Kind::Connection);
    QVERIFY2(e.message().contains(QStringLiteral("was lost while a record of table Items was being edited")),
             qPrintable(e.message()));
    QCOMPARE(items.state(), Table::State::Browse);
    Database b(&engine);
    Table stored(&b, QStringLiteral("Items"));
    stored.open();
    QCOMPARE(column(stored, QStringLiteral("Name")), (QStringList{"one", "two"}));
    // Nothing of the old session stands in the way: the record is free and the table writes.
    items.first();
    items.edit();
    items.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("again"));
    items.post();
    stored.refresh();
    QCOMPARE(column(stored, QStringLiteral("Name")), (QStringList{"again", "two"}));
}

void TestSessions::enginesOfOneProcessShareTheFolder()
{
    Folder f;
    // A second engine of the process on the folder shares the first one's hold on the files and
    // its record locks.
    LocalEngine second(f.path());
    Database a(f.engine());
    Database b(&second);
    Table ta(&a, QStringLiteral("Items"));
    Table tb(&b, QStringLiteral("Items"));
    ta.open();
    tb.open();
    ta.edit();
    QCOMPARE(expectError([&] { tb.edit(); }).kind(), DbError::Kind::Locked);
    ta.cancel();
    tb.edit();
    tb.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("by the second"));
    tb.post();
    ta.refresh();
    QCOMPARE(ta.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("by the second"));
}

void TestSessions::writerWaitsThenTimesOut()
{
    Folder f;
    Database a(f.engine());
    Database b(f.engine());
    Table ta(&a, QStringLiteral("Items"));
    Table tb(&b, QStringLiteral("Items"));
    ta.open();
    tb.setTimeout(300);
    tb.open();
    a.startTransaction();
    appendRow(ta, {{QStringLiteral("Name"), QStringLiteral("a's")}});

    tb.append();
    tb.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("b's"));
    const DbError e = expectError([&] { tb.post(); });
    QCOMPARE(e.kind(), DbError::Kind::Timeout);
    QVERIFY(e.message().contains(QStringLiteral("Items")));
    QVERIFY(e.message().contains(QStringLiteral("300")));
    QCOMPARE(tb.state(), Table::State::Insert);
    // A transaction of b touching the table waits and fails the same way, and rolls back.
    tb.cancel();
    b.startTransaction();
    QCOMPARE(expectError([&] { tb.first(); }).kind(), DbError::Kind::Timeout);
    b.rollback();
    a.commit();
    tb.append();
    tb.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("b's"));
    tb.post();
    QCOMPARE(column(tb, QStringLiteral("Name")), QStringList({"one", "two", "a's", "b's"}));
}

void TestSessions::writerWaitsForCommit()
{
    Folder f;
    Database a(f.engine());
    Table ta(&a, QStringLiteral("Items"));
    ta.open();
    a.startTransaction();
    appendRow(ta, {{QStringLiteral("Name"), QStringLiteral("first")}});

    std::atomic<bool> started{false};
    QString error;
    std::thread writer([&] {
        try {
            Database b(f.engine());
            Table tb(&b, QStringLiteral("Items"));
            tb.setTimeout(20000);
            tb.open();
            b.startTransaction();
            started = true;
            tb.last(); // waits here for a's write lock
            appendRow(tb, {{QStringLiteral("Name"),
                            tb.fieldByName(QStringLiteral("Name")).asString() + QStringLiteral(" then second")}});
            b.commit();
        } catch (const DbError &e) {
            error = e.message();
        }
    });
    while (!started)
        QThread::msleep(5);
    QThread::msleep(100);
    a.commit();
    writer.join();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // b read inside its transaction only after a's commit, so it saw a's record.
    QCOMPARE(column(ta, QStringLiteral("Name")), QStringList({"one", "two", "first", "first then second"}));
}

void TestSessions::writersQueueFirstComeFirstServed()
{
    Folder f;
    Database a(f.engine());
    Table ta(&a, QStringLiteral("Items"));
    ta.open();
    a.startTransaction();
    appendRow(ta, {{QStringLiteral("Name"), QStringLiteral("a")}});

    // b, c and d ask for the table one after the other while a writes it.
    const QStringList names{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    QStringList errors(names.size());
    std::vector<std::thread> writers;
    for (qsizetype i = 0; i < names.size(); ++i) {
        writers.emplace_back([&, i] {
            try {
                Database db(f.engine());
                Table t(&db, QStringLiteral("Items"));
                t.setTimeout(20000);
                t.open();
                appendRow(t, {{QStringLiteral("Name"), names[i]}});
            } catch (const DbError &e) {
                errors[i] = e.message();
            }
        });
        QVERIFY(writersWaiting(f.path(), int(i) + 1));
    }
    a.commit();
    for (std::thread &t : writers)
        t.join();
    QCOMPARE(errors, QStringList(names.size()));
    QCOMPARE(column(ta, QStringLiteral("Name")), QStringList({"one", "two", "a", "b", "c", "d"}));
}

void TestSessions::endedTransactionKeepsItsTurnsUntilHandedOn_data()
{
    QTest::addColumn<bool>("byNextTransaction"); // else handed on when asked
    QTest::newRow("handed on when asked") << false;
    QTest::newRow("handed on as its next transaction begins") << true;
}

void TestSessions::endedTransactionKeepsItsTurnsUntilHandedOn()
{
    QFETCH(bool, byNextTransaction);
    const int wait = 20000;
    const QString items = QStringLiteral("Items");
    auto row = [](const char *name) { return QStringList{QString(), QString::fromLatin1(name), QString(), QString()}; };
    Folder f;
    auto a = f.engine()->createSession();
    a->setHandOnAfterReply(true);
    a->openTable(items, wait);
    a->beginTransaction(wait);
    a->insertRecord(items, row("first"), wait);
    a->commitTransaction(wait);
    QVERIFY(a->holdsTurnsToHandOn());

    std::atomic<bool> done{false};
    QString error;
    std::thread writer([&] {
        try {
            auto b = f.engine()->createSession();
            b->openTable(items, wait);
            b->beginTransaction(wait);
            b->insertRecord(items, row("second"), wait);
            b->commitTransaction(wait);
        } catch (const DbError &e) {
            error = e.message();
        }
        done = true;
    });
    QVERIFY(writersWaiting(f.path(), 1));
    // Only the turn is kept: the commit is done and can be read.
    auto reader = f.engine()->createSession();
    reader->openTable(items, wait);
    QCOMPARE(reader->count(items, {}, 0, wait), qint64(3));
    QThread::msleep(50);
    QVERIFY(!done);

    if (byNextTransaction)
        a->beginTransaction(wait);
    else
        a->handOnTables();
    QVERIFY(!a->holdsTurnsToHandOn());
    writer.join();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(reader->count(items, {}, 0, wait), qint64(4));
    if (byNextTransaction) {
        // The new transaction takes the turn after the writer that waited.
        a->insertRecord(items, row("third"), wait);
        a->commitTransaction(wait);
        QCOMPARE(reader->count(items, {}, 0, wait), qint64(5));
    }
}

void TestSessions::oppositeOrderDoesNotDeadlock()
{
    Folder f;
    Database a(f.engine());
    Database b(f.engine());
    Table itemsA(&a, QStringLiteral("Items"));
    Table prodsA(&a, QStringLiteral("Prods"));
    Table itemsB(&b, QStringLiteral("Items"));
    Table prodsB(&b, QStringLiteral("Prods"));
    for (Table *t : {&itemsA, &prodsA, &itemsB, &prodsB}) {
        t->setTimeout(20000);
        t->open();
    }
    a.setTimeout(20000);
    b.setTimeout(20000);
    a.startTransaction();
    appendRow(itemsA, {{QStringLiteral("Name"), QStringLiteral("by a")}});
    b.startTransaction();
    appendRow(prodsB, {{QStringLiteral("ProdCode"), QStringLiteral("B1")}});

    // a goes on to the table b holds and waits; b going on to the one a holds would close the
    // circle, so b is told at once and rolls back, and a goes on.
    QString errorA;
    std::thread other([&] {
        try {
            appendRow(prodsA, {{QStringLiteral("ProdCode"), QStringLiteral("A1")}});
            a.commit();
        } catch (const DbError &e) {
            errorA = e.message();
        }
    });
    QVERIFY(writersWaiting(f.path(), 1));
    const DbError e = expectError([&] { appendRow(itemsB, {{QStringLiteral("Name"), QStringLiteral("by b")}}); });
    QCOMPARE(e.kind(), DbError::Kind::Timeout);
    QVERIFY2(e.message().contains(QStringLiteral("wait for each other")), qPrintable(e.message()));
    itemsB.cancel();
    b.rollback();
    other.join();
    QVERIFY2(errorA.isEmpty(), qPrintable(errorA));
    QCOMPARE(column(itemsB, QStringLiteral("Name")), QStringList({"one", "two", "by a"}));
    QCOMPARE(column(prodsB, QStringLiteral("ProdCode")), QStringList({"A1"}));
}

void TestSessions::concurrentCounterDraws()
{
    Folder f;
    constexpr int kThreads = 6;
    constexpr int kDraws = 25;
    QList<QStringList> drawn(kThreads);
    QStringList errors(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            try {
                Database db(f.engine());
                Table t(&db, QStringLiteral("Counter"));
                t.setTimeout(30000);
                t.open();
                for (int n = 0; n < kDraws; ++n)
                    drawn[i] << t.drawCounter();
            } catch (const DbError &e) {
                errors[i] = e.message();
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    QSet<QString> all;
    for (int i = 0; i < kThreads; ++i) {
        QVERIFY2(errors[i].isEmpty(), qPrintable(errors[i]));
        for (const QString &n : drawn[i])
            all.insert(n);
    }
    QCOMPARE(all.size(), kThreads * kDraws);
    QSet<QString> expected;
    for (int n = 1001; n <= 1000 + kThreads * kDraws; ++n)
        expected.insert(QString::number(n));
    QCOMPARE(all, expected);
}

void TestSessions::killedTransaction_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("committed");
    QTest::addColumn<bool>("midCommit"); // the kill left a half-written commit behind
    QTest::newRow("normal commit") << "commit" << true << false;
    QTest::newRow("killed before commit") << "hold" << false << false;
    QTest::newRow("killed with one file written") << "kill-second-file" << false << true;
    QTest::newRow("killed just before the commit point") << "kill-before-super-delete" << false << true;
    QTest::newRow("killed just after the commit point") << "kill-after-super-delete" << true << true;
}

void TestSessions::killedTransaction()
{
    QFETCH(QString, mode);
    QFETCH(bool, committed);
    QFETCH(bool, midCommit);
    const qvn::test::DataFolder dir(companySchema(), twentyProducts());

    QProcess child;
    child.start(helperPath(), {dir.path(), mode});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    if (mode == QLatin1String("hold")) {
        QVERIFY(child.waitForReadyRead(60000));
        QCOMPARE(child.readAll().trimmed(), QByteArray("READY"));
        child.kill();
    }
    QVERIFY(child.waitForFinished(60000));
    if (mode == QLatin1String("commit")) {
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    } else {
        QVERIFY2(child.exitStatus() == QProcess::CrashExit, child.readAllStandardError().constData());
    }

    if (midCommit) {
        // The kill hit inside the commit: journals of the table files are still there.
        QStringList journals;
        QDirIterator it(dir.path(), {QStringLiteral("*-journal")}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            journals << it.next();
        QVERIFY2(!journals.isEmpty(), "no journal left behind: the kill point was not inside the commit");
    }

    LocalEngine engine(dir.path());
    QCOMPARE(commitRecords(dir.path()), QStringList());
    // Starting the engine settled what the dead process left behind: a reader that may not
    // write (so could not roll anything back itself) already finds consistent files.
    auto countReadOnly = [&](const char *file, const char *table) -> qint64 {
        sqlite3 *raw = nullptr;
        qint64 n = -1;
        if (sqlite3_open_v2(QDir(dir.path()).filePath(QString::fromLatin1(file)).toUtf8().constData(), &raw,
                            SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            detail::registerCollation(raw);
            sqlite3_stmt *st = nullptr;
            const QByteArray sql = QByteArray("SELECT count(*) FROM ") + table;
            if (sqlite3_prepare_v2(raw, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                n = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close_v2(raw);
        return n;
    };
    QCOMPARE(countReadOnly("Invs.FF2", "Invs"), committed ? 1 : 0);
    QCOMPARE(countReadOnly("idetail.FF2", "idetail"), committed ? 99 : 0);
    Database db(&engine);
    Table inv(&db, QStringLiteral("Invs"));
    Table lines(&db, QStringLiteral("idetail"));
    Table prod(&db, QStringLiteral("Products"));
    inv.open();
    lines.open();
    prod.open();
    QCOMPARE(inv.recordCount(), committed ? 1 : 0);
    QCOMPARE(lines.recordCount(), committed ? 99 : 0);
    const QStringList onHand = column(prod, QStringLiteral("ProdOnHand"));
    QCOMPARE(onHand, QStringList(20, committed ? QStringLiteral("90") : QStringLiteral("100")));
    if (committed) {
        QCOMPARE(inv.fieldByName(QStringLiteral("IvNum")).asString(), QStringLiteral("A1001"));
        lines.last();
        QCOMPARE(lines.fieldByName(QStringLiteral("Dtllineno")).asString(), QStringLiteral("A100199"));
    }
    // Every file is sound and writable again.
    db.startTransaction();
    appendRow(inv, {{QStringLiteral("IvNum"), QStringLiteral("A1002")}});
    prod.first();
    prod.edit();
    prod.fieldByName(QStringLiteral("ProdOnHand")).setAsString(QStringLiteral("1"));
    prod.post();
    db.commit();
    QCOMPARE(inv.recordCount(), committed ? 2 : 1);
}

void TestSessions::commitRecordNotWhereItSays_data()
{
    QTest::addColumn<bool>("moveFolder"); // else the .qvnsys folder goes
    QTest::newRow("data folder moved") << true;
    QTest::newRow(".qvnsys removed") << false;
}

void TestSessions::commitRecordNotWhereItSays()
{
    QFETCH(bool, moveFolder);
    const qvn::test::DataFolder dir(companySchema(), twentyProducts());
    const QString where = QDir(dir.path()).canonicalPath();
    QVERIFY(runHelper(where, QStringLiteral("kill-before-super-delete")));
    QCOMPARE(commitRecords(where).size(), 1);
    const QString record = where + QStringLiteral("/.qvnsys/") + commitRecords(where).first();

    const QString moved = where + QStringLiteral("-moved");
    const QString aside = where + QStringLiteral("/qvnsys-aside");
    QVERIFY(moveFolder ? QDir().rename(where, moved) : QDir().rename(where + QStringLiteral("/.qvnsys"), aside));
    const QString now = moveFolder ? moved : where;
    const QStringList journals = QDir(now).entryList({QStringLiteral("*-journal")}, QDir::Files);
    QVERIFY(!journals.isEmpty());
    try {
        LocalEngine engine(now);
        QFAIL("the folder was opened without its commit record");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::Io);
        QVERIFY2(e.message().contains(record), qPrintable(e.message()));
        QCOMPARE(e.name(), record);
    }
    // Nothing was settled: the journals wait for the record.
    QCOMPARE(QDir(now).entryList({QStringLiteral("*-journal")}, QDir::Files), journals);

    // Back where it was, the cut-off commit is rolled back.
    QVERIFY(moveFolder ? QDir().rename(moved, where) : QDir().rename(aside, where + QStringLiteral("/.qvnsys")));
    LocalEngine engine(where);
    Database db(&engine);
    Table inv(&db, QStringLiteral("Invs"));
    inv.open();
    QCOMPARE(inv.recordCount(), 0);
    QCOMPARE(QDir(where).entryList({QStringLiteral("*-journal")}, QDir::Files), QStringList());
}

void TestSessions::unusedCommitRecordsRemovedAtStart()
{
    Folder f;
    const QDir system(f.path() + QStringLiteral("/.qvnsys"));
    QVERIFY(system.mkpath(QStringLiteral(".")));
    // Records a process killed before any journal named them, or a failed commit, left behind;
    // and a file that is no commit record.
    for (const char *name : {"commit.db-mj1A2B3C9D4", "commit.db-mj0F0F0F900", "notes.txt"}) {
        QFile file(system.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QCOMPARE(commitRecords(f.path()).size(), 2);
    f.engine();
    QCOMPARE(commitRecords(f.path()), QStringList());
    QVERIFY(QFile::exists(system.filePath(QStringLiteral("notes.txt"))));
}

void TestSessions::commitIdsPastTheirAgeRemoved()
{
    Folder f;
    Database db(f.engine());
    Table items(&db, QStringLiteral("Items"));
    items.open();
    // Ids a week and a day old and six days old, as commits of the week before left them.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    {
        sqlite3 *raw = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(f.path() + QStringLiteral("/.qvnsys/commit.db")).constData(), &raw),
                 SQLITE_OK);
        const QByteArray sql = QStringLiteral("INSERT INTO qvn_commit_ids(id, stamp) VALUES('old', %1), ('recent', %2)")
                                   .arg(now - 8 * 24 * 3600)
                                   .arg(now - 6 * 24 * 3600)
                                   .toUtf8();
        QCOMPARE(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    db.startTransaction();
    appendRow(items, {{QStringLiteral("Name"), QStringLiteral("three")}});
    db.commit();
    QCOMPARE(db.session().transactionCommitted(QStringLiteral("old"), 1000), std::optional<bool>(false));
    QCOMPARE(db.session().transactionCommitted(QStringLiteral("recent"), 1000), std::optional<bool>(true));
}

QTEST_GUILESS_MAIN(TestSessions)
#include "tst_sessions.moc"
