// The aging pass over 2,000 and 20,000 open items: the program's own pass (CalculateAging, through the data
// module and the remote engine, logged in on a loopback qvnserver as a workstation is) against the raw cost of
// the same reads and updates in SQLite on a copy of the same table file (the same index walks, the age of each
// item updated alone, committed in the pass's stretches of kAgingStretch items with the engine's journal and sync
// settings, the same arithmetic).
//
// Each company also holds paid rows, half as many as the open items, which neither side visits. Figures are
// medians of several passes; every pass rewrites every open item's age. Targets: pass / raw at most 2, and the
// pass's time per item flat from 2,000 to 20,000 items (at most 1.5 times the smaller one's).

#include "common/BenchCommon.h"
#include "support/CompanyTables.h"
#include "support/DataFolder.h"
#include "support/ScriptedLogin.h"
#include "support/ServerProcess.h"

#include "platform/core/DateFormat.h"
#include "platform/core/Decimal.h"
#include "platform/db/TableFile.h"
#include "shell/common/AgingCategory.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/session/AgingPass.h"
#include "shell/session/DataModule.h"
#include "shell/session/LoginFlow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

using namespace qvn::bench;

namespace {

// Gives the date `days` before today in the month-first short form the items' IvDate holds;
// dateAged(0) is today, and RawAging::pass parses it back with the same pattern.
QString dateAged(int days)
{
    return qvn::formatShortDate(QDate::currentDate().addDays(-days), qvn::ShortDatePattern::MonthFirst);
}

// A company with `items` open items (one in ten a deposit on account) and half as many paid rows; aged today
// already, so the login does not run the pass itself.
void makeAgingCompany(const QString &folder, int items)
{
    qvn::test::makeCompany(folder);
    // The company's last aging date is written year-first, while the items' own dates are
    // month-first.
    qvn::test::setFields(folder, QStringLiteral("Global"),
                         {{"lastaging", qvn::formatShortDate(QDate::currentDate(), qvn::ShortDatePattern::YearFirst)}});
    QList<qvn::test::FieldValues> rows;
    rows.reserve(items);
    // Every tenth item (i = 9, 19, 29, ...) is a deposit of -25.00 aged i % 150 days, carrying a
    // paid date that sends it to the raw pass's deposit walk. The rest are invoices aged i * 7 %
    // 150 days, so i = 30 is 60 days old, with a balance built from i, so i = 1234 owes 237.34.
    for (int i = 0; i < items; ++i) {
        if (i % 10 == 9)
            rows << qvn::test::FieldValues{{"IvNum", QStringLiteral("DP%1").arg(i)},
                                           {"IvTran", "D"},
                                           {"IvDate", dateAged(i % 150)},
                                           {"IvBalDue", "-25.00"},
                                           {"IvPdDate", "2024/01/02"}};
        else
            rows << qvn::test::FieldValues{
                {"IvNum", QStringLiteral("A%1").arg(i)},
                {"IvTran", "I"},
                {"IvDate", dateAged(i * 7 % 150)},
                {"IvBalDue", QStringLiteral("%1.%2").arg(i % 997).arg(i % 100, 2, 10, QChar('0'))}};
    }
    // Every item goes in through one append after the company is made, and the paid rows are added
    // after them.
    qvn::test::appendRecords(folder, QStringLiteral("Invs"), rows);
    qvn::test::appendPaidInvoices(folder, items / 2);
}

// The same reads and updates as the pass, straight on an SQLite connection to the table file.
class RawAging {
public:
    // Opens the copied table file read-write without creating it, so a missing copy fails here
    // with SQLite's message.
    explicit RawAging(const QString &file)
    {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail("open");
        // The engine's collation is registered on this connection too, so statements run here can
        // compare text with it wherever the table calls for it.
        qvn::db::detail::registerCollation(m_db);
        // With a rollback journal that is deleted at each commit and full syncing, every COMMIT
        // below pays for the journal and its syncs.
        exec("PRAGMA journal_mode=DELETE");
        exec("PRAGMA synchronous=FULL");
        // Each statement is prepared once, reused by every pass and reset before each use.
        m_count = prepare("SELECT count(*) FROM Invs");
        // The open walk orders by paid date so that rows with a blank paid date come first, and
        // the walk stops at the first row whose paid date is longer.
        m_open = prepare(
            "SELECT qvn_id, IvNum, IvTran, IvDate, IvBalDue, IvPdDate FROM Invs ORDER BY IvPdDate, qvn_id");
        // The deposit walk starts at IvTran 'D' and stops once a row's IvTran is no longer D.
        m_deposits = prepare("SELECT qvn_id, IvNum, IvTran, IvDate, IvBalDue, IvPdDate, IvPostFlg FROM Invs "
                             "WHERE IvTran >= 'D' ORDER BY IvTran, qvn_id");
        m_update = prepare("UPDATE Invs SET iagedays = ?1 WHERE qvn_id = ?2");
    }
    ~RawAging()
    {
        // The statements are finalized before the connection is closed.
        for (sqlite3_stmt *st : {m_count, m_open, m_deposits, m_update})
            sqlite3_finalize(st);
        sqlite3_close_v2(m_db);
    }

    // One pass; returns the items written and their total.
    std::pair<int, qvn::Decimal> pass(const AgingLimits &limits)
    {
        const QDate today = QDate::currentDate();
        // One running total per aging category, indexed as AgingCategories returns its four flags.
        std::array<qvn::Decimal, 4> totals{};
        struct Item {
            qint64 id;
            int days;
            qvn::Decimal balance;
        };
        std::vector<Item> items;
        // Turns one row into an Item. A row whose date does not parse or whose balance is no
        // decimal yields nothing and is neither aged nor counted. days is date.daysTo(today), so
        // an item dated 30 days ago gets 30.
        const auto read = [&](sqlite3_stmt *st) -> std::optional<Item> {
            const QDate date = qvn::parseShortDate(text(st, 3), qvn::ShortDatePattern::MonthFirst);
            const std::optional<qvn::Decimal> balance = qvn::Decimal::parse(text(st, 4));
            if (!date.isValid() || !balance)
                return std::nullopt;
            return Item{sqlite3_column_int64(st, 0), int(date.daysTo(today)), *balance};
        };

        // The row count is read on every pass and fed into g_sink so that its result is used.
        sqlite3_reset(m_count);
        if (sqlite3_step(m_count) != SQLITE_ROW)
            fail("count");
        g_sink += quint64(sqlite3_column_int64(m_count, 0));

        sqlite3_reset(m_open);
        // A paid date longer than four characters ends the walk, and a NULL reads as empty here.
        // Rows with IvTran Q or R, or with a blank IvNum, are skipped but do not end it.
        while (sqlite3_step(m_open) == SQLITE_ROW && text(m_open, 5).trimmed().size() <= 4) {
            const QString tran = text(m_open, 2);
            if (tran == QLatin1String("Q") || tran == QLatin1String("R") || text(m_open, 1).trimmed().isEmpty())
                continue;
            if (const auto item = read(m_open))
                items.push_back(*item);
        }
        // The open walk's statement is reset before the deposit walk begins.
        sqlite3_reset(m_open);
        sqlite3_reset(m_deposits);
        // Deposits whose paid date has four characters or fewer were already taken by the open
        // walk, and posted ones (IvPostFlg P) are skipped, so no item is aged twice by the two
        // walks.
        while (sqlite3_step(m_deposits) == SQLITE_ROW && text(m_deposits, 2).trimmed() == QLatin1String("D")) {
            if (text(m_deposits, 1).trimmed().isEmpty() || text(m_deposits, 6).trimmed() == QLatin1String("P") ||
                text(m_deposits, 5).trimmed().size() <= 4)
                continue;
            if (const auto item = read(m_deposits))
                items.push_back(*item);
        }
        sqlite3_reset(m_deposits);

        // Written in the pass's stretches, each committed on its own, as SQLite would do the same job.
        for (size_t i = 0; i < items.size(); ++i) {
            const Item &item = items[i];
            // Item 0 opens the first transaction, and each later multiple of kAgingStretch commits
            // the stretch before it and opens the next. So with kAgingStretch = k, items 0 to k-1
            // share one commit.
            if (i % kAgingStretch == 0) {
                if (i > 0)
                    exec("COMMIT");
                exec("BEGIN IMMEDIATE");
            }
            // The age is bound as text rather than as an integer.
            const QByteArray days = QByteArray::number(item.days);
            sqlite3_reset(m_update);
            // SQLITE_TRANSIENT has SQLite copy the bytes, since `days` goes away at the end of the
            // iteration.
            sqlite3_bind_text(m_update, 1, days.constData(), int(days.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(m_update, 2, item.id);
            if (sqlite3_step(m_update) != SQLITE_DONE)
                fail("update");
            // An item flagged in more than one category adds its balance to each of those totals.
            const std::array<bool, 4> in = AgingCategories(item.days, limits);
            for (int c = 0; c < 4; ++c)
                if (in[c])
                    totals[c] += item.balance;
        }
        // The last, possibly partial, stretch is committed here; with no items no transaction was
        // ever begun.
        if (!items.empty())
            exec("COMMIT");
        // The returned total is the sum of the four category totals, the figure compared with the
        // pass's own total.
        qvn::Decimal total;
        for (const qvn::Decimal &t : totals)
            total += t;
        return {int(items.size()), total};
    }

private:
    // Every SQLite failure becomes a runtime_error carrying the connection's last error message,
    // which ends the measurement.
    [[noreturn]] void fail(const char *what)
    {
        throw std::runtime_error(std::string("raw SQLite ") + what + ": " + sqlite3_errmsg(m_db));
    }
    void exec(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
            fail(sql);
        return st;
    }
    // sqlite3_column_text is called before sqlite3_column_bytes so that the byte count is that of
    // the text form; a NULL column gives an empty string.
    static QString text(sqlite3_stmt *st, int column)
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, column)),
                                 sqlite3_column_bytes(st, column));
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_count = nullptr;
    sqlite3_stmt *m_open = nullptr;
    sqlite3_stmt *m_deposits = nullptr;
    sqlite3_stmt *m_update = nullptr;
};

// One company's figures: the medians, in milliseconds, of the pass and of the raw pass.
struct Result {
    int items;
    double passMs;
    double rawMs;
};

Result measureCompany(const QString &base, int items, int runs)
{
    const QString data = base + QStringLiteral("/data");
    makeAgingCompany(data, items);
    // The copy is taken before the server starts and before any pass, so both sides begin from the
    // same rows, and each side then writes only to its own file.
    const QString rawFile = base + QStringLiteral("/raw-Invs.FF2");
    if (!QFile::copy(qvn::db::findTableFile(data, QStringLiteral("Invs")), rawFile))
        throw std::runtime_error("cannot copy the table file");

    qvn::test::ServerProcess server(data);
    if (!server.start())
        throw std::runtime_error(("qvnserver did not start: " + server.why()).toStdString());
    // What the server said, when the measurement ends with an error.
    struct Tell {
        qvn::test::ServerProcess &server;
        // Declared after `server`, `tell` is destroyed first, while the server still exists, and
        // it prints only while an exception is unwinding.
        ~Tell()
        {
            if (std::uncaught_exceptions() > 0)
                std::fprintf(stderr, "qvnserver said: %s\n", qPrintable(server.errorText()));
        }
    } tell{server};
    LoginResult login;
    std::unique_ptr<TDataModule1> module = qvn::test::loginRemoteDataModule(server, base, {}, &login);
    if (!module)
        throw std::runtime_error(("login failed: " + login.message.text).toStdString());
    // The limits are read after the login, and the raw pass gets these same limits on every run.
    const std::optional<AgingLimits> limits = ReadAgingLimits(AgingDays1, AgingDays2, AgingDays3);
    if (!limits)
        throw std::runtime_error("the company has no aging limits");

    RawAging raw(rawFile);
    std::vector<double> pass;
    std::vector<double> direct;
    // Runs runs + 1 times. Every run, the warm-up included, must agree on the item count and the
    // total, or the measurement ends.
    for (int run = 0; run <= runs; ++run) { // run 0 warms both up
        QElapsedTimer t;
        t.start();
        // The pass is timed first and the raw pass right after it, in the same order on every run.
        const AgingPassResult r = CalculateAging(*module);
        const double passMs = msSince(t);
        t.start();
        const auto [written, total] = raw.pass(*limits);
        const double rawMs = msSince(t);
        // Both r.aged and written must equal `items`, so each side must age every open item,
        // deposits included.
        if (!r.done() || r.aged != items || written != items || r.total != total)
            throw std::runtime_error("the pass and the raw reads did not age the same items");
        if (run > 0) {
            pass.push_back(passMs);
            direct.push_back(rawMs);
        }
    }
    // The data module is released while the server still runs, and only then is the server
    // stopped.
    module.reset();
    server.stop();
    // Each figure is the middle of the sorted times, so with runs = 3 it is the second of three.
    return {items, median(pass), median(direct)};
}

} // namespace

// The bench takes no options, only the optional runs operand.
const BenchUsage kUsage{
    .measures = "The aging pass over 2,000 and 20,000 open items through the data module on a loopback qvnserver, "
                "against the same reads and updates in raw SQLite on a copy of the same table file (target: at most "
                "2), and the pass's time per item from 2,000 to 20,000 items (at most 1.5 times the smaller one's).",
    .operand = {"runs", "how many passes each figure is the median of (default 3)"},
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const BenchCommandLine line = readBenchCommandLine(kUsage, app.arguments());
    if (line.exitCode)
        return *line.exitCode;
    // A runs operand that is no number reads as 0 and, like anything below 1, becomes 1; quick
    // mode defaults to one run.
    const int runs = line.operand.isEmpty() ? sized(3, 1) : qMax(1, line.operand.toInt());
    return runReportingErrors([&] {
        QTemporaryDir temp;
        if (!temp.isValid())
            throw std::runtime_error("cannot make a temporary folder");
        std::vector<Result> results;
        // Quick mode uses 20 and 200 items instead, so results.front() below is always the smaller
        // company and results.back() the larger one.
        for (int items : {sized(2000, 20), sized(20000, 200)}) {
            const QString base = temp.filePath(QString::number(items));
            QDir().mkpath(base);
            // Each size works in its own folder under the temporary one.
            results.push_back(measureCompany(base, items, runs));
        }

        std::printf("Aging pass on a loopback qvnserver against the same reads and updates in raw SQLite "
                    "(medians of %d passes; ratio = pass / raw)\n\n",
                    runs);
        std::printf("%8s %12s %14s %12s %14s %7s %7s\n", "items", "pass ms", "pass us/item", "raw ms", "raw us/item",
                    "ratio", "target");
        bool met = true;
        for (const Result &r : results) {
            const double ratio = r.passMs / r.rawMs;
            met = met && ratio <= 2.0;
            // Milliseconds * 1000 / items gives microseconds per item; for example, 400 ms over
            // 2,000 items is 200 us.
            std::printf("%8d %12.1f %14.1f %12.1f %14.1f %7.2f %7s%s\n", r.items, r.passMs, r.passMs * 1000 / r.items,
                        r.rawMs, r.rawMs * 1000 / r.items, ratio, "2.00", ratio <= 2.0 ? "" : "  over target");
        }
        // For example, 200 us per item at 2,000 items and 250 us at 20,000 items give a growth of
        // 1.25, within the 1.5 target.
        const double small = results.front().passMs / results.front().items;
        const double large = results.back().passMs / results.back().items;
        const double growth = large / small;
        met = met && growth <= 1.5;
        std::printf("\nTime per item, 20,000 against 2,000 items: %.2f (target at most 1.50)%s\n", growth,
                    growth <= 1.5 ? "" : "  over target");
        // `met` only chooses this line. The exit code comes from runReportingErrors and is 0
        // unless an exception escapes, since kUsage leaves missedTargetFails false.
        std::printf("\n%s\n", met ? "Every target is met." : "Some targets are not met.");
    });
}
