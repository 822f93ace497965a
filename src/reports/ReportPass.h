#pragma once
// The report viewer's sort and sub-total pass: the chosen key column changes places with column 0, the records are
// sorted on their whole text without regard to case, and sub-total, month-total and grand-total rows are inserted
// with exact sums. Each pass drops every row an earlier pass inserted and builds them anew from the records, so
// running it twice gives the same sheet.

#include "reports/ReportSheet.h"
#include "reports/TopTen.h"

#include <stdexcept>

// A number cell whose text cannot be read once its commas are removed.
class ReportNumberError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class ReportPassOutcome {
    Unchanged, // a sheet of the caption row alone
    Refused,   // the sort column lies beyond the last key column: the viewer beeps
    Done,
};

// Sorts on sortColumn and, with subTotals, inserts the group and month totals; the grand total always. The chart's
// table is emptied and, with subTotals, receives each finished group. Sets the sheet's caption ("<report> by
// <caption of column 0>", "<report> by Date" for a "Year/Mo" column). Throws ReportNumberError (the sheet is then
// as it was).
ReportPassOutcome RunReportPass(ReportSheet &sheet, int sortColumn, bool subTotals, TopTenTable &chart);
