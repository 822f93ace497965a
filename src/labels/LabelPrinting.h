#pragma once
// Printing the label queue onto sheets of labels, the calibration ruler, and one address label with a POSTNET bar
// code (the label-printer utility). Everything is drawn on a Canvas in the printer's device units (dots), the
// unit in which the user measured the sheet with the ruler.
//
// Every label stays on the paper: a start label past the sheet's columns x rows, and a sheet that reaches past the
// page, are refused before anything prints; the ruler leaves out the marks the page has no room for.

#include "platform/barcode/BarCode.h"
#include "platform/print/Canvas.h"
#include "shell/common/LabelQueue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace qvn::db {
class Database;
}

// The wizard's layout as printing reads it.
struct LabelSheet {
    int top = 0;
    int left = 0;
    int width = 0;  // from one label's left edge to the next
    int height = 0; // from one row to the next
    int rows = 0;
    int columns = 0;
    int start = 1;  // first position used on the first page, counted row by row
    int copies = 1; // labels per queue row
};

struct LabelPrintSettings {
    LabelSheet sheet;
    qvn::print::CanvasFont font;
    bool useShipping = false;
    bool returnAddress = false; // address labels only
    bool printLine = false;
    int lineWidth = 1;
    QString caption;    // printed left of the addressee with the return address
    QString bitmapPath; // the return address's picture; a missing file is skipped
    int screenDpiX = 96;
    int screenDpiY = 96;
    int screenXXWidth = 14; // the width of "XX" in the wizard's screen font
    // The company's return address and bar-code settings.
    QString companyName;
    std::array<QString, 4> companyAddress;
    bool barCodes = false; // bar codes on product labels
    qvn::barcode::BarCodeType barCodeType = qvn::barcode::BarCodeType::Code39;
};

// The start, copies and line-width boxes as printing reads them: blank, or beginning with "0", is 1.
int OneBasedBox(const QString &text);

// The boxes of the layout read as whole numbers (trimmed); the message of the first that is blank or no number.
struct LabelSheetBoxes {
    QString top, left, columns, rows, width, height, start, copies;
};
inline constexpr char kEmptyLayoutField[] =
    "You have an empty layout definition field. All layout fields are required. Use the Label - Open menu option to "
    "open a layout file or create your own layout.";
std::optional<LabelSheet> ReadLabelSheet(const LabelSheetBoxes &boxes);

// Why the sheet cannot be printed on a page of that size, or nothing.
std::optional<QString> SheetProblem(const LabelSheet &sheet, int pageWidth, int pageHeight);

struct LabelPrintResult {
    int printed = 0;
    QStringList leftOut;         // "C 1001": rows whose record is no longer on file
    QStringList barCodesLeftOut; // "ABC_1: why": product codes printed without their bar code, each once
    // The status after the job, which went to destination ("printer", or the file PrintDestination names).
    QString statusText(const QString &destination = QStringLiteral("printer")) const;
    // The message naming the product codes printed without their bar code, and why; empty when there are none.
    QString barCodesText() const;
};

// Prints the rows as labels in one document "Mailing Labels" (begun and ended here); sets PrinterScaleX/Y. A product
// label's bar code stands under its lines, at least as wide as its code needs for the narrowest bars a scanner reads,
// and starts a quiet zone in from the label's left edge (BarCode::placeIn); a code its type cannot carry, or one
// whose bars and quiet zones would reach past its label across, or whose bars would run past the label's foot (into
// the next row's lines, or off the paper), is left out and named in the result, and the label keeps its text.
LabelPrintResult PrintLabels(qvn::print::Canvas &canvas, qvn::db::Database &db, const QList<LabelRow> &rows,
                             const LabelPrintSettings &settings);

// The ruler page, in one document "Calibration Ruler".
void DrawCalibrationRuler(qvn::print::Canvas &canvas);

// The ZIP code of an address for its POSTNET bar code: the last "nnnnn" or "nnnnn-nnnn" of the last non-empty
// line, as digits; empty when there is none.
QString PostnetZip(const QStringList &lines);

enum class PostnetPlace { None, Above, Below };

// One address label of the label-printer utility: the lines at the sheet's first position, with the POSTNET bar
// code of the ZIP above or below them (none without a ZIP). One document "Address Label". The bar code is placed by
// the one fit test of bar codes (BarCode::placeIn): its clear space on either side and its bars inside the label and
// the page, or left out and the label printed without it; returns why it was left out, or the empty text.
QString DrawAddressLabel(qvn::print::Canvas &canvas, const QStringList &lines, PostnetPlace place,
                         const LabelSheet &sheet, const qvn::print::CanvasFont &font);
// The label the utility prints while no layout is loaded: a 3.5 x 1.125 inch address label with margins of an
// eighth of an inch, at the canvas's resolution.
LabelSheet DefaultAddressLabel(int resolutionX, int resolutionY);
