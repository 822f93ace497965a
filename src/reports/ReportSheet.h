#pragma once
// The report as the viewer holds it: the grid's rows with their cells, each row marked as a record the generator
// handed over or as a row the viewer inserted (totals, spacing); the headings and the two column markers. The
// sort and sub-total pass, the printout, the PDF and the text file all work on it.
//
// What must not be missed: a record row is known by its mark, never by its first cell, so a record whose sort
// cell is blank keeps its place through every later pass.

#include "reports/ReportData.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QFont;

struct ReportRow {
    RowCells cells; // columnCount cells
    bool record = false;
};

struct ReportSheet {
    QString report;  // SelectedReport: every per-report rule is chosen by it
    QString caption; // the viewer's caption ("Invoice Register by Customer#")
    QString head1;
    QString head2;
    QString head3;
    bool head3Filtered = false;
    int columnCount = 8;
    int lastKeyColumn = 0;
    int lastNumericColumn = 0;
    QList<ReportRow> rows; // row 0 the captions

    // The generator's rows as the viewer first shows them: every row after the captions is a record. Missing
    // cells are empty, surplus cells dropped. The rows are taken over, not copied: a report of a few hundred
    // thousand rows is held once.
    static ReportSheet fromData(ReportData data, const QString &report);

    QString cell(int row, int column) const;
    QString columnCaption(int column) const { return cell(0, column); }
};

// Whether a cell's text is a number the viewer aligns and sums: its trimmed text holds a "." and is not "." alone,
// the column's trimmed caption is none of "Product#", "Product Description (32 chars.)" and "Tax Rate", and an
// integer reading (an optional sign, digits) stops at a "," or ".". So 1,234.50, -12.5 and .75 are numbers, A.1 and
// 12 are not.
bool IsNumericCell(QStringView text, QStringView columnCaption);
bool IsNumericCell(const ReportSheet &sheet, QStringView text, int column);
// Whether a column's caption lets its cells be numbers at all (the second rule above).
bool CaptionAllowsNumbers(QStringView columnCaption);
// The first rule and the third: what IsNumericCell says of a text in a column whose caption allows numbers.
bool IsNumberText(QStringView text);

// The reports by the rules they share.
enum class ReportKind {
    Register,   // the registers: Commitment, Quote List, PO Register, Invoice Register, Unreceived PO Items,
                // Payment Register, PO and Invoice Key Code Inquiry
    Detail,     // Quote Detail List, Purchase Detail, Sales Report, Receiving Report
    Stock,      // Overstock Report, Reorder Report
    Tax,        // Tax Report
    Receivable, // Accounts Receivable, Repeat Billing List
    Profit,     // Profit Report
    Inventory,  // Inventory Report
};
ReportKind ReportKindOf(const QString &report);
// The nine-column reports, printed and written to PDF in landscape.
bool IsLandscapeReport(const QString &report);
// The detail reports align their numbers on ".000", the others on ".00".
bool HasThreeDecimalEdge(const QString &report);

// Columns are as wide as their widest texts: each column's trimmed cell texts over all rows (the captions' among
// them), each cut to 32 characters (a single blank where a column has none). Widest, not longest: in a proportional
// font a code of as many characters as its caption may be the wider.
//
// The width of a column's widest text as `width` measures it, each distinct text measured once: what the printout's
// and the PDF's columns are laid on, measured by the canvas that draws them.
int WidestColumnText(const ReportSheet &sheet, int column, const std::function<int(const QString &)> &width);
// The grid's column widths in `font`: each column's widest text with `pad` after it. The grid sizes its columns on
// every pass, so a text's width is the sum of its characters' advances, each character measured once (a text with
// one beyond U+02FF is measured whole): laying out each of a few hundred thousand texts whole would make every pass
// noticeably slower. Kerning, left out, mostly narrows a text; what it may add stays well within the pad.
QList<int> GridColumnWidths(const ReportSheet &sheet, const QFont &font, const QString &pad);
