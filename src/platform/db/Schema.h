#pragma once
// Table definitions the engine creates and checks: fields (all text, with a width) and indexes.

#include <QList>
#include <QString>
#include <QStringList>

namespace qvn::db {

struct FieldDef {
    QString name;          // canonical spelling
    int width = 0;         // characters; a longer value is cut when stored
    bool required = false; // posting a record with this field empty fails
};

struct IndexDef {
    QString name;       // canonical spelling, reported back by the table
    QStringList fields; // key fields in comparison order
    bool unique = false;
    bool trimBlanks = false; // keys ignore blanks at either end (stored values keep them)
};

struct TableDef {
    QString name;            // canonical spelling; the file is "<name>.FF2"
    QList<FieldDef> fields;  // in the table's order
    QList<IndexDef> indexes; // index 1 .. n; index 0 is the built-in insertion order
    int timeoutMs = 10000;
    QString designIndex; // index a new handle starts on; empty: index 0

    const FieldDef *field(const QString &name) const; // case-insensitive; nullptr when absent
    int indexPosition(const QString &name) const;     // case-insensitive; 1..n, -1 when absent
};

// The fifteen tables of a company database.
const QList<TableDef> &companySchema();
// Case-insensitive look-up in companySchema(); nullptr when there is no such table.
const TableDef *companyTable(const QString &name);

} // namespace qvn::db
