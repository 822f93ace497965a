#pragma once
// The payment posting: the paid list of the payment wizard turned into rows of `Invs`, in one transaction. Paid
// invoices are marked posted, partly paid ones lowered (type Z) with a partial-payment row (X) for each payment,
// deposits on account stored as open rows of type D, and an applied deposit offset by a row of type T.
//
// The open items were read when the customer was picked; another workstation may have paid or changed them
// since. Inside the transaction each item's row is read again: only the row of that number that belongs to the
// wizard's customer is paid, and only while it is still open and owes what it owed when it was listed. Otherwise
// the whole posting is rolled back with PaymentItemError, which names the item: nothing is paid twice, no other
// customer's document is touched, and no payment row is left without its document.

#include "invoicing/InvoicePosting.h"
#include "invoicing/Notice.h"
#include "invoicing/Payments.h"

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace qvn::db {
class Database;
}

struct PaymentPosting {
    QList<PaymentItem> lines; // the paid list, top to bottom
    QString paymentDate;      // PmtDate, in the display order of the date order
    QString note;             // PNotes: the note and statement note of the rows ("Payment" when blank)
    QString custNo;           // PCustNum
    QString shortName;        // Sname
};

// An invalid payment date (the date order's display order): the refusal; the box then shows today.
std::optional<Notice> PaymentDateRefusal(const QString &paymentDate);

// An item of the paid list whose row is no longer as it was listed.
class PaymentItemError : public std::runtime_error {
public:
    explicit PaymentItemError(const QString &text);
    Notice notice() const;

private:
    QString m_text;
};

// Posts the paid list. A deposit number is "DP", the record count of `Invs` plus one and a random number from 1
// to 98, drawn again while a row of `Invs` holds it. Any failure rolls the whole posting back and passes on.
void PostPayment(qvn::db::Database &db, const PaymentPosting &posting, const PostingContext &context);
