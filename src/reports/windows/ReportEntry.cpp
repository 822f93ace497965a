/*
 * Keeps the selected report's name, opens the report wizard modally or not, and runs Accounts
 * Receivable without a status box.
 */
#include "reports/windows/ReportEntry.h"

#include "platform/ui/Dialogs.h"
#include "reports/windows/RptSelect.h"
#include "shell/common/Application.h"

QString SelectedReport;

void ShowReportWizard()
{
    qvn::ui::ShowModal(ReportWizard());
}

void ShowReportWizardModeless()
{
    qvn::ui::Show(ReportWizard());
}

void BuildAccountsReceivableReport()
{
    RunGuarded([] { RunReport(QStringLiteral("Accounts Receivable"), false); });
}
