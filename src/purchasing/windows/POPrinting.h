#pragma once
// The purchase order manager's print dispatch: one order to the printer (with its file copies when the PO forms
// settings ask for them) or, in PDF mode, to its PDF file. The invoice manager's printers serve it, with the
// purchase order's renderers in place of the invoice's.

#include "invoicing/windows/InvoicePrinting.h"

#include <QString>

// The row the dispatch prints.
struct POPrintRow {
    QString ivNum, custNo;
};

// The purchase order renderers on the shared printer and its set-up dialog.
DocumentPrinters SharedPOPrinters();

// Runs the dispatch for the row: the refusals of an empty row and of the receipt printer (unless the target is
// the PDF file), then the order (after the printer set-up when askPrinter and the forms settings ask for it;
// cancelling it prints nothing), then its file copies. Returns the last status text. A product code printed
// without its bar code is named once, after the last page (BarCodeNotice). The printer's copies are 1 again however
// it ends; errors pass on.
QString DispatchPOPrint(const POPrintRow &row, const DocumentPrinters &printers, bool askPrinter);

// The receipt printer takes no purchase order: true, after saying so, while receipt printer mode is on and the
// order goes to a printer rather than to its PDF file. Print, a new order's print and Batch Print all ask it.
bool POReceiptPrinterRefuses();

// One order of Batch Print, whose printer was chosen once for the run: the order and its file copies, with
// POBatchMode on (the vendor's label goes to the queue); the run has asked POReceiptPrinterRefuses already. The printer's copies are 1 again however it
// ends; errors pass on.
QString PrintPOInBatch(const POPrintRow &row, const DocumentPrinters &printers);

// The file copy of the row alone, with the printer's copies as they are; refused for a row that is no PO.
QString PrintPOFileCopy(const POPrintRow &row, const QString &tran, const DocumentPrinters &printers);

inline constexpr char kPOReceiptModeText[] =
    "You are in receipt printer mode (forms settings). Unable to print Purchase Orders to a receipt printer. Receipt "
    "printer mode is only for invoices. Turn off receipt printer mode, set your default printer to a non-receipt "
    "printer and try it again.";
