#include "purchasing/windows/POPrinting.h"

#include "documents/DocumentPage.h"
#include "masterdata/windows/ManagerForm.h"
#include "platform/core/Conversion.h"
#include "platform/ui/Dialogs.h"
#include "purchasing/documents/PODocument.h"
#include "purchasing/documents/POPage.h"
#include "shell/common/SharedPrinter.h"
#include "shell/settings/FormsOptions.h"

namespace {

// The order of the context, then its file copies when the PO forms settings ask for them.
QString printOrderAndCopies(const DocumentPrinters &printers)
{
    // The copies of the file copy hold for it alone: the next job, however this one ends, starts from one copy.
    struct OneCopyAfter {
        const DocumentPrinters &printers;
        ~OneCopyAfter() { printers.setCopies(1); }
    } oneCopyAfter{printers};
    // The order and its copies in one file when the printer prints to one.
    SharedPrintRun printRun;
    QString status = printers.page();
    if (status.isEmpty() || !POFormSettings.fileDuplicateCopy)
        return status;
    PODocMode = QString::fromLatin1(kPOModeFileCopy);
    printers.setCopies(std::max(1, qvn::toInteger(POFormSettings.copies.trimmed())));
    return printers.page();
}

} // namespace

DocumentPrinters SharedPOPrinters()
{
    DocumentPrinters p = SharedDocumentPrinters();
    p.page = &PrintPOToPrinter;
    p.receipt = nullptr;
    p.pdf = &PrintPOToPdf;
    return p;
}

bool POReceiptPrinterRefuses()
{
    if (FormSettings.receiptPrinterMode != QLatin1String("Y") || POPdfMode)
        return false;
    qvn::ui::ShowMessage(QString::fromLatin1(kPOReceiptModeText));
    return true;
}

QString DispatchPOPrint(const POPrintRow &row, const DocumentPrinters &printers, bool askPrinter)
{
    if (row.ivNum.trimmed().isEmpty()) {
        qvn::ui::ShowMessage(QString::fromLatin1(kNoRecordText));
        return QString();
    }
    if (POReceiptPrinterRefuses())
        return QString();
    SetPOContext(row.ivNum, row.custNo, QString::fromLatin1(kPOModeOrder));
    POBatchMode = false;
    if (POPdfMode)
        return printers.pdf();
    if (askPrinter && FormSettings.showPrinterDialog == QLatin1String("Y") && !printers.printerSetup())
        return QString();
    // A product code left without its bar code is named once, after the last of the run's pages.
    BarCodeNotice leftOut;
    const QString status = printOrderAndCopies(printers);
    leftOut.show();
    return status;
}

QString PrintPOInBatch(const POPrintRow &row, const DocumentPrinters &printers)
{
    SetPOContext(row.ivNum, row.custNo, QString::fromLatin1(kPOModeOrder));
    POBatchMode = true;
    return printOrderAndCopies(printers);
}

QString PrintPOFileCopy(const POPrintRow &row, const QString &tran, const DocumentPrinters &printers)
{
    if (tran != QLatin1String("O")) {
        qvn::ui::MessageDlg(QStringLiteral("This record must be a PO (Type O) to print a File Copy. To reprint other "
                                           "document types, click on the item and then select the print option."),
                            QStringLiteral("Not an Invoice"), qvn::ui::MsgType::Information);
        return QString();
    }
    SetPOContext(row.ivNum, row.custNo, QString::fromLatin1(kPOModeFileCopy));
    return printers.page();
}
