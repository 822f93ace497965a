/*
 * Loads and draws the quick view of an invoice or quote. TShowInv::loadContent reads the invoice
 * table's current header row and records its customer number in AgingCustNo. It then passes
 * LoadInvoicePreview's result and PreviewCaption's caption to the shared document view, and
 * DrawDocumentPreview does the drawing.
 */
#include "invoicing/documents/ShowInv.h"

#include "documents/DocumentContext.h"
#include "documents/DocumentFormats.h"
#include "invoicing/CustomerAging.h"
#include "platform/core/Conversion.h"
#include "platform/db/Table.h"
#include "shell/session/DataModule.h"
#include "shell/settings/FormsOptions.h"

qvn::ui::FormInstance<TShowInv> ShowInv;

InvoicePreview LoadInvoicePreview(qvn::db::Database &db, const InvoiceHeader &header, const QString &number)
{
    InvoicePreview p;
    p.header = header;
    const InvoiceCustomer customer = FindInvoiceCustomer(db, header.custNo);
    p.partyName = customer.name;
    p.address = customer.address;
    p.ship = header.ship;
    // Each of these three lines is cut to 30 characters including its prefix. "Account Number: "
    // takes 16, which leaves 14 for the number.
    p.dateText = (QStringLiteral("Date: ") + DocumentDateInWords(header.date)).left(30);
    p.numberText = (QStringLiteral("Number: ") + number.trimmed()).left(30);
    p.accountText = (QStringLiteral("Account Number: ") + header.custNo.trimmed()).left(30);
    p.terms = header.terms;
    p.notes = header.notes;
    p.details = ReadInvoiceDetails(db, number);
    p.printProductCodes = FormSettings.printProductCodes;
    p.quantityTotal = POFormSettings.printInvoiceQtyTotal == QLatin1String("Y");
    // The predicate is passed as a function for the drawing to call on each line.
    p.totalsLine = &IsSubTotalOrDiscount;
    // What was paid: the paid date beside the grand total, the paid amount or the partial payments beside the
    // balance due.
    const bool zRow = header.tran == QLatin1String("Z");
    if (header.pdDate.trimmed().size() > 7) {
        // Only the date in words is cut to 30 characters here; the prefix is added in front of it.
        p.besideGrandTotal = QStringLiteral("Paid Date: ") + SortDateInWords(header.pdDate).left(30);
        p.besideBalance = QStringLiteral("Paid Amount: ") + AmountText(zRow ? header.total : header.paid);
    } else if (zRow) {
        p.besideBalance = QStringLiteral("Partial Payments: ") +
                          (qvn::toAmount(header.total) - qvn::toAmount(header.balance)).format(u",0.00");
    } else if (header.tran == QLatin1String("I") && header.paid.trimmed() != QLatin1String("0.00")) {
        p.besideBalance = QStringLiteral("Partial Payments: ") + AmountText(header.paid);
    }
    // The balance row is always filled, whatever the payment state.
    p.balanceRow = std::pair{QStringLiteral("Balance Due:"), AmountText(header.balance)};
    return p;
}

QString PreviewCaption(const QString &tran, const QString &number)
{
    // Only tran "Q" gives the quote caption, and "R" and "G" add their notes. For example, ("R",
    // "1001") gives "Quick View Invoice: 1001  *** REPEAT MASTER INVOICE ***".
    QString caption = (tran == QLatin1String("Q") ? QStringLiteral("Quick View Quote: ")
                                                  : QStringLiteral("Quick View Invoice: ")) +
                      number;
    if (tran == QLatin1String("R"))
        caption += QStringLiteral("  *** REPEAT MASTER INVOICE ***");
    else if (tran == QLatin1String("G"))
        caption += QStringLiteral("  *** REPEAT GENERATED INVOICE ***");
    return caption;
}

QSize DrawInvoicePreview(qvn::print::Canvas &canvas, const InvoicePreview &preview)
{
    return DrawDocumentPreview(canvas, preview);
}

TShowInv::TShowInv(QWidget *parent) : TDocumentView({"ShowInv", "VInvShape1", "pmode", "View Invoice"}, parent) {}

DocumentViewContent TShowInv::loadContent()
{
    const InvoiceHeader header = InvoiceHeaderOf(*DataModule1->InvTbl);
    // The customer number is trimmed and cut to 8 characters, then kept in AgingCustNo for later
    // aging and text builds.
    AgingCustNo = header.custNo.trimmed().left(8);
    // The lines and the number in the caption come from DocNumber, not from the row's own number
    // field.
    return {LoadInvoicePreview(*DataModule1->ThisDB, header, DocNumber), PreviewCaption(header.tran, DocNumber)};
}
