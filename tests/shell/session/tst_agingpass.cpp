// The aging pass over a small company on the in-process engine: which items it ages and how it sums them
// (checked against a computation of the test's own over the same rows), what it skips and counts, when it shows
// the status box, and what it leaves written when it stops early or fails.

#include "support/CompanyTables.h"
#include "support/DataFolder.h"
#include "support/ForwardingEngine.h"
#include "support/ScriptedLogin.h"
#include "support/ServerProcess.h"

#include "platform/core/DateFormat.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "platform/remote/RemoteEngine.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/session/AgingPass.h"
#include "shell/session/DataModule.h"

#include <QtTest>

using namespace qvn::test;
using Outcome = AgingPassResult::Outcome;

namespace {

// Passed to CalculateAging as today, so every age and the stamped day are fixed; the date format
// text and the login test still use the real current date.
const QDate kToday(2024, 6, 30);

QString dateAged(int days)
{
    // Writes kToday minus days in month-first order, matching DateOrder "M"; a negative count
    // gives a later day, e.g. -3 gives 3 July 2024.
    return qvn::formatShortDate(kToday.addDays(-days), qvn::ShortDatePattern::MonthFirst);
}

// One row of `Invs` as the fixture writes it, and what the pass should make of it.
struct Item {
    const char *num;
    const char *tran;
    // Negative means after today; the pass writes such an age back as it is, e.g. -3.
    int age;              // days before today (the date written unless `date` is given)
    const char *balance;  // as stored
    const char *paidDate; // `IvPdDate`
    const char *flag;     // `IvPostFlg`
    const char *date;     // an `IvDate` that is no date; nullptr: the age's date
    // Also decides what column() must show afterwards: the age as a number when counted, "old"
    // otherwise.
    bool counted;         // aged and summed
    // In whole cents, e.g. "1,250.00" is 125000 and "-50.00" is -5000.
    qint64 cents;         // its balance, when counted
};

// Limits 30, 60, 90.
const Item kItems[] = {
    {"A1001", "I", 45, "100.00", "", "", nullptr, true, 10000},
    {"A1002", "I", 0, "250.00", " ", " ", nullptr, true, 25000},
    {"A1003", "I", 30, "10.00", "", "", nullptr, true, 1000},
    {"A1004", "I", 31, "20.00", "", "", nullptr, true, 2000},
    {"A1005", "I", 90, "30.00", "", "", nullptr, true, 3000},
    {"A1006", "Z", 91, "40.00", "", "", nullptr, true, 4000},
    {"A1007", "I", -3, "5.00", "", "", nullptr, true, 500},
    {"A1008", "G", 61, "1,250.00", "", "", nullptr, true, 125000},
    {"A1009", "Q", 10, "500.00", "", "", nullptr, false, 0},
    {"A1010", "R", 10, "700.00", "", "", nullptr, false, 0},
    {"", "I", 10, "900.00", "", "", nullptr, false, 0},
    {"DP11", "D", 10, "-50.00", "2024/06/20", "", nullptr, true, -5000},
    {"DP12", "D", 10, "-80.00", "2024/06/20", "P", nullptr, false, 0},
    {"A1011", "I", 100, "0.00", "2024/03/01", "P", nullptr, false, 0},
    {"A1006", "X", 20, "-15.00", "2024/06/10", "", nullptr, false, 0},
    {"A1012", "I", 5, "10.00", "", "", "13/45/2024", false, 0},
    {"A1013", "I", 5, "abc", "", "", nullptr, false, 0},
};

// Every row starts with iagedays "old", so any age the pass writes shows up as a change.
QList<FieldValues> fixtureRecords()
{
    QList<FieldValues> records;
    for (const Item &i : kItems)
        records << FieldValues{
            {"IvNum", i.num},        {"IvTran", i.tran},       {"IvDate", i.date ? i.date : dateAged(i.age)},
            {"IvBalDue", i.balance}, {"IvPdDate", i.paidDate}, {"IvPostFlg", i.flag},
            {"iagedays", "old"}};
    return records;
}

// The sums a reader of the rows would make: each counted balance in the category of its age.
std::array<QString, 4> expectedTotals()
{
    std::array<qint64, 4> cents{};
    for (const Item &i : kItems) {
        if (!i.counted)
            continue;
        // Limits are inclusive: age 30 falls in the first category, 31 in the second, 90 in the
        // third and 91 in the last, and -3 in the first. For kItems the sums are 215.00, 120.00,
        // 1280.00 and 40.00.
        const int category = i.age <= 30 ? 0 : i.age <= 60 ? 1 : i.age <= 90 ? 2 : 3;
        cents[category] += i.cents;
    }
    std::array<QString, 4> texts;
    // The sign is written on its own because dividing a small negative amount would lose it: -5
    // cents gives 0 and 5, printed as "-0.05".
    for (int c = 0; c < 4; ++c)
        texts[c] = QStringLiteral("%1%2.%3")
                       .arg(cents[c] < 0 ? "-" : "")
                       .arg(qAbs(cents[c]) / 100)
                       .arg(qAbs(cents[c]) % 100, 2, 10, QLatin1Char('0'));
    return texts;
}

// An engine whose sessions fail the update of `Invs` after a number of them.
class FailingUpdates : public ForwardingEngine {
public:
    // allowed is how many updates of Invs succeed before they start failing.
    FailingUpdates(const QString &folder, int allowed) : ForwardingEngine(folder), m_allowed(allowed) {}

protected:
    class Session : public ForwardingSession {
    public:
        Session(std::unique_ptr<qvn::db::SessionBackend> inner, int &allowed)
            : ForwardingSession(std::move(inner)), m_allowed(allowed)
        {
        }
        qvn::db::Row updateRecord(const QString &table, qint64 id, const QStringList &values, int timeoutMs) override
        {
            // Post-decrement: with allowed N, the first N updates of Invs pass and the next one
            // and every later one throw; other tables are never failed.
            if (table.compare("Invs", Qt::CaseInsensitive) == 0 && m_allowed-- <= 0)
                throw qvn::db::DbError(qvn::db::DbError::Kind::Connection, "The connection to the server was lost");
            return ForwardingSession::updateRecord(table, id, values, timeoutMs);
        }

    private:
        // A reference to the engine's count, so the budget is spent across all of its sessions
        // rather than per session.
        int &m_allowed;
    };
    std::unique_ptr<qvn::db::SessionBackend> wrapSession(std::unique_ptr<qvn::db::SessionBackend> s) override
    {
        return std::make_unique<Session>(std::move(s), m_allowed);
    }

private:
    int m_allowed;
};

// An engine that counts how its sessions commit and whether anyone asks about a commit afterwards.
class CommitWatch : public ForwardingEngine {
public:
    using ForwardingEngine::ForwardingEngine;
    // plain counts commitTransaction calls, recorded counts commitTransactionAs calls and asked
    // counts transactionCommitted calls, summed over every session.
    int plain = 0;
    int recorded = 0;
    int asked = 0;

protected:
    class Session : public ForwardingSession {
    public:
        Session(std::unique_ptr<qvn::db::SessionBackend> inner, CommitWatch &watch)
            : ForwardingSession(std::move(inner)), m_watch(watch)
        {
        }
        void commitTransaction(int timeoutMs) override
        {
            ++m_watch.plain;
            ForwardingSession::commitTransaction(timeoutMs);
        }
        void commitTransactionAs(int timeoutMs, const QString &transactionId) override
        {
            ++m_watch.recorded;
            ForwardingSession::commitTransactionAs(timeoutMs, transactionId);
        }
        std::optional<bool> transactionCommitted(const QString &transactionId, int timeoutMs) override
        {
            ++m_watch.asked;
            return ForwardingSession::transactionCommitted(transactionId, timeoutMs);
        }

    private:
        CommitWatch &m_watch;
    };
    std::unique_ptr<qvn::db::SessionBackend> wrapSession(std::unique_ptr<qvn::db::SessionBackend> s) override
    {
        // Each session gets the engine itself, so the counts from every session land in one place.
        return std::make_unique<Session>(std::move(s), *this);
    }
};

} // namespace

// Each test gets a fresh data folder, aging limits of 30, 60 and 90, and month-first dates; a test
// that needs a special engine calls useEngine before run.
class TestAgingPass : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void agesOpenItemsAndDeposits();
    void statusBoxAbove500Records_data();
    void statusBoxAbove500Records();
    void companyWithoutInvoices();
    void badAgingDays_data();
    void badAgingDays();
    void itemEditedElsewhereIsSkippedAndCounted();
    void loginAgesAroundAnInvoiceEditedAtAnotherWorkstation();
    void heldBackWhileATransactionIsOpen();
    void serverLostHalfWayLeavesTheDayUnstamped();
    void stretchesCommitWithoutARecord();
    void stretchesReadPastItemsNotAged();
    void lostCommitAnswerEndsThePass_data();
    void lostCommitAnswerEndsThePass();

private:
    // run() makes a module over the folder's own engine only when none was set here.
    void useEngine(qvn::db::Engine *engine);
    AgingPassResult run(const AgingProgress &progress = {});
    // A field of every `Invs` row, in the order written.
    QStringList column(const QString &field);
    QString lastAging();

    std::unique_ptr<DataFolder> m_folder;
    std::unique_ptr<TDataModule1> m_module;
};

void TestAgingPass::init()
{
    m_folder = std::make_unique<DataFolder>();
    // The limits carry trailing blanks and are still accepted, as agesOpenItemsAndDeposits shows;
    // badAgingDays swaps in values that are refused.
    AgingDays1 = QStringLiteral("30 ");
    AgingDays2 = QStringLiteral("60 ");
    AgingDays3 = QStringLiteral("90 ");
    // Month-first, which the pass reports as "Month/Day/Year" and applies as the short date
    // pattern.
    DateOrder = QStringLiteral("M");
}

void TestAgingPass::cleanup()
{
    // The module goes first, since it works over the folder's engine.
    m_module.reset();
    m_folder.reset();
}

void TestAgingPass::useEngine(qvn::db::Engine *engine)
{
    m_module = std::make_unique<TDataModule1>(engine);
}

AgingPassResult TestAgingPass::run(const AgingProgress &progress)
{
    if (!m_module)
        useEngine(m_folder->engine());
    return CalculateAging(*m_module, progress, kToday);
}

QStringList TestAgingPass::column(const QString &field)
{
    // A Database of its own on the folder's engine, apart from the module the pass used.
    qvn::db::Database db(m_folder->engine());
    qvn::db::Table t(&db, "Invs");
    t.open();
    QStringList values;
    for (t.first(); !t.eof(); t.next())
        values << t.fieldByName(field).asString();
    return values;
}

QString TestAgingPass::lastAging()
{
    qvn::db::Database db(m_folder->engine());
    qvn::db::Table t(&db, "Global");
    t.open();
    // An empty result means no day was stamped.
    return t.fieldByName("lastaging").asString();
}

void TestAgingPass::agesOpenItemsAndDeposits()
{
    appendRecords(m_folder->path(), "Invs", fixtureRecords());
    QStringList statuses;
    AgingProgress progress;
    progress.status = [&](const QString &text) { statuses << text; };
    const AgingPassResult r = run(progress);

    QCOMPARE(r.outcome, Outcome::Done);
    // The status text is reported once for the whole pass.
    QCOMPARE(statuses, QStringList{"Calculating Aging..."});
    const std::array<QString, 4> expected = expectedTotals();
    for (int c = 0; c < 4; ++c)
        QCOMPARE(r.totals[c].toFixed(2), expected[c]);
    // The sum of the four categories: 215.00 + 120.00 + 1280.00 + 40.00.
    QCOMPARE(r.total.toFixed(2), QStringLiteral("1655.00"));

    QStringList ages;
    for (const Item &i : kItems)
        ages << (i.counted ? QString::number(i.age) : QStringLiteral("old"));
    QCOMPARE(column("iagedays"), ages);
    QCOMPARE(r.aged, 9);
    // Only A1012's impossible date and A1013's "abc" balance count as unreadable; the other rows
    // not aged are passed over without appearing in any count.
    QCOMPARE(r.unreadable, 2);
    QCOMPARE(r.locked, 0);
    // 17 records are well below the 501 that bring up the status box.
    QVERIFY(!r.statusBoxShown);

    // The two it could not read are named by count; the day is stamped all the same.
    QVERIFY(r.message);
    QCOMPARE(r.message->text, QStringLiteral("2 open items were not aged: their date or balance due cannot be read."));
    QCOMPARE(r.message->type, qvn::ui::MsgType::Warning);
    // Stamped year-first although DateOrder is "M", and with kToday rather than the real date.
    QCOMPARE(lastAging(), QStringLiteral("2024/06/30"));
    // Unlike the ages, this text shows the real current date.
    QCOMPARE(r.dateFormatText, QStringLiteral("Month/Day/Year (%1)")
                                   .arg(qvn::formatShortDate(QDate::currentDate(), qvn::ShortDatePattern::MonthFirst)));
    QCOMPARE(qvn::shortDatePattern(), qvn::ShortDatePattern::MonthFirst);
}

void TestAgingPass::statusBoxAbove500Records_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("shown");
    // The box appears only above 500 records, and that count includes the paid invoices the pass
    // never visits: 1 open plus 499 or 500 paid.
    QTest::newRow("500") << 500 << false;
    QTest::newRow("501") << 501 << true;
}

void TestAgingPass::statusBoxAbove500Records()
{
    QFETCH(int, records);
    QFETCH(bool, shown);
    // One open item; the others paid, which the pass does not visit.
    appendRecords(m_folder->path(), "Invs",
                  {{{"IvNum", "A1"}, {"IvTran", "I"}, {"IvDate", dateAged(3)}, {"IvBalDue", "1.00"}}});
    appendPaidInvoices(m_folder->path(), records - 1);
    QStringList box;
    AgingProgress progress;
    progress.showStatusBox = [&] { box << "shown"; };
    progress.closeStatusBox = [&] { box << "closed"; };
    const AgingPassResult r = run(progress);
    QCOMPARE(r.outcome, Outcome::Done);
    QCOMPARE(r.aged, 1);
    QCOMPARE(r.statusBoxShown, shown);
    // When the box is shown, it is also closed, in that order.
    QCOMPARE(box, shown ? QStringList({"shown", "closed"}) : QStringList());
}

void TestAgingPass::companyWithoutInvoices()
{
    // No Invs rows are written at all.
    const AgingPassResult r = run();
    QCOMPARE(r.outcome, Outcome::NoInvoices);
    QVERIFY(r.message);
    QCOMPARE(r.message->text, QStringLiteral("There are no invoices on file to calculate."));
    // The status line is set to a single blank.
    QCOMPARE(r.status, std::optional<QString>(QStringLiteral(" ")));
    QVERIFY(r.dateFormatText.isEmpty());
    QCOMPARE(lastAging(), QString());
}

void TestAgingPass::badAgingDays_data()
{
    QTest::addColumn<QString>("second");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("no number") << "6O";
}

void TestAgingPass::badAgingDays()
{
    QFETCH(QString, second);
    // Only the second limit is spoiled; the first and third stay valid.
    AgingDays2 = second;
    appendRecords(m_folder->path(), "Invs", fixtureRecords());
    int statuses = 0;
    AgingProgress progress;
    progress.status = [&](const QString &) { ++statuses; };
    const AgingPassResult r = run(progress);
    QCOMPARE(r.outcome, Outcome::BadLimits);
    QCOMPARE(r.message->text, QStringLiteral("There is a bad value in your aging days (Global Settings). Unable to "
                                             "calculate aging."));
    // No status text is reported, so the limits are refused before the pass starts.
    QCOMPARE(statuses, 0);
    // A1001 is 45 days old; that age appearing would mean the pass had run.
    QVERIFY(!column("iagedays").contains(QStringLiteral("45")));
    QCOMPARE(lastAging(), QString());
}

void TestAgingPass::itemEditedElsewhereIsSkippedAndCounted()
{
    appendRecords(m_folder->path(), "Invs", fixtureRecords());
    // Another workstation has the first invoice open in its editor.
    qvn::db::Database other(m_folder->engine());
    // A second Database on the same engine holds the first row, A1001 at 45 days, in edit mode
    // while the pass runs.
    qvn::db::Table editor(&other, "Invs");
    editor.open();
    editor.first();
    editor.edit();

    const AgingPassResult r = run();
    QCOMPARE(r.outcome, Outcome::Done);
    QCOMPARE(r.locked, 1);
    // Nine would be aged; the edited item is counted as locked instead.
    QCOMPARE(r.aged, 8);
    // Still owed, so still in the chart.
    QCOMPARE(r.totals[1].toFixed(2), expectedTotals()[1]);
    // The fixture also has two unreadable items, so only the end of the message is checked.
    QVERIFY(r.message->text.endsWith(QStringLiteral("1 open item was not aged: another workstation is editing it.")));
    // Releases the edit before column() reads the table.
    editor.cancel();
    // A1001 keeps "old": its age was not written.
    QCOMPARE(column("iagedays").at(0), QStringLiteral("old"));
    QCOMPARE(lastAging(), QStringLiteral("2024/06/30"));
}

void TestAgingPass::loginAgesAroundAnInvoiceEditedAtAnotherWorkstation()
{
    // Three open invoices of 10.00 each.
    for (int i = 1; i <= 3; ++i)
        appendOpenInvoice(m_folder->path(), QStringLiteral("A100%1").arg(i), 10 * i, QStringLiteral("10.00"));
    ServerProcess server(m_folder->path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    // Another workstation has the second invoice open in its editor.
    auto other = qvn::remote::RemoteEngine::forServer(server.entry());
    // Another session logs in as ADMIN at the same server before the login under test.
    QCOMPARE(other->logIn({"ADMIN", QString::fromLatin1(kAdminPassword), QStringLiteral("777"), {}}),
             qvn::db::LoginRefusal::None);
    qvn::db::Database otherDb(other.get());
    qvn::db::Table editor(&otherDb, "Invs");
    editor.open();
    editor.first();
    // The second invoice is the one held in edit.
    editor.next();
    editor.edit();

    QTemporaryDir start;
    LoginResult login;
    // The login runs the aging pass itself and reports the result through login.aging.
    std::unique_ptr<TDataModule1> module = loginRemoteDataModule(server, start.path(), {}, &login);
    QVERIFY2(module, qPrintable(login.message.text));
    QVERIFY(login.aging && login.aging->done());
    QCOMPARE(login.aging->aged, 2);
    QCOMPARE(login.aging->locked, 1);
    // All three 10.00 balances are in the total, the locked one too.
    QCOMPARE(login.aging->total.toFixed(2), QStringLiteral("30.00"));
    editor.cancel();
    // The login ages with the real date, so the stamp is today's, read through the server in
    // year-first form.
    QCOMPARE(readFields(server, "Global", {"lastaging"}),
             QStringList{qvn::formatShortDate(QDate::currentDate(), qvn::ShortDatePattern::YearFirst)});
}

void TestAgingPass::heldBackWhileATransactionIsOpen()
{
    appendRecords(m_folder->path(), "Invs", fixtureRecords());
    useEngine(m_folder->engine());
    // The module's own database is left inside an open transaction while the pass is asked to run.
    m_module->ThisDB->open();
    m_module->ThisDB->startTransaction();
    const AgingPassResult r = run();
    // Rolled back before the checks, so the table can be read.
    m_module->ThisDB->rollback();
    QCOMPARE(r.outcome, Outcome::HeldBack);
    QVERIFY(!r.message);
    QVERIFY(!column("iagedays").contains(QStringLiteral("45")));
}

void TestAgingPass::serverLostHalfWayLeavesTheDayUnstamped()
{
    // The connection goes in the second stretch of ages.
    const int items = kAgingStretch + 100;
    QList<FieldValues> rows;
    for (int i = 0; i < items; ++i)
        rows << FieldValues{{"IvNum", QStringLiteral("A%1").arg(i)},
                            {"IvTran", "I"},
                            {"IvDate", dateAged(45)},
                            {"IvBalDue", "1.00"},
                            {"iagedays", "old"}};
    appendRecords(m_folder->path(), "Invs", rows);
    // kAgingStretch + 50 updates are allowed: the whole first stretch and 50 rows of the second
    // get through, and the next update throws.
    FailingUpdates engine(m_folder->path(), kAgingStretch + 50);
    useEngine(&engine);
    QVERIFY_THROWS_EXCEPTION(qvn::db::DbError, run());
    // The stretch that was stored keeps its ages; the next login ages again.
    const QStringList ages = column("iagedays");
    // Exactly the first stretch keeps 45; the 50 rows updated in the second stretch before the
    // throw are not kept, so a stretch is stored only as a whole.
    QCOMPARE(ages.count(QStringLiteral("45")), kAgingStretch);
    QCOMPARE(ages.count(QStringLiteral("old")), items - kAgingStretch);
    // An interrupted pass stamps no day.
    QCOMPARE(lastAging(), QString());
}

void TestAgingPass::stretchesCommitWithoutARecord()
{
    QList<FieldValues> rows;
    // Ten rows past one stretch make two stretches.
    for (int i = 0; i < kAgingStretch + 10; ++i)
        rows << FieldValues{{"IvNum", QStringLiteral("A%1").arg(i)},
                            {"IvTran", "I"},
                            {"IvDate", dateAged(45)},
                            {"IvBalDue", "1.00"},
                            {"iagedays", "old"}};
    appendRecords(m_folder->path(), "Invs", rows);
    CommitWatch engine(m_folder->path());
    useEngine(&engine);
    QVERIFY(run().done());
    QCOMPARE(column("iagedays").count(QStringLiteral("45")), kAgingStretch + 10);
    // One plain commit per stretch, and none of them carries a transaction id.
    QCOMPARE(engine.plain, 2);
    QCOMPARE(engine.recorded, 0);

    // A posting on the same database still stores its id with its commit.
    qvn::db::Table invs(m_module->ThisDB, "Invs");
    // A posting through InTransaction on the module's database uses the id-carrying commit exactly
    // once and never asks about it afterwards.
    invs.open();
    qvn::db::InTransaction(invs, [&] {
        invs.append();
        invs.fieldByName("IvNum").setAsString("B1");
        invs.post();
    });
    QCOMPARE(engine.recorded, 1);
    QCOMPARE(engine.asked, 0);
}

void TestAgingPass::stretchesReadPastItemsNotAged()
{
    // Every third row a quote, which is passed over: a stretch of items reads on past its first read's rows.
    const int rows = 3 * kAgingStretch;
    QList<FieldValues> records;
    for (int i = 0; i < rows; ++i)
        records << FieldValues{{"IvNum", QStringLiteral("A%1").arg(i)},
                               {"IvTran", i % 3 == 0 ? "Q" : "I"},
                               {"IvDate", dateAged(45)},
                               {"IvBalDue", "1.00"},
                               {"iagedays", "old"}};
    appendRecords(m_folder->path(), "Invs", records);
    CommitWatch engine(m_folder->path());
    useEngine(&engine);
    const AgingPassResult r = run();
    QVERIFY(r.done());
    // One row in three is a quote, so two thirds of the rows are aged.
    QCOMPARE(r.aged, 2 * kAgingStretch);
    // 2 × kAgingStretch rows of 1.00 at 45 days all fall in the second category; the fixed 1000.00
    // holds only when kAgingStretch is 500.
    QCOMPARE(r.totals[1].toFixed(2), QStringLiteral("1000.00"));
    const QStringList ages = column("iagedays");
    for (int i = 0; i < rows; ++i)
        QCOMPARE(ages[i], i % 3 == 0 ? QStringLiteral("old") : QStringLiteral("45"));
    // The aged rows fill exactly two stretches, each reading on past the quotes among its rows,
    // hence two commits.
    QCOMPARE(engine.plain, 2);
}

void TestAgingPass::lostCommitAnswerEndsThePass_data()
{
    QTest::addColumn<LostCommitReply>("lose");
    QTest::addColumn<QString>("age");
    // Either way the pass throws; whether the row keeps its age depends on whether the commit was
    // stored before the answer was lost.
    QTest::newRow("stored, then the link broke") << LostCommitReply::AfterCommit << QStringLiteral("45");
    QTest::newRow("the link broke first") << LostCommitReply::BeforeCommit << QStringLiteral("old");
}

void TestAgingPass::lostCommitAnswerEndsThePass()
{
    QFETCH(LostCommitReply, lose);
    QFETCH(QString, age);
    appendRecords(
        m_folder->path(), "Invs",
        {FieldValues{
            {"IvNum", "A1"}, {"IvTran", "I"}, {"IvDate", dateAged(45)}, {"IvBalDue", "1.00"}, {"iagedays", "old"}}});
    CommitWatch engine(m_folder->path());
    // Chooses whether the commit's answer is lost after the commit or before it.
    engine.loseCommitReply = lose;
    useEngine(&engine);
    // The stretch is stored whole or not at all; nobody asks which, as the next pass ages it again.
    QVERIFY_THROWS_EXCEPTION(qvn::db::DbError, run());
    // Nobody asks the server whether the commit went through.
    QCOMPARE(engine.asked, 0);
    QCOMPARE(column("iagedays"), QStringList{age});
    QCOMPARE(lastAging(), QString());
    // The pass does not leave the module's database inside a transaction after the failure.
    QVERIFY(!m_module->ThisDB->inTransaction());
}

QTEST_GUILESS_MAIN(TestAgingPass)
#include "tst_agingpass.moc"
