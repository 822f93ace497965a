#include "transfer/ImportStretch.h"

#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"

#include <algorithm>

using qvn::db::Table;

KeysOnFile::KeysOnFile(qvn::db::Database &db, const QString &table, const QString &index)
{
    Table t(&db, table);
    t.setIndexName(index);
    t.open();
    const qvn::db::TableDef &def = t.definition();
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
    const QString cut = qvn::db::cutToWidth(key, m_width);
    const QString k = qvn::db::foldedKey(m_trimmed ? qvn::db::trimBlanks(cut) : cut);
    if (!m_keys.contains(k))
        m_keys.insert(k, cut);
}

void RunInStretches(std::initializer_list<Table *> tables, int count, const ImportRun &run, ImportReport &report,
                    const std::function<void()> &startStretch,
                    const std::function<void(int, ImportReport &)> &row)
{
    report.rowsInFile = count;
    int r = 0;
    while (r < count && !report.stopped) {
        ImportReport stretch;
        int done = r;
        bool stop = false;
        qvn::db::InTransaction(tables, [&] {
            startStretch();
            const int end = std::min(count, r + kImportStretch);
            for (done = r; done < end && !stop;) {
                row(done, stretch);
                ++done;
                if (run.progress)
                    run.progress(done);
                stop = run.stopRequested && run.stopRequested();
            }
        });
        report.added += stretch.added;
        report.changes += stretch.changes;
        report.rowsDone = done;
        report.stopped = stop && done < count;
        r = done;
    }
}
