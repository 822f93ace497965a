#pragma once
// Two printer documents of one invoice beside the full page: the receipt, one narrow continuous strip for a receipt
// printer (an invoice, quote, packing slip or file copy in receipt printer mode), and the pick list, the lines sorted
// by the storage location of their products for the people who collect the goods.
//
// The receipt has no pages: it is laid out first on a recording canvas that measures text as the printer does, and
// then printed on one page exactly as long as it came out. Like the full page it marks the document printed only
// once the job reached the printer whole. The pick list marks nothing.

#include "invoicing/documents/InvoiceDocument.h"

#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>
#include <vector>

namespace qvn::print {
class Canvas;
}

struct ReceiptDocument {
    QString number; // DocNumber
    QString mode;   // DocMode
    InvoiceHeader header;
    InvoiceCustomer customer;
    std::vector<InvoiceDetail> details;
    bool printedBefore = false;
};

// What the receipt shows; nullopt after "Did not find invoice header record." when the number is not on file. Shows
// the customer message when the customer is not on file.
std::optional<ReceiptDocument> LoadInvoiceReceipt(qvn::db::Database &db, const QString &number, const QString &mode,
                                                  const QString &custNo);

// The whole job from the top of the strip; physicalWidth is the printer's paper width less its unprintable left
// edge, in the canvas's unit (it sets the width at which descriptions and the closing text wrap). Returns the
// strip's length: the lowest point drawn on.
int DrawInvoiceReceipt(qvn::print::Canvas &canvas, const ReceiptDocument &document, int physicalWidth,
                       const QTime &now);

// The receipt of the document context on the shared printer, then its printed mark. Returns the status text, or
// an empty text when the document was not found. The printer's paper is as it was afterwards, however it ends.
QString PrintInvoiceReceipt();

// One line of the pick list: storage location (or "aaaNOCODE", "aaaNONSTOCK"), code, quantity and description in
// fixed columns, so that the images sort by location, then code.
QString PickListImage(const QString &location, const InvoiceDetail &detail);

struct PickListDocument {
    QString number;
    InvoiceHeader header;
    InvoiceCustomer customer;
    QStringList images; // sorted
};

// The pick list's lines with the locations of their products, sorted; nullopt after the header message.
std::optional<PickListDocument> LoadPickList(qvn::db::Database &db, const QString &number, const QString &custNo);

void DrawPickList(qvn::print::Canvas &canvas, const PickListDocument &document);

// The pick list of the document context on the shared printer; returns the status text ("Pick List: <n> was sent
// to Windows Print Spooler.", or to the file it went to), or an empty text when the document was not found.
QString PrintPickList();

inline constexpr char kNoCodeLocation[] = "aaaNOCODE";
inline constexpr char kNonStockLocation[] = "aaaNONSTOCK";
