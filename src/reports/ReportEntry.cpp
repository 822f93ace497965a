#include "reports/ReportEntry.h"

#include "shell/common/Application.h"
#include "shell/common/StartFolder.h"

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

qvn::FontRecord ReportViewerFont()
{
    qvn::FontRecord font;
    font.name = QStringLiteral("Arial");
    font.size = 10;
    font.style = qvn::FontBold;
    qvn::loadSettingsRecord(UlsFolder(), QString::fromLatin1(qvn::kRptFontFile), &font);
    return font;
}
