/*
 * Reads what the printing of an invoice needs: its header by number, its customer, its detail
 * lines, and the marking of the invoice as printed. Each lookup opens its own `Invs` or `idetail`
 * handle on the database, so no other handle is moved. SetDocumentContext stores the number, the
 * mode and the customer for the aging code in shared globals.
 */
#include "invoicing/documents/InvoiceDocument.h"

#include "invoicing/CustomerAging.h"
#include "invoicing/LineArithmetic.h"
#include "invoicing/Numbering.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"

namespace {

QString get(qvn::db::Table &t, const char *field)
{
    return t.fieldByName(QString::fromLatin1(field)).asString();
}

// Positions an own handle of `Invs` on the document's own row.
bool findHeaderRow(qvn::db::Table &invs, const QString &number)
{
    // The number is trimmed and looked up on the `ino` index; the result is false when no row has
    // it.
    invs.setIndexName(QStringLiteral("ino"));
    invs.open();
    invs.setKey();
    invs.fieldByName(QStringLiteral("IvNum")).setAsString(number.trimmed());
    return invs.gotoKey();
}

} // namespace

std::optional<InvoiceHeader> FindInvoiceHeader(qvn::db::Database &db, const QString &number)
{
    qvn::db::Table invs(&db, QStringLiteral("Invs"));
    if (!findHeaderRow(invs, number))
        return std::nullopt;
    return InvoiceHeaderOf(invs);
}

InvoiceCustomer FindInvoiceCustomer(qvn::db::Database &db, const QString &custNo)
{
    return FindDocumentParty(db, QStringLiteral("Customer"), QStringLiteral("custno"), custNo,
                             QStringLiteral("CEmailAdd"));
}

std::vector<InvoiceDetail> ReadInvoiceDetails(qvn::db::Database &db, const QString &number)
{
    qvn::db::Table lines(&db, QStringLiteral("idetail"));
    lines.open();
    // The field positions are looked up once, and each line's values are then taken from its row
    // by position.
    const auto at = [&lines](const char *field) { return lines.fieldByName(QString::fromLatin1(field)).position(); };
    const int code = at("DtlPCode"), quantity = at("DtlQuan"), description = at("DtlDesc"), price = at("DtlUnitPr"),
              taxed = at("DtlTaxed"), extension = at("DtlExtend");
    std::vector<InvoiceDetail> out;
    // Each line as the scan read it: going back to it by its bookmark would be a read of the table per line.
    for (const DocumentLine &line : DocumentLinesOf(lines, number.trimmed())) {
        const qvn::db::Row &r = line.record;
        out.push_back({r.value(code), r.value(quantity), r.value(description), r.value(price), r.value(taxed),
                       r.value(extension)});
    }
    return out;
}

bool IsSubTotalOrDiscount(const QString &code, const QString &description)
{
    return IsSubTotalLine(code, description) || IsDiscountLine(code, description);
}

void MarkInvoicePrinted(qvn::db::Database &db, const QString &number)
{
    qvn::db::Table invs(&db, QStringLiteral("Invs"));
    // A missing invoice, or one already marked "Y", is left alone, so no record is put in edit.
    if (!findHeaderRow(invs, number) || get(invs, "IvPrinted") == QLatin1String("Y"))
        return;
    invs.edit();
    invs.fieldByName(QStringLiteral("IVPrinted")).setAsString(QStringLiteral("Y"));
    invs.post();
}

void SetDocumentContext(const QString &ivNum, const QString &tran, const QString &custNo)
{
    // The number is cut to 10 characters and the customer number to 8. A type of "Q" selects quote
    // mode, and every other type selects invoice mode.
    DocNumber = ivNum.trimmed().left(10);
    DocMode = QString::fromLatin1(tran == QLatin1String("Q") ? kModeQuote : kModeInvoice);
    AgingCustNo = custNo.trimmed().left(8);
}
