#pragma once
// The rules of the payment wizard apart from its window: a customer's open items, the item lines of its two
// lists, the amounts it takes, partial payments and deposits, and when a posting may start.
//
// Every entry of the wizard's lists carries its item as data (PaymentItem); its text only shows it. The number
// column is as wide as the longest `IvNum` (10), so that nothing read from an entry depends on where its text
// puts the amount or the partial flag.

#include "invoicing/Notice.h"
#include "platform/core/Decimal.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace qvn::db {
class Database;
}

inline constexpr char kDepositItem[] = "DEPOSIT";

struct PaymentItem {
    QString number;      // `IvNum`, trimmed, or "DEPOSIT"
    QString date;        // 8 characters: "mm/dd/yy" under date order "M", "dd/mm/yy" otherwise
    qvn::Decimal amount; // an open item: its balance due; a line of the paid list: what it pays
    bool partial = false;
    // The balance of the item's row when the wizard read it: the posting pays the row only while it still owes
    // exactly that.
    qvn::Decimal listedBalance;

    bool isDeposit() const { return number == QLatin1String(kDepositItem); }
    friend bool operator==(const PaymentItem &, const PaymentItem &) = default;
};
Q_DECLARE_METATYPE(PaymentItem)

// The entry's text: the number padded to 10, the date, the amount (",0.00") right-aligned in 12, and "P" on a
// partial payment, separated by blanks.
QString PaymentItemText(const PaymentItem &item);

struct CustomerOpenItems {
    QList<PaymentItem> items;
    qvn::Decimal balance; // the account balance: every open row's balance, listed or not
};

// The customer's open rows of `Invs`: paid rows ("P"), quotes and repeat masters are passed over; a row of type
// Z is always listed and flagged partial, any other only when its balance is not zero. A balance that is no number
// raises qvn::ConversionError.
CustomerOpenItems ReadOpenItems(qvn::db::Database &db, const QString &custNo, const QString &dateOrder);

inline constexpr char kNoBalanceText[] = "This customer does not have a balance due. You can only record deposits on "
                                         "account or clear offsetting invoices and credits.";

// What is wrong with an amount typed into a box that takes a number of at most two decimals, neither negative nor
// with thousands separators (the paid amount, the flat fee). A blank box, and a lone "." that is still being
// typed, are no fault.
enum class AmountFault { None, Negative, NotNumeric };
AmountFault AmountFaultOf(const QString &text);

// The paid amount box's refusal, or nullopt.
std::optional<Notice> PaidAmountRefusal(const QString &text);
// What the paid amount box holds: 0 for a blank box and for one that is refused.
qvn::Decimal PaidBoxAmount(const QString &text);

// The amount of the partial payment or deposit dialog (commas allowed): above zero, and for a partial payment
// below what the item owes. The refusal, or nullopt.
std::optional<Notice> PartialAmountRefusal(const QString &text, const qvn::Decimal &amountDue, bool depositMode);

// The sum of the paid list.
qvn::Decimal PostedTotal(const QList<PaymentItem> &paid);
// Post is enabled while the paid list is not empty and adds up, to the cent, to what the paid amount box holds;
// never while the box holds an amount it refuses, which matches no list.
bool PostAllowed(const QList<PaymentItem> &paid, const QString &paidBox);
// Whether typing the paid amount moves every open item at once: it equals the account balance to the cent.
bool PaysWholeBalance(const qvn::Decimal &paidAmount, const qvn::Decimal &balance);
// Whether an open item may be paid partly: it owes something and is not a deposit line.
bool PartlyPayable(const PaymentItem &item);

// A partial payment of entered on item: the line of the paid list ("P") and what is left of the item (not "P").
struct PartialSplit {
    PaymentItem paid;
    PaymentItem rest;
};
PartialSplit SplitPartialPayment(const PaymentItem &item, const qvn::Decimal &entered);

// A deposit on account of amount, dated by the payment date box (its first six characters and its characters 9
// and 10: 01/15/2024 gives 01/15/24).
PaymentItem DepositItem(const QString &paymentDate, const qvn::Decimal &amount);
