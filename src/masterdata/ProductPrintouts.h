#pragma once
// The two printouts of the Product Manager: the one-page record of the current product on the printer, and the
// list of all products (text for the text viewer). They write nothing to the database; the list reads the
// products through a table handle of its own, so the manager's grid keeps its row and index.

#include "masterdata/PartyPrintouts.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// How a long text is broken into lines (the hidden memo's word wrap).
using WrapText = std::function<QStringList(const QString &text)>;

struct ProductRecordPage {
    QString jobTitle;        // "Print: " + code
    QString title;           // "Product Code: " + code, printed at double size
    QStringList description; // "Product Description: " + description, wrapped
    QStringList details;     // taxable, price, dates, "Notes / Comments:"
    QStringList notes;       // wrapped
    QString printed;
    QString company;
};
ProductRecordPage ProductRecordPageOf(qvn::db::Table &products, const WrapText &wrap, const QString &companyName,
                                      const QDateTime &now);
// The whole job in the given font (normally the report viewer's): the title at four times the top margin, a rule
// under it, then the description one line height apart, each detail two and a half line heights below the one
// before, and the notes, the date printed and the company.
void DrawProductRecord(qvn::print::Canvas &canvas, const ProductRecordPage &page, const qvn::print::CanvasFont &font,
                       const RecordMargins &margins);

// The list report's lines (each cut to 85 characters): heading, date, separator, then for each product in code
// order that has a description its lines and a separator. A price that is not a number raises
// qvn::ConversionError; a blank one is listed as 0.00.
QStringList ProductListLines(qvn::db::Database &db, const WrapText &wrap, const QString &companyName,
                             const QDateTime &now);

inline constexpr char kProductListTitle[] = "Product List by Product Code";
