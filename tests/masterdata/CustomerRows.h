#pragma once
// Customers and documents written straight into a company database for the customer tests.

#include "platform/db/Database.h"
#include "platform/db/Table.h"

#include <QList>
#include <QPair>
#include <QString>

namespace qvn::test {

using FieldValues = QList<QPair<QString, QString>>;

inline void addRecord(db::Database &db, const QString &table, const FieldValues &values)
{
    db::Table t(&db, table);
    t.open();
    t.append();
    for (const auto &[field, value] : values)
        t.fieldByName(field).setAsString(value);
    t.post();
}

inline void addCustomer(db::Database &db, const QString &number, const QString &name, FieldValues more = {})
{
    more.prepend({QStringLiteral("CustName"), name});
    more.prepend({QStringLiteral("CustNo"), number});
    addRecord(db, QStringLiteral("Customer"), more);
}

// The values of one field of every record, in insertion order.
inline QStringList columnOf(db::Database &db, const QString &table, const QString &field)
{
    db::Table t(&db, table);
    t.setIndexNumber(0);
    t.open();
    QStringList values;
    for (t.first(); !t.eof(); t.next())
        values << t.fieldByName(field).asString();
    return values;
}

// The fields of the record with this customer number ("" for each when there is none).
inline QStringList customerFields(db::Database &db, const QString &number, const QStringList &fields)
{
    db::Table t(&db, QStringLiteral("Customer"));
    t.setIndexName(QStringLiteral("custno"));
    t.open();
    t.setKey();
    t.fieldByName(QStringLiteral("CustNo")).setAsString(number);
    const bool found = t.gotoKey();
    QStringList values;
    for (const QString &f : fields)
        values << (found ? t.fieldByName(f).asString() : QString());
    return values;
}

} // namespace qvn::test
