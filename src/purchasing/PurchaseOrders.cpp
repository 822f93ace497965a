/*
 * Finds purchase orders by number, supplies new numbers through the shared numbering with a PO
 * duplicate test and message, and reads an order's rows from `PODetRec`, optionally keeping only
 * its "P" lines.
 */
#include "purchasing/PurchaseOrders.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"

#include <algorithm>

int POEditMode = 0;

bool PONumberInUse(qvn::db::Database &db, const QString &ivNum)
{
    // A fresh handle on `PORec`, so the caller's tables keep their index and position.
    qvn::db::Table orders(&db, QStringLiteral("PORec"));
    orders.setIndexName(QStringLiteral("ponum"));
    orders.open();
    orders.setKey();
    orders.fieldByName(QStringLiteral("IvNum")).setAsString(ivNum.trimmed());
    return orders.gotoKey();
}

InvoiceNumber PONumberFromBox(const QString &box, const QString &userId, qvn::db::Table &counter,
                              const NumberDrawn &drawn)
{
    qvn::db::Database *db = counter.database();
    // Without a database the duplicate test cannot run, so this fails before any number is drawn.
    if (!db)
        throw qvn::db::DbError(qvn::db::DbError::Kind::State, QStringLiteral("The counter table has no database."));
    // The test reads `PORec` on the counter's database for each candidate number, and the factory
    // builds the duplicate PO message.
    return DocumentNumberFromBox(box, userId, counter,
                                 {[db](const QString &ivNum) { return PONumberInUse(*db, ivNum); },
                                  [] {
                                      return NumberInUseError(QString::fromLatin1(kDuplicatePONumberText),
                                                              QString::fromLatin1(kDuplicatePONumberCaption));
                                  },
                                  QStringLiteral("PO")},
                                 drawn);
}

QString POLineKey(const QString &ivNum, int line)
{
    return ivNum.trimmed().toUpper() + QStringLiteral("%1").arg(line, 2, 10, QLatin1Char('0'));
}

std::vector<DocumentLine> PORowsOf(qvn::db::Table &lines, const QString &ivNum)
{
    return RowsOfNumber(lines, QStringLiteral("DtlInvNo"), QStringLiteral("DtlPONum"), QStringLiteral("DtlIndexLine"),
                        ivNum.trimmed());
}

std::vector<DocumentLine> POLinesOf(qvn::db::Table &lines, const QString &ivNum)
{
    std::vector<DocumentLine> rows = PORowsOf(lines, ivNum);
    const int type = lines.fieldByName(QStringLiteral("DtlType")).position();
    // Keeps only rows whose DtlType is exactly "P", in the order PORowsOf returned them.
    std::erase_if(rows, [type](const DocumentLine &row) { return row.record.value(type) != QLatin1String("P"); });
    return rows;
}

bool POIsClosed(const QString &receivedDate)
{
    // More than four characters after trimming counts as a date; the single space PostReceipt
    // writes for an open order trims to nothing.
    return receivedDate.trimmed().size() > 4;
}
