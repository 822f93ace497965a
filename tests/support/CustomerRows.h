/*
 * Writes master-data records into an open company database and reads them back for tests. Each
 * helper opens its own Table on the given Database, which goes away when the helper returns.
 * addRecord appends and posts one record. The add functions put the number and the name, or the
 * code and the description, in front of any extra fields. Reads go through columnOf, which walks
 * index 0, and through recordFields, which looks up one key.
 */
#pragma once
// Customers, vendors, products and documents written straight into a company database for the master-data tests.

#include "platform/db/Database.h"
#include "platform/db/Table.h"

#include <QList>
#include <QPair>
#include <QString>

namespace qvn::test {

using FieldValues = QList<QPair<QString, QString>>;

// Fields are set in list order, then the record is posted at once; this helper starts no
// transaction.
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
    // The fields are prepended in reverse, so the list runs CustNo, CustName, then the caller's
    // extra fields.
    more.prepend({QStringLiteral("CustName"), name});
    more.prepend({QStringLiteral("CustNo"), number});
    addRecord(db, QStringLiteral("Customer"), more);
}

inline void addVendor(db::Database &db, const QString &number, const QString &name, FieldValues more = {})
{
    // Vendors use the same CustNo and CustName field names as customers.
    more.prepend({QStringLiteral("CustName"), name});
    more.prepend({QStringLiteral("CustNo"), number});
    addRecord(db, QStringLiteral("Vendors"), more);
}

inline void addProduct(db::Database &db, const QString &code, const QString &description, FieldValues more = {})
{
    more.prepend({QStringLiteral("ProdDesc"), description});
    more.prepend({QStringLiteral("ProdCode"), code});
    addRecord(db, QStringLiteral("Products"), more);
}

// The values of one field of every record, in insertion order.
inline QStringList columnOf(db::Database &db, const QString &table, const QString &field)
{
    db::Table t(&db, table);
    // The values follow index 0, which is taken as insertion order; an empty table gives an empty
    // list.
    t.setIndexNumber(0);
    t.open();
    QStringList values;
    for (t.first(); !t.eof(); t.next())
        values << t.fieldByName(field).asString();
    return values;
}

// The fields of the record whose key (in the index) is `key` ("" for each when there is none).
inline QStringList recordFields(db::Database &db, const QString &table, const QString &index, const QString &keyField,
                                const QString &key, const QStringList &fields)
{
    db::Table t(&db, table);
    t.setIndexName(index);
    t.open();
    // The key field must be set between setKey and gotoKey for the search to use it.
    t.setKey();
    t.fieldByName(keyField).setAsString(key);
    const bool found = t.gotoKey();
    QStringList values;
    for (const QString &f : fields)
        values << (found ? t.fieldByName(f).asString() : QString());
    return values;
}

inline QStringList customerFields(db::Database &db, const QString &number, const QStringList &fields)
{
    return recordFields(db, QStringLiteral("Customer"), QStringLiteral("custno"), QStringLiteral("CustNo"), number,
                        fields);
}

inline QStringList vendorFields(db::Database &db, const QString &number, const QStringList &fields)
{
    return recordFields(db, QStringLiteral("Vendors"), QStringLiteral("vnum"), QStringLiteral("CustNo"), number,
                        fields);
}

inline QStringList productFields(db::Database &db, const QString &code, const QStringList &fields)
{
    return recordFields(db, QStringLiteral("Products"), QStringLiteral("PCode"), QStringLiteral("ProdCode"), code,
                        fields);
}

} // namespace qvn::test
