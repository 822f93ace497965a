#pragma once
// The statement that LoadStatement left in StmtSheet and the Stmt globals, rendered three ways: printed
// (PrintStatementPage), as a PDF file in the "uls" folder (SaveStatementPDF) and as plain text, the body of an
// e-mailed statement (BuildStatementText). The printed page and the PDF are one layout drawn on a Canvas in the
// target's own unit (printer pixels, tenths of a millimetre), with the few differences of the PDF named in
// StatementTarget. None reads a table.
//
// What must not be missed: every column stays inside the paper whatever the margins say; a body font too wide for
// the page is reported and the statement is still drawn.

#include "platform/print/PdfCanvas.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The PDF draws no shading, rules at half the line width and the logo in a box of its own.
enum class StatementTarget { Printer, Pdf };

// The whole job, from beginDoc to endDoc, as of `today`. A margin, box top, line width or shading spacing that is
// not a whole number raises qvn::ConversionError before anything is drawn.
void DrawStatementPage(qvn::print::Canvas &canvas, StatementTarget target, const QDate &today);

// The statement on the shared printer, job "Statement". Errors pass on.
void PrintStatementPage();

// The statement window's PDF component, as its users see it.
struct StatementPdfComponent {
    bool WantShow = false; // the finished file is shown in the program's PDF view
    QString FileName;      // the file the last statement was written to whole; empty after one that failed
};
extern StatementPdfComponent StmntPdf;

// "<uls>/Statement-<name>.pdf": the trimmed customer name with every character a file name cannot hold (a path
// separator, a control character, one that other systems refuse) as "_".
QString StatementPdfFileName(const QString &customerName);
// Title, author (the company), subject ("Statement-" and the trimmed name) and producer.
qvn::print::PdfProperties StatementPdfProperties(const QString &customerName);

// Writes the statement to its file (StatementPdfFileName of Label1, or the file given) and shows it when
// StmntPdf.WantShow; returns the status text "PDF Statement: <file> complete.". Errors pass on and leave no file.
QString SaveStatementPDF(const QString &fileName = QString());

// The plain-text statement as of `today`, one line after another (the hidden memo `CustNote`'s lines).
QStringList BuildStatementText(const QDate &today = QDate::currentDate());

inline constexpr char kFontTooBigText[] =
    "The font you have defined is too big. You need to reduce your form body font size (Settings Menu - Fonts) or "
    "select Arial Font or another similar type font.";
