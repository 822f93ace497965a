#pragma once
// Reports as generators hand them over, for the tests of the viewer's pass, its outputs and its windows.

#include "reports/ReportData.h"

#include <QDateTime>

namespace qvn::test {

// An "Invoice Register": customer, invoice, short name, date, the three amounts and the type.
inline ReportData registerReport(const QList<QStringList> &records)
{
    ReportData d;
    d.columnCount = 8;
    d.lastKeyColumn = 3;
    d.lastNumericColumn = 6;
    d.head1 = QStringLiteral("Test Company");
    d.head2 = QStringLiteral("Date: Friday, March 8, 2024, 09:30 AM");
    d.head3 = QStringLiteral("Selected records from 03/01/2024 to 04/30/2024");
    d.rows.append({QStringLiteral("Customer#"), QStringLiteral("Invoice#"), QStringLiteral("Short Name"),
                   QStringLiteral("Year/Mo/Dy"), QStringLiteral("Net Amount"), QStringLiteral("Tax Amount"),
                   QStringLiteral("Grand Total"), QStringLiteral("C")});
    for (const QStringList &r : records)
        d.rows.append(r);
    return d;
}

// One register record: customer, date, invoice, net, tax, total.
inline QStringList registerRow(const QString &customer, const QString &date, const QString &invoice, const QString &net,
                               const QString &tax, const QString &total)
{
    return {customer, invoice, QStringLiteral("SHORT"), date, net, tax, total, QStringLiteral("I")};
}

// A "Sales Report" (nine columns, three decimals for price and quantity).
inline ReportData salesReport(const QList<QStringList> &records)
{
    ReportData d;
    d.columnCount = 9;
    d.lastKeyColumn = 5;
    d.lastNumericColumn = 8;
    d.sortColumns = QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
    d.head1 = QStringLiteral("Test Company");
    d.head2 = QStringLiteral("Date: Friday, March 8, 2024, 09:30 AM");
    d.head3 = QStringLiteral("Selected records from 03/01/2024 to 03/31/2024");
    d.rows.append({QStringLiteral("Product#            "), QStringLiteral("Product Description (32 chars.)"),
                   QStringLiteral("Year/Mo/Dy"), QStringLiteral("Invoice# "), QStringLiteral("Short Name"),
                   QStringLiteral("Customer"), QStringLiteral("Unit Price"), QStringLiteral("Quantity"),
                   QStringLiteral("Line Amount")});
    for (const QStringList &r : records)
        d.rows.append(r);
    return d;
}

inline QStringList salesRow(const QString &product, const QString &description, const QString &date,
                            const QString &price, const QString &quantity, const QString &amount)
{
    return {product.leftJustified(20),
            description.leftJustified(32),
            date,
            QStringLiteral("A100     "),
            QStringLiteral("SHORT     "),
            QStringLiteral("C1      "),
            price,
            quantity,
            amount};
}

} // namespace qvn::test
