#pragma once
// The text files customers, vendors and products are imported from: one record a line, its fields split by
// SplitImportLine. The export writes the same format (see ExportLayout.h), so an exported file reads back.

#include "transfer/ImportReport.h"

#include <QList>
#include <QString>
#include <QStringList>

// The fields of one record:
// - characters with codes 0 to 32 at the start of the record are skipped;
// - a field that begins with a double quote runs to its closing quote: a double quote, not doubled, that a comma,
//   a character with a code of 32 or less (a line end among them) or the end of the text follows. A doubled
//   quote stands for one double quote; commas, blanks and line breaks before the closing quote are part of the
//   field, as RFC 4180 has it. A quote never closed (another lone quote comes first, or the end of the text)
//   runs to the end of its own line only, so one stray quote cannot take the lines after it into its field: the
//   field is the rest of the line, a doubled quote standing for one and a quote at the line's end dropped;
// - any other field runs up to the next comma or the next character with a code of 32 or less;
// - after a field, characters of codes 0 to 32 other than line ends are skipped; a comma is skipped with them
//   after it, and a comma that is the last character of the record's line adds one empty field;
// - a line end outside a quoted field ends the record.
// An apostrophe that the export put before a value beginning with "=", "+", "-", "@", tab or CR (so that a
// spreadsheet takes it as text) is dropped again. Whatever the text, each step reads at least one character, so
// the reader always comes to the end.
QStringList SplitImportLine(const QString &line);

// The records of a text, each split as above; a record whose quoted field holds a line break spans lines. Line
// ends are CR LF, LF or CR; the end of the last line leaves no empty record behind it.
QList<QStringList> SplitImportRecords(const QString &text);

// An import file's records. The file is read as a file a user picked (readPickedTextFile in TextFile.h: UTF-16
// with its byte order mark, UTF-8 or Windows-1252), and one that is no text is refused whole. The closing lines an
// export writes (ExportLayout.h) are left out of the records.
struct ImportFile {
    bool ok = false; // read whole, and text
    QString refusal; // for a file that is no text: the message, naming the file
    QList<QStringList> records;
    QList<int> recordNumbers;  // the number of each record in the file, counted from 1
    QList<ImportChange> notes; // by those numbers: a quote not closed, an export's closing line left out
};
ImportFile ReadImportFile(const QString &path);
