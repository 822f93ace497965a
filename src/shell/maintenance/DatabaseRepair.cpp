/*
 * Carries out the database repair: each counter table is cut down to one record holding a number
 * no existing document has passed, then each main table is packed and its indexes rebuilt as
 * server tasks. CountedNumber reads a stored document number, and highestInUse and CompactCounter
 * use it to choose each counter's value. RepairDatabase starts one server task at a time and
 * blocks on it in WaitForTask. Progress reaches the window only through the optional
 * RepairProgress callbacks.
 */
#include "shell/maintenance/DatabaseRepair.h"

#include "platform/db/Backend.h"
#include "platform/db/CompanyInit.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"

#include <QThread>

#include <algorithm>

const QList<CounterTable> &CounterTables()
{
    // Built once on the first call and shared by every later call; each entry names the counter
    // table and field, then the table and field whose records carry the numbers drawn.
    static const QList<CounterTable> tables = {
        {"icounter", "Nxtnum", "Invs", "IvNum"},    {"ccounter", "Ncnum", "Customer", "CustNo"},
        {"POCounter", "pnumber", "PORec", "IvNum"}, {"RecvTbl", "NRecNo", "PODetRec", "DtlRecNum"},
        {"VenCount", "nvnum", "Vendors", "CustNo"},
    };
    return tables;
}

const QList<PackStep> &PackSteps()
{
    // The third member is how many indexes are rebuilt after the pack; the two counter tables are
    // packed only.
    static const QList<PackStep> steps = {
        {"icounter", "General Database", 0},       {"ccounter", "Control Database", 0},
        {"Customer", "Customer Database", 3},      {"PORec", "PO Database", 7},
        {"PODetRec", "PO Detail Database", 7},     {"Invs", "Invoice Database", 7},
        {"idetail", "Invoice Detail Database", 4}, {"Products", "Product Database", 2},
        {"ITerms", "Terms Database", 2},           {"pwords", "User Database", 2},
    };
    return steps;
}

std::optional<qint64> CountedNumber(const QString &number)
{
    QString digits = number.trimmed();
    // Letters are stripped from the two ends only, so a letter in the middle fails the digit test
    // below; for example " X0070Z " becomes "0070", giving 70.
    while (!digits.isEmpty() && digits.front().isLetter())
        digits.remove(0, 1);
    while (!digits.isEmpty() && digits.back().isLetter())
        digits.chop(1);
    // At most 15 digits are accepted, which always fits in a qint64, so toLongLong cannot
    // overflow.
    if (digits.isEmpty() || digits.size() > 15 ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    return digits.toLongLong();
}

namespace {

// The highest number the records of the table hold, read through a handle of its own.
std::optional<qint64> highestInUse(qvn::db::Database &db, const QString &table, const QString &field)
{
    // Every record is visited, so the index order does not change the result; records whose number
    // does not count are skipped, and a table with none gives nullopt.
    qvn::db::Table records(&db, table);
    records.open();
    records.setIndexNumber(0);
    const qvn::db::Field number = records.fieldByName(field);
    std::optional<qint64> highest;
    for (records.first(); !records.eof(); records.next())
        if (const std::optional<qint64> n = CountedNumber(number.asString()); n && (!highest || *n > *highest))
            highest = n;
    return highest;
}

} // namespace

QString CompactCounter(qvn::db::Database &db, const CounterTable &c)
{
    const QString field = QString::fromLatin1(c.field);
    qvn::db::Table counter(&db, QString::fromLatin1(c.table));
    counter.open();
    counter.setIndexNumber(0);
    counter.last();
    // An empty counter gives an empty value, which fails the number test below and so takes the
    // highest number in use or the seed.
    QString value = counter.isEmpty() ? QString() : counter.fieldByName(field).asString().trimmed();
    const std::optional<qint64> highest = highestInUse(db, QString::fromLatin1(c.numbered),
                                                       QString::fromLatin1(c.numberField));
    bool isNumber = false;
    const qint64 last = value.toLongLong(&isNumber);
    // For example, a counter at 1200 while documents reach 1250 becomes 1250, and a counter at
    // 1300 is kept.
    if (!isNumber || (highest && *highest > last))
        value = highest ? QString::number(*highest) : QString::fromLatin1(qvn::db::kCounterSeedValue);
    // Emptying and writing the single record share one transaction; any exception rolls both back
    // and goes on to the caller.
    db.startTransaction();
    try {
        counter.emptyTable();
        counter.append();
        counter.fieldByName(field).setAsString(value);
        counter.post();
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
    counter.close();
    return value;
}

void WaitForTask(qvn::db::Engine &engine, int task, const std::function<void()> &onPoll)
{
    // The pause doubles after each question and stops at 100 ms: 2, 4, 8, 16, 32, 64, then 100.
    int pauseMs = 2;
    for (;;) {
        const qvn::db::TaskStatus status = engine.taskStatus(task);
        // onPoll runs after every question, the last one included, before its status is judged.
        if (onPoll)
            onPoll();
        if (!status.known)
            throw qvn::db::DbError(qvn::db::DbError::Kind::NotFound,
                                   QStringLiteral("The server does not know task %1").arg(task));
        if (status.failed)
            throw qvn::db::DbError(qvn::db::DbError::Kind::Io, status.error);
        if (status.finished)
            return;
        QThread::msleep(pauseMs);
        pauseMs = std::min(pauseMs * 2, 100);
    }
}

void RepairDatabase(qvn::db::Database &db, qvn::db::Engine &engine, const RepairProgress &progress)
{
    const auto section = [&](const QString &text) {
        if (progress.section)
            progress.section(text);
    };
    const auto step = [&](const QString &text) {
        if (progress.step)
            progress.step(text);
    };
    const auto percent = [&](int value) {
        if (progress.percent)
            progress.percent(value);
    };

    // All counters are compacted before any table is packed; an exception from either stage ends
    // the repair.
    section(QStringLiteral("Initialize..."));
    for (const CounterTable &c : CounterTables())
        CompactCounter(db, c);

    for (const PackStep &s : PackSteps()) {
        const QString table = QString::fromLatin1(s.table);
        section(QString::fromLatin1(s.caption));
        percent(0);
        step(QStringLiteral("Packing File..."));
        WaitForTask(engine, engine.startPackTable(table), progress.poll);
        percent(100);
        if (s.indexes == 0)
            continue;
        percent(0);
        // The server gets index numbers from 0 and the step shows them from 1, so Customer's three
        // indexes appear as Rebuild Index: 1 to 3.
        for (int i = 0; i < s.indexes; ++i) {
            step(QStringLiteral("Rebuild Index: %1").arg(i + 1));
            WaitForTask(engine, engine.startReindexTable(table, i), progress.poll);
            percent(100);
        }
    }
}
