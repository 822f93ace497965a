/*
 * Serves the receiving wizard: LoadReceiving walks an order's rows into grid lines with
 * received-to-date and balance, CheckReceiptEntry and DuplicateReceiverRefusal vet what was typed,
 * and PostReceipt books it. PostReceipt locks the header, compares the rows with what the wizard
 * loaded, draws a receiver number if asked, then in one transaction compares again, moves stock,
 * writes each receipt into the "P" line or as a new "L" row, and sets or clears the order's
 * received date. StillAsLoaded and ReceiptChangedError carry the refusal when another workstation
 * received the order first.
 */
#include "purchasing/Receiving.h"

#include "invoicing/InvoicePosting.h"
#include "invoicing/Numbering.h"
#include "invoicing/TableFields.h"
#include "platform/core/Conversion.h"
#include "platform/core/DateFormat.h"
#include "platform/db/DbError.h"
#include "platform/db/Posting.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "shell/common/Helpers.h"

#include <algorithm>

using invoicing_fields::get;
using invoicing_fields::put;
using qvn::Decimal;
using qvn::db::Table;
using qvn::ui::MsgType;

namespace {

// A quantity as the wizard reads it: text that is no number counts as 0.
Decimal quantityOf(const QString &text)
{
    return Decimal::parse(text).value_or(Decimal());
}

qvn::ShortDatePattern displayPattern(const QString &dateOrder)
{
    // Only "M" reads month first; every other date order, blank included, reads day first.
    return dateOrder == QLatin1String("M") ? qvn::ShortDatePattern::MonthFirst : qvn::ShortDatePattern::DayFirst;
}

QString receiverOf(const QString &userId, const QString &number)
{
    // The user id letter goes in front and the whole is upper-cased, e.g. "u" and " 12 " give
    // "U12"; no width is enforced here.
    return (userId + number.trimmed()).toUpper();
}

ReceiptRefusal refusal(const char *text, const char *caption, MsgType type, ReceiptFocus focus)
{
    ReceiptRefusal r;
    r.notice = {QString::fromUtf8(text), QString::fromUtf8(caption), type};
    r.focus = focus;
    return r;
}

} // namespace

QString ReceivingKey(const QString &box)
{
    return box.trimmed().toUpper().left(10);
}

ReceivingList LoadReceiving(Table &lines, const QString &poBox, bool openOnly)
{
    ReceivingList list;
    list.poKey = ReceivingKey(poBox);
    // Seeks the nearest row to the key (order number, ".", "L") on index "reccontrol", then reads
    // forward only while `DtlPONum`, trimmed and upper-cased, is still this order.
    lines.setIndexName(QStringLiteral("reccontrol"));
    lines.setKey();
    lines.fieldByName(QStringLiteral("DtlPONum")).setAsString(list.poKey);
    lines.fieldByName(QStringLiteral("DtlPCode")).setAsString(QStringLiteral("."));
    lines.fieldByName(QStringLiteral("DtlType")).setAsString(QStringLiteral("L"));
    lines.gotoNearest();
    // toDate sums what every row read since the last reset received, so receipt rows read before a
    // "P" line count toward that line; balance keeps the last value worked out.
    Decimal toDate, balance;
    for (; !lines.eof() && get(lines, "DtlPONum").trimmed().toUpper() == list.poKey; lines.next()) {
        const QString type = get(lines, "DtlType");
        const QString ordered = get(lines, "DtlQuan").trimmed();
        const Decimal received = quantityOf(get(lines, "DtlRecQuan"));
        // These totals cover every row read, listed or not, and feed open() and ReceivingStateOf.
        list.received += received;
        toDate += received;
        if (!ordered.isEmpty()) {
            if (type != QLatin1String("L"))
                list.ordered += quantityOf(ordered);
            // With an "L" row of 3 received read before a "P" line ordering 10 with 2 received,
            // toDate is 5 and the balance 5.
            balance = quantityOf(ordered) - toDate;
        }
        if (!openOnly || !balance.isZero()) {
            // "L" rows and rows without an ordered quantity add to toDate but are never listed.
            if (type == QLatin1String("L") || ordered.isEmpty())
                continue;
            ReceivingRow row;
            row.description = get(lines, "DtlDesc2").trimmed();
            row.code = get(lines, "DtlPCode").trimmed();
            row.unitCost = get(lines, "DtlUnitPr").trimmed();
            row.ordered = ordered;
            row.type = type;
            row.toDate = toDate.toShortest();
            row.balance = balance.toShortest();
            list.rows.push_back(row);
            // Reset after each listed line so the next line starts its own tally.
            toDate = Decimal();
        } else if (type == QLatin1String("P")) {
            toDate = Decimal();
        }
    }
    return list;
}

QString ReceivingBalance(const QString &ordered, const QString &toDate, const QString &inToday)
{
    // E.g. ordered "10", to date "4" and in today "x" give "6".
    return (quantityOf(ordered) - quantityOf(toDate) - quantityOf(inToday)).toShortest();
}

QString ReceivingOutstanding(const QString &ordered, const QString &toDate)
{
    return (quantityOf(ordered) - quantityOf(toDate)).toShortest();
}

ReceivingLoadState ReceivingStateOf(const ReceivingList &list, bool openOnly)
{
    // Nothing listed and nothing ordered means no such order; nothing listed but something ordered
    // means every line was left out as balanced.
    if (list.rows.empty())
        return list.ordered.isZero() ? ReceivingLoadState::NotFound : ReceivingLoadState::NoOpenItems;
    // With openOnly the list is always Open; otherwise it is Closed only when everything ordered
    // was received, e.g. ordered 10 and received 10.
    return !list.open().isZero() || openOnly ? ReceivingLoadState::Open : ReceivingLoadState::Closed;
}

// ---- checks ---------------------------------------------------------------------------------------------------

std::optional<ReceiptRefusal> CheckReceiptEntry(ReceiptEntry &entry, const QString &userId)
{
    // Checks run in this order and the first that fails is returned; cells the grid loop already
    // reached keep any "0" written into them.
    if (entry.rows.empty())
        return refusal("You need to select a PO to receive.", kReceivingCaption, MsgType::Information,
                       ReceiptFocus::PONum);
    if (entry.poBox.trimmed().isEmpty())
        return refusal("You need to enter a PO number.", "PO Number", MsgType::Information, ReceiptFocus::PONum);
    if (entry.receiverBox.trimmed().isEmpty()) {
        ReceiptRefusal r = refusal("You need to enter a receiver number. Leave the '*AUTO*' default text as that "
                                   "will automatically assign a unique number.",
                                   "Receiver Number", MsgType::Information, ReceiptFocus::RNum);
        r.resetRNum = true;
        return r;
    }
    // The receiver number is stored behind the user id letter in a field of ten characters: one that would be cut
    // there could no longer be told from another.
    if (entry.receiverBox.trimmed() != QLatin1String(kAutoReceiver) &&
        receiverOf(userId, entry.receiverBox).size() > kReceiverNumberWidth) {
        // "*AUTO*" skips this test because a drawn number is measured inside PostReceipt; user "U"
        // with "1234567890" makes eleven characters, and the notice allows nine.
        ReceiptRefusal r;
        r.notice = {QStringLiteral("The receiver number %1 does not fit: with your user letter in front a receiver "
                                   "number holds at most %2 characters. Enter a shorter number or leave it *AUTO*")
                        .arg(entry.receiverBox.trimmed())
                        .arg(kReceiverNumberWidth - userId.size()),
                    QStringLiteral("Receiver Number"), MsgType::Information};
        r.focus = ReceiptFocus::RNum;
        return r;
    }
    // Besides IsValidDate, the trimmed text needs at least ten characters, so a shorter form is
    // refused even when it parses.
    if (!IsValidDate(entry.receiverDate) || entry.receiverDate.trimmed().size() < 10) {
        ReceiptRefusal r = refusal("Your Receiving Date is not a valid date. I will insert todays date, which you can "
                                   "then change.",
                                   "Invoice Date", MsgType::Warning, ReceiptFocus::RDate);
        r.resetRDate = true;
        return r;
    }
    Decimal sum;
    for (int i = 0; i < int(entry.rows.size()); ++i) {
        ReceivingRow &row = entry.rows[std::size_t(i)];
        // Written back into the caller's entry, so a blank cell shows "0" afterwards.
        if (row.inToday.trimmed().isEmpty())
            row.inToday = QStringLiteral("0");
        if (!IsValidNumber(row.inToday)) {
            ReceiptRefusal r = refusal("You have an invalid value in your IN TODAY column. I will reset that value to "
                                       "zero. Try it again.",
                                       "Received Amount Error", MsgType::Information, ReceiptFocus::Grid);
            r.row = i;
            r.zeroInToday = true;
            return r;
        }
        // Uses the row's own balance text as the grid last worked it out; a negative one means
        // more is in today than outstanding, and a blank one is not tested.
        if (!row.balance.trimmed().isEmpty() && quantityOf(row.balance).isNegative()) {
            ReceiptRefusal r;
            r.notice = {QStringLiteral("You are trying to receive more items than ordered. A change to the PO would be "
                                       "needed to do that."),
                        QStringLiteral("Product: ") + row.description, MsgType::Confirmation};
            r.focus = ReceiptFocus::Grid;
            r.row = i;
            return r;
        }
        sum += quantityOf(row.inToday);
    }
    // Only the total is tested: one row with something in today is enough.
    if (sum.isZero())
        return refusal("You have not entered an amount for any items in the \"In Today\" column. You have nothing to "
                       "receive.",
                       "Received Items", MsgType::Information, ReceiptFocus::Grid);
    return std::nullopt;
}

bool ReceiverNumberInUse(Table &lines, const QString &receiverNumber)
{
    lines.setIndexName(QStringLiteral("recnumber"));
    lines.setKey();
    lines.fieldByName(QStringLiteral("DtlRecNum")).setAsString(receiverNumber);
    // gotoNearest may land on another number or past the end, so the row found is compared trimmed
    // and without regard to case.
    lines.gotoNearest();
    return !lines.eof() && get(lines, "DtlRecNum").trimmed().toUpper() == receiverNumber.trimmed().toUpper();
}

std::optional<ReceiptRefusal> DuplicateReceiverRefusal(Table &lines, const ReceiptEntry &entry, const QString &userId)
{
    // "*AUTO*" is never reported here; a typed number is looked up with the user id letter in
    // front.
    if (entry.receiverBox.trimmed() == QLatin1String(kAutoReceiver) ||
        !ReceiverNumberInUse(lines, receiverOf(userId, entry.receiverBox)))
        return std::nullopt;
    ReceiptRefusal r = refusal("The receiver number you entered already exists. Enter a different number or leave it "
                               "*AUTO*",
                               "Duplicate Receiver Number", MsgType::Information, ReceiptFocus::RNum);
    r.resetRNum = true;
    return r;
}

bool ReceiverDateAfterToday(const QString &receiverDate, const QString &dateOrder, const QDate &today)
{
    // Text that is no date parses to an invalid QDate and gives false.
    const QDate date = qvn::parseShortDate(receiverDate.trimmed(), displayPattern(dateOrder));
    return date.isValid() && date > today;
}

QString DrawReceiverNumber(Table &counter)
{
    // True when the table was closed on entry; only then is it closed again, so a table the caller
    // holds open stays open.
    const bool opened = !counter.isOpen();
    const QString number = DrawCounterNumber(counter);
    if (opened)
        counter.close();
    return number;
}

// ---- posting --------------------------------------------------------------------------------------------------

namespace {

// Goes to the order's header; false when there is none.
bool findHeader(Table &orders, const QString &poKey)
{
    orders.setIndexName(QStringLiteral("ponum"));
    orders.setKey();
    orders.fieldByName(QStringLiteral("IvNum")).setAsString(poKey);
    // The key search alone is not taken as a match: the record's IvNum, trimmed and upper-cased,
    // must equal poKey exactly.
    return orders.gotoKey() && get(orders, "IvNum").trimmed().toUpper() == poKey;
}

// Goes to the order's "P" line of the product; false when there is none.
bool findLine(Table &lines, const QString &poKey, const QString &code)
{
    lines.setIndexName(QStringLiteral("reccontrol"));
    lines.setKey();
    lines.fieldByName(QStringLiteral("DtlPONum")).setAsString(poKey);
    lines.fieldByName(QStringLiteral("DtlPCode")).setAsString(code);
    lines.fieldByName(QStringLiteral("DtlType")).setAsString(QStringLiteral("P"));
    lines.gotoNearest();
    // The nearest row may belong to another order or product, or be an "L" row, so all three
    // fields are compared.
    return !lines.eof() && get(lines, "DtlPONum").trimmed().toUpper() == poKey &&
           get(lines, "DtlPCode").trimmed().toUpper() == code.toUpper() && get(lines, "DtlType") == QLatin1String("P");
}

void writeReceipt(Table &lines, const QString &sortDate, const Decimal &quantity, const QString &receiver)
{
    // Writes to the current record only; the caller puts it in edit or append state first and
    // posts it afterwards.
    put(lines, "DtlRecDate", sortDate);
    put(lines, "DtlRecQuan", quantity.toShortest());
    put(lines, "DtlRecd", QStringLiteral("Y"));
    put(lines, "DtlRecNum", receiver);
}

} // namespace

ReceiptResult PostReceipt(const ReceiptTables &tables, const ReceiptPosting &posting)
{
    Table &orders = *tables.orders;
    Table &lines = *tables.lines;
    Table &products = *tables.products;
    // Parsed before any table is touched; the display pattern is also set as the short date
    // format, ahead of the validity test.
    const QDate date = qvn::parseShortDate(posting.receiverDate.trimmed(), displayPattern(posting.dateOrder));
    qvn::setShortDateFormat(displayPattern(posting.dateOrder));
    if (!date.isValid())
        throw qvn::ConversionError(QStringLiteral("'%1' is not a valid date").arg(posting.receiverDate.trimmed()));
    const QString sortDate = qvn::formatShortDate(date, qvn::ShortDatePattern::YearFirst);

    // The total of In Today over all rows, used at the end to decide whether the order closes.
    Decimal sum;
    for (const ReceivingRow &row : posting.rows)
        sum += quantityOf(row.inToday);

    ReceiptResult result;
    result.receiverNumber = posting.receiverNumber.trimmed();
    // Only a receiver number that is exactly "*AUTO*" after trimming is drawn; without a counter
    // table that fails before the posting starts.
    const bool draw = result.receiverNumber == QLatin1String(kAutoReceiver);
    if (draw && !tables.counter)
        throw qvn::db::DbError(qvn::db::DbError::Kind::State,
                               QStringLiteral("No receiver counter table to draw the receiver number from."));
    // The posting runs on the database of the lines table; a drawn number is registered with it
    // through steps.drawnNumber.
    qvn::db::Posting steps(qvn::db::DatabaseOf(lines));
    steps.run([&] {
        // Held for the whole run, so products and orders stay open through both the checks and the
        // transaction.
        const OpenForPosting open(products);
        const OpenForPosting openOrders(orders);
        if (!lines.isOpen())
            lines.open();
        // What refuses the receipt is looked at before a receiver number is drawn, so that a refused receipt uses up
        // no number: first the lock, as a header another workstation is booking refuses this receipt, then what was
        // received since the wizard loaded the order.
        result.headerFound = findHeader(orders, posting.poKey);
        // edit() takes the header's lock; an order without a header is still booked, but its
        // received date is left alone.
        if (result.headerFound)
            orders.edit();
        // Stays empty unless a number was drawn, so a refusal names a skipped number only when one
        // was used up.
        QString drawn; // the receiver number drawn for this receipt, as its rows would hold it
        QString receiver;
        try {
            if (!StillAsLoaded(LoadReceiving(lines, posting.poKey, false), posting.rows))
                throw ReceiptChangedError(posting.poKey);
            if (draw) {
                result.receiverNumber = DrawReceiverNumber(*tables.counter);
                drawn = receiverOf(posting.userId, result.receiverNumber);
                steps.drawnNumber(drawn);
            }
            receiver = receiverOf(posting.userId, result.receiverNumber);
            // A drawn number is measured too, so a counter grown past the width refuses the
            // receipt after the draw.
            if (receiver.size() > kReceiverNumberWidth)
                throw qvn::ConversionError(
                    QStringLiteral("The receiver number %1 is longer than the %2 characters of a receiver number. "
                                   "Nothing was received.")
                        .arg(receiver)
                        .arg(kReceiverNumberWidth) +
                    (drawn.isEmpty() ? QString() : QLatin1Char(' ') + qvn::db::Posting::skippedNumberText(drawn)));
        } catch (...) {
            // Any refusal before the transaction takes the header out of edit state before passing
            // the error on.
            qvn::db::CancelEdits({&orders});
            throw;
        }
        qvn::db::InTransaction({&lines, &orders, &products}, [&] {
            // Read again inside the transaction, which waits for any receipt of the order still being stored: one
            // booked after the look above refuses this receipt before anything is written.
            if (!StillAsLoaded(LoadReceiving(lines, posting.poKey, false), posting.rows))
                throw ReceiptChangedError(posting.poKey, drawn);
            // codes[i] stays paired with posting.rows[i]; each code is trimmed and cut to twenty
            // characters.
            QStringList codes;
            for (const ReceivingRow &row : posting.rows)
                codes.append(row.code.trimmed().left(20));
            ReadProductsAhead(products, codes);
            // Looked up before any stock moves: a stock move makes the session read the products table again.
            std::vector<bool> onFile;
            onFile.reserve(codes.size());
            for (const QString &code : std::as_const(codes))
                onFile.push_back(ProductOnFile(products, code));
            for (std::size_t i = 0; i < posting.rows.size(); ++i) {
                const ReceivingRow &row = posting.rows[i];
                const QString code = codes[qsizetype(i)];
                // Commas are stripped and only the first ten characters read, e.g. "1,250" books
                // 1250.
                const Decimal quantity = quantityOf(StripCommas(row.inToday).trimmed().left(10));
                // A row with no code or nothing in today leaves stock and lines untouched.
                if (code.isEmpty() || quantity.isZero())
                    continue;
                if (!onFile[i]) {
                    result.missingProduct = true;
                    continue;
                }
                // Stock moves before the line is sought; when no "P" line of the code is found,
                // the stock stays moved but no receipt is written.
                MoveStock(products, code, quantity);
                if (!findLine(lines, posting.poKey, code))
                    continue;
                const QString vendNo = get(lines, "DtlVendNo").trimmed();
                const QString shortName = get(lines, "DTLSName").trimmed();
                // The first receipt of a line goes into the "P" line's own fields; each later one
                // becomes a new "L" row copying the order, code, description, vendor and short
                // name.
                if (quantityOf(get(lines, "DtlRecQuan")).isZero()) {
                    lines.edit();
                    writeReceipt(lines, sortDate, quantity, receiver);
                    lines.post();
                    continue;
                }
                lines.append();
                put(lines, "DtlPONum", posting.poKey);
                put(lines, "DtlPCode", code);
                put(lines, "DtlDesc2", row.description.trimmed());
                put(lines, "DtlVendNo", vendNo);
                put(lines, "DTLSName", shortName);
                // A single space, which LoadReceiving trims to no ordered quantity, so the row
                // adds only to the received tally.
                put(lines, "DtlQuan", QStringLiteral(" "));
                put(lines, "DtlType", QStringLiteral("L"));
                writeReceipt(lines, sortDate, quantity, receiver);
                lines.post();
            }
            if (result.headerFound) {
                // Closed only when the load's open amount less today's total is zero: open 10 with
                // 4 and 6 in today stores the receiver date; otherwise the blank written reads as
                // open to POIsClosed.
                result.closed = (quantityOf(StripCommas(posting.openAmt)) - sum).isZero();
                put(orders, "PORecDt", result.closed ? sortDate : QStringLiteral(" "));
                orders.post();
            }
        });
    });
    return result;
}

bool StillAsLoaded(const ReceivingList &now, const std::vector<ReceivingRow> &loaded)
{
    for (const ReceivingRow &row : loaded) {
        if (quantityOf(StripCommas(row.inToday).trimmed()).isZero())
            continue;
        // A row matches on code without regard to case, on type and on to-date: loaded with 4
        // received and now at 6 after another workstation's receipt, it fails.
        const bool same = std::any_of(now.rows.begin(), now.rows.end(), [&](const ReceivingRow &r) {
            return r.code.compare(row.code.trimmed(), Qt::CaseInsensitive) == 0 && r.type == row.type &&
                   quantityOf(r.toDate) == quantityOf(row.toDate);
        });
        if (!same)
            return false;
    }
    return true;
}

QString ReceiptChangedText(const QString &poKey, const QString &skipped)
{
    QString text = QStringLiteral("PO %1 was received on another workstation after it was loaded here. Nothing was "
                                  "received: the PO is loaded again with what is still outstanding.")
                       .arg(poKey);
    if (!skipped.isEmpty())
        text += QLatin1Char(' ') + qvn::db::Posting::skippedNumberText(skipped);
    return text;
}

// The message is built once into what(); the order key is kept for poKey().
ReceiptChangedError::ReceiptChangedError(const QString &poKey, const QString &skipped)
    : std::runtime_error(ReceiptChangedText(poKey, skipped).toStdString()), m_poKey(poKey)
{
}

QString ReceivingMissingProductText(const QString &poKey)
{
    return QStringLiteral("NOTICE: One or more products were NOT received into stock on PO ") + poKey +
           QStringLiteral(" because there was no matching product code found in the Product Manager.");
}

QString ReceivingPostedText(const QString &poKey)
{
    return QStringLiteral("PO ") + poKey + QStringLiteral(" received. Enter another PO number or close window...");
}
