/*
 * Report entry points, each showing the shell's not-available notice under the report's name, and
 * the global SelectedReport text.
 */
#include "reports/ReportEntry.h"

#include "shell/common/Application.h"

QString SelectedReport;

void ShowReportWizard()
{
    ShowNotAvailable(QStringLiteral("Report Wizard"));
}

void ShowReportWizardModeless()
{
    ShowNotAvailable(QStringLiteral("Report Wizard"));
}

void BuildAccountsReceivableReport()
{
    ShowNotAvailable(QStringLiteral("Accounts Receivable Report"));
}
