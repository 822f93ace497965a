#pragma once
// The full-page document every subsystem prints: the letterhead with logo, title and number, the party's address
// beside the ship-to address, the header band, the line items in five columns with page breaks and continuation
// pages, the totals, the message lines and, where the document has them, the aging block and the signature lines.
// One layout, drawn on a Canvas in the target's own unit: printer pixels on paper, tenths of a millimetre in a PDF.
//
// What differs between invoices and purchase orders is data of DocumentPage, filled by each document's loader
// before the job begins, so a stored text that is no number or no date stops the rendering before anything is
// drawn.

#include "platform/core/Decimal.h"
#include "platform/print/Canvas.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// The PDF draws no shading and no duplicate banner, rules at half the line width, and the logo and the number's bar
// code in boxes of its own; its descriptions are wrapped and its product bar codes drawn as on paper.
enum class PageTarget { Printer, Pdf };

// The customer or vendor block.
struct PageParty {
    bool found = false;
    QString name;
    std::array<QString, 4> address;
    bool printNotes = false; // the notes take the message lines' place
    QString notes;
};

// A row of the totals: the caption at the description column's rule and the amount right-aligned in the extension
// column (none: the caption stands alone), and a text at the quantity column's rule.
struct PageTotalRow {
    QString caption;
    std::optional<QString> amount;
    QString left;
};

struct DocumentPage {
    QString kind;                 // "invoice", "quote", "purchase order": what the messages call it
    QString number;               // trimmed
    QString jobTitle;             // the print job's title
    QString caption;              // the title of every page
    QString letterheadText;       // drawn in letterhead style instead (the repeat master's note)
    bool numberBarCode = false;   // the number as Code 39 under the title, on the first page
    QString barCodeCaption;       // the caption whose width places that bar code
    bool duplicateBanner = false; // "** Duplicate **" on the first printed page
    PageParty party;
    QString invalidPartyText; // drawn when the party is not on file
    std::array<QString, 4> ship;
    QString dateText; // "Date: " and the date in words
    QString account;  // the party's number
    QString terms, notes;
    QStringList images;             // one line image per line (PageLineImage)
    bool printProductCodes = false; // a product-code line before each description
    bool productBarCodes = false;   // a bar code under each product's line
    bool quantityTotal = false;     // the "Total <quantity>: " line
    bool hidePrices = false;        // a packing slip: "xxxxxxxxxx" for prices, its totals lines left out
    // Lines of the totals (sub-totals, discounts).
    bool (*totalsLine)(const QString &code, const QString &description) = nullptr;
    std::vector<PageTotalRow> totals;
    int totalsTail = 0;                               // further lines after the last totals row
    std::array<QString, 4> messages;                  // the message lines (the party's notes when it prints them)
    std::optional<std::array<qvn::Decimal, 4>> aging; // the aging block at the foot
    std::optional<std::array<QString, 2>> signatures; // the signature lines at the foot
    bool poScale = false;                             // the logo takes the purchase orders' scale pair
    QImage logo;                                      // null without a logo
};

// The fixed-column image of one line: code (1-20), quantity with its typed decimals (22-31), description (33-282),
// unit price (284-293), taxed flag (295), extension (297-308).
QString PageLineImage(const QString &code, const QString &quantity, const QString &description,
                      const QString &unitPrice, const QString &taxed, const QString &extension);

// The forms settings' numbers the page is laid out by; one that is no number raises qvn::ConversionError.
void CheckPageNumbers();

// The logo of the forms settings, when it is to be printed and its file is there.
QImage PageLogo();

// A page too small for a document's layout, told before anything is drawn: the sizes (the printer's paper and the
// least paper the layout needs, or a PDF file's page inside its margins and the least it needs), then how to go on.
class PaperTooSmallError : public qvn::print::CanvasError {
public:
    PaperTooSmallError(const QString &sizes, const QString &advice)
        : CanvasError(sizes + QLatin1Char(' ') + advice), m_sizes(sizes)
    {
    }
    // The sizes alone, for a caller that tells itself how to go on.
    const QString &sizes() const { return m_sizes; }

private:
    QString m_sizes;
};

// Why the canvas's page is too small for the document's layout, or nothing; nothing is drawn. The layout needs
// a width at which no text of a row runs into another, over a column's ruled line or off the page box (the header, the
// party and ship-to addresses, the amounts in their columns, the totals, the foot), and a height that holds the
// page's header with its tallest line of items and the page break under that line; the number's bar code is left out
// where the page holds that only without it.
std::optional<PaperTooSmallError> DocumentPagePaperProblem(qvn::print::Canvas &canvas, const DocumentPage &page,
                                                           PageTarget target);

// The whole job, from beginDoc to endDoc; a page too small for the layout raises PaperTooSmallError first. The header's
// title, number, the number's bar code (with its quiet zones) and "page N" stand in its right half as their fonts'
// measured lines place them; the address blocks, and the table head with all under it, move down as far as they must
// to meet none of them (no further: at the shipped fonts nothing moves). A line of items ends where a page break under
// it keeps its rules and its "Continued on page number ..." inside the page box, or goes whole to the next page.
// Descriptions wrap within their column as the canvas measures them. A product's bar code stands under its line in
// the description column, a number's under the title, each drawn by the one rule of the bar-code service
// (BarCode::placeIn) on paper and in the PDF alike: bars a scanner reads, their quiet zones clear of the column's
// ruled lines and the page box, and the whole of the bars on the page, inside the printable area the text keeps. A
// product code or the number left without its bar code (a code its type cannot carry, no room across or below, or a
// page that holds the layout only without the number's bar code and the blocks it moves down) is named in the
// BarCodeNotice once the job has ended; a number Code 39 cannot carry gets none, unnamed.
void DrawDocumentPage(qvn::print::Canvas &canvas, const DocumentPage &page, PageTarget target);

// The product codes and numbers documents were drawn without their bar code, each with why, named in one message
// after the output rather than one box per code while it is drawn. A notice opened while another lives hands what it
// collects to the outermost, so a print run (a document, its slip and its copies), a batch run and a document alone
// each say it once, and a code left out of several of its documents is named once.
class BarCodeNotice {
public:
    BarCodeNotice();
    ~BarCodeNotice();
    BarCodeNotice(const BarCodeNotice &) = delete;
    BarCodeNotice &operator=(const BarCodeNotice &) = delete;
    // The outermost notice shows the codes left out since it last showed them; an inner one leaves them to it.
    void show();
};

// The width of the statement window's hidden notes memo, at which notes are wrapped for the message area.
inline constexpr int kNotesMemoWidth = 443;
