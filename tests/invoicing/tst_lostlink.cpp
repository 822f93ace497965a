// Postings of the program over a real qvnserver whose link breaks at the commit: cut at once (nothing arrives),
// cut once the server has answered (the answer is lost), and the server killed. The process goes on, and what the
// posting reports matches what the tables hold: stored, not stored, or, with the server gone, in doubt; no posting
// is ever half stored. A new invoice's number, drawn in a commit of its own before the posting, broken off the same
// ways: not stored, whatever became of the number. A commit in doubt is settled by a server that restarts while the
// program asks.

#include "support/DataFolder.h"
#include "support/ForwardingEngine.h"
#include "support/Relay.h"
#include "support/RemoteLogin.h"
#include "support/ServerProcess.h"

#include "invoicing/InvoicePosting.h"
#include "invoicing/LineArithmetic.h"
#include "invoicing/Numbering.h"
#include "invoicing/PaymentPosting.h"
#include "invoicing/Payments.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/InDoubtWait.h"
#include "platform/db/Posting.h"
#include "platform/db/Table.h"
#include "support/CompanyTables.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <functional>

using namespace qvn::test;
using qvn::db::Database;
using qvn::db::DbError;

namespace {

// The remote engine, with a moment of the test's own just before a commit or a counter draw leaves.
class CommitHookEngine : public WrappingEngine {
public:
    using WrappingEngine::WrappingEngine;
    // Hook run just before the next commit is sent. The session swaps it out for nullptr as it
    // takes it, so it fires on the first commit only.
    std::function<void()> beforeCommit;
    // Hook run just before the next counter draw is sent. It fires once, on the same pattern as
    // beforeCommit.
    std::function<void()> beforeDraw;
    std::function<void()> beforeAsk; // before a lost commit is asked about

protected:
    // Each session handed to wrapSession comes back inside a hooking Session that points back at
    // this engine, so hooks set on the engine at any time reach that session.
    std::unique_ptr<qvn::db::SessionBackend> wrapSession(std::unique_ptr<qvn::db::SessionBackend> session) override
    {
        return std::make_unique<Session>(std::move(session), this);
    }

private:
    // Forwards every call to the inner session, running the matching engine hook first on the
    // three calls it overrides.
    class Session : public ForwardingSession {
    public:
        Session(std::unique_ptr<qvn::db::SessionBackend> inner, CommitHookEngine *engine)
            : ForwardingSession(std::move(inner)), m_engine(engine)
        {
        }
        // std::exchange takes the hook and leaves nullptr in its place, so the break happens on
        // one commit only. Any later commit or retry made through this engine passes through
        // untouched.
        void commitTransactionAs(int timeoutMs, const QString &transactionId) override
        {
            if (auto hook = std::exchange(m_engine->beforeCommit, nullptr))
                hook();
            ForwardingSession::commitTransactionAs(timeoutMs, transactionId);
        }
        // Runs when the posting asks whether a commit whose answer never came was stored. The
        // one-shot hook lets a test break the link at that moment too.
        std::optional<bool> transactionCommitted(const QString &transactionId, int timeoutMs) override
        {
            if (auto hook = std::exchange(m_engine->beforeAsk, nullptr))
                hook();
            return ForwardingSession::transactionCommitted(transactionId, timeoutMs);
        }
        // The draw is hooked on its own because a new invoice's number is drawn in a commit
        // separate from the posting's.
        qvn::db::Row drawCounter(const QString &table, int timeoutMs) override
        {
            if (auto hook = std::exchange(m_engine->beforeDraw, nullptr))
                hook();
            return ForwardingSession::drawCounter(table, timeoutMs);
        }

    private:
        // Not owned: the engine must outlive every session it wraps.
        CommitHookEngine *m_engine;
    };
};

// AtOnce cuts the relay before the commit leaves, so nothing reaches the server. WhenAnswered lets
// the commit through and drops the server's answer. ServerKilled stops the server process itself.
enum class Cut { AtOnce, WhenAnswered, ServerKilled };

const PostingContext kContext{QStringLiteral("ADMIN"), QStringLiteral("A"), QStringLiteral("M"), QDate(2024, 3, 25)};

// One line of quantity 2 at 5.00 with no tax, so net and total are 2 × 5.00 = 10.00. "*AUTO*" in
// the number box makes the posting draw the number from the counter. Stored, the invoice moves
// product A's stock from 10 to 8.
InvoiceDraft draft()
{
    InvoiceDraft d;
    d.number = QStringLiteral("*AUTO*");
    d.date = QStringLiteral("03/15/2024");
    d.custNo = QStringLiteral("C1");
    d.shortName = QStringLiteral("ACME");
    d.taxRate = QStringLiteral("0");
    d.paid = QStringLiteral("0.00");
    InvoiceLine &line = d.lines[1];
    line.cell(kColLine) = QStringLiteral("1");
    line.cell(kColCode) = QStringLiteral("A");
    line.cell(kColQuantity) = QStringLiteral("2");
    line.cell(kColDescription) = QStringLiteral("Apple");
    line.cell(kColPrice) = QStringLiteral("5.00");
    line.cell(kColTaxed) = QStringLiteral("N");
    line.cell(kColExtension) = QStringLiteral("10.00");
    d.net = d.total = QStringLiteral("10.00");
    d.tax = QStringLiteral("0.00");
    return d;
}

} // namespace

class TestLostLink : public QObject {
    Q_OBJECT

private slots:
    void postingWhoseLinkBreaks_data();
    void postingWhoseLinkBreaks();
    void inDoubtSettledByARestart();
};

// Nine rows: each of the three kinds crossed with each of the three cuts.
void TestLostLink::postingWhoseLinkBreaks_data()
{
    QTest::addColumn<QString>("kind");
    // Cut travels as an int and is cast back to Cut in the test and in the hook.
    QTest::addColumn<int>("cut");
    for (const char *kind : {"invoice", "payment", "number draw"}) {
        QTest::addRow("%s, cut at once", kind) << QString::fromLatin1(kind) << int(Cut::AtOnce);
        QTest::addRow("%s, answer lost", kind) << QString::fromLatin1(kind) << int(Cut::WhenAnswered);
        QTest::addRow("%s, server killed", kind) << QString::fromLatin1(kind) << int(Cut::ServerKilled);
    }
}

void TestLostLink::postingWhoseLinkBreaks()
{
    QFETCH(QString, kind);
    QFETCH(int, cut);
    DataFolder data;
    // Product A starts with 10 on hand, the stock the invoice posting lowers.
    appendRecords(data.path(), QStringLiteral("Products"), {{{"ProdCode", "A"}, {"ProdOnHand", "10"}}});
    // Open invoice A1 of 100.00 for C1 is the only item the payment case pays. It also makes a
    // stored new invoice the second row of Invs.
    appendRecords(data.path(), QStringLiteral("Invs"),
                  {{{"IvNum", "A1"},
                    {"IvTran", "I"},
                    {"IvCustNo", "C1"},
                    {"IvDate", "03/01/2024"},
                    {"IvSortDt", "2024/03/01"},
                    {"IvTot", "100.00"},
                    {"IvBalDue", "100.00"}}});
    ServerProcess server(data.path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    // The client reaches the server only through the relay, which is what lets the hooks cut the
    // link.
    Relay relay(server.port());
    std::unique_ptr<qvn::remote::RemoteEngine> remote = loggedInEngine(relay.address());
    // Postings go through the hooking wrapper; the remote engine underneath stays owned by
    // `remote`.
    CommitHookEngine engine(remote.get());
    Database db(&engine);
    QString notice;
    // Records the text the database reports when a commit whose answer was lost turns out to be
    // stored.
    db.setLostCommitNotice([&](const QString &text) { notice = text; });

    qvn::db::Table invs(&db, QStringLiteral("Invs")), lines(&db, QStringLiteral("idetail")),
        counter(&db, QStringLiteral("icounter")), products(&db, QStringLiteral("Products"));
    std::function<void()> post;
    // Both "invoice" and "number draw" post the same new invoice. They differ only in whether the
    // break comes before the draw or before the commit.
    if (kind != QLatin1String("payment")) {
        invs.open();
        lines.open();
        post = [&] { PostNewInvoice({&invs, &lines, &counter, &products}, draft(), kContext); };
    } else {
        // The open items are read before any hook is set, so this read is never cut. A1 is paid in
        // full at its listed balance of 100.00.
        const CustomerOpenItems open = ReadOpenItems(db, QStringLiteral("C1"), QStringLiteral("M"));
        QCOMPARE(open.items.size(), 1);
        PaymentItem paid = open.items.at(0);
        paid.amount = paid.listedBalance;
        // paid is captured by copy; the other names are captured by reference and used when post()
        // runs.
        post = [&, paid] {
            PostPayment(db,
                        {{paid},
                         QStringLiteral("03/20/2024"),
                         QStringLiteral("Check"),
                         QStringLiteral("C1"),
                         QStringLiteral("ACME")},
                        kContext);
        };
    }
    (kind == QLatin1String("number draw") ? engine.beforeDraw : engine.beforeCommit) = [&] {
        // For "number draw" this runs before the counter draw; for the other kinds it runs before
        // the posting's commit.
        switch (Cut(cut)) {
        case Cut::AtOnce: relay.cutNow(); break;
        case Cut::WhenAnswered: relay.cutWhenAnswered(); break;
        case Cut::ServerKilled:
            // The kill happens inside the hook, so the server is already down, or given up to 10 s
            // to go, before the commit is sent.
            server.process().kill();
            server.process().waitForFinished(10000);
            break;
        }
    };

    // None stays when post() returns without throwing, as in the answer-lost case that the
    // database settles itself.
    DbError::Outcome outcome = DbError::Outcome::None;
    QString told;
    try {
        post();
    } catch (const DbError &e) {
        outcome = e.outcome();
        told = e.message();
    }
    // The tables are closed before the remote engine is dropped below.
    invs.close();
    lines.close();

    // What the tables hold, read on the folder itself once the server is gone.
    remote.reset();
    // The server is stopped before the folder is read directly, so the check sees what the server
    // left on disk.
    server.stop();
    const QList<qvn::db::Row> rows = rowsOf(data.path(), QStringLiteral("Invs"));
    // Two rows means the seeded A1 plus the new invoice.
    const bool invoiceStored = rows.size() == 2;
    // Row 0 is read as A1, the seeded row; its IvPaid reads 100.00 only if the payment was stored.
    const QString paid = rows.value(0).value(companyField("Invs", "IvPaid")).trimmed();
    const bool stored = kind != QLatin1String("payment") ? invoiceStored : paid == QLatin1String("100.00");
    const QString onHand =
        rowsOf(data.path(), QStringLiteral("Products")).value(0).value(companyField("Products", "ProdOnHand"));
    // Never half a posting: the stock moved exactly when the invoice is there.
    if (kind != QLatin1String("payment"))
        QCOMPARE(onHand.trimmed(), invoiceStored ? QStringLiteral("8") : QStringLiteral("10"));
    // A break before the draw always ends the posting as NotStored with the draw's own text,
    // whichever cut was used, and nothing is stored.
    if (kind == QLatin1String("number draw")) {
        QCOMPARE(outcome, DbError::Outcome::NotStored);
        QCOMPARE(told, QString::fromLatin1(kLostNumberDrawText));
        QVERIFY(!stored);
        return;
    }
    // The expected text is empty when nothing was thrown, or else the database's text for that
    // outcome.
    QString expected = outcome == DbError::Outcome::None ? QString() : Database::lostCommitText(outcome);
    // The number drawn for an invoice not stored is skipped.
    if (kind == QLatin1String("invoice") && outcome == DbError::Outcome::NotStored)
        expected += QLatin1Char(' ') + qvn::db::Posting::skippedNumberText(QStringLiteral("A1001"));
    QCOMPARE(told, expected);
    // AtOnce: nothing reached the server. WhenAnswered: the commit was stored and only the answer
    // lost, so asking finds it stored and the posting succeeds with a notice. ServerKilled: the
    // result is Unknown and either table state is allowed, though the stock check above still
    // holds.
    switch (Cut(cut)) {
    case Cut::AtOnce:
        QCOMPARE(outcome, DbError::Outcome::NotStored);
        QVERIFY(!stored);
        break;
    case Cut::WhenAnswered:
        QCOMPARE(outcome, DbError::Outcome::None);
        QCOMPARE(notice, Database::lostCommitStoredText());
        QVERIFY(stored);
        break;
    case Cut::ServerKilled: QCOMPARE(outcome, DbError::Outcome::Unknown); break;
    }
}

void TestLostLink::inDoubtSettledByARestart()
{
    DataFolder data;
    appendRecords(data.path(), QStringLiteral("Products"), {{{"ProdCode", "A"}, {"ProdOnHand", "10"}}});
    // Held by pointer so the in-doubt wait can swap in a restarted process on the same folder.
    auto server = std::make_unique<ServerProcess>(data.path());
    QVERIFY2(server->start(), qPrintable(server->why()));
    // Kept so the restarted server listens on the same port, and the relay made for it reaches the
    // new process.
    const quint16 port = server->port();
    Relay relay(port);
    std::unique_ptr<qvn::remote::RemoteEngine> remote = loggedInEngine(relay.address());
    CommitHookEngine engine(remote.get());
    Database db(&engine);
    QString notice;
    db.setLostCommitNotice([&](const QString &text) { notice = text; });
    qvn::db::Table invs(&db, QStringLiteral("Invs")), lines(&db, QStringLiteral("idetail")),
        counter(&db, QStringLiteral("icounter")), products(&db, QStringLiteral("Products"));
    invs.open();
    lines.open();

    // The commit is stored and its answer lost; the server stops as it is asked about it, and is back within 5 s.
    engine.beforeCommit = [&] { relay.cutWhenAnswered(); };
    // The server dies just as the posting asks, so that question gets no answer and the commit
    // stays in doubt.
    engine.beforeAsk = [&] {
        server->process().kill();
        server->process().waitForFinished(10000);
    };
    int waits = 0;
    bool restarted = false;
    // The wait sleeps 1 s and restarts the server on the old port. It then calls askAgain every
    // 100 ms until askAgain returns true or 30 s have passed.
    qvn::db::SetInDoubtWait([&](const std::function<bool()> &askAgain) {
        ++waits;
        QThread::msleep(1000);
        server = std::make_unique<ServerProcess>(data.path(), QStringList{QStringLiteral("--port"), QString::number(port)});
        restarted = server->start();
        QElapsedTimer waited;
        waited.start();
        while (!askAgain() && waited.elapsed() < 30000)
            QThread::msleep(100);
    });
    // Clears the process-wide wait on every way out of the test, including a QFAIL return.
    const auto noWait = qScopeGuard([] { qvn::db::SetInDoubtWait({}); });
    try {
        PostNewInvoice({&invs, &lines, &counter, &products}, draft(), kContext);
    } catch (const DbError &e) {
        // A DbError here means the doubt was not settled. The server's last reason is shown
        // alongside it.
        QFAIL(qPrintable(e.message() + QLatin1Char(' ') + server->why()));
    }
    QVERIFY(restarted);
    // Exactly one wait: the first ask after the restart settled the doubt.
    QCOMPARE(waits, 1);
    QCOMPARE(notice, Database::lostCommitStoredText());
    invs.close();
    lines.close();
    remote.reset();
    server->stop();
    // No invoice was seeded here, so the one row is the new invoice, stored once.
    QCOMPARE(rowsOf(data.path(), QStringLiteral("Invs")).size(), 1);
}

QTEST_GUILESS_MAIN(TestLostLink)
#include "tst_lostlink.moc"
