#pragma once
// Direct access to a company's tables: changed in the data folder before a server holds it, read back beside a
// running server afterwards. For the tables of one record (Global) and for the ADMIN row of pwords; and records
// appended to any table.

#include "platform/db/Table.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace qvn::test {

class ServerProcess;

// The position of a field in its table of the company schema (ends the test program for a name it does not have).
int companyField(const char *table, const char *field);
// The values with one field of a company table set.
QStringList withField(QStringList values, const char *table, const char *field, const QString &value);

// Every record of a table: through a session, or as stored in a data folder (read from the file without an
// engine, so also while a server holds the folder).
QList<db::Row> rowsOf(db::SessionBackend &session, const QString &table);
QList<db::Row> rowsOf(const QString &dataFolder, const QString &table);

// Opens a table of the data folder in this process, on its first record, and lets change do its work.
void editTable(const QString &dataFolder, const QString &table, const std::function<void(db::Table &)> &change);

// Appends records to a table of the data folder in one transaction, each given by its fields (the others empty).
using FieldValues = QList<QPair<QString, QString>>;
void appendRecords(const QString &dataFolder, const QString &table, const QList<FieldValues> &records);
// Appends an open invoice dated daysOld days before today.
void appendOpenInvoice(const QString &dataFolder, const QString &number, int daysOld, const QString &balance);
// Appends invoices paid in full long ago, numbered "P1" on: the rows an aging pass does not visit.
void appendPaidInvoices(const QString &dataFolder, int count);

// Sets fields of the first record of a table (Global) or of the ADMIN row (pwords).
void setFields(const QString &dataFolder, const QString &table, const QList<QPair<QString, QString>> &fields);

// Reads fields of the ADMIN row (pwords) or the first record (Global) from the running server's table files, as
// they are stored (a login through the server would stamp the row, and never sees plword); empty when there is
// no ADMIN row.
QStringList readFields(const ServerProcess &server, const QString &table, const QStringList &fields);

} // namespace qvn::test
