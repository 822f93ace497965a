/*
 * Turns the payment wizard's paid list into rows of Invs inside one posting and one transaction.
 * PostPayment puts the lines in order with postingOrder. For each line it either appends a deposit
 * row, or finds the customer's open row with goToOpenRow, checks once per number that the balance
 * is still the listed one, and pays the row partly or wholly. Posting holds the Invs handle, the
 * inputs, the parsed date and the note that every written row shares. Its methods move the
 * handle's current row, so each relies on where the step before left it.
 */
#include "invoicing/PaymentPosting.h"

#include "invoicing/LineArithmetic.h"
#include "invoicing/TableFields.h"
#include "platform/core/Conversion.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Posting.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "shell/common/Helpers.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

using qvn::Decimal;
using qvn::db::Table;
using qvn::ui::MsgType;

namespace {

// How many deposit numbers a posting tries before it gives up.
constexpr int kMaxDepositDraws = 1000;

using invoicing_fields::get;
using invoicing_fields::put;

bool isPaymentRow(const QString &tran)
{
    // X and T rows repeat their document's number; goToOpenRow passes over them to reach the
    // document's own row.
    return tran == QLatin1String("X") || tran == QLatin1String("T");
}

// Holds references that live only while PostPayment runs, plus the parsed date and the chosen note
// shared by every row written.
struct Posting {
    Table &invs;
    const PaymentPosting &input;
    const PostingContext &context;
    DocumentDate date;
    QString note;

    void dated()
    {
        // Every row written gets the document date fields and a paid date taken from the same sort
        // date.
        invoicing_fields::putDocumentDate(invs, date);
        put(invs, "IvPdDate", date.sortDate);
    }

    bool numberTaken(const QString &number)
    {
        // Searches on the handle's index (ino); when a row is found, the handle is left on the
        // first row of that number, which goToOpenRow continues from.
        invs.setKey();
        invs.fieldByName(QStringLiteral("IvNum")).setAsString(number);
        return invs.gotoKey();
    }

    QString depositNumber()
    {
        // The prefix comes from the row count plus one: 57 rows give "DP58", and a suffix of 7
        // then makes "DP587".
        const QString prefix = QStringLiteral("DP") + QString::number(invs.recordCount() + 1);
        // Each try draws a new random suffix and repeats can occur, so the loop limits the number
        // of tries rather than the values tried.
        for (int i = 0; i < kMaxDepositDraws; ++i) {
            const QString number = prefix + QString::number(QRandomGenerator::global()->bounded(1, 99));
            if (!numberTaken(number))
                return number;
        }
        throw qvn::db::DbError(qvn::db::DbError::Kind::Duplicate,
                               QStringLiteral("No free deposit number was found. Nothing was posted."),
                               invs.tableName());
    }

    void appendDeposit(const PaymentItem &item)
    {
        // The number is chosen before append, because numberTaken moves the handle off any new
        // row.
        const QString number = depositNumber();
        invs.append();
        put(invs, "IvNum", number);
        dated();
        put(invs, "iulogin", context.loginId);
        put(invs, "IvTran", QStringLiteral("D"));
        put(invs, "IvType", QStringLiteral("D"));
        put(invs, "IvNotes", note);
        put(invs, "IvStmtNote", note);
        put(invs, "IvCustNo", input.custNo.trimmed());
        put(invs, "IvSName", input.shortName);
        for (const char *field : {"IvNet", "IvTax", "IvTot", "IvTaxRt"})
            put(invs, field, QStringLiteral("0.00"));
        // The deposit is stored with a negative balance due and a positive paid amount: an amount
        // of 50 gives a balance due of -50 and paid 50.
        put(invs, "IvBalDue", StoredAmount(-item.amount));
        put(invs, "IvPaid", StoredAmount(item.amount));
        put(invs, "IvCompNum", QStringLiteral("1"));
        put(invs, "IvSKey", QStringLiteral("Deposit"));
        put(invs, "iagedays", QStringLiteral("0"));
        invs.post();
    }

    // A payment row (X, or T for a deposit applied) of amount for the document numbered.
    void appendPaymentRow(const QString &number, const QString &tran, const QString &compNum, const Decimal &amount)
    {
        invs.append();
        put(invs, "IvNum", number);
        dated();
        put(invs, "iulogin", context.loginId);
        put(invs, "IvTran", tran);
        put(invs, "IvNotes", note);
        put(invs, "IvStmtNote", note);
        put(invs, "IvCustNo", input.custNo);
        put(invs, "IvSName", input.shortName);
        for (const char *field : {"IvNet", "IvTax", "IvBalDue", "IvTot"})
            put(invs, field, QStringLiteral("0.00"));
        put(invs, "IvPaid", StoredAmount(amount));
        put(invs, "IvCompNum", compNum);
        put(invs, "IvSKey", QStringLiteral("Partial"));
        put(invs, "IvPostFlg", QStringLiteral("P"));
        if (compNum == QLatin1String("1")) {
            put(invs, "IvType", QStringLiteral("I"));
            put(invs, "iagedays", QStringLiteral("0"));
        }
        invs.post();
    }

    // Goes to the wizard customer's open document of that number; PaymentItemError when there is none.
    void goToOpenRow(const QString &number)
    {
        const QString customer = input.custNo.trimmed();
        // Walks the rows of the number and stops at the first row that belongs to the wizard's
        // customer and is not a payment, Q or R row; any other rows are stepped over.
        bool found = numberTaken(number);
        while (found) {
            const QString tran = get(invs, "IvTran");
            if (!isPaymentRow(tran) && tran != QLatin1String("Q") && tran != QLatin1String("R") &&
                get(invs, "IvCustNo").trimmed().compare(customer, Qt::CaseInsensitive) == 0)
                break;
            invs.next();
            found = !invs.eof() && get(invs, "IvNum").trimmed().compare(number, Qt::CaseInsensitive) == 0;
        }
        if (!found)
            throw PaymentItemError(
                QStringLiteral("%1 is no longer on file for this customer. Nothing was posted.").arg(number));
        // A row already flagged P was paid since it was listed, so the item is refused rather than
        // paid twice.
        if (get(invs, "IvPostFlg") == QLatin1String("P"))
            throw changed(number);
    }

    static PaymentItemError changed(const QString &number)
    {
        return PaymentItemError(QStringLiteral("%1 was paid or changed on another workstation since it was listed. "
                                               "Nothing was posted. Pick the customer again to see the open items as "
                                               "they are now.")
                                    .arg(number));
    }

    void payPartly(const PaymentItem &item)
    {
        // Edits the row that goToOpenRow left current.
        invs.edit();
        const Decimal balance = FieldAmount(get(invs, "IvBalDue"));
        // When PaidInFull reports the balance covered, the row is also flagged paid and given the
        // paid date.
        if (PaidInFull(balance, item.amount)) {
            put(invs, "IvPostFlg", QStringLiteral("P"));
            put(invs, "IvPdDate", date.sortDate);
        }
        put(invs, "IvBalDue", StoredAmount(BalanceDue(balance, item.amount)));
        // Type Z makes ReadOpenItems list the row again as a partial item.
        put(invs, "IvTran", QStringLiteral("Z"));
        put(invs, "IvType", QStringLiteral("Z"));
        for (const char *field : {"IvNotes", "IvStmtNote"})
            if (get(invs, field).trimmed().isEmpty())
                put(invs, field, QStringLiteral("Partial payment."));
        invs.post();
        // Appending the X row moves the handle, so the next item finds its row again through
        // goToOpenRow.
        appendPaymentRow(item.number, QStringLiteral("X"), QStringLiteral("1"), item.amount);
    }

    void payWhole(const PaymentItem &item)
    {
        invs.edit();
        // A row with nothing paid yet is marked paid in place with compNum 2, and no payment row
        // is added.
        if (FieldAmount(get(invs, "IvPaid")).isZero()) {
            put(invs, "IvPdDate", date.sortDate);
            put(invs, "IvPostFlg", QStringLiteral("P"));
            put(invs, "IvCustNo", input.custNo);
            put(invs, "IvSName", input.shortName);
            put(invs, "IvBalDue", QStringLiteral("0.00"));
            put(invs, "IvPaid", StoredAmount(item.amount));
            put(invs, "IvCompNum", QStringLiteral("2"));
            put(invs, "IvStmtNote", note);
            invs.post();
            return;
        }
        // From here on the row has earlier partial payments, or it is a deposit row.
        const bool deposit = item.number.startsWith(QLatin1String("DP"), Qt::CaseInsensitive);
        put(invs, "IvPostFlg", QStringLiteral("P"));
        put(invs, "iagedays", QStringLiteral("0"));
        put(invs, "IvNotes", note);
        put(invs, "IvStmtNote", note);
        put(invs, "IvBalDue", QStringLiteral("0.00"));
        // The type is X unless IvTot is non-zero, which gives Z; a DP number overrides both with
        // D. For example, a deposit row with IvTot 0.00 becomes D.
        QString tran = QStringLiteral("X");
        if (!FieldAmount(get(invs, "IvTot")).isZero())
            tran = QStringLiteral("Z");
        if (deposit)
            tran = QStringLiteral("D");
        put(invs, "IvTran", tran);
        put(invs, "IvCompNum", QStringLiteral("3"));
        // A document paid in parts counts as paid on its own date.
        put(invs, "IvPdDate", tran == QLatin1String("Z") ? get(invs, "IvSortDt") : date.sortDate);
        invs.post();
        // T pairs an applied deposit and X pairs an invoice, both with compNum 4.
        appendPaymentRow(item.number, deposit ? QStringLiteral("T") : QStringLiteral("X"), QStringLiteral("4"),
                         item.amount);
    }
};

// The lines in posting order: the lines of one document together where the first of them stands, its partial
// payments before the line that pays the rest, whatever order the user moved them in.
QList<PaymentItem> postingOrder(const QList<PaymentItem> &lines)
{
    // Maps each upper-cased number to the position where it first appears in the list.
    QHash<QString, int> first;
    for (const PaymentItem &item : lines)
        if (!first.contains(item.number.toUpper()))
            first.insert(item.number.toUpper(), int(first.size()));
    QList<PaymentItem> ordered = lines;
    // Sorts by first position, with partial lines ahead of the rest within a number. A1 (rest),
    // B2, A1 (P) become A1 (P), A1 (rest), B2.
    std::stable_sort(ordered.begin(), ordered.end(), [&](const PaymentItem &a, const PaymentItem &b) {
        const int fa = first.value(a.number.toUpper()), fb = first.value(b.number.toUpper());
        if (fa != fb)
            return fa < fb;
        return a.partial && !b.partial;
    });
    return ordered;
}

} // namespace

// The text is also kept as a QString for notice().
PaymentItemError::PaymentItemError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}

Notice PaymentItemError::notice() const
{
    return {m_text, QStringLiteral("Payment Wizard"), MsgType::Warning};
}

std::optional<Notice> PaymentDateRefusal(const QString &paymentDate)
{
    if (IsValidDate(paymentDate))
        return std::nullopt;
    return Notice{QStringLiteral("You have an invalid payment date. I will insert todays date which you can then "
                                 "change."),
                  QStringLiteral("Payment Date"), MsgType::Warning};
}

void PostPayment(qvn::db::Database &db, const PaymentPosting &input, const PostingContext &context)
{
    // The Invs handle is created inside the posting callback, so it exists only for this posting.
    qvn::db::RunPosting(db, [&] {
        Table invs(&db, QStringLiteral("Invs"));
        invs.setIndexName(QStringLiteral("ino"));
        invs.open();
        // A blank note becomes "Payment" on every row written.
        const QString note = input.note.trimmed().isEmpty() ? QStringLiteral("Payment") : input.note;
        // Only the first 10 characters of the payment date are parsed, in the context's date
        // order.
        Posting posting{invs, input, context, DocumentDateFrom(input.paymentDate.left(10), context.dateOrder), note};
        qvn::db::InTransaction(invs, [&] {
            // The balance is checked only at a number's first line. A partial line lowers IvBalDue
            // before the rest line arrives: listed 100, paid 40 leaves 60, so a second check would
            // always fail.
            QSet<QString> checked;
            for (const PaymentItem &item : postingOrder(input.lines)) {
                // Deposit lines have no row to find and are appended directly.
                if (item.isDeposit()) {
                    posting.appendDeposit(item);
                    continue;
                }
                posting.goToOpenRow(item.number);
                const QString key = item.number.toUpper();
                if (!checked.contains(key)) {
                    if (FieldAmount(get(invs, "IvBalDue")) != item.listedBalance)
                        throw Posting::changed(item.number);
                    checked.insert(key);
                }
                if (item.partial)
                    posting.payPartly(item);
                else
                    posting.payWhole(item);
            }
        });
    });
}
