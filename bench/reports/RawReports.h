#pragma once
// The floor of each report: the SQL query (or the two a report needs) that gives the same rows in raw SQLite, on
// the same index order, every shown field read as text; amounts the report computes (profit, value, overstock) are
// computed in the query. ?1 and ?2 are the first and last sort dates of the range.

#include <QString>
#include <QStringList>

namespace qvn::bench::reports {

struct ReportFloor {
    QString report;   // the wizard's name of the report
    QStringList sql;  // run one after the other; their rows together are the report's
};

// Every report's floor, on the tables attached as t_<Table>.
QList<ReportFloor> reportFloors();

} // namespace qvn::bench::reports
