#pragma once
// Reports as generators hand them over, for the tests of the viewer's pass, its outputs and its windows.

#include "platform/print/PdfCanvas.h"
#include "reports/ReportData.h"
#include "reports/ReportOutput.h"
#include "reports/ReportPass.h"
#include "reports/ReportSheet.h"
#include "reports/TopTen.h"
#include "shell/common/SharedPrinter.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFontMetrics>
#include <QPrinter>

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

// A report of a few thousand records over three months: keys that differ only in case, a name beyond ASCII, amounts
// with thousands separators and a negative one now and then, a blank short name, descriptions sharing their start.
inline ReportData largeReport(const QString &report, int records)
{
    const QStringList names = {QStringLiteral("Abbott"),   QStringLiteral("abbott"), QStringLiteral("M\u00fcller"),
                               QStringLiteral("Zo\u00eb"), QStringLiteral("     "),  QStringLiteral("Baker")};
    QList<QStringList> rows;
    for (int i = 0; i < records; ++i) {
        const QString date = QStringLiteral("2024/%1/%2")
                                 .arg(3 + i % 3, 2, 10, QLatin1Char('0'))
                                 .arg(1 + i * 7 % 28, 2, 10, QLatin1Char('0'));
        const QString customer = QStringLiteral("%1%2").arg(i % 5 == 0 ? "c" : "C").arg(i * 37 % 149);
        const QString amount = QStringLiteral("%1%2,%3.%4")
                                   .arg(i % 11 == 0 ? "-" : "")
                                   .arg(i % 97 + 1)
                                   .arg(i * 13 % 1000, 3, 10, QLatin1Char('0'))
                                   .arg(i % 100, 2, 10, QLatin1Char('0'));
        if (report == QLatin1String("Sales Report"))
            rows << salesRow(QStringLiteral("P%1").arg(i * 31 % 211), QStringLiteral("Bolt of size %1").arg(i % 9),
                             date, QStringLiteral("%1.250").arg(i % 40), QStringLiteral("%1.500").arg(i % 6), amount);
        else
            rows << QStringList{customer.leftJustified(8),
                                QStringLiteral("A%1").arg(i).leftJustified(9),
                                names.at(i % names.size()).leftJustified(10),
                                date,
                                amount,
                                QStringLiteral("%1.%2").arg(i % 7).arg(i % 10 * 10, 2, 10, QLatin1Char('0')),
                                amount,
                                QStringLiteral("I")};
    }
    return report == QLatin1String("Sales Report") ? salesReport(rows) : registerReport(rows);
}

inline QString digest(const QStringList &lines)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(lines.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha1).toHex());
}

// Every row of the sheet with its mark and every blank of its cells.
inline QString sheetDigest(const ReportSheet &s)
{
    QStringList lines = {s.caption};
    for (const ReportRow &row : s.rows)
        lines << (row.record ? QStringLiteral("R|") : QStringLiteral("-|")) + row.cells.toList().join(QLatin1Char('|'));
    return digest(lines);
}

// The sheet as the viewer holds it after its pass: sorted on a column, with sub-totals.
inline ReportSheet sorted(const ReportData &data, const QString &report, int column = 0)
{
    ReportSheet s = ReportSheet::fromData(data, report);
    TopTenTable chart;
    RunReportPass(s, column, true, chart);
    return s;
}

// The grid's widths as the viewer sets them: the widest text and "Xx", then one "X" more, in the grid's font (Arial,
// the viewer's own, unless told) at 10 points bold.
inline QList<int> gridWidths(const ReportSheet &s, const QString &family = QStringLiteral("Arial"))
{
    QFont f(family);
    f.setPointSize(10);
    f.setBold(true);
    QList<int> out = GridColumnWidths(s, f, QStringLiteral("Xx"));
    for (int &w : out)
        w += QFontMetrics(f).horizontalAdvance(QLatin1Char('X'));
    return out;
}

// The sheet printed to a PDF file as the viewer prints it, with the shipped margins of 0: through the shared printer
// printing to the file, or as the viewer's PDF (its columns the grid's in the family given).
inline void printSheet(const ReportSheet &s, const QString &path, bool printer,
                       const QString &gridFamily = QStringLiteral("Arial"))
{
    if (printer) {
        CreateSharedPrinter(nullptr);
        SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
        SharedPrinter()->setOutputFileName(path);
        ReportPrintSettings settings;
        settings.companyName = QStringLiteral("Test Company");
        settings.now = QDateTime(QDate(2024, 3, 8), QTime(9, 30));
        PrintOnSharedPrinter(IsLandscapeReport(s.report),
                             [&](qvn::print::Canvas &canvas) { DrawReportPrintout(canvas, s, settings); });
        DestroySharedPrinter();
        return;
    }
    qvn::print::PdfCanvas pdf(path);
    pdf.setLandscape(IsLandscapeReport(s.report));
    ReportPdfSettings settings;
    settings.font.name = gridFamily;
    settings.font.bold = true;
    settings.lineWidth = 2;
    settings.gridWidths = gridWidths(s, gridFamily);
    DrawReportPdf(pdf, s, settings);
}

} // namespace qvn::test
