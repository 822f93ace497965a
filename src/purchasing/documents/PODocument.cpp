/*
 * Reads one purchase order for its documents and writes its printed mark. SetPOContext fills the
 * context globals: the number, the vendor and the mode. The page, text and quick-view builders
 * read those globals, along with the batch, PDF and e-mail switches. LoadPODocument finds the
 * order's header row through the "ponum" index on a table handle of its own, then adds the vendor
 * and the detail lines from PODetRec. MarkPOPrinted uses the same header lookup before editing
 * that row, and MarkPOEmailed passes the row's bookmark to MarkEmailed.
 */
#include "purchasing/documents/PODocument.h"

#include "documents/DocumentEmail.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "purchasing/PurchaseOrders.h"

#include <QDate>

QString PODocNumber;
QString PODocVendNo;
// Defaults to the order mode, so a document rendered before any context is set is treated as the
// order, not its file copy.
QString PODocMode = QString::fromLatin1(kPOModeOrder);
bool POBatchMode = false;
bool POPdfMode = false;
bool POEmailMode = false;
QString POEmailAddress;
QStringList POItemLines;

namespace {

// Gives the field's text as stored, untrimmed; each caller trims where it needs to.
QString get(qvn::db::Table &t, const char *field)
{
    return t.fieldByName(QString::fromLatin1(field)).asString();
}

// The index is chosen, the table opened, key entry started and the key field filled, in that
// order, before gotoKey searches. A false result means the table is not on the wanted row, and no
// field may be read from it.
bool findHeaderRow(qvn::db::Table &orders, const QString &number)
{
    orders.setIndexName(QStringLiteral("ponum"));
    orders.open();
    orders.setKey();
    orders.fieldByName(QStringLiteral("IvNum")).setAsString(number.trimmed());
    return orders.gotoKey();
}

} // namespace

DocumentParty FindPOVendor(qvn::db::Database &db, const QString &vendNo)
{
    return FindDocumentParty(db, QStringLiteral("Vendors"), QStringLiteral("vnum"), vendNo,
                             QStringLiteral("VEmailAdd"));
}

// Gives nullopt only when the header row is missing. The vendor is looked up separately by vendNo
// as given, so an unknown vendor still yields a document, with the vendor left as FindPOVendor
// returns it.
std::optional<PODocument> LoadPODocument(qvn::db::Database &db, const QString &number, const QString &mode,
                                         const QString &vendNo)
{
    qvn::db::Table orders(&db, QStringLiteral("PORec"));
    if (!findHeaderRow(orders, number))
        return std::nullopt;
    PODocument doc;
    doc.number = number.trimmed();
    doc.mode = mode;
    doc.header = DocumentHeaderOf(orders);
    doc.receivedDate = get(orders, "PORecDt");
    doc.sig1 = get(orders, "POSig1").trimmed();
    doc.sig2 = get(orders, "POSig2").trimmed();
    // Read when the order is loaded, before any MarkPOPrinted of this run, so the first print of
    // an order does not count as a reprint.
    doc.printedBefore = doc.header.printed == QLatin1String("Y");
    doc.vendor = FindPOVendor(db, vendNo);

    qvn::db::Table lines(&db, QStringLiteral("PODetRec"));
    lines.open();
    // Each column's position is found once by name, so the loop below reads every row by position.
    const auto at = [&lines](const char *field) { return lines.fieldByName(QString::fromLatin1(field)).position(); };
    const int code = at("DtlPCode"), quantity = at("DtlQuan"), description = at("DtlDesc2"), price = at("DtlUnitPr"),
              taxed = at("DtlTaxFlag"), extension = at("DtlExtend");
    for (const DocumentLine &line : POLinesOf(lines, doc.number)) {
        const qvn::db::Row &r = line.record;
        // The six values are brace-initialised in POLine member order, so this list must keep that
        // order.
        doc.lines.push_back({r.value(code), r.value(quantity), r.value(description), r.value(price), r.value(taxed),
                             r.value(extension)});
    }
    return doc;
}

void MarkPOPrinted(qvn::db::Database &db, const QString &number)
{
    qvn::db::Table orders(&db, QStringLiteral("PORec"));
    // Returns without editing when the number is not on file or the row already holds "Y", so a
    // reprint leaves the row untouched.
    if (!findHeaderRow(orders, number) || get(orders, "IvPrinted") == QLatin1String("Y"))
        return;
    // edit must come before the field is set, and post writes the change; without post the mark
    // would not be stored.
    orders.edit();
    orders.fieldByName(QStringLiteral("IvPrinted")).setAsString(QStringLiteral("Y"));
    orders.post();
}

bool MarkPOEmailed(qvn::db::Database &db, const qvn::db::Bookmark &row, const QDate &day)
{
    return MarkEmailed(db, QStringLiteral("PORec"), row, day);
}

void SetPOContext(const QString &ivNum, const QString &vendNo, const QString &mode)
{
    // Example: "  U1234567890 " trims to 11 characters and is cut to "U123456789"; a vendor "
    // V123456789" becomes "V1234567".
    PODocNumber = ivNum.trimmed().left(10);
    PODocVendNo = vendNo.trimmed().left(8);
    PODocMode = mode;
}
