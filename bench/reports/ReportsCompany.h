#pragma once
// The company the reports bench reads: a year of invoices dated in the order of their numbers (three lines each; some paid, some part paid, quotes,
// repeat masters, deposits, a sub-total line now and then), customers, products (some over their most, some below
// their least) and purchase orders of three lines each (every other one received).

#include <QDate>
#include <QString>

namespace qvn::bench::reports {

struct CompanySize {
    int invoices;
    int customers;
    int products;
    int orders;
};
inline constexpr int kLinesEach = 3;
inline const QDate kFirstDay(2024, 1, 1);

// Makes the company's table files in folder (the bench user among them).
void makeReportsCompany(const QString &folder, const CompanySize &size);

} // namespace qvn::bench::reports
