#pragma once
// The text files customers, vendors and products are imported from: one record a line, its fields split by
// SplitImportLine. The export writes the same format (see ExportLayout.h), so an exported file reads back.

#include <QList>
#include <QString>
#include <QStringList>

// The fields of one record:
// - characters with codes 1 to 32 at the start of the record are skipped;
// - a field that begins with a double quote runs to the next double quote that is not doubled (a doubled one
//   stands for one double quote; commas, blanks and line breaks are part of the field, as RFC 4180 has it); a
//   quote never closed runs to the end of its line;
// - any other field runs up to the next comma or the next character with a code of 32 or less;
// - after a field, characters of codes 1 to 32 other than line ends are skipped; a comma is skipped with them
//   after it, and a comma that is the last character of the record's line adds one empty field;
// - a line end outside a quoted field ends the record.
// An apostrophe that the export put before a value beginning with "=", "+", "-", "@", tab or CR (so that a
// spreadsheet takes it as text) is dropped again.
QStringList SplitImportLine(const QString &line);

// The records of a text, each split as above; a record whose quoted field holds a line break spans lines. Line
// ends are CR LF, LF or CR; the end of the last line leaves no empty record behind it.
QList<QStringList> SplitImportRecords(const QString &text);

// An import file's records, read by the shared text-file rule (UTF-8 or Windows-1252, see TextFile.h). ok is false
// when the file could not be read whole.
struct ImportFile {
    bool ok = false;
    QList<QStringList> records;
};
ImportFile ReadImportFile(const QString &path);
