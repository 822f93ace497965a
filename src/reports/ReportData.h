#pragma once
// What a report's generator reads and what it hands to the report viewer. The generators are rules (they walk a
// table and lay out rows) and know nothing of windows; the wizard fills a ReportRequest from its controls, calls
// the generator its list names, and either shows the empty-report message or hands the ReportData to the viewer,
// which does the sorting, the sub-totals and every output.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qvn::db {
class Database;
} // namespace qvn::db

// The wizard's choice as the generators read it.
struct ReportRequest {
    QString filterText; // the filter box as typed (at most 20 characters)
    QString fromText;   // the From and To boxes as they stand (display dates in the company's date order)
    QString toText;
    bool stockOnly = false; // "List Stock Items Only"
    QString companyName;    // first heading (at most 40 characters)
    QString dateOrder;      // "D" day-first, otherwise month-first
    QDateTime now;          // the creation time quoted in the second heading
};

// One report as the viewer receives it.
struct ReportData {
    int columnCount = 8;     // 8 or 9
    QList<QStringList> rows; // row 0 the captions, then one row per record, each columnCount cells as put in the grid
    QString head1;           // company name
    QString head2;           // "Date: ..." line
    QString head3;           // the selection line
    bool head3Filtered = false; // drawn in red: a filter was given
    int lastKeyColumn = 0;
    int lastNumericColumn = 0;
    std::optional<QStringList> sortColumns; // the viewer's "Sort on Column" items, when the report sets them
    QString viewerCaption;                  // the viewer's caption when the report sets one ("A/R")
};

// A generator's result: either rows for the viewer or the message an empty report shows.
struct ReportOutcome {
    std::optional<ReportData> data; // empty: nothing was selected
    QString emptyCaption;           // the message box caption and text of an empty report
    QString emptyText;
    bool focusFromDate = false; // after the message the wizard gives the focus to From
};

using ReportGenerator = ReportOutcome (*)(qvn::db::Database &db, const ReportRequest &request);

// The generator of the report the wizard lists under `name` (exactly its list text), nullptr for none.
ReportGenerator FindReportGenerator(const QString &name);
