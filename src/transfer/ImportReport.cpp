/*
 * Turns an import's outcome into text for the user. Each row stamps its changes with its row and
 * record label through addRow. AddFileNotes then renumbers those changes to the file's record
 * numbers and merges in the file reader's notes by record. ImportSummary and ImportChangeLines
 * render the result, and SaveImportReport writes the summary, a blank line and the change lines as
 * one text file.
 */
#include "transfer/ImportReport.h"

#include "platform/files/TextFile.h"

#include <algorithm>
#include <limits>

int ImportReport::count(ImportChangeKind kind) const
{
    int n = 0;
    for (const ImportChange &c : changes)
        n += c.kind == kind ? 1 : 0;
    return n;
}

// rowChanges is taken by value so the loop can stamp row and record onto its own copies; RowChange
// leaves them as 0 and empty until this point.
void ImportReport::addRow(int row, const QString &record, QList<ImportChange> rowChanges)
{
    for (ImportChange &c : rowChanges) {
        c.row = row;
        c.record = record;
        changes << c;
    }
}

void AddFileNotes(ImportReport &report, const QList<ImportChange> &notes, const QList<int> &recordNumbers)
{
    // Here c.row is still the 1-based position among imported rows; value() maps it to the file's
    // record number and keeps it when the list is too short. With recordNumbers {1, 3, 4}, a
    // change at row 2 becomes record 3.
    for (ImportChange &c : report.changes)
        c.row = recordNumbers.value(c.row - 1, c.row);
    // With a stop after 0 rows, value(-1, 0) gives 0, so only notes on record 0 or before are
    // kept.
    const int last = report.stopped ? recordNumbers.value(report.rowsDone - 1, 0) : std::numeric_limits<int>::max();
    for (const ImportChange &note : notes)
        if (note.row <= last)
            report.changes << note;
    // The sort is stable, so within one record the row's own changes stay ahead of the file's
    // notes appended after them.
    std::stable_sort(report.changes.begin(), report.changes.end(),
                     [](const ImportChange &a, const ImportChange &b) { return a.row < b.row; });
}

ImportChange RowChange(ImportChangeKind kind, const QString &what)
{
    return {0, {}, kind, what};
}

QString ImportSummary(const ImportReport &report)
{
    // Only exactly 1 reads "record"; 0 reads "0 records added."
    const QString added = QStringLiteral("%1 %2 added.")
                              .arg(report.added)
                              .arg(report.added == 1 ? QStringLiteral("record") : QStringLiteral("records"));
    if (report.stopped)
        return QStringLiteral("Import cancelled after record %1 of %2. ").arg(report.rowsDone).arg(report.rowsInFile) +
               added;
    return QStringLiteral("Import Complete. ") + added;
}

QStringList ImportChangeLines(const ImportReport &report)
{
    QStringList lines;
    for (const ImportChange &c : report.changes)
        lines << QStringLiteral("Record %1, %2: %3").arg(c.row).arg(c.record, c.what);
    return lines;
}

bool SaveImportReport(const QString &path, const ImportReport &report, QString *error)
{
    return qvn::writeTextLines(path, QStringList{ImportSummary(report), QString()} + ImportChangeLines(report), error);
}

void NoteIfCut(QList<ImportChange> &rowChanges, const QString &title, const QString &value, int width)
{
    // Example: with width 5, "Acme Ltd" is noted as cut to 5 characters: "Acme ".
    if (value.size() > width)
        rowChanges << RowChange(
            ImportChangeKind::Cut,
            QStringLiteral("%1 cut to %2 characters: \"%3\"").arg(title).arg(width).arg(value.left(width)));
}
