#pragma once
// Saved line items: the "*.ISL" files in which a user keeps a set of lines to reuse on later invoices and
// purchase orders. Plain text (UTF-8, read as UTF-8 or Windows-1252: TextFile.h), lines ended by CR LF, 199 lines:
// for each grid line k (1 to 99) a fixed-column item line (2k-1) and its description (2k), then the header line 199.
//
// Item line, positions from 1; every field is padded on the right to its width and never cut, so a longer value
// pushes the following ones to the right:
//   1-2 line number or "CS", 4-23 product code, 25-34 quantity, 36-45 unit price, 47 taxable flag (a blank when
//   empty), 49-60 extension as shown (",0.00"); the whole line cut to 85 characters.
// The extension is read from position 49 to the end of the line, so a long one comes back whole.
//
// A description is one file line: its line breaks are written as vertical tabs (a character no description
// holds otherwise) and come back as line breaks.
//
// The header line differs by its writer: the invoice editor puts the notes at 1-80, the statement note at 81-115
// and the key code from 116; the purchase order editor its notes at 1-80, blanks and the key code from 116.

#include "invoicing/LineArithmetic.h"

#include <QString>
#include <QStringList>

#include <array>
#include <stdexcept>

struct SavedLine {
    std::array<QString, kInvoiceColumns> cells; // the grid's columns 0-6
    friend bool operator==(const SavedLine &, const SavedLine &) = default;
};

struct SavedLines {
    std::array<SavedLine, kInvoiceLines> lines; // grid lines 1-99
    QString notes;                              // INVNOTES (80)
    QString statementNote;                      // IStmntNote (35); the purchase order writer leaves it blank
    QString keyCode;                            // KeyCode (8)
    friend bool operator==(const SavedLines &, const SavedLines &) = default;
};

inline constexpr int kSavedLinesFileLines = 2 * kInvoiceLines + 1;
inline constexpr char kSavedLinesFilter[] = "Invoice Saved Lines (*.ISL)";
inline constexpr char kSavedLinesExtension[] = "ISL";

// A file that is not a saved-lines file: too short, or unreadable.
class SavedLinesError : public std::runtime_error {
public:
    explicit SavedLinesError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The 199 lines of the file.
QStringList SavedLinesText(const SavedLines &saved);
// Reads the 199 lines back; a text of fewer lines raises SavedLinesError before anything is taken.
SavedLines ParseSavedLines(const QStringList &fileLines);

// Writes the file whole (replacing it only once the new one is safe); raises SavedLinesError with the system's
// reason when it cannot be written.
void WriteSavedLinesFile(const QString &path, const SavedLines &saved);
// Reads a whole file; raises SavedLinesError when it cannot be read or is short.
SavedLines ReadSavedLinesFile(const QString &path);
