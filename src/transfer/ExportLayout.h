#pragma once
// The export files of customers, vendors and products: one line per record, no title line, lines ended by CR LF,
// UTF-8 (TextFile.h). In the CSV and Comma/Quote layouts a value holding a line break is quoted and the import reads
// it back whole, as RFC 4180 has it; the layouts without quotes write it as it is. Which fields a line holds is data
// (an ExportField list per table); how its values are joined is one of four layouts.
//
// Every value is trimmed. A value that is not a number and begins with "=", "+", "-", "@", tab or CR gets a
// leading apostrophe, so that a spreadsheet opening the file never takes it as a formula (the import drops that
// apostrophe again). In the CSV and Comma/Quote layouts a double quote inside a quoted value is doubled, so that
// the import reads it back.

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class ExportLayout {
    Csv,        // "CSV File": joined by ","; a value with a blank, comma, double quote or control character quoted
    CommaQuote, // "Comma/Quote": every value in double quotes, joined by ","
    CommaOnly,  // "Comma only": joined by ",", no quoting
    Character,  // "Character:": joined by one character, no quoting
};

// One check box of an export dialog and the fields it adds, in order.
struct ExportField {
    QString objectName; // the check box ("" for the field always written)
    QString caption;
    QStringList fields;
    bool tickedAtStart = true;
    bool flag = false;    // a Y/N field: written "Y" or "N" outside the CSV layout
    bool balance = false; // the customer's balance, summed from the invoices
};

// The character of the "Character:" box: its first character after trimming, ";" when blank.
QChar ExportDelimiter(const QString &box);

// The value as written: trimmed and guarded against being read as a formula.
QString ExportValue(const QString &value);

// One line of values (already through ExportValue) in the layout.
QString BuildExportLine(const QStringList &values, ExportLayout layout, QChar delimiter);

// Whether the line is written: CSV lines always, the others only when the trimmed line is longer than 1 character.
bool KeepExportLine(const QString &line, ExportLayout layout);

// The closing lines a customer or vendor export writes after its records: the grand total of the balances (when
// they are exported) and the count of the records exported (recordsExported: " customer records exported.").
QString ExportTotalLine(const QString &total);
QString ExportCountLine(int count, const QString &recordsExported);
// The text of a record that is one of those closing lines, as the import splits it in any layout (and as a
// spreadsheet saves it again, quoted or with empty fields after it); nothing for any other record. A record that
// only begins with "***" is a record.
std::optional<QString> ExportClosingLine(const QStringList &fields);

// Writes the lines, each ended by CR LF, in UTF-8. The old file stays whole until the new one is complete;
// false, with *error set, when it could not be written.
bool WriteExportFile(const QString &path, const QStringList &lines, QString *error = nullptr);
