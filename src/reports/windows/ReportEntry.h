#pragma once
// Where the rest of the program reaches the reports: the report wizard, shown modally from the main window or
// without waiting from the aging chart; the accounts receivable report the aging chart builds; and the report
// the viewer works on.

#include <QString>

// The report the report viewer builds (up to 25 characters): written by the wizard and by the aging chart's
// report button ("Accounts Receivable").
extern QString SelectedReport;

// The report wizard, modal (the main window's Reports command).
void ShowReportWizard();
// The report wizard without waiting (the aging chart's report button shows it before the report is built).
void ShowReportWizardModeless();
// Builds the accounts receivable report from the open items, with the wizard's filter, and shows it in the report
// viewer (or says that there are no open items).
void BuildAccountsReceivableReport();
