/*
 * Draws and checks document numbers, and gathers one document's line rows. DocumentNumberFromBox
 * either takes the typed number or keeps calling DrawCounterNumber, puts the user id in front and
 * asks the kind's inUse callback about each result. InvoiceNumberFromBox supplies that callback as
 * DocumentNumberInUse, read on the counter table's database. DrawCounterNumber turns database
 * errors from a draw into DbError with outcome NotStored, so that callers keep what was typed.
 * RowsOfNumber scans a line table from an index key and sorts the matches by a key field.
 */
#include "invoicing/Numbering.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "shell/common/Application.h"

#include <algorithm>

QString DrawCounterNumber(qvn::db::Table &counter)
{
    // The table is opened only when it is closed and is not closed again here, so later draws
    // reuse the open handle.
    if (!counter.isOpen())
        counter.open();
    QString number;
    try {
        // Only trimmed here; every caller in this file cuts the result to 10 characters before
        // using it.
        number = counter.drawCounter().trimmed();
    } catch (const qvn::db::DbError &e) {
        // Nothing was drawn from a counter without a number to go on from; what was typed is kept while the
        // counter is rebuilt.
        if (e.outcome() == qvn::db::DbError::Outcome::None &&
            (e.kind() == qvn::db::DbError::Kind::NotFound || e.kind() == qvn::db::DbError::Kind::BadValue))
            throw qvn::db::DbError(e.kind(), CounterUnusableText(counter.tableName()),
                                   qvn::db::DbError::Outcome::NotStored);
        // The draw is a commit of its own, before the document's posting: whatever became of it, nothing of the
        // document is stored, so what was typed is kept to be saved again.
        if (e.kind() != qvn::db::DbError::Kind::Connection || e.outcome() != qvn::db::DbError::Outcome::None)
            throw;
        // Only a Connection error with outcome None reaches this line. It is raised again with the
        // fixed lost-draw text and outcome NotStored, so the caller treats the document as unsaved
        // even though the counter may have moved on.
        throw qvn::db::DbError(qvn::db::DbError::Kind::Connection, QString::fromLatin1(kLostNumberDrawText),
                               qvn::db::DbError::Outcome::NotStored);
    }
    // Reached only after a draw that did not throw; on any error ProcessMessages is not called.
    ProcessMessages();
    return number;
}

QString CounterUnusableText(const QString &table)
{
    return QStringLiteral("The counter table %1 holds no number to count on from, so no new number could be drawn. "
                          "Nothing was stored. Choose Tools, Rebuild Data Files: it sets the counter from the highest "
                          "number in use. Then save again.")
        .arg(table);
}

// Uses a new Invs handle on index ino, so its own positioning is kept apart from any handle the
// caller holds.
bool DocumentNumberInUse(qvn::db::Database &db, const QString &ivNum)
{
    qvn::db::Table invs(&db, QStringLiteral("Invs"));
    invs.setIndexName(QStringLiteral("ino"));
    invs.open();
    invs.setKey();
    invs.fieldByName(QStringLiteral("IvNum")).setAsString(ivNum);
    if (!invs.gotoKey())
        return false;
    const qvn::db::Field number = invs.fieldByName(QStringLiteral("IvNum"));
    const qvn::db::Field tran = invs.fieldByName(QStringLiteral("IvTran"));
    // gotoKey lands on the first row of the number, and the loop walks on while IvNum still equals
    // it regardless of case. The first row whose IvTran is neither X nor T answers true: rows
    // A104/X then A104/I give true at the second row, and rows of only X and T give false.
    for (; !invs.eof() && number.asString().compare(ivNum, Qt::CaseInsensitive) == 0; invs.next()) {
        const QString t = tran.asString();
        if (t != QLatin1String("X") && t != QLatin1String("T"))
            return true;
    }
    return false;
}

// Delegates with the invoice message and caption.
NumberInUseError::NumberInUseError()
    : NumberInUseError(QString::fromLatin1(kDuplicateInvoiceNumberText),
                       QString::fromLatin1(kDuplicateInvoiceNumberCaption))
{
}

// The text becomes what(); the caption is kept apart for the message box.
NumberInUseError::NumberInUseError(const QString &text, const QString &caption)
    : std::runtime_error(text.toStdString()), m_caption(caption)
{
}

QString NumberInUseError::caption() const
{
    return m_caption;
}

namespace {

QString documentNumber(const QString &userId, const QString &number)
{
    // Prefix, then cut, then upper-case: userId "a" and number "1234567890" give "a1234567890",
    // cut to "a123456789", which becomes "A123456789".
    return (userId + number).left(10).toUpper();
}

} // namespace

InvoiceNumber InvoiceNumberFromBox(const QString &box, const QString &userId, qvn::db::Table &counter,
                                   const NumberDrawn &drawn)
{
    qvn::db::Database *db = counter.database();
    // Fails before anything is drawn, because the in-use check has to read Invs on this same
    // database.
    if (!db)
        throw qvn::db::DbError(qvn::db::DbError::Kind::State, QStringLiteral("The counter table has no database."));
    return DocumentNumberFromBox(box, userId, counter,
                                 {[db](const QString &ivNum) { return DocumentNumberInUse(*db, ivNum); },
                                  [] { return NumberInUseError(); }, QStringLiteral("invoice")},
                                 drawn);
}

InvoiceNumber DocumentNumberFromBox(const QString &box, const QString &userId, qvn::db::Table &counter,
                                    const DocumentNumbering &kind, const NumberDrawn &told)
{
    // The "UTO" test is case-sensitive, so a box holding "auto" is taken as a typed number.
    const bool draw = box.trimmed().isEmpty() || box.contains(QLatin1String("UTO"));
    if (!draw) {
        const QString typed = box.trimmed().left(10);
        const QString ivNum = documentNumber(userId, typed);
        if (kind.inUse(ivNum))
            throw kind.refusal();
        // The box text is returned as it was, untrimmed, and drawn stays false.
        return {box, ivNum};
    }
    // Each pass draws a fresh number, so a candidate found in use is used up and the next pass
    // moves on. told hears every candidate and then an empty string if it is rejected, so the last
    // non-empty number a listener heard is the one returned.
    for (int i = 0; i < kMaxNumberDraws; ++i) {
        const QString drawn = DrawCounterNumber(counter).left(10);
        const QString ivNum = documentNumber(userId, drawn);
        if (told)
            told(ivNum);
        if (!kind.inUse(ivNum))
            return {drawn, ivNum, true};
        // A number a document holds already is passed over, not skipped.
        if (told)
            told(QString());
    }
    // Reached after kMaxNumberDraws candidates are all in use; the message names the count and the
    // kind's documents, for example "100" and "invoice".
    throw qvn::db::DbError(qvn::db::DbError::Kind::BadValue,
                           QStringLiteral("The next %1 %2 numbers are all on file already. Set the next %2 "
                                          "number in the Global Setup Options above the numbers in use.")
                               .arg(kMaxNumberDraws)
                               .arg(kind.documents),
                           counter.tableName());
}

QString DetailLineKey(const QString &ivNum, int line)
{
    // The line number is zero-padded to at least two digits: 7 gives "07", while 123 gives "123".
    return ivNum + QStringLiteral("%1").arg(line, 2, 10, QLatin1Char('0'));
}

std::vector<DocumentLine> DocumentLinesOf(qvn::db::Table &lines, const QString &ivNum)
{
    return RowsOfNumber(lines, QStringLiteral("DtlInvNo"), QStringLiteral("DtlInvNum"), QStringLiteral("Dtllineno"),
                        ivNum);
}

std::vector<DocumentLine> RowsOfNumber(qvn::db::Table &lines, const QString &index, const QString &numberField,
                                       const QString &keyField, const QString &number)
{
    // The table is left on this index when the function returns.
    lines.setIndexName(index);
    lines.setKey();
    lines.fieldByName(numberField).setAsString(number);
    std::vector<DocumentLine> out;
    if (!lines.gotoKey())
        return out;
    const qvn::db::Field numberOf = lines.fieldByName(numberField);
    const qvn::db::Field key = lines.fieldByName(keyField);
    // Collects rows from the key onward while the trimmed number field equals the number
    // regardless of case; the first row of any other number ends the scan.
    for (; !lines.eof() && numberOf.asString().trimmed().compare(number, Qt::CaseInsensitive) == 0; lines.next())
        out.push_back({lines.bookmark(), key.asString().toUpper(), *lines.currentRecord()});
    // A stable sort on the upper-cased key, so rows with equal keys keep their index order; each
    // entry keeps a bookmark and a copy of its row.
    std::stable_sort(out.begin(), out.end(),
                     [](const DocumentLine &a, const DocumentLine &b) { return a.key < b.key; });
    return out;
}
