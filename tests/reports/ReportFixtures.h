#pragma once
// Reports as generators hand them over, for the tests of the viewer's pass, its outputs and its windows.

#include "platform/print/PdfCanvas.h"
#include "reports/ReportData.h"
#include "reports/ReportOutput.h"
#include "reports/ReportPass.h"
#include "reports/ReportSheet.h"
#include "reports/TopTen.h"
#include "shell/common/SharedPrinter.h"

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

// The sheet as the viewer holds it after its pass: sorted on a column, with sub-totals.
inline ReportSheet sorted(const ReportData &data, const QString &report, int column = 0)
{
    ReportSheet s = ReportSheet::fromData(data, report);
    TopTenTable chart;
    RunReportPass(s, column, true, chart);
    return s;
}

// The grid's widths as the viewer sets them: the longest text and "Xx", then one "X" more, in Arial 10 bold.
inline QList<int> gridWidths(const ReportSheet &s)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(10);
    f.setBold(true);
    const QFontMetrics fm(f);
    QList<int> out;
    for (const QString &t : LongestColumnTexts(s))
        out << fm.horizontalAdvance(t + QStringLiteral("Xx")) + fm.horizontalAdvance(QLatin1Char('X'));
    return out;
}

// The sheet printed to a PDF file as the viewer prints it, with the shipped margins of 0: through the shared printer
// printing to the file, or as the viewer's PDF.
inline void printSheet(const ReportSheet &s, const QString &path, bool printer)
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
    settings.font.bold = true;
    settings.lineWidth = 2;
    settings.gridWidths = gridWidths(s);
    DrawReportPdf(pdf, s, settings);
}

} // namespace qvn::test
