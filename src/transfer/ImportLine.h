#pragma once
// The text files customers, vendors and products are imported from: one record a line, its fields split by
// SplitImportLine. The export writes the same format (see ExportLayout.h), so an exported file reads back.

#include <QString>
#include <QStringList>

// The fields of one line:
// - characters with codes 1 to 32 at the start of the line are skipped;
// - a field that begins with a double quote runs to the next double quote that is not doubled (a doubled one
//   stands for one double quote; commas and blanks are part of the field); a quote never closed runs to the end;
// - any other field runs up to the next comma or the next character with a code of 32 or less;
// - after a field, characters of codes 1 to 32 are skipped; a comma is skipped with the characters of codes 1 to
//   32 after it, and a comma that is the last character of the line adds one empty field.
// An apostrophe that the export put before a value beginning with "=", "+", "-", "@", tab or CR (so that a
// spreadsheet takes it as text) is dropped again.
QStringList SplitImportLine(const QString &line);

// An import file's lines (line ends CR LF, LF or CR; no empty last line after the last line end). A file of valid
// UTF-8 is read as UTF-8, any other as Windows-1252. ok is false when the file could not be read whole.
struct ImportFile {
    bool ok = false;
    QStringList lines;
};
ImportFile ReadImportFile(const QString &path);
