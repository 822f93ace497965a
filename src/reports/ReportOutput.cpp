/*
 * Turns a finished report sheet into three outputs: a printout and a PDF drawn on a canvas, and
 * plain text lines written to a file. Each drawer first lays its columns and then draws the
 * heading block. It then walks the rows top to bottom, ruling the caption and total rows, and ends
 * a page when the running y nears the bottom. After each break it repeats the headings and the
 * caption row. Both drawers count records from the first cell of each row and then take one off
 * for the caption row. The text lines use fixed character widths instead of measured ones.
 */
#include "reports/ReportOutput.h"

#include "platform/core/DateFormat.h"
#include "platform/files/TextFile.h"

#include <algorithm>
#include <cmath>

using qvn::print::Canvas;

namespace {

// A column holds amounts when it lies after the last key column and at or before the last numeric
// one. For example, lastKeyColumn 3 and lastNumericColumn 6 make columns 4, 5 and 6 the amount
// columns.
bool isNumberColumn(const ReportSheet &sheet, int column)
{
    return column > sheet.lastKeyColumn && column <= sheet.lastNumericColumn;
}

// The rows ruled twice in the printout: the caption rows of the reports, the month and grand totals.
bool isRuledRow(const RowCells &cells)
{
    // True when cell c is exactly one of texts. Since at() is used up to index 8, each row tested
    // here must have at least nine cells.
    auto is = [&cells](int c, std::initializer_list<const char *> texts) {
        const QStringView t = cells.at(c);
        for (const char *x : texts)
            if (t == QLatin1String(x))
                return true;
        return false;
    };
    return is(3, {"Grand Total", "Month Total"}) || is(4, {"Grand Total", "Month Total"}) || is(5, {"Grand Total"}) ||
           is(6, {"Grand Total", "Month Total", "Balance Due", "Unit Price", "Tax Amount"}) || is(7, {"Grand Total"}) ||
           is(8, {"Cost Value", "Received", "Net Profit", "Reorder Amt.", "Over Stock"});
}

// The width of a column's widest text on the canvas that draws it, in its font: the printout and the PDF measure
// their columns alike. The pad after it is added by the caller, measured apart: the printout cuts a text that is
// wider than its column less the pad, and a width measured with the pad joined on may round below the two apart.
int widestOnCanvas(Canvas &c, const ReportSheet &sheet, int column)
{
    // Uses the font currently set on c. A call made before a font change measures in the old font.
    return WidestColumnText(sheet, column, [&c](const QString &t) { return c.textWidth(t); });
}

bool isSubTotalRow(const RowCells &cells)
{
    // A sub-total is marked by "**" anywhere in columns 3 to 7.
    for (int c = 3; c <= 7; ++c)
        if (cells.at(c).contains(QLatin1String("**")))
            return true;
    return false;
}

// Draws the printed report. The running y, the page number, the column layout and the span of the
// rules are members that header(), row() and the rules all read and advance.
class PrintoutDrawer {
public:
    PrintoutDrawer(Canvas &canvas, const ReportSheet &sheet, const ReportPrintSettings &s)
        : c(canvas), sheet(sheet), s(s)
    {
    }

    ReportPrintSummary draw()
    {
        c.beginDoc(sheet.report);
        c.setFont(s.font);
        c.setBrushStyle(qvn::print::BrushStyle::Clear);
        // The sample holds tall capitals and descenders, so h clears a whole line of text.
        h = c.textHeight(QStringLiteral("MXjpy"));
        // The columns are laid before the first header and row, because row() needs the column
        // positions and the rules need spanEnd.
        layColumns();
        y = s.topMargin;
        header();
        ReportPrintSummary summary;
        bool breakNow = false;
        for (qsizetype r = 0; r < sheet.rows.size(); ++r) {
            const RowCells &cells = sheet.rows.at(r).cells;
            row(cells);
            // Only rows whose first cell has more than one character after trimming count as
            // records. The caption row counts too, and it is taken off after the loop.
            if (cells.value(0).trimmed().size() > 1)
                ++summary.records;
            if (isRuledRow(cells))
                doubleRule();
            if (isSubTotalRow(cells)) {
                // row() has already moved y down by h + 3, so y - h - 3 is the top of the row just
                // drawn. The rule ends two X widths short of spanEnd.
                rule(spanStart, spanEnd - c.textWidth(QStringLiteral("XX")), y - h - 3);
                // breakNow carries the request to the page test below, so a sub-total page ends in
                // the same place as a full one.
                if (s.pageBreakOnSubtotals)
                    breakNow = true;
            }
            // The bottom 200 units are kept free, and the continuation note is written 100 units
            // above the page's bottom.
            if (y > c.pageHeight() - 200 || breakNow) {
                breakNow = false;
                // page is raised first, so the note and the new header show the number of the page
                // about to start.
                ++page;
                c.textOut(s.leftMargin, c.pageHeight() - 100, QStringLiteral("Continued on page %1 ...").arg(page));
                c.newPage();
                y = s.topMargin;
                header();
                // The first row of the sheet is its caption row. It is repeated under each new
                // header and ruled like the first one.
                row(sheet.rows.first().cells);
                doubleRule();
            }
        }
        // Removes the caption row from the count.
        summary.records -= 1;
        c.textOut(s.leftMargin, y + h / 2, QStringLiteral("Report Complete. %1 records printed.").arg(summary.records));
        // The page total comes from the canvas after the last row, so it includes any page begun
        // by a final break.
        summary.pages = c.pageNumber();
        c.endDoc();
        return summary;
    }

private:
    void layColumns()
    {
        // Every amount column is at least as wide as 9,999,999.99 in the current font. A wider
        // trimmed amount in any row widens the column to fit.
        const int numberField = c.textWidth(QStringLiteral("9,999,999.99"));
        pad = c.textWidth(QStringLiteral("Xx"));
        int x = s.leftMargin;
        for (int col = 0; col < sheet.columnCount; ++col) {
            Column column;
            column.number = isNumberColumn(sheet, col);
            if (column.number) {
                // An amount wider than the field widens it rather than losing its digits.
                column.field = numberField;
                for (const ReportRow &r : sheet.rows)
                    column.field = std::max(column.field, c.textWidth(r.cells.value(col).trimmed()));
                column.advance = column.field + pad;
            } else {
                // A text column gets its widest text plus the pad, measured separately as
                // widestOnCanvas explains.
                column.advance = widestOnCanvas(c, sheet, col) + pad;
            }
            column.left = x;
            x += column.advance;
            columns.append(column);
        }
        // x is now the right edge of the last column. Text columns are narrowed only when x passes
        // the page width.
        narrowToThePage(x);
        // Gives the right edge of column col, capped at the last column. With no columns at all it
        // gives the left margin. For example, after(6) on a five-column sheet gives the right edge
        // of column 4.
        auto after = [this](int col) {
            col = std::min(col, int(columns.size()) - 1);
            return col < 0 ? s.leftMargin : columns.at(col).left + columns.at(col).advance;
        };
        const int xw = c.textWidth(QStringLiteral("X"));
        // The report's kind chooses which columns the sub-total rule starts after and where the
        // rules end.
        switch (ReportKindOf(sheet.report)) {
        case ReportKind::Register: spanStart = after(3), spanEnd = after(6) + xw; break;
        case ReportKind::Receivable: spanStart = after(5), spanEnd = after(6) + xw; break;
        case ReportKind::Detail: spanStart = after(6), spanEnd = after(8); break;
        case ReportKind::Profit:
        case ReportKind::Inventory: spanStart = after(4), spanEnd = after(8); break;
        case ReportKind::Tax: spanStart = after(4), spanEnd = after(6); break;
        case ReportKind::Stock: spanStart = after(7), spanEnd = after(8); break;
        }
    }

    // A report wider than the page gives the excess up from its text columns, each in proportion to its width;
    // their texts are cut at the column (row), so nothing runs into the next column or off the paper. Amounts keep
    // their width.
    void narrowToThePage(int right)
    {
        const int excess = right - c.pageWidth();
        // long long, so that excess times an advance cannot overflow an int.
        long long texts = 0;
        for (const Column &column : columns)
            if (!column.number)
                texts += column.advance;
        // Nothing changes when the grid fits the page or when there is no text column to give
        // space.
        if (excess <= 0 || texts <= 0)
            return;
        int shift = 0;
        for (Column &column : columns) {
            // Each column moves left by what the text columns before it gave up. Amount columns
            // keep their width.
            column.left -= shift;
            if (column.number)
                continue;
            // Each text column gives up its share of the excess, plus one, but never enough to
            // drop below the pad. For example, with excess 300, texts 1000 and an advance of 400,
            // the cut is min(400 - pad, 120 + 1) = 121.
            const int cut = std::min(column.advance - pad, int(excess * column.advance / texts) + 1);
            column.advance -= cut;
            shift += cut;
        }
    }

    // The text as much of it as fits the width.
    QString cutTo(const QString &text, int width)
    {
        QString t = text;
        // Removes one character at a time from the end until the rest fits. If not even one
        // character fits, the result is empty.
        while (!t.isEmpty() && c.textWidth(t) > width)
            t.chop(1);
        return t;
    }

    void header()
    {
        // The header has four lines: company, caption, date and head3. A blank line follows, so y
        // ends two line heights below head3.
        const int x0 = s.leftMargin;
        c.textOut(x0, y, s.companyName);
        y += h;
        c.textOut(x0, y, sheet.caption.trimmed());
        // Ended at the page's right edge: a fixed step in from it left a wide number on the paper's edge.
        const QString pageText = QStringLiteral("Page %1").arg(page);
        // Aligned with the page's right edge by its measured width, so a longer page number grows
        // to the left.
        c.textOut(c.pageWidth() - c.textWidth(pageText), y, pageText);
        y += h;
        c.textOut(x0, y, ReportDateLine(s.now));
        y += h;
        c.textOut(x0, y, sheet.head3);
        y += 2 * h;
    }

    void row(const RowCells &cells)
    {
        for (int col = 0; col < sheet.columnCount; ++col) {
            const Column &column = columns.at(col);
            const QString t = cells.value(col).trimmed();
            // An amount ends at the right of its field, counted from the column's left.
            if (column.number)
                c.textOut(column.left + column.field - c.textWidth(t), y, t);
            else
                c.textOut(column.left, y, cutTo(t, column.advance - pad));
        }
        // The extra 3 units leave room for the rules drawn between rows.
        y += h + 3;
    }

    void rule(int x1, int x2, int atY)
    {
        // The pen width is set on every call, so a rule's thickness does not depend on earlier
        // drawing.
        c.setPenWidth(3);
        c.line(x1, atY, x2, atY);
    }

    void doubleRule()
    {
        // With the row drawn at Y, y is now Y + h + 3. The two lines therefore fall at Y - 17 and
        // at Y + h, above and below the row.
        rule(s.leftMargin, spanEnd, y - h - 20);
        rule(s.leftMargin, spanEnd, y - 3);
    }

    struct Column {
        bool number = false;
        int left = 0;
        int field = 0; // number columns: the width the amounts are right-aligned in
        // The full step to the next column's left edge, pad included.
        int advance = 0;
    };

    Canvas &c;
    const ReportSheet &sheet;
    const ReportPrintSettings &s;
    QList<Column> columns;
    int pad = 0; // the gap a text column keeps before the next
    int h = 0;
    int y = 0;
    // The number shown in the header. It starts at 1 and is raised at each break.
    int page = 1;
    int spanStart = 0;
    int spanEnd = 0;
};

// Draws the sheet as a PDF. Column widths come from the grid's widths scaled by one factor rather
// than from measured text, and the font is made smaller when that scale leaves a column too
// narrow.
class PdfDrawer {
public:
    PdfDrawer(Canvas &canvas, const ReportSheet &sheet, const ReportPdfSettings &s) : c(canvas), sheet(sheet), s(s) {}

    ReportPdfSummary draw()
    {
        c.beginDoc(sheet.caption.trimmed());
        c.setFont(s.font);
        c.setBrushStyle(qvn::print::BrushStyle::Clear);
        // Integer halving, so a lineWidth of 3 gives a pen of 1.
        c.setPen({QColor(Qt::black), s.lineWidth / 2, qvn::print::PenStyle::Solid});
        layColumns();
        // ch is measured after layColumns, because layColumns may shrink the font and the line
        // height must come from the final one.
        ch = c.textHeight(QStringLiteral("Mj"));
        b = ch / 2;
        header();
        ReportPdfSummary summary;
        // The first row goes below the four heading lines, since y is raised by ch before each row
        // is drawn.
        y = 4 * ch + 20;
        const qsizetype count = sheet.rows.size();
        for (qsizetype r = 0; r < count; ++r) {
            const RowCells &cells = sheet.rows.at(r).cells;
            y += ch;
            // After the caption row, a rule and a gap of 2b set it apart from the data.
            if (r == 1) {
                rule(y + b);
                y += 2 * b;
            }
            int x = 20;
            for (int col = 0; col < sheet.columnCount; ++col) {
                const int n = x + widths.at(col);
                const QString t = cells.value(col);
                const QString trimmed = t.trimmed();
                // A cell that reads as a number in its column, or any cell of an amount column,
                // ends two X widths before the column's right edge n.
                if (IsNumericCell(sheet, trimmed, col) || isNumberColumn(sheet, col)) {
                    c.textOut(n - c.textWidth(QStringLiteral("XX")) - c.textWidth(trimmed), y, trimmed);
                } else if (t.contains(QLatin1String("** Totals"))) {
                    y += 8;
                    c.textOut(x, y, t.trimmed());
                    c.line(n, y, right, y);
                    y += 4;
                } else {
                    c.textOut(x, y, t.trimmed());
                }
                x = n;
            }
            // Any row whose first cell is not blank counts as a record, including the caption row.
            if (!cells.value(0).trimmed().isEmpty())
                ++summary.records;
            // A rule under the third-to-last row sets the last two rows apart.
            if (r == count - 3)
                rule(y + ch + b);
            // Breaks within five line heights of the bottom, but never after the last row, so no
            // page is left with only a header.
            if (y >= c.pageHeight() - 5 * ch && r < count - 1)
                nextPage();
        }
        rule(y + ch + b);
        summary.records -= 1;
        c.textOut(20, y + 2 * ch, QStringLiteral("Report Complete. %1 record(s) printed.").arg(summary.records));
        c.endDoc();
        // The scale, the right edge and the final font size are returned to the caller.
        summary.factor = factor;
        summary.right = right;
        summary.fontSize = c.font().size;
        return summary;
    }

private:
    // Three times the grid's widths, unless the report would then reach past the page: then the factor is lowered
    // until the last column and the rules end on it.
    void layColumns()
    {
        long long sum = 0;
        for (int col = 0; col < sheet.columnCount; ++col)
            sum += std::max(0, s.gridWidths.value(col));
        const int xw = c.textWidth(QStringLiteral("x"));
        factor = 3;
        if (sum > 0) {
            const int room = c.pageWidth() - std::max(20, xw);
            // The factor is 3 unless room / sum is smaller. For example, widths summing 1000 with
            // room 2500 give 2.5.
            factor = std::min(3.0, double(room) / double(sum));
        }
        int total = 0;
        for (int col = 0; col < sheet.columnCount; ++col) {
            const int w = int(std::floor(factor * std::max(0, s.gridWidths.value(col))));
            widths.append(w);
            total += w;
        }
        // The rules end one x width past the last column, but never past the page.
        right = std::min(total + xw, c.pageWidth());

        // Columns narrowed below the width of their texts in the PDF's font would run into each other: the font is
        // made as much smaller as the tightest column needs (not below 6 points).
        double shrink = 1;
        for (int col = 0; col < sheet.columnCount; ++col) {
            // Amount cells keep two X widths clear of their column's edge, and text cells keep one
            // blank.
            const QString pad = isNumberColumn(sheet, col) ? QStringLiteral("XX") : QStringLiteral(" ");
            const int need = widestOnCanvas(c, sheet, col) + c.textWidth(pad);
            if (need > widths.at(col) && need > 0)
                shrink = std::min(shrink, double(widths.at(col)) / double(need));
        }
        if (shrink < 1) {
            qvn::print::CanvasFont f = c.font();
            // The font never goes below 6 points, even if a column then stays too narrow.
            f.size = std::max(6, int(std::floor(f.size * shrink)));
            c.setFont(f);
        }
    }

    void header()
    {
        // The caption and three headings sit one ch apart from y 20. The page number goes nine X
        // widths in from the right on the third heading's line.
        c.textOut(20, 20, sheet.caption.trimmed());
        c.textOut(20, ch + 20, sheet.head1);
        c.textOut(20, 2 * ch + 20, sheet.head2);
        c.textOut(20, 3 * ch + 20, sheet.head3);
        c.textOut(right - c.textWidth(QStringLiteral("XXXXXXXXX")), 3 * ch + 20,
                  QStringLiteral(" Page: %1").arg(c.pageNumber()));
        rule(4 * ch + 20 + b);
    }

    void nextPage()
    {
        // pageNumber is still the current page here, so one is added to name the next.
        c.textOut(20, y + ch + b, QStringLiteral("Continued on page %1 ...").arg(c.pageNumber() + 1));
        c.newPage();
        header();
        const int y0 = 4 * ch + 20 + 2 * b;
        int x = 20;
        // The caption row is repeated below the new header.
        const RowCells &captions = sheet.rows.first().cells;
        for (int col = 0; col < sheet.columnCount; ++col) {
            const QString t = captions.value(col).trimmed();
            if (isNumberColumn(sheet, col))
                c.textOut(x + widths.at(col) - c.textWidth(t) - c.textWidth(QStringLiteral("XXX")) + 20, y0, t);
            else
                c.textOut(x, y0, t);
            x += widths.at(col);
        }
        rule(y0 + ch + b);
        // The loop raises y by ch before the next row is drawn.
        y = y0 + b;
    }

    // Every rule spans from the left margin of 20 to right.
    void rule(int atY) { c.line(20, atY, right, atY); }

    Canvas &c;
    const ReportSheet &sheet;
    const ReportPdfSettings &s;
    QList<int> widths;
    double factor = 3;
    int right = 0;
    int ch = 0;
    int b = 0;
    int y = 0;
};

} // namespace

QString ReportDateLine(const QDateTime &now)
{
    // Uses the time passed in, not the clock, so a caller controls what the header shows.
    return QStringLiteral("Date: ") + qvn::formatDateTime(now, u"dddd, mmmm d, yyyy, hh:mm AM/PM");
}

ReportPrintSummary DrawReportPrintout(Canvas &canvas, const ReportSheet &sheet, const ReportPrintSettings &settings)
{
    return PrintoutDrawer(canvas, sheet, settings).draw();
}

QString ReportPdfFileName(const QString &caption)
{
    // Control characters and characters that Windows refuses in file names become underscores. For
    // example, "A/B Sales: East" gives "Report-A_B Sales_ East.pdf".
    QString name = caption.trimmed();
    for (QChar &ch : name)
        if (ch.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(ch))
            ch = QLatin1Char('_');
    return QStringLiteral("Report-") + name + QStringLiteral(".pdf");
}

ReportPdfSummary DrawReportPdf(Canvas &canvas, const ReportSheet &sheet, const ReportPdfSettings &settings)
{
    return PdfDrawer(canvas, sheet, settings).draw();
}

QStringList ReportTextLines(const ReportSheet &sheet)
{
    // The caption and three headings come first, then a line holding a single blank.
    QStringList lines = {sheet.caption, sheet.head1, sheet.head2, sheet.head3, QStringLiteral(" ")};
    for (const ReportRow &row : sheet.rows) {
        QString line;
        for (int col = 0; col < sheet.columnCount; ++col) {
            const QString cell = row.cells.value(col);
            line += QLatin1Char(' ');
            // Every cell is preceded by one blank. Numeric cells are trimmed and right-justified
            // in 12 characters.
            if (IsNumericCell(sheet, cell, col)) {
                line += cell.trimmed().rightJustified(12, QLatin1Char(' '));
            } else {
                // Other cells are left-justified in 12 characters, or in 32 under the product
                // description caption. leftJustified pads but does not cut, so a longer cell
                // pushes the rest of its line to the right.
                const int width = sheet.columnCaption(col) == QLatin1String("Product Description (32 chars.)") ? 32
                                                                                                               : 12;
                line += cell.leftJustified(width, QLatin1Char(' '));
            }
        }
        lines.append(line);
    }
    return lines;
}

bool WriteReportTextFile(const QString &path, const QStringList &lines, QString *error)
{
    // Returns whatever qvn::writeTextLines returns and passes error through to it unchanged.
    return qvn::writeTextLines(path, lines, error, qvn::Durability::Regenerable);
}
