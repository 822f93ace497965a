#include "reports/ReportData.h"

ReportGenerator FindReportGenerator(const QString &)
{
    return nullptr;
}
