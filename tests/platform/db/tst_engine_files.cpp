// The in-process engine and its table files: bad names, missing and damaged files, new databases,
// many tables at once, clients, pack and re-index, and a table file replaced under it.

#include "TestDefs.h"

#include "platform/db/CompanyDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <vector>

#include <sys/stat.h>

using namespace qvn::db;
using namespace qvn::db::test;

// Each slot builds its own database, through Fixture or a temporary folder, so no test sees
// another's files.
class TestEngineFiles : public QObject {
    Q_OBJECT
private slots:
    void badNames();
    void missingAndDamagedFiles();
    void createDatabaseRefusals();
    void folderNameWithSpecialCharacters();
    void companyDatabase();
    void packAndReindex();
    void oneTaskPerTableAtATime();
    void filesAreOwnerOnly();
    void manyTables();
    void clientCount();
    void replacedTableFileIsSeen();
};

// Every refused name raises BadName naming the table and the name, and leaves the table as it was.
void TestEngineFiles::badNames()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    appendRow(t, {{QStringLiteral("Name"), QStringLiteral("kept")}});

    DbError e = expectError([&] { t.fieldByName(QStringLiteral("Nope")); });
    QCOMPARE(e.kind(), DbError::Kind::BadName);
    QVERIFY(e.message().contains(QStringLiteral("Items")));
    QVERIFY(e.message().contains(QStringLiteral("Nope")));
    QCOMPARE(e.table(), QStringLiteral("Items"));
    QCOMPARE(e.name(), QStringLiteral("Nope"));

    // A valid index is chosen first, so the failed switch below can be seen to leave it in place.
    t.setIndexName(QStringLiteral("byName"));
    e = expectError([&] { t.setIndexName(QStringLiteral("byNothing")); });
    QCOMPARE(e.kind(), DbError::Kind::BadName);
    QVERIFY(e.message().contains(QStringLiteral("byNothing")));
    QVERIFY(e.message().contains(QStringLiteral("Items")));
    QCOMPARE(t.indexName(), QStringLiteral("byName"));
    // Items has indexes 0 to 3, as packAndReindex shows, so number 4 is refused.
    QCOMPARE(expectError([&] { t.setIndexNumber(4); }).kind(), DbError::Kind::BadName);

    // An unknown index chosen while closed: opening fails and the table stays closed.
    Table u(fx.db.get(), QStringLiteral("Items"));
    // The name is not checked while the table is closed; the check comes when it is opened.
    u.setIndexName(QStringLiteral("missing"));
    QCOMPARE(expectError([&] { u.open(); }).kind(), DbError::Kind::BadName);
    QVERIFY(!u.isOpen());

    // Key fields only after setKey.
    t.setKey();
    // Code is not a key field of byName, so in key mode it cannot be written.
    QCOMPARE(expectError([&] { t.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("x")); }).kind(),
             DbError::Kind::BadName);
    // Cancel ends key mode before the table is read again.
    t.cancel();

    // Nothing was written by any of it.
    QCOMPARE(t.recordCount(), 1);
    QCOMPARE(column(t, QStringLiteral("Name")), QStringList({"kept"}));

    // Table names are names, not paths.
    Table evil(fx.db.get(), QStringLiteral("../Items"));
    // A name with a parent-folder part is refused before any file is looked for.
    QCOMPARE(expectError([&] { evil.open(); }).kind(), DbError::Kind::BadName);
}

void TestEngineFiles::missingAndDamagedFiles()
{
    Fixture fx;
    {
        // Junk.FF2 exists but holds only filler bytes, so opening it must fail as damaged rather
        // than missing.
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
    // A server sends this text to its clients: it names the table, never the server's folders.
    QVERIFY(!e.message().contains(fx.dir.path()));
    QVERIFY(!missing.isOpen());
    // A failed open must not create the missing file.
    QVERIFY(!QFile::exists(QDir(fx.dir.path()).filePath(QStringLiteral("Missing.FF2"))));

    // The lower-case name finds Junk.FF2, so lookup ignores case; the damaged content then gives
    // Io, with the file named as it is on disk.
    Table junk(fx.db.get(), QStringLiteral("junk"));
    e = expectError([&] { junk.open(); });
    QCOMPARE(e.kind(), DbError::Kind::Io);
    QVERIFY(e.message().contains(QStringLiteral("Junk.FF2")));

    // A table file renamed in another case is still found; one holding another table is not.
    QVERIFY(QFile::copy(QDir(fx.dir.path()).filePath(QStringLiteral("Prods.FF2")),
                        QDir(fx.dir.path()).filePath(QStringLiteral("OTHER.ff2"))));
    // OTHER.ff2 is found under the name Other, but it holds Prods's table, so the open fails as
    // Io.
    Table other(fx.db.get(), QStringLiteral("Other"));
    e = expectError([&] { other.open(); });
    QCOMPARE(e.kind(), DbError::Kind::Io);
    QVERIFY(e.message().contains(QStringLiteral("OTHER.ff2")));
    // The rename changes only the letter case, so Lines must still be found and opened.
    QVERIFY(QFile::rename(QDir(fx.dir.path()).filePath(QStringLiteral("Lines.FF2")),
                          QDir(fx.dir.path()).filePath(QStringLiteral("LINES.ff2"))));
    Table lines(fx.db.get(), QStringLiteral("Lines"));
    lines.open();
    QCOMPARE(lines.recordCount(), 0);

    // No other table was touched.
    QCOMPARE(column(items, QStringLiteral("Name")), QStringList({"safe"}));
}

void TestEngineFiles::createDatabaseRefusals()
{
    // createDatabase refuses a folder already holding a table file, whatever its case, and writes
    // none of the requested tables.
    QTemporaryDir dir;
    // A folder holding a table file, in any case, is refused.
    QFile f(QDir(dir.path()).filePath(QStringLiteral("old.ff2")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    DbError e = expectError([&] { createDatabase(dir.path(), {itemsDef()}); });
    QCOMPARE(e.kind(), DbError::Kind::Io);
    QVERIFY(!QFile::exists(QDir(dir.path()).filePath(QStringLiteral("Items.FF2"))));

    QTemporaryDir fresh;
    const QString sub = QDir(fresh.path()).filePath(QStringLiteral("co"));
    TableDef bad = itemsDef();
    // A field name with a blank is refused, and the valid Prods table earlier in the same list
    // must not be written either.
    bad.fields.append({QStringLiteral("a b"), 3, false});
    QCOMPARE(expectError([&] { createDatabase(sub, {prodsDef(), bad}); }).kind(), DbError::Kind::BadName);
    e = expectError([&] {
        // An initial record naming an unknown field, Colour, is refused with that name in the
        // message.
        createDatabase(sub, {itemsDef()},
                       {{QStringLiteral("Items"), {{QStringLiteral("Colour"), QStringLiteral("x")}}}});
    });
    QCOMPARE(e.kind(), DbError::Kind::BadName);
    QVERIFY(e.message().contains(QStringLiteral("Colour")));
    QCOMPARE(expectError([&] {
                 // Initial records for a table not in the list are refused.
                 createDatabase(sub, {itemsDef()}, {{QStringLiteral("Nope"), {}}});
             }).kind(),
             DbError::Kind::BadName);
    // After all three refusals the folder still holds no table files, so none of the refused calls
    // left a partial database.
    QVERIFY(!folderHoldsTableFiles(sub));

    // Initial records, cut to width; and the folder is then refused a second time.
    createDatabase(sub, {itemsDef()},
                   {{QStringLiteral("items"), {{QStringLiteral("NOTE"), QStringLiteral("1234567")}}}});
    // The single file takes the spelling from the definition, not from the initial-records key.
    QCOMPARE(QDir(sub).entryList({QStringLiteral("*.FF2")}, QDir::Files), QStringList({"Items.FF2"}));
    // The folder now holds Items.FF2, so a second create is refused.
    QCOMPARE(expectError([&] { createDatabase(sub, {prodsDef()}); }).kind(), DbError::Kind::Io);
    LocalEngine engine(sub);
    Database db(&engine);
    Table t(&db, QStringLiteral("Items"));
    t.open();
    QCOMPARE(column(t, QStringLiteral("Note")), QStringList({"12345"}));
}

void TestEngineFiles::folderNameWithSpecialCharacters()
{
    QTemporaryDir dir;
    // The folder name holds a blank, #, %, ?, = and a non-ASCII letter; create, read and append
    // must all work there.
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("Co 1 #2 %41 ?x=y é"));
    createDatabase(folder, {itemsDef()},
                   {{QStringLiteral("Items"), {{QStringLiteral("Name"), QStringLiteral("here")}}}});
    LocalEngine engine(folder);
    Database db(&engine);
    Table t(&db, QStringLiteral("Items"));
    t.open();
    QCOMPARE(column(t, QStringLiteral("Name")), QStringList({"here"}));
    appendRow(t, {{QStringLiteral("Name"), QStringLiteral("there")}});
    QCOMPARE(t.recordCount(), 2);
}

void TestEngineFiles::companyDatabase()
{
    QTemporaryDir dir;
    CompanyInitOptions options;
    options.companyName = QStringLiteral("Test Company");
    options.adminPassword = QStringLiteral("secret");
    // An empty string means success; the schema then yields fifteen table files.
    QCOMPARE(createCompanyDatabase(dir.path(), options), QString());
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.FF2")}, QDir::Files).size(), 15);

    LocalEngine engine(dir.path());
    Database db(&engine);
    for (const TableDef &def : companySchema()) {
        // Tables are opened by upper-cased names, but tableName returns the defined spelling, so
        // lookup ignores case while the definition keeps its own.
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
    // The stored admin password is not the plain text given; nothing beyond that inequality is
    // checked.
    QVERIFY(pw.fieldByName(QStringLiteral("plword")).asString() != QStringLiteral("secret"));
    Table counter(&db, QStringLiteral("icounter"));
    counter.open();
    // The company counter starts so that the first draw is 1001.
    QCOMPARE(counter.drawCounter(), QStringLiteral("1001"));
    // PODetRec.DtlPONum is required.
    Table po(&db, QStringLiteral("PODetRec"));
    po.open();
    po.append();
    QCOMPARE(expectError([&] { po.post(); }).kind(), DbError::Kind::Required);
    // Cancel drops the appended record that could not be posted.
    po.cancel();
}

void TestEngineFiles::packAndReindex()
{
    Fixture fx;
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    fx.db->startTransaction();
    // The 500 appends share one transaction.
    for (int i = 0; i < 500; ++i)
        appendRow(t, {{QStringLiteral("Name"), QStringLiteral("n%1").arg(i)}});
    fx.db->commit();
    // Text comparison matches names starting with 3 to 9: 7 one-digit, 70 two-digit and 200
    // three-digit names, so 277 are deleted and 223 remain.
    t.setFilter(QStringLiteral("Name >= 'n3'"));
    t.setFiltered(true);
    // Each delete removes the current record of the filtered view, until the view is empty.
    while (!t.isEmpty())
        t.deleteRecord();
    t.setFiltered(false);
    const qint64 before = t.recordCount();

    // Polls up to 1000 times at 10 ms, about ten seconds, and returns the last status even if
    // unfinished, so callers check finished themselves.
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
    // Task calls also accept the table name in another case.
    TaskStatus s = wait(fx.engine->startPackTable(QStringLiteral("items")));
    QVERIFY(s.known && s.finished);
    QVERIFY2(!s.failed, qPrintable(s.error));
    for (int n = 0; n <= 3; ++n) {
        s = wait(fx.engine->startReindexTable(QStringLiteral("Items"), n));
        QVERIFY2(s.finished && !s.failed, qPrintable(s.error));
    }
    // Index 4 does not exist: the task still starts but ends failed, with the table named in its
    // error.
    s = wait(fx.engine->startReindexTable(QStringLiteral("Items"), 4));
    QVERIFY(s.finished && s.failed);
    QVERIFY(s.error.contains(QStringLiteral("Items")));
    // An id no task ever had reports known as false.
    QVERIFY(!fx.engine->taskStatus(99999).known);
    // For a missing table, no task is started and the call throws at once.
    QCOMPARE(expectError([&] { fx.engine->startPackTable(QStringLiteral("Missing")); }).kind(),
             DbError::Kind::NotFound);

    // The data survives, in order.
    QCOMPARE(t.recordCount(), before);
    t.setIndexName(QStringLiteral("byName"));
    t.first();
    // The first record by byName is still n0, so the rebuilt indexes keep their order.
    QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("n0"));
}

void TestEngineFiles::oneTaskPerTableAtATime()
{
    Fixture fx;
    // A transaction that has read the table holds it: the pack waits for it.
    Table t(fx.db.get(), QStringLiteral("Items"));
    t.open();
    fx.db->startTransaction();
    t.first();
    const int pack = fx.engine->startPackTable(QStringLiteral("Items"));
    // Asking again for the same table, in another case, returns the waiting task's id rather than
    // starting a second one.
    QCOMPARE(fx.engine->startPackTable(QStringLiteral("ITEMS")), pack);
    // A different task on the held table is refused as State, with the id of the task holding it
    // in the message.
    DbError e = expectError([&] { fx.engine->startReindexTable(QStringLiteral("Items"), 1); });
    QCOMPARE(e.kind(), DbError::Kind::State);
    QVERIFY2(e.message().contains(QStringLiteral("task %1").arg(pack)), qPrintable(e.message()));
    // Another table is not held up.
    const int other = fx.engine->startPackTable(QStringLiteral("Prods"));
    QVERIFY(other != pack);
    // The rollback releases the table so the waiting pack can run.
    fx.db->rollback();

    for (int i = 0; i < 1000 && !fx.engine->taskStatus(pack).finished; ++i)
        QThread::msleep(10);
    QVERIFY(fx.engine->taskStatus(pack).finished);
    QVERIFY2(!fx.engine->taskStatus(pack).failed, qPrintable(fx.engine->taskStatus(pack).error));
    // The table is free for the next task once the first has ended.
    QVERIFY(fx.engine->startPackTable(QStringLiteral("Items")) > other);
}

void TestEngineFiles::filesAreOwnerOnly()
{
    Fixture fx;
    // Returns the permission bits of a path, or 0 when stat fails, so a missing file also fails
    // the comparison.
    auto mode = [](const QString &path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    const QDir dir(fx.dir.path());
    const QStringList tables = dir.entryList({QStringLiteral("*.FF2")}, QDir::Files);
    // The fixture makes four table files; each must be readable and writable by its owner only,
    // and the .qvnsys folder open to its owner only.
    QCOMPARE(tables.size(), 4);
    for (const QString &name : tables)
        QCOMPARE(mode(dir.filePath(name)), 0600u);
    QCOMPARE(mode(dir.filePath(QStringLiteral(".qvnsys"))), 0700u);
}

void TestEngineFiles::manyTables()
{
    // Fifteen tables, more than one connection holds files at once: they are swapped in and out.
    QTemporaryDir dir;
    // All fifteen company tables are created empty and opened together through one Database.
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
            t->field(0).setAsString(QString::number(round)); // some first fields hold one character
            if (t->tableName() == QLatin1String("PODetRec"))
                t->fieldByName(QStringLiteral("DtlPONum")).setAsString(QStringLiteral("P1"));
            t->post();
        }
    }
    for (auto &t : tables) {
        QCOMPARE(t->recordCount(), 2);
        t->last();
        // The last record is the one from round 1.
        QCOMPARE(t->field(0).asString(), QStringLiteral("1"));
    }

    // One transaction may hold at most ten of them; the eleventh is refused, the rest rolls back.
    db.startTransaction();
    int written = 0;
    // The placeholder is of kind Internal, so the State check below fails if nothing was thrown.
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
    // Ten of the fifteen tables were edited before the eleventh was refused.
    QCOMPARE(written, 10);
    QCOMPARE(error.kind(), DbError::Kind::State);
    db.rollback();
    // After the rollback every first field reads "0" again, including the ten that were edited.
    for (auto &t : tables) {
        t->first();
        QCOMPARE(t->field(0).asString(), QStringLiteral("0"));
    }
}

void TestEngineFiles::clientCount()
{
    QTemporaryDir dir;
    createDatabase(dir.path(), {itemsDef()});
    LocalEngine engine(dir.path());
    // Only opened databases count as clients: none before any open.
    QCOMPARE(engine.clientCount(), 0);
    Database a(&engine);
    a.open();
    QCOMPARE(engine.clientCount(), 1);
    {
        Database b(&engine);
        b.open();
        QCOMPARE(engine.clientCount(), 2);
    }
    // Destroying b removed its client, as closing a does below.
    QCOMPARE(engine.clientCount(), 1);
    a.close();
    QCOMPARE(engine.clientCount(), 0);
}

void TestEngineFiles::replacedTableFileIsSeen()
{
    // An engine keeps what it derives from a table file's definition; a file replaced by one
    // with another definition under the same name must be read as it now is.
    Fixture fx;
    {
        // This first session reads the four-field definition and writes a row, so the engine holds
        // what it derived before the file is swapped.
        auto s = fx.engine->createSession();
        QCOMPARE(s->openTable(QStringLiteral("Items"), 1000).fields.size(), 4);
        s->insertRecord(QStringLiteral("Items"), {QStringLiteral("A"), QStringLiteral("Alpha")}, 1000);
    }
    QTemporaryDir other;
    TableDef items;
    items.name = QStringLiteral("Items");
    items.fields = {{QStringLiteral("Label"), 3, false}, {QStringLiteral("Code"), 10, false}};
    // The new Items has a three-character Label, a Code and a single index on Code.
    items.indexes = {{QStringLiteral("byCode"), {QStringLiteral("Code")}, false, false}};
    createDatabase(other.path(), {items});
    // The fixture's file is deleted and the other folder's file is copied to the same path.
    const QString path = findTableFile(fx.dir.path(), QStringLiteral("Items"));
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::copy(findTableFile(other.path(), QStringLiteral("Items")), path));

    auto s = fx.engine->createSession();
    const TableDef now = s->openTable(QStringLiteral("items"), 1000);
    QCOMPARE(now.fields.size(), 2);
    QCOMPARE(now.fields[0].name, QStringLiteral("Label"));
    const Row stored = s->insertRecord(QStringLiteral("Items"), {QStringLiteral("long"), QStringLiteral("B")}, 1000);
    // "long" is stored as "lon", cut to Label's width of three, so the new definition is the one
    // in force.
    QCOMPARE(stored.values(), QStringList({QStringLiteral("lon"), QStringLiteral("B")}));
    FetchRequest r;
    r.table = QStringLiteral("Items");
    r.index = 1;
    const QList<Row> rows = s->fetch(r);
    QCOMPARE(rows.size(), 1);
    // Only the new row is found: the row written before the swap went with the old file.
    QCOMPARE(rows[0].values(), stored.values());
}

QTEST_GUILESS_MAIN(TestEngineFiles)
#include "tst_engine_files.moc"
