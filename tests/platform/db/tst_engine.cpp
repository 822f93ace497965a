// One session against the in-process engine: order, key search, bookmarks, filters, writes,
// names, files, counters, new databases, pack and re-index.

#include "TestDefs.h"

#include "platform/db/Collation.h"
#include "platform/db/CompanyDatabase.h"
#include "platform/db/Counter.h"
#include "platform/db/Filter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <memory>

using namespace qvn::db;
using namespace qvn::db::test;

namespace {

// A fresh temporary data folder built from the given definitions and initial records, with one
// engine over it and one opened session. Members are destroyed in reverse order: session, then
// engine, then folder. The default gives Items, Prods, Lines and Counter, with Counter seeded at
// "1000".
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<LocalEngine> engine;
    std::unique_ptr<Database> db;

    explicit Fixture(const QList<TableDef> &defs = {itemsDef(), prodsDef(), linesDef(), counterDef()},
                     const QList<NewRecord> &records = {{QStringLiteral("Counter"), {{QStringLiteral("nxtnum"), QStringLiteral("1000")}}}})
    {
        createDatabase(dir.path(), defs, records);
        engine = std::make_unique<LocalEngine>(dir.path());
        db = std::make_unique<Database>(engine.get());
        db->open();
    }
};

} // namespace

// Each test builds its own folder, so tests share no state and may run in any order. Each _data
// slot supplies the rows of the slot with the same name.
class TestEngine : public QObject {
    Q_OBJECT
private slots:
    void collationOrder();
    void compareKeyTextMatchesUtf8_data();
    void compareKeyTextMatchesUtf8();
    void equalKeysKeepInsertionOrderAcrossBatches();
    void multiFieldIndexOrder();
    void gotoKeyLandsOnFirstInserted();
    void gotoNearest();
    void trimmedUniqueIndex();
    void eofBofRules();
    void bookmarks();
    void indexSwitchKeepsCurrentRecord();
    void indexNamesAreCanonical();
    void postAndDeletePositions();
    void editMovesRecordInIndex();
    void widthsAreCut();
    void badNames();
    void requiredField();
    void filters_data();
    void filters();
    void filterValuesStayLiterals();
    void badFilters_data();
    void badFilters();
    void filterTimeout();
    void transactionSeesOwnWrites();
    void handlesOfOneSessionSeeEachOthersWrites();
    void counterArithmetic_data();
    void counterArithmetic();
    void counterDraws();
    void missingAndDamagedFiles();
    void createDatabaseRefusals();
    void folderNameWithSpecialCharacters();
    void companyDatabase();
    void packAndReindex();
    void manyTables();
    void clientCount();
    void emptyTable();
    void rowValues_data();
    void rowValues();
    void replacedTableFileIsSeen();
};

// Expects, under byName: the empty key first, then blanks, punctuation, digits and letters. Case
// is folded, with equal keys kept in insertion order ("A" before "a"). Accented letters come after
// every unaccented one ("z1" before "É").
void TestEngine::collationOrder()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    // Inserted scrambled; "a" after "A" and "é" after "É" so equal keys show insertion order.
    const QStringList inserted = {QStringLiteral("b"), QStringLiteral("9"), QStringLiteral("A"),
                                  QStringLiteral(" "), QStringLiteral("É"), QStringLiteral("AB"),
                                  QStringLiteral("-"), QStringLiteral(""), QStringLiteral("a"),
                                  QStringLiteral("!"), QStringLiteral("é"), QStringLiteral("Z"),
                                  QStringLiteral("0"), QStringLiteral("."), QStringLiteral("z1")};
    for (const QString &k : inserted)
        appendRow(t, {{QStringLiteral("Name"), k}});
    t.setIndexName(QStringLiteral("byName"));
    const QStringList expected = {QStringLiteral(""), QStringLiteral(" "), QStringLiteral("!"),
                                  QStringLiteral("-"), QStringLiteral("."), QStringLiteral("0"),
                                  QStringLiteral("9"), QStringLiteral("A"), QStringLiteral("a"),
                                  QStringLiteral("AB"), QStringLiteral("b"), QStringLiteral("Z"),
                                  QStringLiteral("z1"), QStringLiteral("É"), QStringLiteral("é")};
    // The forward walk must give the expected order exactly. The backward walk from last() with
    // prior() must give its reverse.
    QCOMPARE(column(t, QStringLiteral("Name")), expected);
    QStringList backward = expected;
    std::reverse(backward.begin(), backward.end());
    QCOMPARE(column(t, QStringLiteral("Name"), false), backward);
    // Index 0 is the insertion order.
    t.setIndexNumber(0);
    QCOMPARE(column(t, QStringLiteral("Name")), inserted);
}

// Each row gives two texts and the sign their key comparison must have. -1 means the first sorts
// earlier and 0 means the keys are equal.
void TestEngine::compareKeyTextMatchesUtf8_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    QTest::newRow("empty first") << "" << " " << -1;
    QTest::newRow("blank before punctuation") << " " << "!" << -1;
    QTest::newRow("punctuation before digits") << "/" << "0" << -1;
    QTest::newRow("digits before letters") << "9" << "A" << -1;
    QTest::newRow("case folded") << "abc" << "ABC" << 0;
    QTest::newRow("accent folded") << "àé" << "ÀÉ" << 0;
    QTest::newRow("prefix first") << "AB" << "abc" << -1;
    QTest::newRow("accent after ascii") << "Z" << "é" << -1;
    // A character outside the basic plane against one inside it. The expected 1 must hold for both
    // the QString and the UTF-8 comparison.
    QTest::newRow("beyond the basic plane") << QString::fromUtf8("\xF0\x9F\x98\x80") << QString::fromUtf8("\xEF\xBF\xBD") << 1;
}

void TestEngine::compareKeyTextMatchesUtf8()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    // Reduces any negative or positive result to -1 or 1, because only the sign of the comparison
    // is promised.
    auto sgn = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    const QByteArray ua = a.toUtf8();
    const QByteArray ub = b.toUtf8();
    QCOMPARE(sgn(compareKeyText(a, b)), sign);
    // The UTF-8 form takes byte counts, not character counts. Both forms must agree on every row.
    QCOMPARE(sgn(compareKeyUtf8(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()))), sign);
    // Swapping the arguments must flip the sign; for equal rows, -0 is still 0.
    QCOMPARE(sgn(compareKeyText(b, a)), -sign);
}

// i % 7 gives seven keys, alternating between upper and lower case: i = 3 gives "key3" and i = 4
// gives "KEY4". Each key group holds about 43 records.
void TestEngine::equalKeysKeepInsertionOrderAcrossBatches()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    // 300 records, 7 keys in mixed case: every key group spans several fetch batches.
    struct Rec { QString name; QString code; };
    QList<Rec> recs;
    fx.db->startTransaction();
    for (int i = 0; i < 300; ++i) {
        const QString name = (i % 2 ? QStringLiteral("key%1") : QStringLiteral("KEY%1")).arg(i % 7);
        const QString code = QString::number(i);
        appendRow(t, {{QStringLiteral("Name"), name}, {QStringLiteral("Code"), code}});
        recs.append({name, code});
    }
    fx.db->commit();
    // stable_sort with the engine's own comparison keeps insertion order among equal keys. That is
    // the order byName must reproduce, read here as the sequence of codes.
    std::stable_sort(recs.begin(), recs.end(),
                     [](const Rec &x, const Rec &y) { return compareKeyText(x.name, y.name) < 0; });
    QStringList expected;
    for (const Rec &r : recs)
        expected << r.code;
    t.setIndexName(QStringLiteral("byName"));
    QCOMPARE(column(t, QStringLiteral("Code")), expected);
    std::reverse(expected.begin(), expected.end());
    QCOMPARE(column(t, QStringLiteral("Code"), false), expected);

    // Turning round in the middle of a group walks back over exactly what was passed.
    t.first();
    for (int i = 0; i < 100; ++i)
        t.next();
    const QString at100 = t.fieldByName(QStringLiteral("Code")).asString();
    for (int i = 0; i < 60; ++i)
        t.prior();
    for (int i = 0; i < 60; ++i)
        t.next();
    QCOMPARE(t.fieldByName(QStringLiteral("Code")).asString(), at100);
}

// byCodeKind compares Code, then Kind, both case-folded. The codes fold to b, a, b, a, b. Among
// the "a" rows, "" sorts before "P", giving 4 then 2. Among the "b" rows, "L" and "l" are equal
// and keep insertion order, giving 3 then 5, and "P" comes last with 1.
void TestEngine::multiFieldIndexOrder()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    appendRow(t, {{QStringLiteral("Code"), QStringLiteral("b")}, {QStringLiteral("Kind"), QStringLiteral("P")}, {QStringLiteral("Name"), QStringLiteral("1")}});
    appendRow(t, {{QStringLiteral("Code"), QStringLiteral("A")}, {QStringLiteral("Kind"), QStringLiteral("P")}, {QStringLiteral("Name"), QStringLiteral("2")}});
    appendRow(t, {{QStringLiteral("Code"), QStringLiteral("B")}, {QStringLiteral("Kind"), QStringLiteral("L")}, {QStringLiteral("Name"), QStringLiteral("3")}});
    appendRow(t, {{QStringLiteral("Code"), QStringLiteral("a")}, {QStringLiteral("Kind"), QStringLiteral("")}, {QStringLiteral("Name"), QStringLiteral("4")}});
    appendRow(t, {{QStringLiteral("Code"), QStringLiteral("B")}, {QStringLiteral("Kind"), QStringLiteral("l")}, {QStringLiteral("Name"), QStringLiteral("5")}});
    t.setIndexName(QStringLiteral("byCodeKind"));
    QCOMPARE(column(t, QStringLiteral("Name")), QStringList({"4", "2", "3", "5", "1"}));
    QCOMPARE(column(t, QStringLiteral("Name"), false), QStringList({"1", "5", "3", "2", "4"}));

    // Nearest key over all three key fields: ("b", ".") lands on the first "B" row.
    t.setKey();
    t.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("b"));
    t.fieldByName(QStringLiteral("Kind")).setAsString(QStringLiteral("."));
    t.gotoNearest();
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("3"));
    // ("B", "p") folds to the same key as ("b", "P"), so the exact search finds row 1.
    t.setKey();
    t.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("B"));
    t.fieldByName(QStringLiteral("Kind")).setAsString(QStringLiteral("p"));
    QVERIFY(t.gotoKey());
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("1"));
}

// Three codes fold to "i100". gotoKey must land on the first inserted of them even when starting
// from last(). next() then walks the others in insertion order, and the longer "I1000" sorts after
// them.
void TestEngine::gotoKeyLandsOnFirstInserted()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    appendRow(t, {{QStringLiteral("Code"), QStringLiteral("X9")}, {QStringLiteral("Name"), QStringLiteral("other")}});
    appendRow(t, {{QStringLiteral("Code"), QStringLiteral("I100")}, {QStringLiteral("Name"), QStringLiteral("invoice")}});
    appendRow(t, {{QStringLiteral("Code"), QStringLiteral("i100")}, {QStringLiteral("Name"), QStringLiteral("payment 1")}});
    appendRow(t, {{QStringLiteral("Code"), QStringLiteral("I100")}, {QStringLiteral("Name"), QStringLiteral("payment 2")}});
    appendRow(t, {{QStringLiteral("Code"), QStringLiteral("I1000")}, {QStringLiteral("Name"), QStringLiteral("longer")}});
    t.setIndexName(QStringLiteral("byCode"));
    t.last();
    t.setKey();
    t.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("i100"));
    QVERIFY(t.gotoKey());
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("invoice"));
    t.next();
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("payment 1"));
    t.next();
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("payment 2"));
    t.next();
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("longer"));

    // Not found: false, and the cursor stays where it was.
    t.setKey();
    t.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("I10"));
    QVERIFY(!t.gotoKey());
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("longer"));
    QCOMPARE(t.state(), Table::State::Browse);
}

// The byCode order here is "", " ", "2023/12/31", "2024/01/05", "2024/03/01". gotoNearest lands on
// the first key not less than the one searched.
void TestEngine::gotoNearest()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    for (const char *c : {"2024/01/05", " ", "2024/03/01", "", "2023/12/31"})
        appendRow(t, {{QStringLiteral("Code"), QString::fromLatin1(c)}, {QStringLiteral("Name"), QString::fromLatin1(c)}});
    t.setIndexName(QStringLiteral("byCode"));
    auto nearest = [&](const QString &key) {
        t.setKey();
        t.fieldByName(QStringLiteral("Code")).setAsString(key);
        t.gotoNearest();
        return t.fieldByName(QStringLiteral("Name")).asString();
    };
    QCOMPARE(nearest(QStringLiteral("2024/01/01")), QStringLiteral("2024/01/05"));
    QCOMPARE(nearest(QStringLiteral("2024/01/05")), QStringLiteral("2024/01/05"));
    QVERIFY(!t.eof());
    // Open items ("" and " ") come before every date.
    QCOMPARE(nearest(QStringLiteral("")), QStringLiteral(""));
    // "0" sorts after both blank keys and before "2", so it lands on the earliest date.
    QCOMPARE(nearest(QStringLiteral("0")), QStringLiteral("2023/12/31"));
    // Past every key: on the last record, at the end.
    QCOMPARE(nearest(QStringLiteral("9999")), QStringLiteral("2024/03/01"));
    // A search past every key leaves the last record current and reports eof, as last() does in
    // eofBofRules.
    QVERIFY(t.eof());
}

// PCode is unique and ignores both case and surrounding blanks, so "AB  " clashes with the stored
// " ab".
void TestEngine::trimmedUniqueIndex()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Prods"));
    t.open();
    appendRow(t, {{QStringLiteral("ProdCode"), QStringLiteral(" ab")}, {QStringLiteral("OnHand"), QStringLiteral("5")}});
    appendRow(t, {{QStringLiteral("ProdCode"), QStringLiteral("B")}});

    t.append();
    t.fieldByName(QStringLiteral("ProdCode")).setAsString(QStringLiteral("AB  "));
    const DbError dup = expectError([&] { t.post(); });
    QCOMPARE(dup.kind(), DbError::Kind::Duplicate);
    // The duplicate error names both the table and the index.
    QVERIFY(dup.message().contains(QStringLiteral("Prods")));
    QVERIFY(dup.message().contains(QStringLiteral("PCode")));
    QCOMPARE(t.state(), Table::State::Insert); // still editable: fix or cancel
    t.cancel();
    QCOMPARE(t.recordCount(), 2);

    // Index names are matched without regard to case; "pcode" selects PCode.
    t.setIndexName(QStringLiteral("pcode"));
    t.setKey();
    // The search key is trimmed and folded the same way as stored keys, so "Ab " finds " ab".
    t.fieldByName(QStringLiteral("ProdCode")).setAsString(QStringLiteral("Ab "));
    QVERIFY(t.gotoKey());
    QCOMPARE(t.fieldByName(QStringLiteral("ProdCode")).asString(), QStringLiteral(" ab")); // stored as typed
    QCOMPARE(t.fieldByName(QStringLiteral("OnHand")).asString(), QStringLiteral("5"));

    // Changing another record's code onto an existing one is refused too.
    t.setKey();
    t.fieldByName(QStringLiteral("ProdCode")).setAsString(QStringLiteral("b"));
    QVERIFY(t.gotoKey());
    t.edit();
    // "aB" folds to the key of " ab", so editing B onto it is a duplicate as well.
    t.fieldByName(QStringLiteral("ProdCode")).setAsString(QStringLiteral("aB"));
    QCOMPARE(expectError([&] { t.post(); }).kind(), DbError::Kind::Duplicate);
    t.cancel();
    // After the two cancels the order under PCode is unchanged, and both codes keep their typed
    // spelling.
    QCOMPARE(column(t, QStringLiteral("ProdCode")), QStringList({" ab", "B"}));
}

// On an empty table both flags stay set through any move, and fields read as empty text. With a
// single record, first() sets only bof and next() sets only eof. last() also sets eof, and prior()
// from there sets bof, while the record stays current throughout.
void TestEngine::eofBofRules()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    QVERIFY(t.eof() && t.bof() && t.isEmpty());
    t.next();
    t.prior();
    QVERIFY(t.eof() && t.bof());
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QString());

    appendRow(t, {{QStringLiteral("Name"), QStringLiteral("one")}});
    t.first();
    QVERIFY(t.bof() && !t.eof());
    t.next();
    QVERIFY(t.eof() && !t.bof());
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("one"));
    t.last();
    QVERIFY(t.eof() && !t.bof());
    t.prior();
    QVERIFY(t.bof() && !t.eof());
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("one"));
}

// A bookmark taken under insertion order stays valid across an index switch. After jumping to it,
// the neighbours come from the index now selected.
void TestEngine::bookmarks()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    for (const char *n : {"c", "a", "b"})
        appendRow(t, {{QStringLiteral("Name"), QString::fromLatin1(n)}});
    t.first();
    t.next(); // "a" in insertion order
    Bookmark b = t.bookmark();
    QVERIFY(b.isValid());
    t.setIndexName(QStringLiteral("byName"));
    t.last();
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("c"));
    t.gotoBookmark(b);
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("a"));
    t.next(); // neighbours in the selected index
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("b"));

    t.gotoBookmark(b);
    // Once its record is deleted, the bookmark still exists but leads nowhere. Freeing it
    // invalidates it, and going to an invalid bookmark also throws NotFound.
    t.deleteRecord();
    QCOMPARE(expectError([&] { t.gotoBookmark(b); }).kind(), DbError::Kind::NotFound);
    t.freeBookmark(b);
    QVERIFY(!b.isValid());
    QCOMPARE(expectError([&] { t.gotoBookmark(b); }).kind(), DbError::Kind::NotFound);
}

// Under byCode the codes read 1, 2, 3, so first() then next() is on code 2. Switching to byName
// must keep that record: the order there is x(3), y(2), z(1). So next() gives z, and two prior()
// calls give x.
void TestEngine::indexSwitchKeepsCurrentRecord()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    appendRow(t, {{QStringLiteral("Code"), QStringLiteral("3")}, {QStringLiteral("Name"), QStringLiteral("x")}});
    appendRow(t, {{QStringLiteral("Code"), QStringLiteral("1")}, {QStringLiteral("Name"), QStringLiteral("z")}});
    appendRow(t, {{QStringLiteral("Code"), QStringLiteral("2")}, {QStringLiteral("Name"), QStringLiteral("y")}});
    t.setIndexName(QStringLiteral("byCode"));
    t.first();
    t.next(); // code 2, name y
    t.setIndexName(QStringLiteral("byName"));
    QCOMPARE(t.fieldByName(QStringLiteral("Code")).asString(), QStringLiteral("2"));
    t.next();
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("z"));
    t.prior();
    t.prior();
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("x"));

    // The selection survives close and open.
    t.close();
    t.open();
    QCOMPARE(t.indexName(), QStringLiteral("byName"));
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("x"));
}

// Uses the company schema's Invs table. Table and index names given in any case are reported in
// the spelling of the definition, whether the table is open or closed.
void TestEngine::indexNamesAreCanonical()
{
    QTemporaryDir dir;
    createDatabase(dir.path(), companySchema());
    LocalEngine engine(dir.path());
    Database db(&engine);

    Table inv(&db, QStringLiteral("invs"));
    inv.setIndexName(QStringLiteral("INO"));
    inv.open();
    QCOMPARE(inv.tableName(), QStringLiteral("Invs"));
    QCOMPARE(inv.indexName(), QStringLiteral("ino"));
    const QList<QPair<QString, QString>> spellings = {
        {"IDATE", "idate"}, {"Custn", "custn"}, {"iPaid", "ipaid"}, {"ITRAN", "itran"}, {"ikey", "iKey"}};
    for (const auto &[given, canonical] : spellings) {
        inv.setIndexName(given);
        QCOMPARE(inv.indexName(), canonical);
    }
    QCOMPARE(inv.indexName(), QStringLiteral("iKey"));
    // An empty name selects index 0, whose name reads back as empty.
    inv.setIndexName(QString());
    QCOMPARE(inv.indexNumber(), 0);
    QCOMPARE(inv.indexName(), QString());
    // Also while the table is closed, once its definition is known.
    inv.close();
    inv.setIndexName(QStringLiteral("IPAID"));
    QCOMPARE(inv.indexName(), QStringLiteral("ipaid"));
    inv.setIndexName(QStringLiteral("sequential access index"));
    QCOMPARE(inv.indexName(), QStringLiteral("Sequential Access Index"));
    inv.setIndexName(QStringLiteral("Ino"));
    inv.open();
    QCOMPARE(inv.indexName(), QStringLiteral("ino"));
    inv.close();
    // The index choice is kept after close, in its canonical spelling.
    QCOMPARE(inv.indexName(), QStringLiteral("ino"));

    // Design indexes, and selection by position.
    Table cust(&db, QStringLiteral("Customer"));
    cust.open();
    QCOMPARE(cust.indexName(), QStringLiteral("cname"));
    cust.setIndexNumber(1);
    QCOMPARE(cust.indexName(), QStringLiteral("custno"));
    Table terms(&db, QStringLiteral("ITerms"));
    terms.open();
    QCOMPARE(terms.indexName(), QStringLiteral("ts"));
    Table pw(&db, QStringLiteral("pwords"));
    pw.open();
    QCOMPARE(pw.indexName(), QStringLiteral("plog"));
    Table prod(&db, QStringLiteral("Products"));
    prod.open();
    QCOMPARE(prod.indexNumber(), 0);
    prod.setIndexName(QStringLiteral("Pcode"));
    QCOMPARE(prod.indexName(), QStringLiteral("PCode"));
}

// Under byName, a, c, e plus d gives a, c, d, e. After the post the cursor is on d with e next.
// Two prior() calls reach c, and deleting c makes d current.
void TestEngine::postAndDeletePositions()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.setIndexName(QStringLiteral("byName"));
    t.open();
    for (const char *n : {"a", "c", "e"})
        appendRow(t, {{QStringLiteral("Name"), QString::fromLatin1(n)}});
    // After post: on the posted record, its neighbours those of the index.
    appendRow(t, {{QStringLiteral("Name"), QStringLiteral("d")}});
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("d"));
    QVERIFY(!t.eof() && !t.bof());
    t.next();
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("e"));
    t.prior();
    t.prior();
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("c"));

    // Delete in the middle: the next record becomes current.
    t.deleteRecord();
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("d"));
    // Delete the last: the new last record, not at the end.
    t.last();
    // Deleting the last record, e, makes d current without setting eof. The next two deletes
    // remove d, then a, leaving the table empty.
    t.deleteRecord();
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("d"));
    QVERIFY(!t.eof());
    t.deleteRecord();
    t.deleteRecord();
    QVERIFY(t.isEmpty());
    QCOMPARE(t.recordCount(), 0);
    // Deleting on an empty table throws NotFound.
    QCOMPARE(expectError([&] { t.deleteRecord(); }).kind(), DbError::Kind::NotFound);

    // Cancel of an append goes back to where the cursor was.
    appendRow(t, {{QStringLiteral("Name"), QStringLiteral("k")}});
    // Cancelling the append discards "zz" and returns to "k", the record current before append().
    t.append();
    t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("zz"));
    t.cancel();
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("k"));
    QCOMPARE(t.recordCount(), 1);
}

// Under byName a, b, c, d, editing a to "bb" moves it to between b and c. The cursor follows the
// edited record, so next() gives c.
void TestEngine::editMovesRecordInIndex()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.setIndexName(QStringLiteral("byName"));
    t.open();
    for (const char *n : {"a", "b", "c", "d"})
        appendRow(t, {{QStringLiteral("Name"), QString::fromLatin1(n)}});
    t.first();
    t.edit();
    QCOMPARE(t.state(), Table::State::Edit);
    t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("bb"));
    t.post();
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("bb"));
    t.next();
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("c"));
    // Insertion order is not changed by an edit.
    t.setIndexNumber(0);
    QCOMPARE(column(t, QStringLiteral("Name")), QStringList({"bb", "b", "c", "d"}));

    // Moving while editing posts a changed record.
    t.first();
    t.edit();
    t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("A"));
    // next() on a changed record in Edit posts it before moving and leaves Browse. Insertion order
    // keeps the renamed record first.
    t.next();
    QCOMPARE(t.state(), Table::State::Browse);
    QCOMPARE(column(t, QStringLiteral("Name")), QStringList({"A", "b", "c", "d"}));
    // Writing a field while browsing is refused.
    QCOMPARE(expectError([&] { t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("x")); }).kind(),
             DbError::Kind::State);
}

// Values are cut to the field width as soon as they are set, before any post. Note (5): "abcdefgh"
// becomes "abcde". Kind (1): "PQ" becomes "P". Name (20): three accented letters plus 30 x keep 17
// x.
void TestEngine::widthsAreCut()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    t.append();
    t.fieldByName(QStringLiteral("note")).setAsString(QStringLiteral("abcdefgh"));
    QCOMPARE(t.fieldByName(QStringLiteral("Note")).asString(), QStringLiteral("abcde"));
    t.fieldByName(QStringLiteral("Kind")).setAsString(QStringLiteral("PQ"));
    t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("ÄÖÜ") + QString(30, QLatin1Char('x')));
    t.post();
    QCOMPARE(t.fieldByName(QStringLiteral("Note")).asString(), QStringLiteral("abcde"));
    QCOMPARE(t.fieldByName(QStringLiteral("Kind")).asString(), QStringLiteral("P"));
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("ÄÖÜ") + QString(17, QLatin1Char('x')));
    // Characters, not UTF-16 units: five emoji fit a field of five.
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
    t.edit();
    t.fieldByName(QStringLiteral("Note")).setAsString(face.repeated(7));
    t.post();
    // refresh() reads the stored record again, so the cut is checked in storage and not only in
    // the edit buffer.
    t.refresh();
    QCOMPARE(t.fieldByName(QStringLiteral("Note")).asString(), face.repeated(5));
    // A search key is cut like the stored value.
    t.setIndexName(QStringLiteral("byName"));
    t.setKey();
    // The key of 43 characters is cut to 20: "äöü" plus 17 X. That folds equal to the stored Name,
    // so the exact search succeeds.
    t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("äöü") + QString(40, QLatin1Char('X')));
    QVERIFY(t.gotoKey());
}

void TestEngine::badNames()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    appendRow(t, {{QStringLiteral("Name"), QStringLiteral("kept")}});

    // An unknown field name throws BadName, with the table and the name both in the message and in
    // the error's own accessors.
    DbError e = expectError([&] { t.fieldByName(QStringLiteral("Nope")); });
    QCOMPARE(e.kind(), DbError::Kind::BadName);
    QVERIFY(e.message().contains(QStringLiteral("Items")));
    QVERIFY(e.message().contains(QStringLiteral("Nope")));
    QCOMPARE(e.table(), QStringLiteral("Items"));
    QCOMPARE(e.name(), QStringLiteral("Nope"));

    t.setIndexName(QStringLiteral("byName"));
    // A refused index name leaves the earlier choice, byName, in force.
    e = expectError([&] { t.setIndexName(QStringLiteral("byNothing")); });
    QCOMPARE(e.kind(), DbError::Kind::BadName);
    QVERIFY(e.message().contains(QStringLiteral("byNothing")));
    QVERIFY(e.message().contains(QStringLiteral("Items")));
    QCOMPARE(t.indexName(), QStringLiteral("byName"));
    // Items has positions 0 to 3: insertion order plus three defined indexes. Position 4 is
    // refused.
    QCOMPARE(expectError([&] { t.setIndexNumber(4); }).kind(), DbError::Kind::BadName);

    // An unknown index chosen while closed: opening fails and the table stays closed.
    Table u(fx.db.get(), QStringLiteral("Items"));
    u.setIndexName(QStringLiteral("missing"));
    QCOMPARE(expectError([&] { u.open(); }).kind(), DbError::Kind::BadName);
    QVERIFY(!u.isOpen());

    // Key fields only after setKey.
    t.setKey();
    QCOMPARE(expectError([&] { t.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("x")); }).kind(),
             DbError::Kind::BadName);
    t.cancel();

    // Nothing was written by any of it.
    QCOMPARE(t.recordCount(), 1);
    QCOMPARE(column(t, QStringLiteral("Name")), QStringList({"kept"}));

    // Table names are names, not paths.
    Table evil(fx.db.get(), QStringLiteral("../Items"));
    // A name containing a path separator is refused as BadName before any file is looked up.
    QCOMPARE(expectError([&] { evil.open(); }).kind(), DbError::Kind::BadName);
}

// DtlPONum is required in Lines. A post without it throws Required naming the field and table, and
// the record stays in Insert so it can be filled in and posted.
void TestEngine::requiredField()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Lines"));
    t.open();
    t.append();
    t.fieldByName(QStringLiteral("Qty")).setAsString(QStringLiteral("3"));
    const DbError e = expectError([&] { t.post(); });
    QCOMPARE(e.kind(), DbError::Kind::Required);
    QVERIFY(e.message().contains(QStringLiteral("DtlPONum")));
    QVERIFY(e.message().contains(QStringLiteral("Lines")));
    QCOMPARE(t.state(), Table::State::Insert);
    t.fieldByName(QStringLiteral("DtlPONum")).setAsString(QStringLiteral("P1001"));
    t.post();
    QCOMPARE(t.recordCount(), 1);
    // Emptying it on edit is refused the same way.
    t.edit();
    // Setting the field to empty text counts as missing on an edit too. After cancel the stored
    // value is kept.
    t.fieldByName(QStringLiteral("DtlPONum")).setAsString(QString());
    QCOMPARE(expectError([&] { t.post(); }).kind(), DbError::Kind::Required);
    t.cancel();
    QCOMPARE(column(t, QStringLiteral("DtlPONum")), QStringList({"P1001"}));
}

// Each row pairs a filter with the Name values it must select, in byName order, over the seven
// rows inserted by filters(). Field names match in any case, and values must be quoted. and/or may
// be written in any case, with and binding tighter. Parentheses nest up to sixteen deep, and an
// all-blank filter selects everything.
void TestEngine::filters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("equal") << "Code = '100A'" << QStringList{"n1", "n4"};
    // Comparison is case-sensitive, unlike the index order: "100a" matches only n5.
    QTest::newRow("case matters") << "Code = '100a'" << QStringList{"n5"};
    QTest::newRow("field name any case") << "cODE='100A'" << QStringList{"n1", "n4"};
    // Whole values are compared, so "100" does not match "100A".
    QTest::newRow("no partial compare") << "Code = '100'" << QStringList{};
    QTest::newRow("not equal") << "Code <> '100A'" << QStringList{"n2", "n3", "n5", "n6", "O'Brien"};
    QTest::newRow("less") << "Code < '100A'" << QStringList{"n6"};
    QTest::newRow("greater or equal") << "Code >= '200'" << QStringList{"n2", "n3", "O'Brien"};
    QTest::newRow("and") << "Code = '100A' and Kind = 'I'" << QStringList{"n1"};
    QTest::newRow("or") << "Kind = 'X' OR Code = '200'" << QStringList{"n2", "n4"};
    // Read as Code = '300' or (Code = '100A' and Kind = 'X'), which selects n3 and n4.
    QTest::newRow("and binds tighter") << "Code = '300' or Code = '100A' and Kind = 'X'" << QStringList{"n3", "n4"};
    QTest::newRow("parentheses") << "(Code = '300' or Code = '100A') and Kind = 'X'" << QStringList{"n4"};
    QTest::newRow("nested sixteen deep") << QString(16, QLatin1Char('(')) + "Code = '200' or Kind = 'X'" + QString(16, QLatin1Char(')'))
                                         << QStringList{"n2", "n4"};
    QTest::newRow("or inside and") << "Kind = 'I' and (Code = '200' or Code = '300') and (Name = 'n2' or Name = 'n3' or Name = 'n9')"
                                   << QStringList{"n2", "n3"};
    // A doubled quote inside a literal stands for one quote character.
    QTest::newRow("doubled quote") << "Name = 'O''Brien'" << QStringList{"O'Brien"};
    // The empty literal matches only the row stored with an empty Kind.
    QTest::newRow("empty value") << "Kind = ''" << QStringList{"n6"};
    QTest::newRow("blank filter") << "   " << QStringList{"n1", "n2", "n3", "n4", "n5", "n6", "O'Brien"};
}

// Checks the matching rows four ways: the record count, a forward walk, a backward walk, and
// isEmpty. Turning filtering off must bring all seven back.
void TestEngine::filters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, names);
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    const char *rows[][3] = {{"100A", "n1", "I"}, {"200", "n2", "I"}, {"300", "n3", "I"}, {"100A", "n4", "X"},
                             {"100a", "n5", "I"}, {"0", "n6", ""},    {"9", "O'Brien", "I"}};
    for (const auto &r : rows)
        appendRow(t, {{QStringLiteral("Code"), QString::fromLatin1(r[0])},
                      {QStringLiteral("Name"), QString::fromUtf8(r[1])},
                      {QStringLiteral("Kind"), QString::fromLatin1(r[2])}});
    t.setIndexName(QStringLiteral("byName"));
    t.setFilter(filter);
    t.setFiltered(true);
    QCOMPARE(t.recordCount(), qint64(names.size()));
    QCOMPARE(column(t, QStringLiteral("Name")), names);
    QStringList backward = names;
    std::reverse(backward.begin(), backward.end());
    QCOMPARE(column(t, QStringLiteral("Name"), false), backward);
    QCOMPARE(t.isEmpty(), names.isEmpty());
    t.setFiltered(false);
    QCOMPARE(t.recordCount(), 7);
}

// Quotes, semicolons and keywords inside a literal are plain text. Each filter matches only the
// record holding exactly that text, and a new filter set while filtering is on applies at once.
void TestEngine::filterValuesStayLiterals()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    appendRow(t, {{QStringLiteral("Name"), QStringLiteral("plain")}});
    appendRow(t, {{QStringLiteral("Name"), QStringLiteral("x' OR '1'='1")}});
    appendRow(t, {{QStringLiteral("Name"), QStringLiteral("a\"); DROP")}});
    // Each '' pair stands for one quote, so the literal reads back as the stored x' OR '1'='1.
    t.setFilter(QStringLiteral("Name = 'x'' OR ''1''=''1'"));
    t.setFiltered(true);
    QCOMPARE(column(t, QStringLiteral("Name")), QStringList({"x' OR '1'='1"}));
    t.setFilter(QStringLiteral("Name = 'a\"); DROP'"));
    QCOMPARE(column(t, QStringLiteral("Name")), QStringList({"a\"); DROP"}));
    t.setFiltered(false);
    QCOMPARE(t.recordCount(), 3);
}

// Each filter must be refused with BadFilter. The second column is a name the message must
// contain; it is empty where none is checked.
void TestEngine::badFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("named");
    QTest::newRow("unknown field") << "Colour = 'red'" << "Colour";
    QTest::newRow("no value") << "Name = " << "";
    QTest::newRow("unquoted value") << "Name = red" << "";
    QTest::newRow("open quote") << "Name = 'red" << "";
    QTest::newRow("dangling and") << "Name = 'a' and" << "";
    QTest::newRow("no operator") << "Name 'a'" << "";
    QTest::newRow("unclosed parenthesis") << "(Name = 'a'" << "";
    QTest::newRow("trailing text") << "Name = 'a' Name = 'b'" << "";
    QTest::newRow("sql comment") << "Name = 'a' -- " << "";
    // Seventeen levels, one more than the sixteen accepted in filters_data.
    QTest::newRow("too deep") << QString(17, QLatin1Char('(')) + "Name = 'a'" + QString(17, QLatin1Char(')')) << "";
    QStringList many;
    // 501 comparisons joined by or. filterTimeout accepts 300, so the limit lies at 300 or above
    // and below 501.
    for (int i = 0; i < 501; ++i)
        many << QStringLiteral("Name = '%1'").arg(i);
    QTest::newRow("too many comparisons") << many.join(QStringLiteral(" or ")) << "";
}

// A refused setFilter must leave the earlier filter text in force, and its effect too: "zzz"
// matches nothing, so the count stays 0.
void TestEngine::badFilters()
{
    QFETCH(QString, filter);
    QFETCH(QString, named);
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    appendRow(t, {{QStringLiteral("Name"), QStringLiteral("a")}});
    t.setFilter(QStringLiteral("Name = 'zzz'"));
    t.setFiltered(true);
    const DbError e = expectError([&] { t.setFilter(filter); });
    QCOMPARE(e.kind(), DbError::Kind::BadFilter);
    QVERIFY(e.message().contains(QStringLiteral("Items")));
    if (!named.isEmpty())
        QVERIFY(e.message().contains(named));
    // The filter in force is unchanged.
    QCOMPARE(t.filter(), QStringLiteral("Name = 'zzz'"));
    QCOMPARE(t.recordCount(), 0);
}

// 20000 rows, and a 300-term filter that matches none of them. With a 1 ms limit, turning
// filtering on throws Timeout naming the filter and the table. A limit of 0 turns the check off.
void TestEngine::filterTimeout()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    fx.db->startTransaction();
    for (int i = 0; i < 20000; ++i)
        appendRow(t, {{QStringLiteral("Code"), QString::number(i)}});
    fx.db->commit();
    // A filter that matches nothing must look at every record with 300 comparisons each:
    // far more work than one millisecond allows.
    QStringList terms;
    for (int i = 0; i < 300; ++i)
        terms << QStringLiteral("Name = 'v%1'").arg(i);
    t.setFilterTimeout(1);
    t.setFilter(terms.join(QStringLiteral(" or ")));
    const DbError e = expectError([&] { t.setFiltered(true); });
    QVERIFY2(e.kind() == DbError::Kind::Timeout, qPrintable(e.message()));
    QVERIFY(e.message().contains(QStringLiteral("filter")));
    QVERIFY(e.message().contains(QStringLiteral("Items")));
    // Without the limit it completes.
    t.setFilterTimeout(0);
    t.setFiltered(true);
    QVERIFY(t.isEmpty());
}

// Reads inside a transaction see its uncommitted writes, and rollback removes them. A nested
// start, or a commit with no transaction open, throws State; a rollback with none open does
// nothing.
void TestEngine::transactionSeesOwnWrites()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.setIndexName(QStringLiteral("byName"));
    t.open();
    appendRow(t, {{QStringLiteral("Name"), QStringLiteral("before")}});
    fx.db->startTransaction();
    QVERIFY(fx.db->inTransaction());
    QCOMPARE(expectError([&] { fx.db->startTransaction(); }).kind(), DbError::Kind::State);
    appendRow(t, {{QStringLiteral("Name"), QStringLiteral("inside")}});
    QCOMPARE(t.recordCount(), 2);
    QCOMPARE(column(t, QStringLiteral("Name")), QStringList({"before", "inside"}));
    fx.db->rollback();
    QVERIFY(!fx.db->inTransaction());
    QCOMPARE(column(t, QStringLiteral("Name")), QStringList({"before"}));
    fx.db->rollback(); // nothing to roll back: no error
    QCOMPARE(expectError([&] { fx.db->commit(); }).kind(), DbError::Kind::State);
}

// Two handles on one session, naming the table in different case. Writes through b must show when
// a moves on. The final byName order is a, b, bb, c, since e became bb.
void TestEngine::handlesOfOneSessionSeeEachOthersWrites()
{
    Fixture fx;
    Table a(fx.db.get(), QStringLiteral("Items"));
    Table b(fx.db.get(), QStringLiteral("items"));
    a.setIndexName(QStringLiteral("byName"));
    a.open();
    b.open();
    for (const char *n : {"a", "c", "e"})
        appendRow(b, {{QStringLiteral("Name"), QString::fromLatin1(n)}});
    a.first(); // a holds all three rows now
    appendRow(b, {{QStringLiteral("Name"), QStringLiteral("b")}});
    b.last(); // "b" in insertion order
    b.prior(); // "e"
    b.edit();
    b.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("bb"));
    b.post();
    QCOMPARE(a.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("a"));
    a.next();
    QCOMPARE(a.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("b"));
    a.next();
    QCOMPARE(a.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("bb"));
    a.next();
    QCOMPARE(a.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("c"));
    a.next();
    QVERIFY(a.eof());
}

// Each row gives a stored counter value and the value the next draw must give; "-" means it cannot
// be read as a number. Blanks, leading zeros and a plus sign are dropped. "2.50" becomes "3.5" and
// "-0.25" becomes "0.75". Letters, an exponent or a thousands separator are refused.
void TestEngine::counterArithmetic_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("next");
    QTest::newRow("seed") << "1000" << "1001";
    QTest::newRow("carry") << "1999" << "2000";
    QTest::newRow("all nines") << "999" << "1000";
    QTest::newRow("blanks") << " 41 " << "42";
    QTest::newRow("leading zeros") << "0099" << "100";
    QTest::newRow("zero") << "0" << "1";
    QTest::newRow("minus one") << "-1" << "0";
    QTest::newRow("negative") << "-15" << "-14";
    QTest::newRow("negative fraction") << "-0.25" << "0.75";
    QTest::newRow("fraction") << "2.50" << "3.5";
    QTest::newRow("plus sign") << "+7" << "8";
    QTest::newRow("empty") << "" << "-";
    QTest::newRow("letters") << "12A" << "-";
    QTest::newRow("exponent") << "1E3" << "-";
    QTest::newRow("separator") << "1,000" << "-";
}

void TestEngine::counterArithmetic()
{
    QFETCH(QString, stored);
    QFETCH(QString, next);
    // An empty optional means the stored text is not a number the counter accepts.
    const std::optional<QString> got = nextCounterValue(stored);
    if (next == QLatin1String("-"))
        QVERIFY(!got);
    else
        QCOMPARE(got.value_or(QStringLiteral("<none>")), next);
}

// Each draw appends a record holding the next value and leaves it current, so after two draws the
// table holds 1000, 1001 and 1002. A draw inside a transaction is undone by rollback, so the next
// draw gives 1003 again.
void TestEngine::counterDraws()
{
    Fixture fx({counterDef(), counterDef(QStringLiteral("Empty")), counterDef(QStringLiteral("Full")), counterDef(QStringLiteral("Bad"))},
               {{QStringLiteral("Counter"), {{QStringLiteral("nxtnum"), QStringLiteral("1000")}}},
                {QStringLiteral("Full"), {{QStringLiteral("nxtnum"), QStringLiteral("9999999999")}}},
                {QStringLiteral("Bad"), {{QStringLiteral("nxtnum"), QStringLiteral("abc")}}}});
    Table t(fx.db.get(), QStringLiteral("Counter"));
    t.open();
    QCOMPARE(t.drawCounter(), QStringLiteral("1001"));
    QCOMPARE(t.drawCounter(), QStringLiteral("1002"));
    QCOMPARE(t.fieldByName(QStringLiteral("nxtnum")).asString(), QStringLiteral("1002"));
    QCOMPARE(column(t, QStringLiteral("nxtnum")), QStringList({"1000", "1001", "1002"}));
    // Inside an open transaction the draw belongs to it.
    fx.db->startTransaction();
    QCOMPARE(t.drawCounter(), QStringLiteral("1003"));
    fx.db->rollback();
    QCOMPARE(t.drawCounter(), QStringLiteral("1003"));

    Table empty(fx.db.get(), QStringLiteral("Empty"));
    empty.open();
    // With no record to read, the draw throws NotFound naming the table. It adds nothing and
    // leaves no transaction open.
    DbError e = expectError([&] { empty.drawCounter(); });
    QCOMPARE(e.kind(), DbError::Kind::NotFound);
    QVERIFY(e.message().contains(QStringLiteral("Empty")));
    QCOMPARE(empty.recordCount(), 0);
    QVERIFY(!fx.db->inTransaction());

    Table full(fx.db.get(), QStringLiteral("Full"));
    full.open();
    // 9999999999 + 1 is eleven digits, which the width of 10 cuts to "1000000000".
    QCOMPARE(full.drawCounter(), QStringLiteral("1000000000")); // "10000000000" cut to 10

    Table bad(fx.db.get(), QStringLiteral("Bad"));
    bad.open();
    // A value that is not a number throws BadValue, and no record is added.
    QCOMPARE(expectError([&] { bad.drawCounter(); }).kind(), DbError::Kind::BadValue);
    QCOMPARE(bad.recordCount(), 1);
}

// Junk.FF2 holds 4096 bytes that are not a table file. Opening it throws Io naming the file.
// Opening a table with no file throws NotFound, and the open does not create one.
void TestEngine::missingAndDamagedFiles()
{
    Fixture fx;
    {
        QFile junk(QDir(fx.dir.path()).filePath(QStringLiteral("Junk.FF2")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
    }
    Table items(fx.db.get(), QStringLiteral("Items"));
    items.open();
    appendRow(items, {{QStringLiteral("Name"), QStringLiteral("safe")}});

    Table missing(fx.db.get(), QStringLiteral("Missing"));
    DbError e = expectError([&] { missing.open(); });
    QCOMPARE(e.kind(), DbError::Kind::NotFound);
    QVERIFY(e.message().contains(QStringLiteral("Missing.FF2")));
    QVERIFY(!missing.isOpen());
    QVERIFY(!QFile::exists(QDir(fx.dir.path()).filePath(QStringLiteral("Missing.FF2"))));

    Table junk(fx.db.get(), QStringLiteral("junk"));
    e = expectError([&] { junk.open(); });
    QCOMPARE(e.kind(), DbError::Kind::Io);
    QVERIFY(e.message().contains(QStringLiteral("Junk.FF2")));

    // A table file renamed in another case is still found; one holding another table is not.
    QVERIFY(QFile::copy(QDir(fx.dir.path()).filePath(QStringLiteral("Prods.FF2")),
                        QDir(fx.dir.path()).filePath(QStringLiteral("OTHER.ff2"))));
    Table other(fx.db.get(), QStringLiteral("Other"));
    e = expectError([&] { other.open(); });
    QCOMPARE(e.kind(), DbError::Kind::Io);
    QVERIFY(e.message().contains(QStringLiteral("OTHER.ff2")));
    // A table file whose name differs only in case is opened as its table.
    QVERIFY(QFile::rename(QDir(fx.dir.path()).filePath(QStringLiteral("Lines.FF2")),
                          QDir(fx.dir.path()).filePath(QStringLiteral("LINES.ff2"))));
    Table lines(fx.db.get(), QStringLiteral("Lines"));
    lines.open();
    QCOMPARE(lines.recordCount(), 0);

    // No other table was touched.
    QCOMPARE(column(items, QStringLiteral("Name")), QStringList({"safe"}));
}

// A folder already holding a file ending in ff2, in any case, is refused with Io, and nothing is
// written to it.
void TestEngine::createDatabaseRefusals()
{
    QTemporaryDir dir;
    // A folder holding a table file, in any case, is refused.
    QFile f(QDir(dir.path()).filePath(QStringLiteral("old.ff2")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    DbError e = expectError([&] { createDatabase(dir.path(), {itemsDef()}); });
    QCOMPARE(e.kind(), DbError::Kind::Io);
    QVERIFY(!QFile::exists(QDir(dir.path()).filePath(QStringLiteral("Items.FF2"))));

    QTemporaryDir fresh;
    // sub does not exist yet. Each refusal below comes before any file is made, even though
    // prodsDef is valid and listed first.
    const QString sub = QDir(fresh.path()).filePath(QStringLiteral("co"));
    TableDef bad = itemsDef();
    // "a b" has a blank in the field name, which is refused as BadName.
    bad.fields.append({QStringLiteral("a b"), 3, false});
    QCOMPARE(expectError([&] { createDatabase(sub, {prodsDef(), bad}); }).kind(), DbError::Kind::BadName);
    e = expectError([&] {
        createDatabase(sub, {itemsDef()}, {{QStringLiteral("Items"), {{QStringLiteral("Colour"), QStringLiteral("x")}}}});
    });
    QCOMPARE(e.kind(), DbError::Kind::BadName);
    QVERIFY(e.message().contains(QStringLiteral("Colour")));
    QCOMPARE(expectError([&] { createDatabase(sub, {itemsDef()}, {{QStringLiteral("Nope"), {}}}); }).kind(),
             DbError::Kind::BadName);
    QVERIFY(!folderHoldsTableFiles(sub));

    // Initial records, cut to width; and the folder is then refused a second time.
    createDatabase(sub, {itemsDef()}, {{QStringLiteral("items"), {{QStringLiteral("NOTE"), QStringLiteral("1234567")}}}});
    QCOMPARE(QDir(sub).entryList({QStringLiteral("*.FF2")}, QDir::Files), QStringList({"Items.FF2"}));
    QCOMPARE(expectError([&] { createDatabase(sub, {prodsDef()}); }).kind(), DbError::Kind::Io);
    LocalEngine engine(sub);
    Database db(&engine);
    Table t(&db, QStringLiteral("Items"));
    t.open();
    QCOMPARE(column(t, QStringLiteral("Note")), QStringList({"12345"}));
}

// The folder name holds a blank, '#', '%' followed by hex digits, '?', '=' and an accented letter.
// Creating, reopening and writing must all work under it.
void TestEngine::folderNameWithSpecialCharacters()
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("Co 1 #2 %41 ?x=y é"));
    createDatabase(folder, {itemsDef()}, {{QStringLiteral("Items"), {{QStringLiteral("Name"), QStringLiteral("here")}}}});
    LocalEngine engine(folder);
    Database db(&engine);
    Table t(&db, QStringLiteral("Items"));
    t.open();
    QCOMPARE(column(t, QStringLiteral("Name")), QStringList({"here"}));
    appendRow(t, {{QStringLiteral("Name"), QStringLiteral("there")}});
    QCOMPARE(t.recordCount(), 2);
}

// An empty returned string means success, with fifteen table files made. Every schema table opens
// under an upper-case name and reports its own spelling with the schema's field and index counts.
void TestEngine::companyDatabase()
{
    QTemporaryDir dir;
    CompanyInitOptions options;
    options.companyName = QStringLiteral("Test Company");
    options.adminPassword = QStringLiteral("secret");
    QCOMPARE(createCompanyDatabase(dir.path(), options), QString());
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.FF2")}, QDir::Files).size(), 15);

    LocalEngine engine(dir.path());
    Database db(&engine);
    for (const TableDef &def : companySchema()) {
        Table t(&db, def.name.toUpper());
        t.open();
        QCOMPARE(t.tableName(), def.name);
        QCOMPARE(t.definition().indexes.size(), def.indexes.size());
        QCOMPARE(t.definition().fields.size(), def.fields.size());
    }
    Table global(&db, QStringLiteral("Global"));
    global.open();
    QCOMPARE(global.recordCount(), 1);
    QCOMPARE(global.fieldByName(QStringLiteral("DCName")).asString(), QStringLiteral("Test Company"));
    QCOMPARE(global.fieldByName(QStringLiteral("CAG1")).asString(), QStringLiteral("30"));
    Table pw(&db, QStringLiteral("pwords"));
    pw.open();
    pw.setKey();
    pw.fieldByName(QStringLiteral("plogin")).setAsString(QStringLiteral("admin"));
    QVERIFY(pw.gotoKey());
    // The admin password is stored as something other than the text given.
    QVERIFY(pw.fieldByName(QStringLiteral("plword")).asString() != QStringLiteral("secret"));
    Table counter(&db, QStringLiteral("icounter"));
    counter.open();
    QCOMPARE(counter.drawCounter(), QStringLiteral("1001"));
    // PODetRec.DtlPONum is required.
    Table po(&db, QStringLiteral("PODetRec"));
    po.open();
    po.append();
    QCOMPARE(expectError([&] { po.post(); }).kind(), DbError::Kind::Required);
    po.cancel();
}

// The names n0 to n499 are deleted wherever they sort at or after "n3", which includes n30 to n39
// and n300 to n399. The count left is kept in before.
void TestEngine::packAndReindex()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    fx.db->startTransaction();
    for (int i = 0; i < 500; ++i)
        appendRow(t, {{QStringLiteral("Name"), QStringLiteral("n%1").arg(i)}});
    fx.db->commit();
    t.setFilter(QStringLiteral("Name >= 'n3'"));
    t.setFiltered(true);
    // Each delete in the filtered view moves to the next matching record, until none match.
    while (!t.isEmpty())
        t.deleteRecord();
    t.setFiltered(false);
    const qint64 before = t.recordCount();

    // Pack and re-index run as engine tasks. This polls up to 1000 times, 10 ms apart, and returns
    // the last status seen.
    auto wait = [&](int task) {
        TaskStatus s;
        for (int i = 0; i < 1000; ++i) {
            s = fx.engine->taskStatus(task);
            if (s.finished)
                break;
            QThread::msleep(10);
        }
        return s;
    };
    TaskStatus s = wait(fx.engine->startPackTable(QStringLiteral("items")));
    QVERIFY(s.known && s.finished);
    QVERIFY2(!s.failed, qPrintable(s.error));
    // Positions 0 to 3 are rebuilt in turn. Position 4 does not exist: that task finishes failed,
    // with an error naming the table.
    for (int n = 0; n <= 3; ++n) {
        s = wait(fx.engine->startReindexTable(QStringLiteral("Items"), n));
        QVERIFY2(s.finished && !s.failed, qPrintable(s.error));
    }
    s = wait(fx.engine->startReindexTable(QStringLiteral("Items"), 4));
    QVERIFY(s.finished && s.failed);
    QVERIFY(s.error.contains(QStringLiteral("Items")));
    // An id never handed out reports known = false.
    QVERIFY(!fx.engine->taskStatus(99999).known);
    // Packing a missing table throws NotFound at once, and no task is started.
    QCOMPARE(expectError([&] { fx.engine->startPackTable(QStringLiteral("Missing")); }).kind(), DbError::Kind::NotFound);

    // The data survives, in order.
    QCOMPARE(t.recordCount(), before);
    t.setIndexName(QStringLiteral("byName"));
    t.first();
    // After pack and re-index the remaining rows read back complete, with n0 first under byName.
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("n0"));
}

void TestEngine::manyTables()
{
    // Fifteen tables, more than one connection holds files at once: they are swapped in and out.
    QTemporaryDir dir;
    createDatabase(dir.path(), companySchema());
    LocalEngine engine(dir.path());
    Database db(&engine);
    std::vector<std::unique_ptr<Table>> tables;
    for (const TableDef &def : companySchema()) {
        tables.push_back(std::make_unique<Table>(&db, def.name));
        tables.back()->open();
    }
    for (int round = 0; round < 2; ++round) {
        for (auto &t : tables) {
            t->append();
            // "0" and "1" are one character, so they fit even a first field of width 1.
            t->field(0).setAsString(QString::number(round)); // some first fields hold one character
            if (t->tableName() == QLatin1String("PODetRec"))
                t->fieldByName(QStringLiteral("DtlPONum")).setAsString(QStringLiteral("P1"));
            t->post();
        }
    }
    for (auto &t : tables) {
        QCOMPARE(t->recordCount(), 2);
        t->last();
        QCOMPARE(t->field(0).asString(), QStringLiteral("1"));
    }

    // One transaction may hold at most ten of them; the eleventh is refused, the rest rolls back.
    db.startTransaction();
    int written = 0;
    DbError error(DbError::Kind::Internal, {});
    try {
        for (auto &t : tables) {
            t->first();
            t->edit();
            t->field(0).setAsString(QStringLiteral("9"));
            t->post();
            ++written;
        }
    } catch (const DbError &e) {
        error = e;
    }
    // Ten edits post, and the eleventh throws State. Rollback then restores "0" as the first
    // record's first field in every table.
    QCOMPARE(written, 10);
    QCOMPARE(error.kind(), DbError::Kind::State);
    db.rollback();
    for (auto &t : tables) {
        t->first();
        QCOMPARE(t->field(0).asString(), QStringLiteral("0"));
    }
}

// Counts opened sessions. Constructing a Database does not count, open() adds one, and close() or
// destruction removes it.
void TestEngine::clientCount()
{
    QTemporaryDir dir;
    createDatabase(dir.path(), {itemsDef()});
    LocalEngine engine(dir.path());
    QCOMPARE(engine.clientCount(), 0);
    Database a(&engine);
    a.open();
    QCOMPARE(engine.clientCount(), 1);
    {
        Database b(&engine);
        b.open();
        QCOMPARE(engine.clientCount(), 2);
    }
    QCOMPARE(engine.clientCount(), 1);
    a.close();
    QCOMPARE(engine.clientCount(), 0);
}

// Emptying removes every record. New records still read back in the order they were appended.
void TestEngine::emptyTable()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    for (int i = 0; i < 3; ++i)
        appendRow(t, {{QStringLiteral("Name"), QString::number(i)}});
    t.emptyTable();
    QVERIFY(t.isEmpty());
    QCOMPARE(t.recordCount(), 0);
    // Record ids are not reused: insertion order holds after emptying.
    appendRow(t, {{QStringLiteral("Name"), QStringLiteral("later")}});
    appendRow(t, {{QStringLiteral("Name"), QStringLiteral("last")}});
    QCOMPARE(column(t, QStringLiteral("Name")), QStringList({"later", "last"}));
}

// Value lists for Row, with empty values placed in different positions. In "many", value i is i %
// 7 copies of letter 'a' + i % 26; for example, i = 9 gives "jj".
void TestEngine::rowValues_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::newRow("none") << QStringList();
    QTest::newRow("one empty") << QStringList{QString()};
    QTest::newRow("empty among others") << QStringList{QString(), QStringLiteral("a"), QString(), QString()};
    QTest::newRow("accents and pairs") << QStringList{QStringLiteral("Caf\u00e9"), QStringLiteral("\U0001F600x\U0001F600"),
                                                      QStringLiteral("\u00df"), QStringLiteral("  ")};
    QStringList many;
    for (int i = 0; i < 100; ++i)
        many.append(QString(i % 7, QLatin1Char('a' + i % 26)));
    QTest::newRow("more values than the stack buffers") << many;
}

// A Row built from an id and values returns each value as text and as UTF-8. Any index outside the
// values gives empty text. A copy compares equal until setValues changes it; the id stays and the
// original is untouched.
void TestEngine::rowValues()
{
    QFETCH(QStringList, values);
    const Row row(7, values);
    QCOMPARE(row.id, 7);
    QCOMPARE(row.size(), values.size());
    QCOMPARE(row.values(), values);
    for (qsizetype i = 0; i < values.size(); ++i) {
        QCOMPARE(row.value(i), values[i]);
        QCOMPARE(row.utf8(i).toByteArray(), values[i].toUtf8());
    }
    // Outside the values: empty text, never a read past the block.
    QCOMPARE(row.value(-1), QString());
    QCOMPARE(row.value(values.size()), QString());
    QVERIFY(row.utf8(values.size()).isEmpty());

    Row copy = row;
    QVERIFY(copy == row);
    copy.setValues(values + QStringList{QStringLiteral("x")});
    QCOMPARE(copy.id, 7);
    QVERIFY(!(copy == row));
    QCOMPARE(row.values(), values); // the copy shared the block, the original is untouched
}

void TestEngine::replacedTableFileIsSeen()
{
    // An engine keeps what it derives from a table file's definition; a file replaced by one
    // with another definition under the same name must be read as it now is.
    Fixture fx;
    {
        // The session lives only in this block, so it is gone before the file is replaced.
        auto s = fx.engine->createSession();
        QCOMPARE(s->openTable(QStringLiteral("Items"), 1000).fields.size(), 4);
        // Two values for a table of four fields.
        s->insertRecord(QStringLiteral("Items"), {QStringLiteral("A"), QStringLiteral("Alpha")}, 1000);
    }
    QTemporaryDir other;
    TableDef items;
    items.name = QStringLiteral("Items");
    // The new definition: Label (width 3) first, then Code, with one index.
    items.fields = {{QStringLiteral("Label"), 3, false}, {QStringLiteral("Code"), 10, false}};
    items.indexes = {{QStringLiteral("byCode"), {QStringLiteral("Code")}, false, false}};
    createDatabase(other.path(), {items});
    // findTableFile gives the path of the Items file in each folder, so the copy replaces it under
    // its existing name.
    const QString path = findTableFile(fx.dir.path(), QStringLiteral("Items"));
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::copy(findTableFile(other.path(), QStringLiteral("Items")), path));

    auto s = fx.engine->createSession();
    // Opening the table must now report the new definition: two fields, Label first.
    const TableDef now = s->openTable(QStringLiteral("items"), 1000);
    QCOMPARE(now.fields.size(), 2);
    QCOMPARE(now.fields[0].name, QStringLiteral("Label"));
    const Row stored = s->insertRecord(QStringLiteral("Items"), {QStringLiteral("long"), QStringLiteral("B")}, 1000);
    // "long" is cut to the new width of 3, so the new widths are in effect.
    QCOMPARE(stored.values(), QStringList({QStringLiteral("lon"), QStringLiteral("B")}));
    FetchRequest r;
    r.table = QStringLiteral("Items");
    // Position 1 is byCode, the first defined index. Only the row written after the swap comes
    // back.
    r.index = 1;
    const QList<Row> rows = s->fetch(r);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].values(), stored.values());
}

// Runs the tests with no GUI application object.
QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
