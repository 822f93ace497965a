#pragma once
// The floor of each report: what a user who asked SQL for the report would run in raw SQLite. The records the
// report lists, sorted on its first column as the viewer sorts them when it shows the report (without regard to case,
// the further key columns breaking ties), and the sums the viewer prints: each group's, each month's where the first
// column is a date the report totals by month, and the grand total. Amounts the report computes (profit, value,
// overstock) are computed in the query. ?1 and ?2 are the first and last sort dates of the range.

#include <QList>
#include <QString>
#include <QStringList>

namespace qvn::bench::reports {

struct ReportFloor {
    QString report; // the wizard's name of the report
    // One SELECT (or two joined by UNION ALL) of the report's records: k, its first column as the viewer groups it
    // (trimmed, at most 32 characters); o1 to oN, its further key columns; s1 to sM, the amounts it sums, in the
    // order its totals rows print them.
    QString records;
    int orderColumns = 0;
    QList<int> decimals; // of s1 to sM as printed
    bool months = false; // the report prints month totals of its date
};

// Every report's floor, on the tables attached as t_<Table>.
QList<ReportFloor> reportFloors();

// The statements of a floor, run one after the other: the records sorted (k, o1..oN, every column read); the sums
// by group in the groups' order, each row k, the group's s1..sM, the grand total's and, where the report prints them,
// its month's.
QStringList floorQueries(const ReportFloor &floor);

} // namespace qvn::bench::reports
