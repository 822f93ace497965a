/*
 * Builds the product import window on the shared import form and runs the import of the rows that
 * form has loaded. The constructor passes the form its name, caption, headings, file filters and
 * report title, then adds one option, checked by default, to the options layout. importRows
 * disables both buttons, runs ImportProducts through runImport with a progress callback, refreshes
 * an open product table, and only when the run ended re-enables Button1, sets the modal result and
 * shows the report.
 */
#include "transfer/windows/ProdImport.h"

#include "masterdata/ProductPostings.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Application.h"
#include "shell/session/DataModule.h"
#include "transfer/ProductTransfer.h"
#include "transfer/windows/ImportReportForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

qvn::ui::FormInstance<TProdImport> ProdImport;

TProdImport::TProdImport(QWidget *parent)
    : TImportForm(QStringLiteral("ProdImport"), QStringLiteral("Product Import"), ProductImportHeadings(), {},
                  QStringLiteral("Record List (*.CSV *.csv);;Text file (*.txt)"), QStringLiteral("Product Import"),
                  parent)
{
    ForcePODesc = qvn::ui::NamedCheckBox(this, "ForcePODesc",
                                         QStringLiteral("Force Invoice description into PO description"));
    ForcePODesc->setChecked(true);
    optionsLayout()->addWidget(ForcePODesc);
}

void TProdImport::importRows(const QList<QStringList> &rows)
{
    Label1->setText(QStringLiteral("Importing, please wait..."));
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    // Lets the waiting text and the disabled buttons show before the import starts.
    ProcessMessages();
    ImportReport report;
    const bool ended = runImport(
        int(rows.size()),
        [this](int row) {
            // The label is updated only on rows 0, 25, 50 and so on.
            if (row % 25 == 0)
                Label1->setText(QStringLiteral("Record: ") + QString::number(row));
        },
        [&](const ImportRun &run, ImportReport &r) {
            ImportProducts(*DataModule1->ThisDB, rows, ForcePODesc->isChecked(), ProductDateToday(), run, r);
        },
        report);
    // The refresh comes before the early return, so an open product table is refreshed whether or
    // not the run ended; Button2 stays disabled in both cases.
    if (DataModule1->ProdTbl && DataModule1->ProdTbl->isOpen())
        DataModule1->ProdTbl->refresh();
    if (!ended)
        return;
    Button1->setEnabled(true);
    setModalResult(qvn::ui::mrOk);
    ShowImportReport(report, this);
}
