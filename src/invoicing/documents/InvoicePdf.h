#pragma once
// The invoice or quote of the document context as a PDF file in the "uls" folder, drawn with the page layout
// (InvoicePage.h) on the PDF canvas: Letter pages in tenths of a millimetre, standard fonts not embedded, bar codes as
// vector bars. The file appears only when it is whole; the e-mail commands attach the file MyPdf names afterwards.

#include "platform/print/PdfCanvas.h"

#include <QString>

// The invoice manager's PDF component, as its users see it.
struct InvoicePdfComponent {
    bool WantShow = false; // the finished file is shown in the program's PDF view
    QString FileName;      // the file the last document was written to whole; empty after one that failed
};
extern InvoicePdfComponent MyPdf;

// "<uls>/Quote-<n>.pdf" for a quote, else "<uls>/Invoice-<n>.pdf"; the number keeps only what a file name may hold.
QString InvoicePdfFileName(const QString &mode, const QString &number);
// Title, author (the company), subject (the invoice caption and the number) and producer.
qvn::print::PdfProperties InvoicePdfProperties(const QString &mode, const QString &number);

// Writes the file; returns the status text ("Send to PDF file <file> complete. (<time>)"), or an empty text when
// the document was not found. Marks nothing. Errors pass on, and leave no file and MyPdf's file name empty.
QString SaveInvoicePDF();
