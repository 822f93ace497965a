// One session against the in-process engine: key order, key search, bookmarks and index choice.

#include "TestDefs.h"

#include "platform/db/Collation.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace qvn::db;
using namespace qvn::db::test;

// QtTest test class. QTEST_GUILESS_MAIN runs each private slot as a test. A slot ending in _data
// fills the rows that the slot of the same name without the suffix reads with QFETCH. Each test
// builds its own Fixture or database, so no table contents carry over from one test to the next.
class TestEngineOrder : public QObject {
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
    void trimmedIndexCutsSpacesOnly();
    void eofBofRules();
    void bookmarks();
    void indexSwitchKeepsCurrentRecord();
    void indexNamesAreCanonical();
    void rowsHandedOnAreTheRowsFetched_data();
    void rowsHandedOnAreTheRowsFetched();
};

void TestEngineOrder::collationOrder()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    // Inserted scrambled; "a" after "A" and "é" after "É" so equal keys show insertion order.
    const QStringList inserted = {QStringLiteral("b"), QStringLiteral("9"),  QStringLiteral("A"), QStringLiteral(" "),
                                  QStringLiteral("É"), QStringLiteral("AB"), QStringLiteral("-"), QStringLiteral(""),
                                  QStringLiteral("a"), QStringLiteral("!"),  QStringLiteral("é"), QStringLiteral("Z"),
                                  QStringLiteral("0"), QStringLiteral("."),  QStringLiteral("z1")};
    // The loop appends records in the scrambled order, so index 0 must later give back exactly
    // this list. The named index has to do all of the sorting itself.
    for (const QString &k : inserted)
        appendRow(t, {{QStringLiteral("Name"), k}});
    t.setIndexName(QStringLiteral("byName"));
    // Expected byName order: empty, blank, punctuation, digits, then letters folded for case and
    // accent. "A" comes before "a" because it was inserted first. "AB" follows "a" because a
    // prefix sorts first, "z1" follows "Z", and the accented letters come after every ASCII
    // letter.
    const QStringList expected = {QStringLiteral(""),   QStringLiteral(" "),  QStringLiteral("!"), QStringLiteral("-"),
                                  QStringLiteral("."),  QStringLiteral("0"),  QStringLiteral("9"), QStringLiteral("A"),
                                  QStringLiteral("a"),  QStringLiteral("AB"), QStringLiteral("b"), QStringLiteral("Z"),
                                  QStringLiteral("z1"), QStringLiteral("É"),  QStringLiteral("é")};
    QCOMPARE(column(t, QStringLiteral("Name")), expected);
    QStringList backward = expected;
    std::reverse(backward.begin(), backward.end());
    // With false, the column is read walking backward, so it must equal the exact reverse. Equal
    // keys such as "a"/"A" also come back in reverse insertion order.
    QCOMPARE(column(t, QStringLiteral("Name"), false), backward);
    // Index 0 is the insertion order.
    t.setIndexNumber(0);
    QCOMPARE(column(t, QStringLiteral("Name")), inserted);
}

void TestEngineOrder::compareKeyTextMatchesUtf8_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    // Each row holds two keys and the expected sign of comparing the first with the second. The
    // test also checks the reverse comparison.
    QTest::newRow("empty first") << "" << " " << -1;
    QTest::newRow("blank before punctuation") << " " << "!" << -1;
    QTest::newRow("punctuation before digits") << "/" << "0" << -1;
    QTest::newRow("digits before letters") << "9" << "A" << -1;
    QTest::newRow("case folded") << "abc" << "ABC" << 0;
    QTest::newRow("accent folded") << "àé" << "ÀÉ" << 0;
    QTest::newRow("prefix first") << "AB" << "abc" << -1;
    QTest::newRow("accent after ascii") << "Z" << "é" << -1;
    // Both strings are built from UTF-8 bytes. The expected sign must come out of both the QString
    // comparison and the UTF-8 byte comparison, so the two functions agree outside the basic plane
    // too.
    QTest::newRow("beyond the basic plane") << QString::fromUtf8("\xF0\x9F\x98\x80") << QString::fromUtf8("\xEF\xBF\xBD") << 1;
}

void TestEngineOrder::compareKeyTextMatchesUtf8()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    // The compare functions only promise a sign, not -1/0/1, so each result is reduced to its sign
    // before comparing it with the row.
    auto sgn = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    const QByteArray ua = a.toUtf8();
    const QByteArray ub = b.toUtf8();
    QCOMPARE(sgn(compareKeyText(a, b)), sign);
    // The byte form takes pointers and lengths. The QByteArray copies must outlive the call, which
    // they do as locals of this function.
    QCOMPARE(sgn(compareKeyUtf8(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()))), sign);
    // Swapping the arguments must negate the sign. Rows with sign 0, such as the case- and
    // accent-folded ones, must stay 0 both ways.
    QCOMPARE(sgn(compareKeyText(b, a)), -sign);
}

void TestEngineOrder::equalKeysKeepInsertionOrderAcrossBatches()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    // 300 records, 7 keys in mixed case: every key group spans several fetch batches.
    struct Rec {
        QString name;
        QString code;
    };
    QList<Rec> recs;
    // All 300 inserts are committed together before any read through the index.
    fx.db->startTransaction();
    for (int i = 0; i < 300; ++i) {
        // Odd i gives "key", even i gives "KEY", and i % 7 picks the number. Each of the 7 keys
        // therefore gets about 43 records, alternating in case.
        const QString name = (i % 2 ? QStringLiteral("key%1") : QStringLiteral("KEY%1")).arg(i % 7);
        const QString code = QString::number(i);
        appendRow(t, {{QStringLiteral("Name"), name}, {QStringLiteral("Code"), code}});
        recs.append({name, code});
    }
    fx.db->commit();
    // A stable sort keeps records with equal folded names in insertion (i) order. This is the
    // order the byName index must return, so std::sort would not do here.
    std::stable_sort(recs.begin(), recs.end(),
                     [](const Rec &x, const Rec &y) { return compareKeyText(x.name, y.name) < 0; });
    QStringList expected;
    for (const Rec &r : recs)
        expected << r.code;
    t.setIndexName(QStringLiteral("byName"));
    QCOMPARE(column(t, QStringLiteral("Code")), expected);
    // Reversed, this is what the backward walk must give, with ties reversed as well.
    std::reverse(expected.begin(), expected.end());
    QCOMPARE(column(t, QStringLiteral("Code"), false), expected);

    // Turning round in the middle of a group walks back over exactly what was passed.
    t.first();
    for (int i = 0; i < 100; ++i)
        t.next();
    // After 100 steps from the first record the cursor is well inside a key group.
    const QString at100 = t.fieldByName(QStringLiteral("Code")).asString();
    for (int i = 0; i < 60; ++i)
        t.prior();
    for (int i = 0; i < 60; ++i)
        t.next();
    // Going back 60 and forward 60 again must land on the same record, so no record in a group is
    // skipped or repeated across batch edges.
    QCOMPARE(t.fieldByName(QStringLiteral("Code")).asString(), at100);
}

void TestEngineOrder::multiFieldIndexOrder()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    appendRow(t, {{QStringLiteral("Code"), QStringLiteral("b")},
                  {QStringLiteral("Kind"), QStringLiteral("P")},
                  {QStringLiteral("Name"), QStringLiteral("1")}});
    appendRow(t, {{QStringLiteral("Code"), QStringLiteral("A")},
                  {QStringLiteral("Kind"), QStringLiteral("P")},
                  {QStringLiteral("Name"), QStringLiteral("2")}});
    appendRow(t, {{QStringLiteral("Code"), QStringLiteral("B")},
                  {QStringLiteral("Kind"), QStringLiteral("L")},
                  {QStringLiteral("Name"), QStringLiteral("3")}});
    appendRow(t, {{QStringLiteral("Code"), QStringLiteral("a")},
                  {QStringLiteral("Kind"), QStringLiteral("")},
                  {QStringLiteral("Name"), QStringLiteral("4")}});
    appendRow(t, {{QStringLiteral("Code"), QStringLiteral("B")},
                  {QStringLiteral("Kind"), QStringLiteral("l")},
                  {QStringLiteral("Name"), QStringLiteral("5")}});
    // Traced by folded Code and then Kind. The "a" group has Kind "" (4) before "P" (2). The "b"
    // group has "L" (3) and "l" (5), which are equal and so stay in insertion order, then "P" (1).
    // That gives 4,2,3,5,1.
    t.setIndexName(QStringLiteral("byCodeKind"));
    QCOMPARE(column(t, QStringLiteral("Name")), QStringList({"4", "2", "3", "5", "1"}));
    QCOMPARE(column(t, QStringLiteral("Name"), false), QStringList({"1", "5", "3", "2", "4"}));

    // Nearest key over all three key fields: ("b", ".") lands on the first "B" row.
    t.setKey();
    t.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("b"));
    // "." is punctuation and sorts before every letter, so ("b", ".") comes before ("B", "L"). The
    // first record at or after it is name 3.
    t.fieldByName(QStringLiteral("Kind")).setAsString(QStringLiteral("."));
    t.gotoNearest();
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("3"));
    t.setKey();
    t.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("B"));
    // ("B", "p") folds to ("b", "P"), an exact match for record 1, so gotoKey returns true.
    t.fieldByName(QStringLiteral("Kind")).setAsString(QStringLiteral("p"));
    QVERIFY(t.gotoKey());
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("1"));
}

void TestEngineOrder::gotoKeyLandsOnFirstInserted()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    appendRow(t, {{QStringLiteral("Code"), QStringLiteral("X9")}, {QStringLiteral("Name"), QStringLiteral("other")}});
    appendRow(t,
              {{QStringLiteral("Code"), QStringLiteral("I100")}, {QStringLiteral("Name"), QStringLiteral("invoice")}});
    appendRow(
        t, {{QStringLiteral("Code"), QStringLiteral("i100")}, {QStringLiteral("Name"), QStringLiteral("payment 1")}});
    appendRow(
        t, {{QStringLiteral("Code"), QStringLiteral("I100")}, {QStringLiteral("Name"), QStringLiteral("payment 2")}});
    appendRow(t,
              {{QStringLiteral("Code"), QStringLiteral("I1000")}, {QStringLiteral("Name"), QStringLiteral("longer")}});
    // byCode order: I100 invoice, i100 payment 1, I100 payment 2, I1000 longer, X9.
    t.setIndexName(QStringLiteral("byCode"));
    // Starting from the last record means gotoKey must go back to the first record of the equal
    // group, not stop at whichever match is nearest the cursor.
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
    // "I10" is a prefix of every I100 key but equals none of them, so the search fails. The cursor
    // stays on "longer", where the last next() left it.
    t.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("I10"));
    QVERIFY(!t.gotoKey());
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("longer"));
    // The table is back in Browse after a failed gotoKey, not left in key entry.
    QCOMPARE(t.state(), Table::State::Browse);
}

void TestEngineOrder::gotoNearest()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    // Code and Name get the same text, so the Name read back shows which Code key was reached.
    for (const char *c : {"2024/01/05", " ", "2024/03/01", "", "2023/12/31"})
        appendRow(t,
                  {{QStringLiteral("Code"), QString::fromLatin1(c)}, {QStringLiteral("Name"), QString::fromLatin1(c)}});
    t.setIndexName(QStringLiteral("byCode"));
    // Every call uses the shared cursor t and leaves it on the record found. The eof checks after
    // a call therefore look at that call's result.
    auto nearest = [&](const QString &key) {
        t.setKey();
        t.fieldByName(QStringLiteral("Code")).setAsString(key);
        t.gotoNearest();
        return t.fieldByName(QStringLiteral("Name")).asString();
    };
    // byCode order is "", " ", 2023/12/31, 2024/01/05, 2024/03/01. gotoNearest goes to the first
    // key at or after the search key.
    QCOMPARE(nearest(QStringLiteral("2024/01/01")), QStringLiteral("2024/01/05"));
    QCOMPARE(nearest(QStringLiteral("2024/01/05")), QStringLiteral("2024/01/05"));
    QVERIFY(!t.eof());
    // Open items ("" and " ") come before every date.
    QCOMPARE(nearest(QStringLiteral("")), QStringLiteral(""));
    // "0" sorts after the blank keys and before "2023/12/31", since '0' < '2'.
    QCOMPARE(nearest(QStringLiteral("0")), QStringLiteral("2023/12/31"));
    // Past every key: on the last record, at the end.
    QCOMPARE(nearest(QStringLiteral("9999")), QStringLiteral("2024/03/01"));
    QVERIFY(t.eof());
}

void TestEngineOrder::trimmedUniqueIndex()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Prods"));
    t.open();
    appendRow(t,
              {{QStringLiteral("ProdCode"), QStringLiteral(" ab")}, {QStringLiteral("OnHand"), QStringLiteral("5")}});
    appendRow(t, {{QStringLiteral("ProdCode"), QStringLiteral("B")}});

    t.append();
    t.fieldByName(QStringLiteral("ProdCode")).setAsString(QStringLiteral("AB  "));
    // "AB  " folds and trims to the same key as the stored " ab", so the unique index refuses the
    // post.
    const DbError dup = expectError([&] { t.post(); });
    QCOMPARE(dup.kind(), DbError::Kind::Duplicate);
    QVERIFY(dup.message().contains(QStringLiteral("Prods")));
    // The message names both the table and the index.
    QVERIFY(dup.message().contains(QStringLiteral("PCode")));
    QCOMPARE(t.state(), Table::State::Insert); // still editable: fix or cancel
    t.cancel();
    QCOMPARE(t.recordCount(), 2);

    // The index is selected in lower case. Names are matched case-insensitively and kept in their
    // defined spelling.
    t.setIndexName(QStringLiteral("pcode"));
    t.setKey();
    // "Ab " and the stored " ab" both trim and fold to the same key, so the search finds the
    // record with OnHand 5.
    t.fieldByName(QStringLiteral("ProdCode")).setAsString(QStringLiteral("Ab "));
    QVERIFY(t.gotoKey());
    QCOMPARE(t.fieldByName(QStringLiteral("ProdCode")).asString(), QStringLiteral(" ab")); // stored as typed
    QCOMPARE(t.fieldByName(QStringLiteral("OnHand")).asString(), QStringLiteral("5"));

    // Changing another record's code onto an existing one is refused too.
    t.setKey();
    t.fieldByName(QStringLiteral("ProdCode")).setAsString(QStringLiteral("b"));
    QVERIFY(t.gotoKey());
    t.edit();
    t.fieldByName(QStringLiteral("ProdCode")).setAsString(QStringLiteral("aB"));
    QCOMPARE(expectError([&] { t.post(); }).kind(), DbError::Kind::Duplicate);
    t.cancel();
    // Neither refused write changed anything. In index order " ab" comes before "B".
    QCOMPARE(column(t, QStringLiteral("ProdCode")), QStringList({" ab", "B"}));
}

void TestEngineOrder::trimmedIndexCutsSpacesOnly()
{
    // The table file cuts the key with SQLite's trim(): a tab around a code is part of it.
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Prods"));
    t.open();
    appendRow(t, {{QStringLiteral("ProdCode"), QStringLiteral(" ab ")}});
    // SQLite's trim() without a second argument removes spaces only. " ab " becomes "ab" while
    // "ab\t" keeps its tab, so the two keys differ and both posts succeed.
    appendRow(t, {{QStringLiteral("ProdCode"), QStringLiteral("ab\t")}});
    QCOMPARE(t.recordCount(), 2);
    t.setIndexName(QStringLiteral("PCode"));
    // "ab" is a prefix of "ab\t", so " ab " comes first.
    QCOMPARE(column(t, QStringLiteral("ProdCode")), QStringList({" ab ", "ab\t"}));
    t.setKey();
    t.fieldByName(QStringLiteral("ProdCode")).setAsString(QStringLiteral("\tAB"));
    // The leading tab is kept in the search key, so "\tAB" matches neither record.
    QVERIFY(!t.gotoKey());
    t.setKey();
    t.fieldByName(QStringLiteral("ProdCode")).setAsString(QStringLiteral("AB\t  "));
    // Only the trailing spaces are cut, which leaves "AB\t". That folds to the stored "ab\t".
    QVERIFY(t.gotoKey());
    QCOMPARE(t.fieldByName(QStringLiteral("ProdCode")).asString(), QStringLiteral("ab\t"));
}

void TestEngineOrder::eofBofRules()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    // An empty table is at both ends at once.
    QVERIFY(t.eof() && t.bof() && t.isEmpty());
    t.next();
    t.prior();
    QVERIFY(t.eof() && t.bof());
    // With no record, a field reads as an empty QString.
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QString());

    appendRow(t, {{QStringLiteral("Name"), QStringLiteral("one")}});
    t.first();
    QVERIFY(t.bof() && !t.eof());
    t.next();
    // Moving past the only record sets eof but keeps that record current, as the next check shows.
    QVERIFY(t.eof() && !t.bof());
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("one"));
    t.last();
    // last() also sets eof, so with one record first() and last() reach the same record with
    // opposite flags.
    QVERIFY(t.eof() && !t.bof());
    t.prior();
    QVERIFY(t.bof() && !t.eof());
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("one"));
}

void TestEngineOrder::bookmarks()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    for (const char *n : {"c", "a", "b"})
        appendRow(t, {{QStringLiteral("Name"), QString::fromLatin1(n)}});
    t.first();
    t.next(); // "a" in insertion order
    // The bookmark is taken in insertion order. It must still find the record after the index
    // changes.
    Bookmark b = t.bookmark();
    QVERIFY(b.isValid());
    t.setIndexName(QStringLiteral("byName"));
    t.last();
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("c"));
    t.gotoBookmark(b);
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("a"));
    // After the jump, next follows the byName index: "b", not the "b" that follows "a" in
    // insertion order.
    t.next(); // neighbours in the selected index
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("b"));

    t.gotoBookmark(b);
    // The deleted record is the bookmarked "a". The bookmark stays valid as an object, but jumping
    // to it fails.
    t.deleteRecord();
    QCOMPARE(expectError([&] { t.gotoBookmark(b); }).kind(), DbError::Kind::NotFound);
    t.freeBookmark(b);
    // freeBookmark invalidates the bookmark, and jumping to an invalid bookmark gives the same
    // NotFound kind.
    QVERIFY(!b.isValid());
    QCOMPARE(expectError([&] { t.gotoBookmark(b); }).kind(), DbError::Kind::NotFound);
}

void TestEngineOrder::indexSwitchKeepsCurrentRecord()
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
    // Switching the index keeps the current record (code 2, name y) and only changes its
    // neighbours.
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
    // The index selection is kept by the Table across close and open.
    QCOMPARE(t.indexName(), QStringLiteral("byName"));
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("x"));
}

void TestEngineOrder::indexNamesAreCanonical()
{
    // Locals are destroyed in reverse order, so db and engine go before the temporary directory is
    // removed.
    QTemporaryDir dir;
    createDatabase(dir.path(), companySchema());
    LocalEngine engine(dir.path());
    Database db(&engine);

    Table inv(&db, QStringLiteral("invs"));
    // The name is set before the table is open and is only made canonical once open reads the
    // definition.
    inv.setIndexName(QStringLiteral("INO"));
    inv.open();
    // The table name is made canonical too: "invs" becomes "Invs".
    QCOMPARE(inv.tableName(), QStringLiteral("Invs"));
    QCOMPARE(inv.indexName(), QStringLiteral("ino"));
    const QList<QPair<QString, QString>> spellings = {
        {"IDATE", "idate"}, {"Custn", "custn"}, {"iPaid", "ipaid"}, {"ITRAN", "itran"}, {"ikey", "iKey"}};
    // The names are matched case-insensitively and reported in their defined spelling, such as
    // "ikey" becoming "iKey".
    for (const auto &[given, canonical] : spellings) {
        inv.setIndexName(given);
        QCOMPARE(inv.indexName(), canonical);
    }
    QCOMPARE(inv.indexName(), QStringLiteral("iKey"));
    inv.setIndexName(QString());
    // An empty name selects index 0, which has an empty name.
    QCOMPARE(inv.indexNumber(), 0);
    QCOMPARE(inv.indexName(), QString());
    // Also while the table is closed, once its definition is known.
    inv.close();
    // The definition read by the earlier open is still known, so names become canonical while
    // closed too.
    inv.setIndexName(QStringLiteral("IPAID"));
    QCOMPARE(inv.indexName(), QStringLiteral("ipaid"));
    inv.setIndexName(QStringLiteral("sequential access index"));
    QCOMPARE(inv.indexName(), QStringLiteral("Sequential Access Index"));
    inv.setIndexName(QStringLiteral("Ino"));
    inv.open();
    QCOMPARE(inv.indexName(), QStringLiteral("ino"));
    inv.close();
    // close keeps the selected, canonical name.
    QCOMPARE(inv.indexName(), QStringLiteral("ino"));

    // Design indexes, and selection by position.
    Table cust(&db, QStringLiteral("Customer"));
    cust.open();
    // No index was set, so open picks one from the table's definition: "cname" here, "ts" and
    // "plog" below, and index 0 for Products.
    QCOMPARE(cust.indexName(), QStringLiteral("cname"));
    // Positions count from the definition, 1 here being "custno".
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

void TestEngineOrder::rowsHandedOnAreTheRowsFetched_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("key");
    QTest::addColumn<QList<int>>("fields");
    QTest::addColumn<bool>("filtered");

    // An empty field list asks for whole records. The test then compares all values.
    const QList<int> whole;
    // The modes are stored as int in the data columns and turned back into FetchMode in the test.
    const int first = int(FetchMode::First), last = int(FetchMode::Last), after = int(FetchMode::After);
    const int before = int(FetchMode::Before), atOrAfter = int(FetchMode::AtOrAfter);
    QTest::newRow("first, whole records") << first << 1 << QStringList() << whole << false;
    QTest::newRow("last, named fields") << last << 2 << QStringList() << QList<int>{3, 1} << false;
    QTest::newRow("after a position, on through equal keys") << after << 1 << QStringList{"c1"} << whole << false;
    QTest::newRow("before a position, named fields") << before << 1 << QStringList{"c2"} << QList<int>{0} << false;
    QTest::newRow("at or after a key") << atOrAfter << 3 << QStringList{"c1"} << whole << false;
    // Filter row on index 0 with the fields in a shuffled order, to check that values follow the
    // order named.
    QTest::newRow("filtered, named fields") << first << 0 << QStringList() << QList<int>{1, 0, 2} << true;
}

void TestEngineOrder::rowsHandedOnAreTheRowsFetched()
{
    QFETCH(int, mode);
    QFETCH(int, index);
    QFETCH(QStringList, key);
    QFETCH(QList<int>, fields);
    QFETCH(bool, filtered);
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    // 12 records: each Code c0..c3 appears three times, Name runs down from "né11" to "né0", Kind
    // is i % 3, and Note is "x" on even i.
    for (int i = 0; i < 12; ++i)
        appendRow(t, {{QStringLiteral("Code"), QStringLiteral("c%1").arg(i % 4)},
                      {QStringLiteral("Name"), QStringLiteral("n\u00e9%1").arg(11 - i)},
                      {QStringLiteral("Kind"), QString::number(i % 3)},
                      {QStringLiteral("Note"), i % 2 ? QString() : QStringLiteral("x")}});
    // A separate backend session is opened and used directly, not through a Table.
    std::unique_ptr<SessionBackend> s = fx.engine->createSession();

    FetchRequest q;
    q.table = QStringLiteral("Items");
    q.index = index;
    q.mode = FetchMode(mode);
    q.key = key;
    q.fields = fields;
    q.limit = 5;
    if (q.mode == FetchMode::After || q.mode == FetchMode::Before) {
        // The position: the second record with the key.
        FetchRequest search;
        search.table = q.table;
        search.index = 1;
        search.mode = FetchMode::AtOrAfter;
        search.key = key;
        // The id of the second record found at or after the key in index 1 is the position that
        // After and Before fetch from. The search must return at least two rows.
        q.id = s->fetch(search).at(1).id;
    }
    if (filtered)
        q.filter = {{FilterTerm::Op::Ne, 2, QStringLiteral("1")}};

    // Each row as fetch returns it, its values as the fetch names them.
    QList<QPair<qint64, QStringList>> expected;
    for (const Row &r : s->fetch(q)) {
        QStringList values = r.values();
        // With named fields, the values are read at those positions in the fetched row and in the
        // order they were named.
        if (!fields.isEmpty()) {
            values.clear();
            for (int f : fields)
                values << r.value(f);
        }
        expected.append({r.id, values});
    }
    // The limit of 5 must be reached in every data row, so an empty match cannot pass.
    QCOMPARE(expected.size(), 5);
    // rowsHandedOn must give the same ids and values, in the same order, as the plain fetch.
    QCOMPARE(rowsHandedOn(*s, q), expected);
}

// The Q_OBJECT class is defined in this .cpp, so its moc output is included below.
// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication.
QTEST_GUILESS_MAIN(TestEngineOrder)
#include "tst_engine_order.moc"
