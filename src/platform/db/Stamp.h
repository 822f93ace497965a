#pragma once
// Stamps: a few fields of a record that the program writes for whichever user runs a pass (the day of the last
// aging pass, the last repeat billing), written as one write of those fields without a record lock. No one edits
// them by hand, so a stamp neither waits for a window that has the record open for editing nor keeps one out; and
// since only the fields named are written, nothing another session wrote meanwhile is undone.

#include <QString>
#include <QStringList>

namespace qvn::db {

class Table;

// Writes the named fields of the table's current record and reads the record again. Refused (DbError Locked) while
// another session holds the record locked. timeoutMs: how long to wait for the table while another session writes
// it (-1: the table's time-out; 0: not at all, DbError Timeout at once).
void stampCurrentRecord(Table &table, const QStringList &fields, const QStringList &values, int timeoutMs = -1);

} // namespace qvn::db
