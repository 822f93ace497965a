#pragma once
// What an import tells the user when it ends: how many records it added and, record by record, what it stored
// otherwise than the file had it. The import's rules of what it changes stay as they are (a number on file gets
// "B", a name on file gets the number after it, a value longer than its field is cut, an amount that is no number
// is stored as 0.00); the report only says so, and the list can be saved as a text file.

#include <QList>
#include <QString>
#include <QStringList>

enum class ImportChangeKind {
    NumberLetter,   // a number on file given "B"
    NameExtended,   // a name on file given the number after it
    CodeRenamed,    // a product code on file renamed "DUP" and a number
    Cut,            // a value cut to its field's width
    NotANumber,     // an amount or quantity that is no number, stored as 0.00 or 0
    EmailCleared,   // an e-mail address the editor would refuse, stored empty
    LeftOut,        // the row was not imported
    QuoteNotClosed, // a quoted field read to the end of its line
};

struct ImportChange {
    int row = 0;    // the file's record, counted from 1
    QString record; // the record as stored ("name (number)", or the product code)
    ImportChangeKind kind = ImportChangeKind::Cut;
    QString what; // what was done, as the user reads it
};

struct ImportReport {
    int added = 0;
    QList<ImportChange> changes; // in the file's order
    int rowsInFile = 0;
    int rowsDone = 0;     // the rows gone through, counted from the first
    bool stopped = false; // the user stopped the import after row rowsDone

    int count(ImportChangeKind kind) const;
    // Adds the changes of one row, with the row and the record filled in.
    void addRow(int row, const QString &record, QList<ImportChange> rowChanges);
};

// Numbers the changes of an import of a file's records by the file's numbers of those records (recordNumbers:
// the one of each row imported, in order), and adds what reading the file noted (ImportFile's notes) among them in
// the file's order: the notes of an import stopped by the user only up to its last record.
void AddFileNotes(ImportReport &report, const QList<ImportChange> &notes, const QList<int> &recordNumbers);

// A change of a row whose record is named when the row is stored.
ImportChange RowChange(ImportChangeKind kind, const QString &what);

// "Import Complete. 3 records added."; for an import stopped by the user "Import cancelled after record 700 of
// 5000. 650 records added."
QString ImportSummary(const ImportReport &report);
// One line a change: "Record 3, Acme (100B): the number 100 is on file: stored as 100B".
QStringList ImportChangeLines(const ImportReport &report);
// The summary, then the lines, as a text file (TextFile.h); false with *error when it could not be written.
bool SaveImportReport(const QString &path, const ImportReport &report, QString *error = nullptr);

// Notes, on a row's changes, a value cut to width characters when it is longer; title names the value.
void NoteIfCut(QList<ImportChange> &rowChanges, const QString &title, const QString &value, int width);
