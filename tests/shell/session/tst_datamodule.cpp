// The data module: its components with their names and settings, the index each table opens
// on, counter draws through the module, and the module's two ways of getting its engine.

#include "platform/db/DbError.h"
#include "platform/db/LocalEngine.h"
#include "shell/session/DataModule.h"
#include "support/DataFolder.h"
#include "support/FakeTransport.h"

#include <QTest>

#include <memory>

using namespace qvn;

// Every slot makes its own test::DataFolder and builds its modules on it, so the only thing one
// slot sets that outlives it is the DataModule1 global written in endingModuleEndsSession.
class TestDataModule : public QObject {
    Q_OBJECT
private slots:
    void tableComponents_data();
    void tableComponents();
    void chainComponents();
    void noTableOpenAtStart();
    void designIndexUnlessCallerChoseAnother_data();
    void designIndexUnlessCallerChoseAnother();
    void counterDrawsThroughModule();
    void invoiceFilterSettings();
    void engineFromFactory();
    void endingModuleEndsSession();
};

void TestDataModule::tableComponents_data()
{
    // One row per table component: its object name, the table it names, the time-out it carries,
    // and the index name it reports once open, empty for tables that open with no index name set.
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("tableName");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QString>("indexOnOpen");

    const int t = 10000;
    QTest::newRow("ProdTbl") << "ProdTbl" << "Products" << t << "";
    // Only CustTbl, TermsTbl and PWTbl open on a named index; designIndexUnlessCallerChoseAnother
    // checks that a caller can replace that choice.
    QTest::newRow("CustTbl") << "CustTbl" << "Customer" << t << "cname";
    QTest::newRow("VarTbl") << "VarTbl" << "Global" << t << "";
    QTest::newRow("InvTbl") << "InvTbl" << "Invs" << t << "";
    QTest::newRow("InvDtlTbl") << "InvDtlTbl" << "idetail" << t << "";
    QTest::newRow("TermsTbl") << "TermsTbl" << "ITerms" << t << "ts";
    QTest::newRow("PWTbl") << "PWTbl" << "pwords" << t << "plog";
    QTest::newRow("nxtnumTbl") << "nxtnumTbl" << "icounter" << t << "";
    QTest::newRow("POTbl") << "POTbl" << "PORec" << t << "";
    QTest::newRow("PODtlTbl") << "PODtlTbl" << "PODetRec" << t << "";
    QTest::newRow("VendTbl") << "VendTbl" << "Vendors" << t << "";
    // The counter tables set no time-out of their own: the engine's default applies.
    QTest::newRow("nxtcnotbl") << "nxtcnotbl" << "ccounter" << 10000 << "";
    QTest::newRow("NxtPONumbTbl") << "NxtPONumbTbl" << "POCounter" << 10000 << "";
    QTest::newRow("NxtRecvNumbTbl") << "NxtRecvNumbTbl" << "RecvTbl" << 10000 << "";
    QTest::newRow("NxtVenNumbTbl") << "NxtVenNumbTbl" << "VenCount" << 10000 << "";
}

void TestDataModule::tableComponents()
{
    QFETCH(QString, component);
    QFETCH(QString, tableName);
    QFETCH(int, timeout);
    QFETCH(QString, indexOnOpen);

    // The module is built on the folder's engine, and nothing is opened until table->open() below.
    test::DataFolder company;
    TDataModule1 module(company.engine());
    // FindDirectChildrenOnly makes the lookup fail for a table that exists deeper in the object
    // tree but is not parented directly by the module.
    auto *table = module.findChild<db::Table *>(component, Qt::FindDirectChildrenOnly);
    QVERIFY2(table, qPrintable(component));
    QCOMPARE(table->tableName(), tableName);
    QCOMPARE(table->timeout(), timeout);
    // Every table is bound to the module's ThisDB and carries the same database and session names
    // that chainComponents expects on ThisDB itself.
    QCOMPARE(table->database(), module.ThisDB);
    QCOMPARE(table->property("DatabaseName").toString(), QStringLiteral("MyDB"));
    QCOMPARE(table->property("SessionName").toString(), QStringLiteral("NBSession"));

    // Opening must leave the table name and time-out as they were, and it is where the design
    // index takes effect: indexName() is checked only after open().
    table->open();
    QCOMPARE(table->tableName(), tableName); // the file's own spelling is the same
    QCOMPARE(table->indexName(), indexOnOpen);
    QCOMPARE(table->timeout(), timeout);
    table->close();
}

void TestDataModule::chainComponents()
{
    test::DataFolder company;
    TDataModule1 module(company.engine());

    // NLegTrans is the connection manager, and each of its settings is compared with the value the
    // module gives it at construction.
    net::TFFConnectionManager *t = module.NLegTrans;
    QVERIFY(t);
    QCOMPARE(t->Name(), QStringLiteral("NLegTrans"));
    QVERIFY(t->Enabled());
    QVERIFY(t->RespondToBroadcasts());
    QCOMPARE(t->Protocol(), net::TffProtocolType::ptTCPIP);
    QCOMPARE(t->AliasName(), QStringLiteral("NWSTK"));
    QCOMPARE(t->TryPriorityLocation(), net::plAdviceLocal);
    QCOMPARE(t->TryProtocol1(), net::ptTCPIP);
    QCOMPARE(t->TryProtocol2(), net::ptNone);
    QCOMPARE(t->TryProtocol3(), net::ptNone);
    QCOMPARE(t->TryProtocol4(), net::ptNone);
    QCOMPARE(t->Version_CM(), QStringLiteral("Beta 11"));
    QCOMPARE(t->TryNIC(), net::tnLocalNIC);
    QCOMPARE(t->TryPriorityAlias(), net::paFindAlias);
    QCOMPARE(t->WarnOnAutomaticConnect(), false);
    // The module assigns none of the manager's event handlers, so the login, server-found, NIC and
    // protocol callbacks stay empty until a caller sets them.
    QVERIFY(!t->OnLogin && !t->OnFoundServer && !t->OnFoundNIC && !t->OnGetStoredProtocol && !t->OnSaveProtocol);

    // Each named component is reachable both by findChild on its object name and through its
    // member pointer, and both must give the same object.
    QCOMPARE(module.findChild<QObject *>(QStringLiteral("NBServEng")), module.NBServEng);
    QCOMPARE(module.NBServEng->engine(), company.engine());
    QCOMPARE(module.serverEngine(), company.engine());
    // The server engine wraps the engine passed to the constructor and runs over the connection
    // manager; serverEngine() hands back that same engine.
    QCOMPARE(module.NBServEng->transport(), static_cast<net::Transport *>(module.NLegTrans));

    QCOMPARE(module.findChild<QObject *>(QStringLiteral("NBClientN")), module.NBClientN);
    QCOMPARE(module.NBClientN->property("ClientName").toString(), QStringLiteral("NBClient"));
    // The components form one chain: NBServEng, then NBClientN on it, NBSes1 joined to it by
    // ClientName "NBClient", and ThisDB joined to the session by SessionName "NBSession".
    QCOMPARE(module.NBClientN->serverEngine(), module.NBServEng);

    QCOMPARE(module.findChild<QObject *>(QStringLiteral("NBSes1")), module.NBSes1);
    QCOMPARE(module.NBSes1->property("ClientName").toString(), QStringLiteral("NBClient"));
    QCOMPARE(module.NBSes1->property("SessionName").toString(), QStringLiteral("NBSession"));

    QCOMPARE(module.findChild<QObject *>(QStringLiteral("ThisDB")), module.ThisDB);
    QCOMPARE(module.ThisDB->property("AliasName").toString(), QStringLiteral("NWSTK"));
    QCOMPARE(module.ThisDB->property("DatabaseName").toString(), QStringLiteral("MyDB"));
    QCOMPARE(module.ThisDB->property("SessionName").toString(), QStringLiteral("NBSession"));
    QCOMPARE(module.ThisDB->engine(), company.engine());
    // Fifteen matches the rows of tableComponents_data: eleven data tables plus the four counter
    // tables.
    QCOMPARE(module.ThisDB->tables().size(), 15);
}

void TestDataModule::noTableOpenAtStart()
{
    test::DataFolder company;
    TDataModule1 module(company.engine());
    // Nothing connects until the login opens the database.
    QVERIFY(!module.ThisDB->isOpen());
    // A clientCount() of zero shows that building the module made no connection to the engine at
    // all.
    QCOMPARE(company.engine()->clientCount(), 0);
    for (db::Table *t : module.ThisDB->tables())
        QVERIFY2(!t->isOpen(), qPrintable(t->objectName()));
}

void TestDataModule::designIndexUnlessCallerChoseAnother_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("designIndex");
    QTest::addColumn<QString>("other"); // "" selects index 0 by number
    // For CustTbl the other choice is custno, which is expected at index number 1; TermsTbl and
    // PWTbl are moved to index 0, whose name reads back empty.
    QTest::newRow("CustTbl") << "CustTbl" << "cname" << "custno";
    QTest::newRow("TermsTbl") << "TermsTbl" << "ts" << "";
    QTest::newRow("PWTbl") << "PWTbl" << "plog" << "";
}

void TestDataModule::designIndexUnlessCallerChoseAnother()
{
    QFETCH(QString, component);
    QFETCH(QString, designIndex);
    QFETCH(QString, other);

    test::DataFolder company;
    TDataModule1 module(company.engine());
    auto *table = module.findChild<db::Table *>(component);
    QVERIFY(table);

    table->open();
    QCOMPARE(table->indexName(), designIndex);
    table->close();

    // A caller's choice made before opening holds, and survives closing and reopening.
    if (other.isEmpty())
        table->setIndexNumber(0);
    else
        table->setIndexName(other.toUpper());
    table->open();
    QCOMPARE(table->indexName(), other);
    // Worked cases: CustTbl reads back "custno" and number 1, while TermsTbl and PWTbl read back
    // "" and 0.
    QCOMPARE(table->indexNumber(), other.isEmpty() ? 0 : 1);
    table->close();
    table->open();
    QCOMPARE(table->indexName(), other);
    table->close();

    // A second module starts on the design index again.
    TDataModule1 second(company.engine());
    auto *fresh = second.findChild<db::Table *>(component);
    fresh->open();
    QCOMPARE(fresh->indexName(), designIndex);
}

void TestDataModule::counterDrawsThroughModule()
{
    test::DataFolder company;
    TDataModule1 module(company.engine());
    // Both modules share one engine, and each counts as a client once it opens a table.
    TDataModule1 other(company.engine()); // a second workstation

    module.nxtnumTbl->open();
    // drawCounter returns the new number and leaves that record current, so the field reads the
    // same "1001" straight after.
    QCOMPARE(module.nxtnumTbl->drawCounter(), QStringLiteral("1001"));
    QCOMPARE(module.nxtnumTbl->fieldByName(QStringLiteral("nxtnum")).asString(), QStringLiteral("1001"));
    other.nxtnumTbl->open();
    // Draws from the two modules interleave on one sequence, 1001, 1002 and then 1003, with no
    // number given twice.
    QCOMPARE(other.nxtnumTbl->drawCounter(), QStringLiteral("1002"));
    QCOMPARE(module.nxtnumTbl->drawCounter(), QStringLiteral("1003"));
    // Two clients, one per module, even though each module opened only nxtnumTbl.
    QCOMPARE(company.engine()->clientCount(), 2);

    // Appended in order: the last record holds the last number drawn.
    other.nxtnumTbl->last();
    // The field is looked up here as "NXTNUM" and above as "nxtnum", so field names are found
    // regardless of case.
    QCOMPARE(other.nxtnumTbl->fieldByName(QStringLiteral("NXTNUM")).asString(), QStringLiteral("1003"));
    // Three draws appended three records, and the count of four is one more than that.
    QCOMPARE(other.nxtnumTbl->recordCount(), qint64(4));

    // The other counters are separate tables.
    module.nxtcnotbl->open();
    // nxtcnotbl starts at 1001 even though nxtnumTbl has already reached 1003.
    QCOMPARE(module.nxtcnotbl->drawCounter(), QStringLiteral("1001"));
}

void TestDataModule::invoiceFilterSettings()
{
    test::DataFolder company;
    TDataModule1 module(company.engine());
    // InvTbl is given a filter time-out of 1000, while ProdTbl's reads 0.
    QCOMPARE(module.InvTbl->filterTimeout(), 1000);
    QCOMPARE(module.ProdTbl->filterTimeout(), 0);

    // Equality only: a value that merely starts the same does not match.
    db::Table *inv = module.InvTbl;
    inv->open();
    // The three records are posted inside one transaction, which is committed before the filter is
    // applied.
    module.ThisDB->startTransaction();
    for (const char *cust : {"100A", "100AB", "100a"}) {
        inv->append();
        // IvNum is "A" followed by the customer number, for example "A100A", so the record that
        // passes the filter can be told apart from the others.
        inv->fieldByName(QStringLiteral("IvNum")).setAsString(QStringLiteral("A%1").arg(QLatin1String(cust)));
        inv->fieldByName(QStringLiteral("IvCustNo")).setAsString(QLatin1String(cust));
        inv->post();
    }
    module.ThisDB->commit();
    inv->setFilter(QStringLiteral("ivcustno = '100A'"));
    inv->setFiltered(true);
    // Of "100A", "100AB" and "100a" only "100A" passes: a longer value with the same start fails,
    // and so does one that differs only in case.
    QCOMPARE(inv->recordCount(), qint64(1));
    QCOMPARE(inv->fieldByName(QStringLiteral("IvNum")).asString(), QStringLiteral("A100A"));
}

void TestDataModule::engineFromFactory()
{
    test::DataFolder dir;
    net::TFFConnectionManager *seenTransport = nullptr;
    QString seenAlias;
    test::FakeNetwork nobody; // its transports reach no server (the program's real ones speak TCP)
    // The factory is held in a shared_ptr, so the same factory can be handed to the second module
    // below.
    const auto transports = std::make_shared<test::FakeTransportFactory>(&nobody);
    {
        // The factory lambda is given an EngineContext naming the module's connection manager and
        // alias, and must return the engine the module will own; its captures record what it was
        // given.
        TDataModule1 module(transports, [&](const TDataModule1::EngineContext &context) {
            seenTransport = context.transport;
            seenAlias = context.aliasName;
            // The manager is set up before the engine is made on it.
            [&] { QCOMPARE(context.transport->AliasName(), QStringLiteral("NWSTK")); }();
            return std::unique_ptr<db::Engine>(new db::LocalEngine(dir.path()));
        });
        QCOMPARE(seenTransport, module.NLegTrans);
        QCOMPARE(seenAlias, QStringLiteral("NWSTK"));
        QVERIFY(module.serverEngine());
        // ThisDB runs on the engine the factory returned, not on one the module made for itself.
        QCOMPARE(module.ThisDB->engine(), module.serverEngine());
        QVERIFY(module.NLegTrans->Enabled());
        QCOMPARE(module.NLegTrans->Protocol(), net::TffProtocolType::ptTCPIP);

        module.ProdTbl->open();
        // Opening one table makes this engine count exactly one client.
        QCOMPARE(module.serverEngine()->clientCount(), 1);
        // The module owns the engine and ends its session before the engine goes.
    }

    bool refused = false;
    try {
        // A factory that returns an empty pointer makes the constructor throw
        // std::invalid_argument; if the constructor returned normally, refused would stay false.
        TDataModule1 module(transports,
                            [](const TDataModule1::EngineContext &) { return std::unique_ptr<db::Engine>(); });
    } catch (const std::invalid_argument &) {
        refused = true;
    }
    QVERIFY(refused);
}

void TestDataModule::endingModuleEndsSession()
{
    test::DataFolder company;
    auto module = std::make_unique<TDataModule1>(company.engine());
    // DataModule1 is the program-wide module pointer; it is set here so the check after reset()
    // shows that the destructor clears it.
    DataModule1 = module.get();
    TDataModule1 other(company.engine());

    module->InvTbl->open();
    module->InvTbl->append();
    module->InvTbl->fieldByName(QStringLiteral("IvNum")).setAsString(QStringLiteral("A1001"));
    module->InvTbl->post();
    module->InvTbl->edit(); // holds the record's lock
    // Only module has opened a table so far, so the engine counts one client; other has not
    // connected yet.
    QCOMPARE(company.engine()->clientCount(), 1);

    other.InvTbl->open();
    other.InvTbl->first();
    bool locked = false;
    try {
        // Editing the same record from the second module must throw a DbError of kind Locked; an
        // error of any other kind leaves locked false.
        other.InvTbl->edit();
    } catch (const db::DbError &e) {
        locked = e.kind() == db::DbError::Kind::Locked;
    }
    QVERIFY(locked);

    module.reset();
    QCOMPARE(DataModule1, nullptr);
    // After reset() the count is still one: the client that remains belongs to other.
    QCOMPARE(company.engine()->clientCount(), 1);
    // This edit would throw again if the first module's lock had outlived its session.
    other.InvTbl->edit(); // the lock ended with the session
    other.InvTbl->cancel();
}

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
