#pragma once
// What the imports of customers, vendors and products share to write many rows fast: the rows go in stretches,
// each stretch one transaction (all or nothing), so a run of 50,000 lines makes a few dozen commits, not 50,000;
// and the keys an import tests for every row (a number, a name, a code on file) are read once into a set that
// answers as the index's exact key search would, kept up to date with the rows the import stores.
//
// A stretch holds at least kImportStretch rows, and more where a commit is slow (on a disk that syncs, a commit
// over several table files takes a tenth of a second): it goes on until its rows have taken kCommitShare times
// as long as the last stretch's end (its records written and committed; over a server the records travel without
// waiting and are written while the commit waits), so committing costs at most a fraction of the run, up to
// kLongestStretch rows (a transaction of some tens of thousands of records was seen to hold a server's commit for
// longer than a request may wait).
//
// The rules stay row by row: a row sees every row stored before it, in its stretch or an earlier one. A database
// error rolls back the stretch it happened in and passes on; the stretches committed before it stay. A stop asked
// for (the window's Cancel) ends the run after the row under way, committing its stretch.
//
// The set is read when the import starts, which runs only while this workstation is the server's only client
// (the openers test that), so nobody else adds or renames a record meanwhile.

#include "transfer/ImportReport.h"

#include <QHash>
#include <QString>

#include <functional>
#include <initializer_list>

namespace qvn::db {
class Database;
class Table;
} // namespace qvn::db

inline constexpr int kImportStretch = 500;
// The records a stretch gathers go to the table in batches of this many, so that over a server they are written
// while the next rows are worked out.
inline constexpr int kWriteBatch = 500;
inline constexpr int kCommitShare = 5;
inline constexpr int kLongestStretch = 10000;

// How a long import tells its progress and is stopped.
struct ImportRun {
    std::function<void(int row)> progress; // after each row, rows counted from 1
    std::function<bool()> stopRequested;   // asked after each row: true ends the run there
};

// The keys on file of one index of a table, as its exact key search compares them (each cut to its field's
// width, trimmed where the index ignores surrounding blanks, without regard to case).
class KeysOnFile {
public:
    // Reads the key field of every record of table (one-field indexes only).
    KeysOnFile(qvn::db::Database &db, const QString &table, const QString &index);
    bool contains(const QString &key) const;
    // The key of the record an exact search for key finds, as stored ("" for none).
    QString find(const QString &key) const;
    // A record stored with this key.
    void add(const QString &key);

private:
    QString folded(const QString &key) const;
    QHash<QString, QString> m_keys; // folded, as stored (the first record's)
    int m_width = 0;
    bool m_trimmed = false;
};

// Goes through rows 0 to count - 1 in stretches, each in one transaction on the database of tables: startStretch()
// when a stretch's transaction has begun, then row(r, stretchReport) for each of its rows, which adds what it
// stores to the stretch's report, then endStretch() before the commit (to write what the rows gathered). A
// stretch's report joins report once the stretch is committed, so report always tells what is stored: on a
// failure (passed on) the stretches before it, on a stop those up to the stopping row (report.stopped and
// report.rowsDone say where).
void RunInStretches(std::initializer_list<qvn::db::Table *> tables, int count, const ImportRun &run,
                    ImportReport &report, const std::function<void()> &startStretch,
                    const std::function<void(int row, ImportReport &stretch)> &row,
                    const std::function<void()> &endStretch);
