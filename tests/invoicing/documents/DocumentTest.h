/*
 * Seeds a test company the way the invoice renderer reads it. SetDocumentSettings fills the shared
 * forms, font, colour and company globals that drawing reads. addDocument, addLines and
 * addPurchaseOrder write rows through addRecord, and withFields lets a caller override or extend
 * the default columns. editRecord changes a row that is already stored, and textsWithPlaces reads
 * back what a RecordingCanvas recorded. The settings and the rows are independent, but both must
 * be in place before a document is loaded and drawn.
 */
#pragma once
// What the invoice document tests share: a company entered as the start folder with its data module, forms
// settings and fonts as a workstation keeps them, and documents written straight into `Invs` and `idetail`.

#include "support/CustomerRows.h"
#include "support/ManagerFixture.h"

#include "platform/print/RecordingCanvas.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/FormsOptions.h"

#include <QDate>

namespace qvn::test {

// Settings as a workstation keeps them after its forms options were confirmed once.
inline void SetDocumentSettings()
{
    // Starts from a default-constructed record, so any field not set below takes its default
    // rather than a value left by an earlier test.
    FormSettings = {};
    FormSettings.verticalLines = true;
    FormSettings.horizontalLines = true;
    // Numeric and yes/no settings are kept as strings, as the forms options store them; the flags
    // use "Y" and "N".
    FormSettings.lineWidths = QStringLiteral("2");
    FormSettings.boxAroundInvoices = true;
    FormSettings.customerAging = true;
    FormSettings.salesMessage = true;
    FormSettings.boxTop = QStringLiteral("10");
    FormSettings.topMargin = QStringLiteral("30");
    FormSettings.leftMargin = QStringLiteral("50");
    FormSettings.shadingLineStyle = QStringLiteral("L");
    FormSettings.shadingLineSpacing = QStringLiteral("8");
    FormSettings.moveAddressesRight = QStringLiteral("0");
    FormSettings.dontPrintCompanyAddress = QStringLiteral("N");
    FormSettings.maxLines = QStringLiteral("10");
    FormSettings.invoiceCaption = QStringLiteral("I N V O I C E");
    FormSettings.packingSlipCaption = QStringLiteral("PACKING SLIP");
    FormSettings.fileCopyCaption = QStringLiteral("FILE COPY");
    FormSettings.productCodeHeading = QStringLiteral("Product Code");
    FormSettings.quantityHeading = QStringLiteral("Quantity");
    FormSettings.descriptionHeading = QStringLiteral("Description");
    FormSettings.unitCostHeading = QStringLiteral("Unit Cost");
    FormSettings.extensionHeading = QStringLiteral("Extention");
    FormSettings.shippingCaption = QStringLiteral("Ship To:");
    FormSettings.showPrinterDialog = QStringLiteral("N");
    FormSettings.invoiceCopies = QStringLiteral("1");
    FormSettings.receiptPrinterMode = QStringLiteral("N");
    FormSettings.textSeparatorLines = QStringLiteral("N");
    POFormSettings = {};
    POFormSettings.printInvoiceQtyTotal = QStringLiteral("N");
    POFormSettings.skipLineBetweenItems = QStringLiteral("N");
    // Each of the six fonts is reset and then given the same face and size. The caption font alone
    // is enlarged afterwards, and tests compute caption widths from that size of 16.
    for (FontRecord *font : {&BodyFont, &CaptionFont, &CompanyFont, &CustomerFont, &AgingFont, &SalesMsgFont}) {
        *font = {};
        font->name = QStringLiteral("Arial");
        font->size = 10;
    }
    CaptionFont.size = 16;
    BoxColorRec = ColorOnlyRecord(0x00FF0000u);
    ShadeColorRec = ColorOnlyRecord(0x00808080u);
    CompanyName = QStringLiteral("Test Co");
    CompanyAddr1 = QStringLiteral("1 Main Street");
    CompanyAddr2 = QStringLiteral("Springfield");
    CompanyAddr3.clear();
    CompanyAddr4.clear();
    CompanyPhone = QStringLiteral("555-0100");
    SalesMsg1 = QStringLiteral("Thank you for your business");
    // The chained assignment clears the second to fourth messages, so only the first message is
    // drawn unless a test sets another.
    SalesMsg2 = SalesMsg3 = SalesMsg4 = QString();
    AgingDays1 = QStringLiteral("30");
    AgingDays2 = QStringLiteral("60");
    AgingDays3 = QStringLiteral("90");
    AgingCaption1 = QStringLiteral("Current:");
    AgingCaption2 = QStringLiteral("31-60:");
    AgingCaption3 = QStringLiteral("61-90:");
    TaxCaption = QStringLiteral("Sales Tax:");
    CurrencySymbol = QStringLiteral("$");
    DateOrder = QStringLiteral("M");
    BarCodeType = QStringLiteral("C");
    BarCodesOnInv = QStringLiteral("N");
    BarCodeInvNos = QStringLiteral("N");
}

// The values with those of `more` in place of theirs, and its other fields after them.
inline FieldValues withFields(FieldValues values, const FieldValues &more)
{
    // Each entry of `more` is applied in order. Every field already present that matches is
    // overwritten in place, and a new field is appended. So the result keeps the defaults' order,
    // and when `more` repeats a field the later entry wins. For example, {IvNet 0.00, IvTax 0.00}
    // with {IvTax 3.60, IvPdDate ""} gives {IvNet 0.00, IvTax 3.60, IvPdDate ""}.
    for (const auto &[field, value] : more) {
        bool replaced = false;
        for (auto &[f, v] : values)
            if (f == field) {
                v = value;
                replaced = true;
            }
        if (!replaced)
            values.append({field, value});
    }
    return values;
}

// A document row of `Invs` dated 03/07/2024 unless given otherwise.
inline void addDocument(db::Database &db, const QString &number, const QString &tran, const QString &custNo,
                        FieldValues more = {})
{
    // The defaults give a zero-amount, unprinted document. IvDate and IvSortDt are separate
    // fields, so a caller that overrides only IvDate leaves the sort date at 2024/03/07.
    addRecord(db, QStringLiteral("Invs"),
              withFields({{"IvNum", number},
                          {"IvTran", tran},
                          {"IvCustNo", custNo},
                          {"IvDate", "03/07/2024"},
                          {"IvSortDt", "2024/03/07"},
                          {"IvTerms", "Net 30"},
                          {"IvNotes", "Rush order"},
                          {"IvNet", "0.00"},
                          {"IvTax", "0.00"},
                          {"IvTot", "0.00"},
                          {"IvPaid", "0.00"},
                          {"IvBalDue", "0.00"},
                          {"IvTaxRt", "0"},
                          {"IvPrinted", "N"}},
                         more));
}

// One document line as typed, in the order the tests brace-initialise it: product code, quantity,
// description, unit price, taxed flag and extension.
struct Line {
    QString code, quantity, description, price, taxed, extension;
};

} // namespace qvn::test
// Registers Line for QVariant and QTest data columns. The macro is placed outside the namespace,
// which is why the namespace is closed and reopened around it.
Q_DECLARE_METATYPE(qvn::test::Line)
namespace qvn::test {

// The lines of a document, numbered 01 on.
inline void addLines(db::Database &db, const QString &number, const QList<Line> &lines, int firstLine = 1)
{
    int k = firstLine;
    for (const Line &l : lines) {
        addRecord(db, QStringLiteral("idetail"),
                  {{"DtlInvNum", number},
                   {"Dtllineno", number + QStringLiteral("%1").arg(k++, 2, 10, QLatin1Char('0'))},
                   {"DtlPCode", l.code},
                   {"DtlQuan", l.quantity},
                   {"DtlDesc", l.description},
                   {"DtlUnitPr", l.price},
                   {"DtlTaxed", l.taxed},
                   {"DtlExtend", l.extension}});
    }
}

// A purchase order of `PORec`, dated 03/07/2024, not received, with its lines in `PODetRec` numbered 01 on; its own
// fields as given in `more`.
inline void addPurchaseOrder(db::Database &db, const QString &number, const QString &vendor, const QList<Line> &lines,
                             const FieldValues &more = {})
{
    // The purchase order header reuses the invoice field names, with the transaction type "O". A
    // single space in PORecDt is the not-received state.
    addRecord(db, QStringLiteral("PORec"),
              withFields({{"IvNum", number},
                          {"IvTran", "O"},
                          {"IvCustNo", vendor},
                          {"IvDate", "03/07/2024"},
                          {"IvSortDt", "2024/03/07"},
                          {"IvNet", "3.00"},
                          {"IvTax", "0.00"},
                          {"IvTot", "3.00"},
                          {"IvPrinted", "N"},
                          {"PORecDt", " "}},
                         more));
    // Purchase-order lines always number from 01, because there is no firstLine parameter. The
    // description goes to DtlDesc2 and the taxed flag to DtlTaxFlag, and every line is typed "P".
    int k = 1;
    for (const Line &l : lines)
        addRecord(db, QStringLiteral("PODetRec"),
                  {{"DtlPONum", number},
                   {"DtlType", "P"},
                   {"DtlIndexLine", number + QStringLiteral("%1").arg(k++, 2, 10, QLatin1Char('0'))},
                   {"DtlPCode", l.code},
                   {"DtlQuan", l.quantity},
                   {"DtlDesc2", l.description},
                   {"DtlUnitPr", l.price},
                   {"DtlTaxFlag", l.taxed},
                   {"DtlExtend", l.extension}});
}

// Sets fields of the record whose key (in the index) is `key`.
inline void editRecord(db::Database &db, const QString &table, const QString &index, const QString &keyField,
                       const QString &key, const FieldValues &values)
{
    // Finds the record through the named index with setKey/gotoKey and then posts the edits. A
    // missing key aborts the whole test run through qFatal, rather than failing one test.
    db::Table t(&db, table);
    t.setIndexName(index);
    t.open();
    t.setKey();
    t.fieldByName(keyField).setAsString(key);
    if (!t.gotoKey())
        qFatal("no record %s", qPrintable(key));
    t.edit();
    for (const auto &[field, value] : values)
        t.fieldByName(field).setAsString(value);
    t.post();
}

// The texts drawn, each with where it stands.
inline QList<QPair<QPoint, QString>> textsWithPlaces(const print::RecordingCanvas &canvas, int page = 0)
{
    // A page of 0 collects every page, and otherwise only ops recorded on that page, counted from
    // 1. Each text is paired with the point it was drawn at.
    QList<QPair<QPoint, QString>> out;
    for (const print::CanvasOp &op : canvas.ops(print::CanvasOp::TextOut))
        if (page == 0 || op.page == page)
            out.append({op.to, op.text});
    return out;
}

} // namespace qvn::test
