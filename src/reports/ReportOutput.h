#pragma once
// The report viewer's three outputs of the sheet as it stands (sorted, with its inserted rows): the printout on the
// printer's canvas, the PDF and the text file. None of them changes the sheet.
//
// What must not be missed: a number never loses a character. The printout widens a number column for an amount
// wider than "9,999,999.99", the text file pads numbers to 12 characters but never cuts them, and the PDF lowers its
// column factor until the widest report fits the page, so nothing is drawn past its right edge.

#include "platform/print/Canvas.h"
#include "reports/ReportSheet.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// ---------------------------------------------------------------------------------------------------------------
// The printout, in printer pixels. It begins and ends the document itself (titled with the report's name). Each text
// column is as wide as its widest text on the printer's canvas and "Xx"; only a report wider than the page has its
// text columns narrowed, and their texts cut at them.

struct ReportPrintSettings {
    QString companyName;
    QDateTime now; // quoted in every page header
    qvn::print::CanvasFont font;
    int leftMargin = 0; // the forms settings' margins, in printer pixels
    int topMargin = 0;
    bool pageBreakOnSubtotals = false; // "Page-break on Sub-totals"
};

struct ReportPrintSummary {
    int records = 0; // rows whose trimmed first cell has more than one character, less the caption row
    int pages = 0;
};

ReportPrintSummary DrawReportPrintout(qvn::print::Canvas &canvas, const ReportSheet &sheet,
                                      const ReportPrintSettings &settings);

// "Date: Sunday, December 13, 2026, 01:45 AM": the creation line of the report's headings and page headers.
QString ReportDateLine(const QDateTime &now);

// ---------------------------------------------------------------------------------------------------------------
// The PDF, in tenths of a millimetre: columns as wide as the grid's (screen pixels) times a factor of 3, lowered
// where the report would not fit the page's width, with the font made smaller where the lowered columns are
// narrower than their texts. The drawer begins and ends the document.

struct ReportPdfSettings {
    qvn::print::CanvasFont font;
    int lineWidth = 0;     // the forms settings' line width; the pen is half of it
    QList<int> gridWidths; // the grid's column widths in screen pixels
};

struct ReportPdfSummary {
    int records = 0; // rows with a non-blank first cell, less the caption row
    double factor = 3;
    int right = 0;    // where the rules end
    int fontSize = 0; // the grid font's size, or less where the lowered columns need it
};

// The file name of the report's PDF: "Report-" + the caption + ".pdf", with what a file name may not hold replaced.
QString ReportPdfFileName(const QString &caption);
ReportPdfSummary DrawReportPdf(qvn::print::Canvas &canvas, const ReportSheet &sheet, const ReportPdfSettings &settings);

// ---------------------------------------------------------------------------------------------------------------
// The text file: the caption, the three headings, a line of one blank, then one line per row; each cell after a
// blank, a number right-aligned in 12 characters (never cut), any other cell padded to 12 characters (32 in the
// column "Product Description (32 chars.)").

QStringList ReportTextLines(const ReportSheet &sheet);
// Writes the lines in UTF-8 with CR LF, replacing the file only when the new one is whole. False with the
// reason in *error.
bool WriteReportTextFile(const QString &path, const QStringList &lines, QString *error);
