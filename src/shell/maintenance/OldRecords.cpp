/*
 * Deletes dated documents of one table together with their detail lines, driven by an
 * OldRecordsKind that supplies table and index names, the test for a finished document and the
 * test for a row that owns lines. DeleteOldRecords walks the table on one handle. It checks a
 * second handle on the same table for rows still carrying a deleted number and removes matching
 * lines on a third. The two kinds defined here differ only in these data and their message texts.
 */
#include "shell/maintenance/OldRecords.h"

#include "platform/db/Database.h"
#include "platform/db/Table.h"

using qvn::db::Table;

namespace {

QString text(Table &t, const char *field)
{
    return t.fieldByName(QString::fromLatin1(field)).asString().trimmed();
}

bool paid(Table &t)
{
    // Only a trimmed posting flag of exactly upper-case P counts as paid.
    return text(t, "IvPostFlg") == QLatin1String("P");
}

// Payment rows carry the number of the invoice they belong to; the lines of that number are the invoice's.
bool invoiceOwnsLines(Table &t)
{
    // Rows of transaction types X, D and T, in either case, are taken as rows carrying another
    // document's number.
    const QString tran = text(t, "IvTran").toUpper();
    return tran != QLatin1String("X") && tran != QLatin1String("D") && tran != QLatin1String("T");
}

bool received(Table &t)
{
    // Any trimmed received date longer than five characters counts as received; the date itself is
    // not parsed.
    return text(t, "PORecDt").size() > 5;
}

bool always(Table &)
{
    return true;
}

bool sameNumber(const QString &stored, const QString &number)
{
    // Only the stored side is trimmed; case is ignored.
    return stored.trimmed().compare(number, Qt::CaseInsensitive) == 0;
}

// Whether a document of the table that owns lines still carries the number.
bool numberStillOwned(Table &docs, const OldRecordsKind &kind, const QString &number)
{
    // The loop below stops at the first row with another number, so only rows carrying this number
    // are tested, and one owner among them is enough.
    docs.setKey();
    docs.fieldByName(QStringLiteral("IvNum")).setAsString(number);
    if (!docs.gotoKey())
        return false;
    for (; !docs.eof() && sameNumber(text(docs, "IvNum"), number); docs.next())
        if (kind.ownsLines(docs))
            return true;
    return false;
}

void deleteLines(Table &lines, const OldRecordsKind &kind, const QString &number)
{
    const QString field = QString::fromLatin1(kind.detailNumber);
    lines.setKey();
    lines.fieldByName(field).setAsString(number);
    // When no line carries this number the detail table is left untouched.
    if (!lines.gotoKey())
        return;
    // Deleting moves to the next line in number order; past the last one it lands on an earlier number.
    while (!lines.eof() && sameNumber(lines.fieldByName(field).asString(), number))
        lines.deleteRecord();
}

} // namespace

const OldRecordsKind kOldPaidInvoices = {
    "Invs",
    "ino",
    "idetail",
    "DtlInvNo",
    "DtlInvNum",
    &paid,
    &invoiceOwnsLines,
    "You are not authorized to batch delete invoices.",
    "Delete Paid Records",
    "This option will remove only PAID transactions older than the date you select. Once removed, they will no "
    "longer appear on any reports or system options. We suggest you leave 3 years on file and print reports for "
    "what you are about to remove. Continue?",
    "All paid records older than ",
    " will be removed. Continue?",
    " paid records older than ",
    "Records Removed",
    " records were removed.",
};

const OldRecordsKind kOldPurchaseOrders = {
    "PORec",
    "PONum",
    "PODetRec",
    "DtlInvNo",
    "DtlPONum",
    &received,
    &always,
    "You are not authorized to batch delete Purchase Orders.",
    "Delete Old Purchase Orders",
    "This option will remove only FULLY RECEIVED Purchase Orders older than the date you select. Once removed, "
    "they will no longer appear in the system. We suggest you leave 3 years on file and print reports for what you "
    "are about to remove. Continue?",
    "All fully received Purchase Orders older than ",
    " will be removed. Continue?",
    " received Purchase Orders older than ",
    "PO Records Removed",
    " Purchase Orders were removed.",
};

QString CutOffSortDate(int year, int month, int day)
{
    // Each part is zero-padded, so a string comparison with IvSortDt orders like the calendar;
    // month 3 becomes "03".
    return QStringLiteral("%1/%2/%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

int DeleteOldRecords(qvn::db::Database &db, const OldRecordsKind &kind, const QString &cutOff)
{
    const QString table = QString::fromLatin1(kind.table);
    Table docs(&db, table);
    Table others(&db, table);
    Table lines(&db, QString::fromLatin1(kind.detailTable));
    docs.open();
    others.open();
    lines.open();
    docs.setIndexNumber(0);
    others.setIndexName(QString::fromLatin1(kind.numberIndex));
    lines.setIndexName(QString::fromLatin1(kind.detailIndex));

    int count = 0;
    docs.first();
    while (!docs.eof()) {
        // A record is deleted only when it is dated strictly before the cut-off and also finished;
        // every other record is stepped over.
        if (!(text(docs, "IvSortDt") < cutOff && kind.finished(docs))) {
            docs.next();
            continue;
        }
        // The number and the owner test are read before the delete, because deleting moves the
        // handle to another record.
        const QString number = text(docs, "IvNum").toUpper();
        const bool owner = kind.ownsLines(docs);
        const qint64 gone = docs.bookmark().id;
        // No next() follows, since deleting already moves the handle to the following record.
        docs.deleteRecord();
        ++count;
        // Lines go only with a row that owns them and has a number, and only once no remaining row
        // that owns lines carries that number.
        if (owner && !number.isEmpty() && !numberStillOwned(others, kind, number))
            deleteLines(lines, kind, number);
        // Past the last record the handle stands on the new last one, which was looked at already.
        if (!docs.isEmpty() && docs.bookmark().id < gone)
            break;
    }
    // The count covers deleted documents only, not their lines.
    return count;
}
