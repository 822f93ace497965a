#pragma once
// The nineteen reports of the report wizard, in list order: the list text (which is also the report's name in
// SelectedReport and the key of every per-report rule), whether the date range is asked for, and the description
// the wizard shows.

#include <QList>
#include <QString>

struct ReportListItem {
    QString name;
    bool dated = true; // false: the date range is hidden ("Searches all dates...")
    QString description;
};

const QList<ReportListItem> &ReportListItems();
// The item of that name, or nullptr.
const ReportListItem *FindReportListItem(const QString &name);
