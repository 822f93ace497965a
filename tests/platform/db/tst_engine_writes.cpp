// One session against the in-process engine: posting, editing and deleting records, field widths,
// required fields, transactions, emptying a table, writing some fields of a record and the record values.

#include "TestDefs.h"

#include <QTest>

using namespace qvn::db;
using namespace qvn::db::test;

class TestEngineWrites : public QObject {
    Q_OBJECT
private slots:
    void postAndDeletePositions();
    void editMovesRecordInIndex();
    void widthsAreCut();
    void requiredField();
    void transactionSeesOwnWrites();
    void handlesOfOneSessionSeeEachOthersWrites();
    void emptyTable();
    void updateFieldsLeavesTheOthersAsStored();
    void updateFieldsRefuses_data();
    void updateFieldsRefuses();
    void rowValues_data();
    void rowValues();
};

void TestEngineWrites::postAndDeletePositions()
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
    t.deleteRecord();
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("d"));
    QVERIFY(!t.eof());
    t.deleteRecord();
    t.deleteRecord();
    QVERIFY(t.isEmpty());
    QCOMPARE(t.recordCount(), 0);
    QCOMPARE(expectError([&] { t.deleteRecord(); }).kind(), DbError::Kind::NotFound);

    // Cancel of an append goes back to where the cursor was.
    appendRow(t, {{QStringLiteral("Name"), QStringLiteral("k")}});
    t.append();
    t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("zz"));
    t.cancel();
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("k"));
    QCOMPARE(t.recordCount(), 1);
}

void TestEngineWrites::editMovesRecordInIndex()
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
    t.next();
    QCOMPARE(t.state(), Table::State::Browse);
    QCOMPARE(column(t, QStringLiteral("Name")), QStringList({"A", "b", "c", "d"}));
    // Writing a field while browsing is refused.
    QCOMPARE(expectError([&] { t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("x")); }).kind(),
             DbError::Kind::State);
}

void TestEngineWrites::widthsAreCut()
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
    t.refresh();
    QCOMPARE(t.fieldByName(QStringLiteral("Note")).asString(), face.repeated(5));
    // A search key is cut like the stored value.
    t.setIndexName(QStringLiteral("byName"));
    t.setKey();
    t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("äöü") + QString(40, QLatin1Char('X')));
    QVERIFY(t.gotoKey());
}

void TestEngineWrites::requiredField()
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
    t.fieldByName(QStringLiteral("DtlPONum")).setAsString(QString());
    QCOMPARE(expectError([&] { t.post(); }).kind(), DbError::Kind::Required);
    t.cancel();
    QCOMPARE(column(t, QStringLiteral("DtlPONum")), QStringList({"P1001"}));
}

void TestEngineWrites::transactionSeesOwnWrites()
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

void TestEngineWrites::handlesOfOneSessionSeeEachOthersWrites()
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
    b.last();  // "b" in insertion order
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

void TestEngineWrites::emptyTable()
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

void TestEngineWrites::updateFieldsLeavesTheOthersAsStored()
{
    Fixture fx;
    const QString items = QStringLiteral("Items");
    std::unique_ptr<SessionBackend> other = fx.engine->createSession();
    SessionBackend &mine = *fx.db->currentSession();
    mine.openTable(items, 10000);
    const Row stored = mine.insertRecord(items, {"C1", "alpha", "x", "n"}, 10000);
    // Another session writes the note after this one read the record: writing the name keeps it.
    QCOMPARE(other->updateFields(items, stored.id, {3}, {"other"}, 10000).values(),
             QStringList({"C1", "alpha", "x", "other"}));
    const Row back = mine.updateFields(items, stored.id, {1, 2}, {"beta", "yy"}, 10000);
    QCOMPARE(back.id, stored.id);
    QCOMPARE(back.values(), QStringList({"C1", "beta", "y", "other"}));
    QCOMPARE(mine.readRecord(items, stored.id, 10000)->values(), back.values());
    // The index of a changed field follows it; nothing named writes nothing.
    mine.insertRecord(items, {"C2", "alpha", "", ""}, 10000);
    Table t(fx.db.get(), items);
    t.setIndexName(QStringLiteral("byName"));
    t.open();
    QCOMPARE(column(t, QStringLiteral("Code")), QStringList({"C2", "C1"}));
    QCOMPARE(mine.updateFields(items, stored.id, {}, {}, 10000).values(), back.values());

    // An edit writes what changed: the table shows the record as stored, the others as they were.
    t.first();
    t.edit();
    t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("gamma"));
    t.post();
    QCOMPARE(t.fieldByName(QStringLiteral("Code")).asString(), QStringLiteral("C2"));
    QCOMPARE(column(t, QStringLiteral("Name")), QStringList({"beta", "gamma"}));
    // The edit's lock keeps another session from writing a field of the record meanwhile.
    t.first();
    t.edit();
    QCOMPARE(expectError([&] { other->updateFields(items, stored.id, {3}, {"z"}, 10000); }).kind(),
             DbError::Kind::Locked);
    t.cancel();

    // One-field updates of different fields in turn each write their own column and bring the record back whole.
    QCOMPARE(mine.updateFields(items, stored.id, {2}, {"q"}, 10000).values(),
             QStringList({"C1", "beta", "q", "other"}));
    QCOMPARE(mine.updateFields(items, stored.id, {3}, {"r"}, 10000).values(), QStringList({"C1", "beta", "q", "r"}));
    QCOMPARE(other->updateFields(items, stored.id, {2}, {"s"}, 10000).values(), QStringList({"C1", "beta", "s", "r"}));
    QCOMPARE(mine.readRecord(items, stored.id, 10000)->values(), QStringList({"C1", "beta", "s", "r"}));
    mine.writeFields(items, stored.id, {3}, {"t"}, 10000);
    QCOMPARE(mine.readRecord(items, stored.id, 10000)->values(), QStringList({"C1", "beta", "s", "t"}));
}

void TestEngineWrites::updateFieldsRefuses_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<int>("kind");
    QTest::newRow("no such field") << "Items" << 4 << "v" << false << int(DbError::Kind::BadName);
    QTest::newRow("negative position") << "Items" << -1 << "v" << false << int(DbError::Kind::BadName);
    QTest::newRow("required field emptied") << "Lines" << 0 << "" << false << int(DbError::Kind::Required);
    QTest::newRow("unique key taken") << "Prods" << 0 << " first " << false << int(DbError::Kind::Duplicate);
    QTest::newRow("record deleted") << "Items" << 1 << "v" << true << int(DbError::Kind::NotFound);
}

void TestEngineWrites::updateFieldsRefuses()
{
    QFETCH(QString, table);
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(bool, deleted);
    QFETCH(int, kind);
    Fixture fx;
    SessionBackend &s = *fx.db->currentSession();
    s.openTable(table, 10000);
    s.insertRecord(table, {"FIRST", "1"}, 10000);
    const Row row = s.insertRecord(table, {"second", "2"}, 10000);
    if (deleted)
        s.deleteRecord(table, row.id, 10000);
    // A write that needs no record back refuses alike.
    QCOMPARE(int(expectError([&] { s.updateFields(table, row.id, {field}, {value}, 10000); }).kind()), kind);
    QCOMPARE(int(expectError([&] { s.writeFields(table, row.id, {field}, {value}, 10000); }).kind()), kind);
    if (!deleted)
        QCOMPARE(s.readRecord(table, row.id, 10000)->values(), row.values());
}

void TestEngineWrites::rowValues_data()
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

void TestEngineWrites::rowValues()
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

QTEST_GUILESS_MAIN(TestEngineWrites)
#include "tst_engine_writes.moc"
