#pragma once
// The invoice manager's print dispatch: one row of `Invs` to the full-page printer, the receipt printer or, in PDF
// mode, the PDF file, with the packing slip and file copies the forms settings ask for after an invoice. The new
// invoice's "print when complete" runs the same dispatch inside its posting, its printer chosen beforehand, and
// Batch Print runs it for each document of the run.

#include "documents/DocumentRecords.h"

#include <QString>

#include <functional>

namespace qvn::db {
class Table;
}

// The row the dispatch prints.
struct PrintRow {
    QString ivNum, tran, custNo;
};

// What the dispatch calls. Each renderer returns its status text, empty when it found no document.
struct DocumentPrinters {
    std::function<QString()> page;
    std::function<QString()> receipt;
    std::function<QString()> pdf;
    std::function<bool()> printerSetup; // false when the user cancelled it
    std::function<void(int)> setCopies;
};
// The real renderers on the shared printer and its set-up dialog.
DocumentPrinters SharedDocumentPrinters();

// The renderer of a printed document: the receipt in receipt printer mode (forms settings), else the full page.
const std::function<QString()> &MainRenderer(const DocumentPrinters &printers);

// Whether the printer set-up dialog comes before a printed document: the forms settings ask for it, and neither the
// receipt printer nor a PDF is the target.
bool AsksForPrinter();

// Who runs the dispatch.
enum class PrintCaller {
    Command,       // the Print command: the printer set-up comes first when AsksForPrinter()
    PrinterChosen, // the printer was chosen beforehand, or the target is the PDF file
    Batch,         // a document of Batch Print, whose printer was chosen once for the run: DocBatchMode stays on,
                   // and a quote gets its packing slip and file copies too
};

// Runs the dispatch for the row: the refusals of an empty row and of a type that does not print (with their
// messages), then the main document (after the printer set-up for the Print command; cancelling it prints
// nothing), then, unless it is a quote outside a batch, the packing slip and the file copies. Returns the last
// status text. A product code printed without its bar code is named once, after the last page (BarCodeNotice). The
// printer's copies are 1 again however it ends; errors pass on.
QString DispatchPrint(const PrintRow &row, const DocumentPrinters &printers, PrintCaller caller);

inline constexpr char kNotPrintableText[] =
    "This record is not a type I,R,G,Q or Z transaction. Unable to print. Use the Customer Statement (in the Customer "
    "Manager) to print/view these and all of the other transaction types.";
