#pragma once
// The database repair: the five counter tables compacted to one record each, then the main tables packed on
// the server and their indexes rebuilt, one task at a time.
//
// A counter is compacted in one transaction (emptied and its last value written back together), so a failure
// leaves it as it was and numbering never starts over. The server's tasks are waited for by asking for their
// status with a pause between the questions, so the wait does not keep a processor busy. The repair stops at
// the first step that fails; what was done before it stays done.

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace qvn::db {
class Database;
class Engine;
} // namespace qvn::db

struct CounterTable {
    const char *table;
    const char *field;
    const char *numbered;    // the table whose records carry the numbers drawn
    const char *numberField; // their number field
};
// icounter, ccounter, POCounter, RecvTbl, VenCount, in the order they are compacted.
const QList<CounterTable> &CounterTables();

struct PackStep {
    const char *table;
    const char *caption; // the section caption while the table is worked on
    int indexes;         // indexes rebuilt, numbers 0 up to this minus 1; 0: packed only
};
// The tables packed, in order.
const QList<PackStep> &PackSteps();

// The number a record's number field holds for counting: the digits between the letters around them (the user id
// letter in front of a document number, behind a customer or vendor number, a "B" after it), as a whole number;
// nullopt when they are not all digits ("A1005", "1005A" and "1005AB" give 1005, "10-5" nothing).
std::optional<qint64> CountedNumber(const QString &number);

// Compacts a counter table to one record: its last value when that is a number no record of the numbered table
// has passed; otherwise the highest number in use there (the new company's first value when none is), so that an
// emptied counter or one that holds no number draws a free number again. Returns the value kept.
QString CompactCounter(qvn::db::Database &db, const CounterTable &counter);

// Waits for a task of the server to end: asks for its status, pausing between the questions (a few
// milliseconds at first, longer as the task goes on), and calls onPoll after each. A task that failed, or that
// the server does not know, is thrown as the engine's error.
void WaitForTask(qvn::db::Engine &engine, int task, const std::function<void()> &onPoll = {});

// What the repair window shows as the repair goes on.
struct RepairProgress {
    std::function<void(const QString &)> section; // Label2
    std::function<void(const QString &)> step;    // Label1
    std::function<void(int)> percent;             // the progress bar
    std::function<void()> poll;                   // after each status question
};

// The whole repair; the first error is thrown.
void RepairDatabase(qvn::db::Database &db, qvn::db::Engine &engine, const RepairProgress &progress = {});
