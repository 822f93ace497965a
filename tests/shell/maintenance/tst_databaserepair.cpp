// The database repair: every counter keeps its last value and every table its data, also when a step fails
// part-way; the server's tasks are waited for without spinning; the repair window says "Rebuild complete." only
// after a repair that went through.

#include "support/CompanyTables.h"
#include "support/DataFolder.h"
#include "support/ForwardingEngine.h"
#include "support/WindowChecks.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "shell/maintenance/DBMaintForm.h"
#include "shell/maintenance/DatabaseRepair.h"
#include "shell/session/DataModule.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <functional>

using namespace qvn::test;
using qvn::db::DbError;
using qvn::ui::DialogScript;

namespace {

// An engine that fails one step of the repair: the commit of one counter, or the rebuild of one table's index
// (reported by the task); and whose tasks, when asked, take a while.
class RepairEngine : public ForwardingEngine {
public:
    using ForwardingEngine::ForwardingEngine;

    // Sessions hold a reference to this member rather than a copy, so a value set after a session
    // was wrapped still applies; empty means no commit fails.
    QString failCounter; // the commit of this counter's compaction fails
    // Matched case-insensitively in startReindexTable; only the most recently started matching
    // task is remembered as the failing one.
    QString failReindex; // the rebuilding of this table's indexes fails
    // Counted from the latest task start, because started() restarts one clock for every task;
    // until that much has elapsed, taskStatus reports the task unfinished whatever the wrapped
    // engine says.
    int taskMs = 0;      // each task reports itself running this long
    // Bumped on every taskStatus call; the waiting test bounds it to show that the repair pauses
    // between questions.
    int polls = 0;       // status questions asked
    // Appended in start order, so constLast() names the task that was running when the repair
    // stopped.
    QStringList tasks;   // "pack Invs", "index Invs 3"
    // Run at the start of every status question, before the real status is fetched; the window
    // test uses it to act on the form while the repair waits.
    std::function<void()> onPoll;

    int startPackTable(const QString &table) override
    {
        tasks << QStringLiteral("pack %1").arg(table);
        return started(ForwardingEngine::startPackTable(table));
    }
    int startReindexTable(const QString &table, int indexNumber) override
    {
        tasks << QStringLiteral("index %1 %2").arg(table).arg(indexNumber);
        // The id comes from the wrapped engine and is kept in m_failing only when the table
        // matches, e.g. failReindex "Invs" against table "INVS".
        const int id = started(ForwardingEngine::startReindexTable(table, indexNumber));
        if (table.compare(failReindex, Qt::CaseInsensitive) == 0)
            m_failing = id;
        return id;
    }
    // The failure is applied regardless of time, and then the finished flag is forced off. With
    // taskMs 300, a failing task is reported as failed but still unfinished for its first 300 ms.
    qvn::db::TaskStatus taskStatus(int taskId) override
    {
        ++polls;
        if (onPoll)
            onPoll();
        qvn::db::TaskStatus status = ForwardingEngine::taskStatus(taskId);
        if (taskId == m_failing) {
            status.failed = true;
            status.error = QStringLiteral("The index file could not be written");
        }
        if (m_clock.elapsed() < taskMs)
            status.finished = false;
        return status;
    }

protected:
    // Wraps one session: it remembers the last table that session emptied and throws a connection
    // DbError from commitTransactionAs when that table is the failing counter; commitTransaction
    // is not intercepted.
    class Session : public ForwardingSession {
    public:
        Session(std::unique_ptr<qvn::db::SessionBackend> inner, const QString &failCounter)
            : ForwardingSession(std::move(inner)), m_failCounter(failCounter)
        {
        }
        void emptyTable(const QString &table, int timeoutMs) override
        {
            m_emptied = table;
            ForwardingSession::emptyTable(table, timeoutMs);
        }
        void commitTransactionAs(int timeoutMs, const QString &transactionId) override
        {
            // Without the isEmpty check, an unset failCounter would equal the still-empty
            // m_emptied and fail any commit made before a table was emptied. With "POCounter",
            // emptying POCounter and then committing throws.
            if (!m_failCounter.isEmpty() && m_emptied.compare(m_failCounter, Qt::CaseInsensitive) == 0)
                throw DbError(DbError::Kind::Connection, QStringLiteral("The connection to the server was lost"));
            ForwardingSession::commitTransactionAs(timeoutMs, transactionId);
        }

    private:
        // Refers to the engine's failCounter, so the engine must outlive every session it wrapped.
        const QString &m_failCounter;
        QString m_emptied;
    };
    // Every session the engine opens comes through here, so each session has its own m_emptied but
    // all of them share the engine's failCounter.
    std::unique_ptr<qvn::db::SessionBackend> wrapSession(std::unique_ptr<qvn::db::SessionBackend> s) override
    {
        return std::make_unique<Session>(std::move(s), failCounter);
    }

private:
    // One clock serves all tasks, so starting a new task also resets the running time reported for
    // any older one.
    int started(int id)
    {
        m_clock.start();
        return id;
    }
    // -1 until a matching reindex starts; taskStatus compares each asked id against it.
    int m_failing = -1;
    QElapsedTimer m_clock;
};

// The five counters' fields.
const QStringList kCounterFields{"nxtnum", "Ncnum", "pnumber", "NRecNo", "nvnum"};
// Matched to kCounterFields by index: icounter/nxtnum, ccounter/Ncnum, POCounter/pnumber,
// RecvTbl/NRecNo, VenCount/nvnum.
const QStringList kCounters{"icounter", "ccounter", "POCounter", "RecvTbl", "VenCount"};

} // namespace

// init builds a fresh data folder and a RepairEngine over it for every test function; cleanup
// tears both down and checks that no top-level window is left.
class TestDatabaseRepair : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void compactsCountersAndKeepsTheData();
    void unusableCounterIsRebuiltFromTheNumbersInUse_data();
    void unusableCounterIsRebuiltFromTheNumbersInUse();
    void countedNumbers_data();
    void countedNumbers();
    void failedCounterCommitKeepsThatCounter();
    void failedIndexRebuildStopsTheRepair();
    void waitsForTasksWithoutSpinning();
    void windowSaysCompleteOnlyAfterEveryStep_data();
    void windowSaysCompleteOnlyAfterEveryStep();
    void windowHelp();

private:
    // Opens its own Database on the folder's engine, not on m_engine, so reading adds nothing to
    // the RepairEngine's tasks or polls and does not trigger its failures.
    QStringList values(const QString &table, const QString &field);
    // The counters' records and the data, as a whole.
    QList<QStringList> everything();

    std::unique_ptr<DataFolder> m_folder;
    std::unique_ptr<RepairEngine> m_engine;
};

void TestDatabaseRepair::init()
{
    m_folder = std::make_unique<DataFolder>();
    // Invs and Customer carry numbers with letters, A1002 and 1001A, that the counter rebuilds
    // read as 1002 and 1001; VenCount gets no records here.
    appendRecords(m_folder->path(), "icounter", {{{"nxtnum", "1001"}}, {{"nxtnum", "1002"}}, {{"nxtnum", "1003"}}});
    // Stored padded with blanks; after compaction it reads back as plain "1005".
    appendRecords(m_folder->path(), "ccounter", {{{"Ncnum", " 1005 "}}});
    appendRecords(m_folder->path(), "POCounter", {{{"pnumber", "1001"}}, {{"pnumber", "1002"}}});
    appendRecords(m_folder->path(), "RecvTbl", {{{"NRecNo", "1001"}}});
    appendRecords(m_folder->path(), "Invs", {{{"IvNum", "A1001"}, {"IvTran", "I"}}, {{"IvNum", "A1002"}}});
    appendRecords(m_folder->path(), "idetail", {{{"DtlInvNum", "A1001"}}, {{"DtlInvNum", "A1002"}}});
    appendRecords(m_folder->path(), "Customer", {{{"CustNo", "1001A"}, {"CustName", "Acme"}}});
    m_engine = std::make_unique<RepairEngine>(m_folder->path());
}

void TestDatabaseRepair::cleanup()
{
    // DataModule1 is the global the window test points at a module over m_engine, so it is cleared
    // before that engine goes.
    DataModule1 = nullptr;
    m_engine.reset();
    m_folder.reset();
    verifyNoTopLevelWindowsLeft();
}

QStringList TestDatabaseRepair::values(const QString &table, const QString &field)
{
    qvn::db::Database db(m_folder->engine());
    qvn::db::Table t(&db, table);
    t.open();
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << t.fieldByName(field).asString();
    return out;
}

QList<QStringList> TestDatabaseRepair::everything()
{
    // pwords and Global get no records in init; they are read as the data folder provides them.
    return {values("Invs", "IvNum"), values("idetail", "DtlInvNum"), values("Customer", "CustName"),
            values("pwords", "plogin"), values("Global", "CAG1")};
}

void TestDatabaseRepair::compactsCountersAndKeepsTheData()
{
    // Taken before the repair, so the comparison afterwards shows that packing and reindexing
    // changed no data.
    const QList<QStringList> data = everything();
    QStringList sections;
    QStringList steps;
    RepairProgress progress;
    progress.section = [&](const QString &s) { sections << s; };
    progress.step = [&](const QString &s) { steps << s; };
    {
        qvn::db::Database db(m_engine.get());
        RepairDatabase(db, *m_engine, progress);
    }

    // In kCounters order: the highest of icounter's 1001 to 1003, ccounter's padded 1005 trimmed,
    // and 1000 for VenCount, which init gave no records.
    const QList<QStringList> last{{"1003"}, {"1005"}, {"1002"}, {"1001"}, {"1000"}};
    for (int i = 0; i < kCounters.size(); ++i)
        QCOMPARE(values(kCounters[i], kCounterFields[i]), last[i]);
    QCOMPARE(everything(), data);

    QCOMPARE(sections, (QStringList{"Initialize...", "General Database", "Control Database", "Customer Database",
                                    "PO Database", "PO Detail Database", "Invoice Database", "Invoice Detail Database",
                                    "Product Database", "Terms Database", "User Database"}));
    // Ten tables are packed and three rebuild index number 7; Customer's indexes stop at number 2,
    // and Global and POCounter are never packed.
    QCOMPARE(steps.count("Packing File..."), 10);
    QCOMPARE(steps.count("Rebuild Index: 7"), 3);
    QVERIFY(m_engine->tasks.contains("index Customer 2"));
    QVERIFY(!m_engine->tasks.contains("index Customer 3"));
    QVERIFY(!m_engine->tasks.contains("pack Global"));
    QVERIFY(!m_engine->tasks.contains("pack POCounter"));
}

void TestDatabaseRepair::unusableCounterIsRebuiltFromTheNumbersInUse_data()
{
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("holds"); // empty: the table emptied
    QTest::addColumn<QString>("kept");
    // Invoices A1001 and A1002 and customer 1001A are on file; no vendor is.
    QTest::newRow("invoices, emptied") << "icounter" << "" << "1002";
    // A stored value that is no number ("x1"), or one below the highest invoice in use (1001
    // against A1002), is replaced by 1002; a value ahead of the numbers in use, 1500, is kept.
    QTest::newRow("invoices, no number") << "icounter" << "x1" << "1002";
    QTest::newRow("invoices, behind the numbers in use") << "icounter" << "1001" << "1002";
    QTest::newRow("invoices, ahead of them") << "icounter" << "1500" << "1500";
    // Customers rebuild from 1001A, read as 1001; with no vendor on file the counter falls back to
    // 1000.
    QTest::newRow("customers, emptied") << "ccounter" << "" << "1001";
    QTest::newRow("vendors, emptied, none on file") << "VenCount" << "" << "1000";
}

void TestDatabaseRepair::unusableCounterIsRebuiltFromTheNumbersInUse()
{
    QFETCH(QString, counter);
    QFETCH(QString, holds);
    QFETCH(QString, kept);
    // Finds the CounterTable whose table name equals the row's counter exactly, so the field comes
    // from the same list the repair uses.
    const CounterTable &c = *std::find_if(CounterTables().begin(), CounterTables().end(),
                                          [&](const CounterTable &t) { return counter == QLatin1String(t.table); });
    qvn::db::Database db(m_engine.get());
    {
        qvn::db::Table t(&db, counter);
        t.open();
        t.emptyTable();
        if (!holds.isEmpty()) {
            t.append();
            t.fieldByName(QString::fromLatin1(c.field)).setAsString(holds);
            t.post();
        }
    }
    // CompactCounter returns the number it keeps, and the table is left holding only that one
    // record.
    QCOMPARE(CompactCounter(db, c), kept);
    QCOMPARE(values(counter, QString::fromLatin1(c.field)), QStringList{kept});
    // The next draw gives a number no record holds.
    qvn::db::Table t(&db, counter);
    t.open();
    // The next draw is one past the kept value, e.g. 1002 gives 1003, which neither A1001 nor
    // A1002 holds; blanks around the drawn value are ignored.
    QCOMPARE(t.drawCounter().trimmed(), QString::number(kept.toInt() + 1));
}

void TestDatabaseRepair::countedNumbers_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<qint64>("counted"); // -1: not counted
    // A user letter in front or behind is dropped before counting, so A1005 and 1005A both count
    // as 1005; blanks around the number do not matter.
    QTest::newRow("user letter in front") << "A1005" << qint64(1005);
    QTest::newRow("user letter behind") << " 1005A" << qint64(1005);
    QTest::newRow("and a B") << "1005AB" << qint64(1005);
    QTest::newRow("plain") << "17" << qint64(17);
    // A dash inside the digits, no digits at all, or a blank number leave nothing counted.
    QTest::newRow("a dash") << "A10-5" << qint64(-1);
    QTest::newRow("no digits") << "ABC" << qint64(-1);
    QTest::newRow("blank") << "" << qint64(-1);
}

void TestDatabaseRepair::countedNumbers()
{
    QFETCH(QString, number);
    QFETCH(qint64, counted);
    // value_or(-1) turns an empty optional into the -1 that the data rows use for "not counted".
    QCOMPARE(CountedNumber(number).value_or(-1), counted);
}

void TestDatabaseRepair::failedCounterCommitKeepsThatCounter()
{
    // POCounter is third in kCounters, so icounter and ccounter are compacted before its commit
    // throws.
    m_engine->failCounter = QStringLiteral("POCounter");
    const QList<QStringList> data = everything();
    {
        qvn::db::Database db(m_engine.get());
        QVERIFY_THROWS_EXCEPTION(DbError, RepairDatabase(db, *m_engine));
    }
    // Those before it are compacted; it and those after it are as they were; nothing was packed.
    QCOMPARE(values("icounter", "nxtnum"), QStringList{"1003"});
    QCOMPARE(values("ccounter", "Ncnum"), QStringList{"1005"});
    // POCounter and RecvTbl still list 1000 ahead of the numbers init appended, so the failed
    // commit left their records whole.
    QCOMPARE(values("POCounter", "pnumber"), (QStringList{"1000", "1001", "1002"}));
    QCOMPARE(values("RecvTbl", "NRecNo"), (QStringList{"1000", "1001"}));
    QCOMPARE(everything(), data);
    // An empty task list shows that the failure stopped the repair before any pack or reindex
    // started.
    QVERIFY(m_engine->tasks.isEmpty());
}

void TestDatabaseRepair::failedIndexRebuildStopsTheRepair()
{
    // Every counter is compacted before the first index task, so this failure leaves icounter and
    // VenCount at their last values.
    m_engine->failReindex = QStringLiteral("Invs");
    const QList<QStringList> data = everything();
    QString message;
    {
        qvn::db::Database db(m_engine.get());
        // Caught by hand to read the message; if nothing is thrown, message stays empty and the
        // comparison below fails.
        try {
            RepairDatabase(db, *m_engine);
        } catch (const DbError &e) {
            message = e.message();
        }
    }
    QCOMPARE(message, QStringLiteral("The index file could not be written"));
    // The failing task is Invs index 0 and nothing starts after it, so the repair stops at its
    // first failed index.
    QCOMPARE(m_engine->tasks.constLast(), QStringLiteral("index Invs 0"));
    QCOMPARE(values("icounter", "nxtnum"), QStringList{"1003"});
    QCOMPARE(values("VenCount", "nvnum"), QStringList{"1000"});
    QCOMPARE(everything(), data);
}

void TestDatabaseRepair::waitsForTasksWithoutSpinning()
{
    m_engine->taskMs = 300;
    QElapsedTimer clock;
    clock.start();
    // startPackTable restarts the task clock, so the 300 ms count from here.
    WaitForTask(*m_engine, m_engine->startPackTable("ITerms"));
    // Fewer than 40 questions in at least 300 ms means an average pause of more than 7.5 ms
    // between them.
    QVERIFY(clock.elapsed() >= 300);
    // Asking without a pause would have asked thousands of times by now.
    QVERIFY2(m_engine->polls < 40, qPrintable(QString::number(m_engine->polls)));
}

void TestDatabaseRepair::windowSaysCompleteOnlyAfterEveryStep_data()
{
    QTest::addColumn<QString>("failReindex");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("result");
    // Success shows "Rebuild complete." and ends with mrOk; a PODetRec reindex failure shows the
    // task's error and ends with mrAbort.
    QTest::newRow("every step") << "" << QStringList{"Rebuild complete."} << int(qvn::ui::mrOk);
    QTest::newRow("a step fails") << "PODetRec" << QStringList{"The index file could not be written"}
                                  << int(qvn::ui::mrAbort);
}

void TestDatabaseRepair::windowSaysCompleteOnlyAfterEveryStep()
{
    QFETCH(QString, failReindex);
    QFETCH(QStringList, messages);
    QFETCH(int, result);
    m_engine->failReindex = failReindex;
    // The form reaches the database through the DataModule1 global, which points at a module over
    // the RepairEngine until the end of the test.
    TDataModule1 module(m_engine.get());
    DataModule1 = &module;
    TDBMaintForm form;
    // While the repair works, neither the Close button nor the window's close box ends it.
    int pollsWhileLocked = 0;
    // Runs at every task status question during the repair: it tries to close the form, and it
    // counts the question only when both buttons are disabled and the form is still shown and
    // working.
    m_engine->onPoll = [&] {
        form.reject();
        if (!form.Button1->isEnabled() && !form.Button2->isEnabled() && form.isVisible() && form.isWorking())
            ++pollsWhileLocked;
    };
    DialogScript script;
    script.autoOk();
    script.onModal<TDBMaintForm>([&](TDBMaintForm *f) {
        // QVERIFY expands to a bare return on failure; the inner void lambda lets that compile
        // inside a handler that must return a value, and a failure skips only the checks.
        [&] {
            QVERIFY(f->Button1->isEnabled() && f->Button2->isEnabled());
            QVERIFY(f->Label1->text().isEmpty() && f->Label2->text().isEmpty());
        }();
        // Button1 starts the repair while the form is modal.
        f->Button1->click();
        return qvn::ui::DialogScript::FormResult;
    });
    QCOMPARE(qvn::ui::ShowModal(&form), result);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // Equal counts mean the form was locked at every question, so reject() never closed it
    // mid-repair.
    QCOMPARE(pollsWhileLocked, m_engine->polls);
    QCOMPARE(script.messageTexts(), messages);
    // The first message is a custom box on success and an error box on failure.
    QCOMPARE(script.messages().at(0).type, failReindex.isEmpty() ? qvn::ui::MsgType::Custom : qvn::ui::MsgType::Error);
    QVERIFY(form.Button2->isEnabled());
    // Label2 ends on "Operation Complete", or on the section the repair was in when it stopped: PO
    // Detail Database for a PODetRec failure.
    QCOMPARE(form.Label2->text(),
             failReindex.isEmpty() ? QStringLiteral("Operation Complete") : QStringLiteral("PO Detail Database"));
    QCOMPARE(form.Gauge1->value(), 0);
    // Counters come before index rebuilds, so icounter is compacted in both rows.
    QCOMPARE(values("icounter", "nxtnum"), QStringList{"1003"});
    // The callback captures the form and a local counter that die with this function, while
    // m_engine lives on until cleanup.
    m_engine->onPoll = nullptr;
    DataModule1 = nullptr;
}

void TestDatabaseRepair::windowHelp()
{
    TDBMaintForm form;
    DialogScript script;
    script.autoOk();
    // With no help installed, the only message Button3 gives is the not-installed text for
    // Database Repair.
    form.Button3->click();
    QCOMPARE(script.messageTexts(), QStringList{qvn::sys::HelpNotInstalledText(QStringLiteral("Database Repair"))});
}

QTEST_MAIN(TestDatabaseRepair)
#include "tst_databaserepair.moc"
