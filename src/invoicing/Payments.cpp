/*
 * The payment wizard's rules without its window. ReadOpenItems builds the open items from Invs by
 * the customer index. AmountFaultOf underlies both the paid box's refusal and the value taken from
 * the box, and PostAllowed compares the paid list's total with that value to the cent. A partial
 * payment splits an item into a paid P line and what remains, and a deposit is a DEPOSIT item
 * dated from the payment date box.
 */
#include "invoicing/Payments.h"

#include "invoicing/LineArithmetic.h"
#include "invoicing/TableFields.h"
#include "platform/core/Conversion.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "shell/common/Helpers.h"

using qvn::Decimal;
using qvn::ui::MsgType;

namespace {

// The width of the number column, the length of the longest IvNum.
constexpr int kNumberColumn = 10;
constexpr int kAmountColumn = 12;

using invoicing_fields::get;

Notice notNumeric()
{
    return {QStringLiteral("The payment amount must be a numeric value."), QStringLiteral("Invalid Payment Amount"),
            MsgType::Warning};
}

} // namespace

QString PaymentItemText(const PaymentItem &item)
{
    // The number is padded to 10 and then followed by a blank, the date, a blank, and the amount
    // right-aligned in 12; a partial line has "P" added directly after the amount.
    return PadRight(item.number, QLatin1Char(' '), kNumberColumn) + QLatin1Char(' ') + item.date + QLatin1Char(' ') +
           PadLeft(ShownAmount(item.amount), kAmountColumn) + (item.partial ? QStringLiteral("P") : QString());
}

CustomerOpenItems ReadOpenItems(qvn::db::Database &db, const QString &custNo, const QString &dateOrder)
{
    CustomerOpenItems open;
    const QString key = custNo.trimmed();
    qvn::db::Table invs(&db, QStringLiteral("Invs"));
    invs.setIndexName(QStringLiteral("custn"));
    invs.open();
    invs.setKey();
    invs.fieldByName(QStringLiteral("IvCustNo")).setAsString(key);
    if (!invs.gotoKey())
        return open;
    // Scans by index custn from the customer's first row while IvCustNo equals the trimmed key
    // regardless of case.
    for (; !invs.eof() && get(invs, "IvCustNo").compare(key, Qt::CaseInsensitive) == 0; invs.next()) {
        const QString tran = get(invs, "IvTran");
        if (get(invs, "IvPostFlg") == QLatin1String("P") || tran == QLatin1String("Q") || tran == QLatin1String("R"))
            continue;
        const Decimal balance = FieldAmount(get(invs, "IvBalDue"));
        // Added before the zero-balance test, so the account balance also counts open rows that
        // are not listed.
        open.balance += balance;
        const bool partlyPaid = tran == QLatin1String("Z");
        // A Z row is listed even at 0.00; any other row is listed only when its stored balance is
        // not 0.00.
        if (!partlyPaid && StoredAmount(balance) == QLatin1String("0.00"))
            continue;
        // Only the last two characters of the year are shown.
        const QString mm = get(invs, "IvMM"), dd = get(invs, "IvDD"), yy = get(invs, "IvYY").right(2);
        PaymentItem item;
        item.number = get(invs, "IvNum").trimmed();
        item.date = dateOrder == QLatin1String("M") ? mm + QLatin1Char('/') + dd + QLatin1Char('/') + yy
                                                    : dd + QLatin1Char('/') + mm + QLatin1Char('/') + yy;
        item.amount = balance;
        item.partial = partlyPaid;
        // Kept so that PostPayment can refuse the row if its balance has changed since it was
        // read.
        item.listedBalance = balance;
        open.items << item;
    }
    return open;
}

AmountFault AmountFaultOf(const QString &text)
{
    const QString typed = text.trimmed();
    // A blank box or a lone "." still being typed is no fault; PaidBoxAmount reads both as zero.
    if (typed.isEmpty() || typed == QLatin1String("."))
        return AmountFault::None;
    if (typed.contains(QLatin1Char('-')))
        return AmountFault::Negative;
    // A comma is refused even when PaidAmountOf would accept the text.
    if (typed.contains(QLatin1Char(',')) || !PaidAmountOf(typed))
        return AmountFault::NotNumeric;
    return AmountFault::None;
}

std::optional<Notice> PaidAmountRefusal(const QString &text)
{
    switch (AmountFaultOf(text)) {
    case AmountFault::None: return std::nullopt;
    case AmountFault::Negative:
        return Notice{QStringLiteral("You should not enter a negative number in the payment box. Create a credit "
                                     "invoice if you are trying to give the customer credit."),
                      QStringLiteral("Paid Amount"), MsgType::Warning};
    case AmountFault::NotNumeric: return notNumeric();
    }
    return std::nullopt;
}

Decimal PaidBoxAmount(const QString &text)
{
    if (AmountFaultOf(text) != AmountFault::None)
        return Decimal();
    // A lone "." is passed on as an empty string, and anything PaidAmountOf rejects becomes zero.
    return PaidAmountOf(text.trimmed() == QLatin1String(".") ? QString() : text).value_or(Decimal());
}

std::optional<Notice> PartialAmountRefusal(const QString &text, const Decimal &amountDue, bool depositMode)
{
    const Notice notAboveZero{QStringLiteral("The payment amount must be greater than zero."),
                              QStringLiteral("Payment Amount"), MsgType::Warning};
    const std::optional<Decimal> amount = PaidAmountOf(text);
    if (!amount) {
        // A number that is not above zero gets the box's own message; anything else is no amount it takes.
        const std::optional<Decimal> number = Decimal::parse(text);
        // The fallback parse picks the message: "-5" gives the not-above-zero notice, while "abc"
        // gives the not-numeric one.
        return number && number->sign() <= 0 ? notAboveZero : notNumeric();
    }
    if (*amount <= Decimal())
        return notAboveZero;
    // Outside deposit mode an amount equal to the amount due is refused: due 60 and entered 60
    // give the partial payment notice.
    if (!depositMode && *amount >= amountDue)
        return Notice{QStringLiteral("The partial payment amount must be less than amount due."),
                      QStringLiteral("Partial Payment Amount"), MsgType::Warning};
    return std::nullopt;
}

Decimal PostedTotal(const QList<PaymentItem> &paid)
{
    Decimal total;
    for (const PaymentItem &item : paid)
        total += item.amount;
    return total;
}

bool PostAllowed(const QList<PaymentItem> &paid, const QString &paidBox)
{
    // Totals are compared as stored text, so they match only to the cent.
    return !paid.isEmpty() && AmountFaultOf(paidBox) == AmountFault::None &&
           StoredAmount(PostedTotal(paid)) == StoredAmount(PaidBoxAmount(paidBox));
}

bool PaysWholeBalance(const Decimal &paidAmount, const Decimal &balance)
{
    return StoredAmount(paidAmount) == StoredAmount(balance);
}

bool PartlyPayable(const PaymentItem &item)
{
    return item.amount > Decimal() && !item.isDeposit();
}

PartialSplit SplitPartialPayment(const PaymentItem &item, const Decimal &entered)
{
    PartialSplit split{item, item};
    split.paid.amount = entered;
    split.paid.partial = true;
    // The rest keeps the item's other fields: an amount of 100 with 40 entered leaves 60, not
    // flagged partial.
    split.rest.amount = item.amount - entered;
    split.rest.partial = false;
    return split;
}

PaymentItem DepositItem(const QString &paymentDate, const Decimal &amount)
{
    PaymentItem item;
    item.number = QString::fromLatin1(kDepositItem);
    // Takes characters 0 to 5 and 8 to 9 of the payment date box, which drops the century of a
    // four-digit year.
    item.date = paymentDate.left(6) + paymentDate.mid(8, 2);
    item.amount = amount;
    return item;
}
