/*
 * Reads one index's keys into a hash so that imports test for duplicates without searching the
 * table for each row, and runs an import's rows as a series of transactions. KeysOnFile folds
 * every key the same way when it reads the table, on each add and on each lookup, so keys read and
 * keys stored later compare alike. RunInStretches sizes each transaction from the time the
 * previous commit took, and merges a stretch's report only once its transaction has returned.
 */
#include "transfer/ImportStretch.h"

#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"

#include <QElapsedTimer>

#include <algorithm>

using qvn::db::Table;

KeysOnFile::KeysOnFile(qvn::db::Database &db, const QString &table, const QString &index)
{
    Table t(&db, table);
    t.setIndexName(index);
    t.open();
    const qvn::db::TableDef &def = t.definition();
    // indexNumber() is 1-based here; only the index's first field is read as the key.
    const qvn::db::IndexDef &ix = def.indexes.at(t.indexNumber() - 1);
    const qvn::db::FieldDef *field = def.field(ix.fields.first());
    m_width = field->width;
    m_trimmed = ix.trimBlanks;
    t.setFieldsWanted({field->name});
    const qvn::db::Field key = t.fieldByName(field->name);
    for (t.first(); !t.eof(); t.next())
        add(key.asString());
}

QString KeysOnFile::folded(const QString &key) const
{
    // The key is cut before it is trimmed, so blanks brought to the end by the cut are trimmed as
    // well.
    const QString cut = qvn::db::cutToWidth(key, m_width);
    return qvn::db::foldedKey(m_trimmed ? qvn::db::trimBlanks(cut) : cut);
}

bool KeysOnFile::contains(const QString &key) const
{
    return m_keys.contains(folded(key));
}

QString KeysOnFile::find(const QString &key) const
{
    return m_keys.value(folded(key));
}

void KeysOnFile::add(const QString &key)
{
    const QString k = folded(key);
    // Only the first record stored under a folded key is kept, so find() names that one.
    if (!m_keys.contains(k))
        m_keys.insert(k, qvn::db::cutToWidth(key, m_width));
}

void RunInStretches(std::initializer_list<Table *> tables, int count, const ImportRun &run, ImportReport &report,
                    const std::function<void()> &startStretch,
                    const std::function<void(int, ImportReport &)> &row, const std::function<void()> &endStretch)
{
    report.rowsInFile = count;
    int r = 0;
    // Zero for the first stretch makes the time test pass as soon as kImportStretch rows are done,
    // so the first stretch holds min(count, 500) rows.
    qint64 lastCommitNs = 0;
    while (r < count && !report.stopped) {
        ImportReport stretch;
        int done = r;
        bool stop = false;
        QElapsedTimer took;
        took.start();
        qint64 workNs = 0;
        qvn::db::InTransaction(tables, [&] {
            startStretch();
            const int least = std::min(count, r + kImportStretch);
            const int most = std::min(count, r + kLongestStretch);
            for (done = r; done < most && !stop;) {
                // Example: if the last commit took 20 ms, rows beyond the 500th continue until the
                // stretch has spent 100 ms, up to 10,000 rows.
                if (done >= least && took.nsecsElapsed() >= kCommitShare * lastCommitNs)
                    break;
                row(done, stretch);
                ++done;
                if (run.progress)
                    run.progress(done);
                stop = run.stopRequested && run.stopRequested();
            }
            endStretch();
            workNs = took.nsecsElapsed();
        });
        // workNs was taken after endStretch, so this is the time InTransaction spent after the
        // body returned, which includes the commit.
        lastCommitNs = took.nsecsElapsed() - workNs;
        // If InTransaction throws, this merge is skipped, so report keeps only the stretches that
        // returned.
        report.added += stretch.added;
        report.changes += stretch.changes;
        report.rowsDone = done;
        // A stop asked for on the last row still counts as a finished import.
        report.stopped = stop && done < count;
        r = done;
    }
}
