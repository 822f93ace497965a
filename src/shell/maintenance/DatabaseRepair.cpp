#include "shell/maintenance/DatabaseRepair.h"

#include "platform/db/Backend.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"

#include <QThread>

#include <algorithm>

const QList<CounterTable> &CounterTables()
{
    static const QList<CounterTable> tables = {
        {"icounter", "Nxtnum"}, {"ccounter", "Ncnum"}, {"POCounter", "pnumber"},
        {"RecvTbl", "NRecNo"},  {"VenCount", "nvnum"},
    };
    return tables;
}

const QList<PackStep> &PackSteps()
{
    static const QList<PackStep> steps = {
        {"icounter", "General Database", 0},       {"ccounter", "Control Database", 0},
        {"Customer", "Customer Database", 3},      {"PORec", "PO Database", 7},
        {"PODetRec", "PO Detail Database", 7},     {"Invs", "Invoice Database", 7},
        {"idetail", "Invoice Detail Database", 4}, {"Products", "Product Database", 2},
        {"ITerms", "Terms Database", 2},           {"pwords", "User Database", 2},
    };
    return steps;
}

QString CompactCounter(qvn::db::Database &db, const QString &table, const QString &field)
{
    qvn::db::Table counter(&db, table);
    counter.open();
    counter.setIndexNumber(0);
    counter.last();
    const QString value = counter.fieldByName(field).asString().trimmed();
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
    int pauseMs = 2;
    for (;;) {
        const qvn::db::TaskStatus status = engine.taskStatus(task);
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

    section(QStringLiteral("Initialize..."));
    for (const CounterTable &c : CounterTables())
        CompactCounter(db, QString::fromLatin1(c.table), QString::fromLatin1(c.field));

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
        for (int i = 0; i < s.indexes; ++i) {
            step(QStringLiteral("Rebuild Index: %1").arg(i + 1));
            WaitForTask(engine, engine.startReindexTable(table, i), progress.poll);
            percent(100);
        }
    }
}
