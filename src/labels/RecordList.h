#pragma once
// Record lists (*.LST) and the address export (*.TXT) of the label queue: text files of lines ended by CR LF,
// written as UTF-8 and read as UTF-8 or Windows-1252 (TextFile.h), written whole through a temporary file so that
// a failed write leaves the old file as it was. The fixed columns of a record list count characters.
//
// A record list line keeps each field in fixed columns: number 1-20, name 22-56, sort code 58-82, type 84-108,
// kind letter 110. Values are cut to their columns on writing: customer and vendor names reach 40 characters, and
// a longer value written whole would shift every later field, so the list would read back wrong.

#include "shell/common/LabelQueue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <stdexcept>

namespace qvn::db {
class Database;
}

// A record list or export file that cannot be read or written; the message names the file and why.
class LabelFileError : public std::runtime_error {
public:
    explicit LabelFileError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// One record list line of a queue row, and the row read back from a line (each field trimmed).
QString RecordListLine(const LabelRow &row);
LabelRow RecordListRow(const QString &line);

// Writes the rows as a record list; reads every line of one (an empty line gives an empty row, as it always has).
void SaveRecordList(const QString &path, const QList<LabelRow> &rows);
QList<LabelRow> LoadRecordList(const QString &path);

// The export line of one customer: the trimmed name when it has at least two characters, then "," and each
// address line whose trimmed text has at least two characters, cut to 200 characters; empty when the line would
// have fewer than two. A value holding a comma or a quote is quoted (its quotes doubled), and one starting with
// "=", "+", "-" or "@" gets a leading apostrophe, so a spreadsheet opening the file neither splits the value nor
// runs it as a formula.
QString AddressExportLine(const QString &name, const std::array<QString, 4> &address);

// The export lines of the customer rows of the queue, looked up in `Customer` by their number; vendor and product
// rows and numbers no longer on file give none.
QStringList AddressExportLines(qvn::db::Database &db, const QList<LabelRow> &rows);

// Writes lines ended by CR LF.
void WriteTextLines(const QString &path, const QStringList &lines);
