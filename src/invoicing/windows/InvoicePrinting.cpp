#include "invoicing/windows/InvoicePrinting.h"

#include "documents/DocumentContext.h"
#include "documents/DocumentPage.h"
#include "invoicing/documents/InvoiceDocument.h"
#include "invoicing/documents/InvoicePage.h"
#include "invoicing/documents/InvoicePdf.h"
#include "invoicing/documents/InvoiceReceipt.h"
#include "masterdata/windows/ManagerForm.h"
#include "platform/core/Conversion.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/SharedPrinter.h"
#include "shell/settings/FormsOptions.h"

#include <QPrintDialog>
#include <QPrinter>

DocumentPrinters SharedDocumentPrinters()
{
    DocumentPrinters p;
    p.page = &PrintInvoicePage;
    p.receipt = &PrintInvoiceReceipt;
    p.pdf = &SaveInvoicePDF;
    p.printerSetup = [] {
        // Without the main window's dialog the job goes to the printer as it is.
        QPrintDialog *dialog = PrinterSetupDialog();
        return !dialog || qvn::ui::ShowModal(dialog) == qvn::ui::mrOk;
    };
    p.setCopies = [](int copies) {
        // While a run's document is open in its file the printer takes no new count (Qt refuses it with a warning):
        // the file holds each document once.
        if (QPrinter *printer = SharedPrinter(); printer && printer->printerState() != QPrinter::Active)
            printer->setCopyCount(copies);
    };
    return p;
}

const std::function<QString()> &MainRenderer(const DocumentPrinters &printers)
{
    return FormSettings.receiptPrinterMode == QLatin1String("Y") ? printers.receipt : printers.page;
}

bool AsksForPrinter()
{
    return !DocPdfMode && FormSettings.receiptPrinterMode != QLatin1String("Y") &&
           FormSettings.showPrinterDialog == QLatin1String("Y");
}

namespace {

// The document of the context, then its packing slip and file copies as the forms settings ask.
QString printWithSlipAndCopies(const DocumentPrinters &printers, bool batch)
{
    const std::function<QString()> &render = MainRenderer(printers);
    // The copies chosen in the set-up dialog or for the file copies hold for this document only: the next job,
    // however this one ends, starts from one copy.
    struct OneCopyAfter {
        const DocumentPrinters &printers;
        ~OneCopyAfter() { printers.setCopies(1); }
    } oneCopyAfter{printers};
    // The document, its slip and its copies in one file when the printer prints to one.
    SharedPrintRun printRun;
    QString status = render();
    // A document that is not on file was reported once; its slip and copies would only say so again.
    if (status.isEmpty() || (DocMode == QLatin1String(kModeQuote) && !batch))
        return status;
    if (FormSettings.packingSlip) {
        DocMode = QString::fromLatin1(kModePackingSlip);
        status = render();
    }
    if (FormSettings.fileCopy) {
        const int copies = qvn::toInteger(FormSettings.invoiceCopies.trimmed());
        DocMode = QString::fromLatin1(kModeFileCopy);
        printers.setCopies(std::max(1, copies));
        status = render();
    }
    return status;
}

} // namespace

QString DispatchPrint(const PrintRow &row, const DocumentPrinters &printers, PrintCaller caller)
{
    if (row.ivNum.trimmed().isEmpty()) {
        qvn::ui::ShowMessage(QString::fromLatin1(kNoRecordText));
        return QString();
    }
    static const QStringList printable = {"R", "Z", "I", "Q", "G"};
    if (!printable.contains(row.tran)) {
        qvn::ui::MessageDlg(QString::fromLatin1(kNotPrintableText), QStringLiteral("Invoice/Quote"),
                            qvn::ui::MsgType::Information);
        return QString();
    }
    SetDocumentContext(row.ivNum, row.tran, row.custNo);
    const bool batch = caller == PrintCaller::Batch;
    DocBatchMode = batch;
    if (DocPdfMode)
        return printers.pdf();

    if (caller == PrintCaller::Command && AsksForPrinter() && !printers.printerSetup())
        return QString();
    // A product code left without its bar code is named once, after the last of the run's pages.
    BarCodeNotice leftOut;
    const QString status = printWithSlipAndCopies(printers, batch);
    leftOut.show();
    return status;
}
