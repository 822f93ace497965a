#pragma once
// The purchase order and its file copy as a full page: the shared document page (DocumentPage.h) with the PO
// caption, the vendor, the received date beside the totals, the PO messages and the signature lines; printed on
// paper (PrintPOToPrinter) or written into "uls/PO-<number>.pdf" (PrintPOToPdf).
//
// Everything the page shows is read before the job begins, so a stored text that is no number or no date stops
// the rendering before anything is printed; an order whose header is not on file ends it after its message. The
// printed mark is written only once the whole job went to the printer, on the order printed; a job an error
// ends is dropped and marks nothing.

#include "documents/DocumentPage.h"
#include "purchasing/documents/PODocument.h"

#include <QString>

// The page of the order.
DocumentPage POPageOf(const PODocument &doc);

// The print job's title: "PO - " or "PO File Copy - " and the trimmed number.
QString POJobTitle(const QString &mode, const QString &ivNum);

// The order of the context (LoadPODocument with the "Did not find invoice header record." and vendor messages);
// nullopt when it is not on file. Fills POItemLines.
std::optional<PODocument> LoadPOForDocument();

// The order of the context on the shared printer, then its printed mark and, in a batch run with the setting on,
// its vendor's label. Returns the status text ("Document: <n> was sent to Windows Print Spooler.", or to the file
// it went to), or an empty text when the order was not found. Errors pass on.
QString PrintPOToPrinter();

// The purchase order manager's PDF component, as its users see it.
struct POPdfComponent {
    bool WantShow = false; // the finished file is shown in the program's PDF view
    QString FileName;      // the file the last order was written to whole; empty after one that failed
};
extern POPdfComponent POMyPdf;

// "<uls>/PO-<n>.pdf"; the number keeps only what a file name may hold.
QString POPdfFileName(const QString &number);
// Writes the file of the order of the context; returns the status text ("Send to PDF file <file> complete.
// (<time>)"), or an empty text when the order was not found. Marks nothing. Errors pass on, and leave no file and
// the component's file name empty.
QString PrintPOToPdf();
