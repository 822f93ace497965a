/*
 * Builds the texts the invoice manager shows outside its grid: a fixed table of six views, the
 * lookup of a view by its index name, the View command's refusals, the customer filter expression,
 * and the texts of the Customer Data quick view and customer block. CustomerDataOf works from a
 * row already read as strings and picks its captions and date form by transaction type and date
 * order. Amounts pass through ShownAmount, and text that is no number shows as 0.00. The only
 * state is the static views list.
 */
#include "invoicing/InvoiceViews.h"

#include "invoicing/LineArithmetic.h"
#include "shell/common/Helpers.h"

const QList<InvoiceView> &InvoiceViews()
{
    auto label = [](const char *by) {
        return QStringLiteral("View: By %1 (Use View Menu to Change)").arg(QString::fromLatin1(by));
    };
    // A function-local static, built on the first call, so the pointers InvoiceViewOf returns stay
    // valid for the program's life; the date view alone has an empty label.
    static const QList<InvoiceView> views = {
        {QStringLiteral("ByDate1"), QStringLiteral("By &Date"), QStringLiteral("idate"), QString()},
        {QStringLiteral("ByTransactionCode1"), QStringLiteral("By &Transaction Code"), QStringLiteral("itran"),
         label("Transaction Code")},
        {QStringLiteral("ByNumber1"), QStringLiteral("By &Invoice Number"), QStringLiteral("ino"),
         label("Invoice Number")},
        {QStringLiteral("byName1"), QStringLiteral("By &Customer Number"), QStringLiteral("custn"),
         label("Customer Number")},
        {QStringLiteral("ByKeyCode1"), QStringLiteral("By &Key Code"), QStringLiteral("iKey"), label("Key Code")},
        {QStringLiteral("ByPaidDate1"), QStringLiteral("By &Paid Date"), QStringLiteral("ipaid"), label("Paid Date")},
    };
    return views;
}

const InvoiceView *InvoiceViewOf(const QString &indexName)
{
    // A linear search that returns the address of an entry in the static list, never a copy.
    for (const InvoiceView &v : InvoiceViews())
        if (v.index == indexName)
            return &v;
    return nullptr;
}

std::optional<QString> ViewRefusal(const QString &ivNum, const QString &tran)
{
    // The blank number is tested first, so an empty row is refused as empty whatever its type.
    if (ivNum.trimmed().isEmpty())
        return QStringLiteral("There is no record currently selected or is an empty record.");
    if (tran == QLatin1String("D") || tran == QLatin1String("T"))
        return QStringLiteral("This record is a Deposit on Account. Use the Customer Statement to view deposits.");
    if (tran == QLatin1String("X"))
        return QStringLiteral("This record is a partial payment (transaction type X). Use the Customer Statement to "
                              "view partial payments or view the transaction type Z invoice with the same invoice "
                              "number (original invoices with partial payments are type Z).");
    return std::nullopt;
}

QString CustomerFilterText(const QString &custNo)
{
    QString value = custNo;
    // Each single quote is doubled: O'Neil becomes ivcustno = 'O''Neil'.
    value.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral("ivcustno = '") + value + QLatin1Char('\'');
}

namespace {

QString dataTypeOf(const InvoiceRowTexts &row)
{
    const QString &t = row.tran;
    if (t == QLatin1String("I"))
        return QStringLiteral("I - Regular Invoice");
    if (t == QLatin1String("R"))
        return QStringLiteral("R - Repeat Billing Master Record (Created: ") + row.created + QLatin1Char(')');
    if (t == QLatin1String("G"))
        return QStringLiteral("G - Repeat Billing Generated Invoice");
    if (t == QLatin1String("X"))
        return QStringLiteral("X - Partial Payment Record against Type Z");
    if (t == QLatin1String("Z"))
        return QStringLiteral("Z - Invoice has Partial Payment(s) of Type X");
    if (t == QLatin1String("D"))
        return QStringLiteral("D - Deposit on Account");
    if (t == QLatin1String("T"))
        return QStringLiteral("T - Deposit Taken (offsets type D)");
    if (t == QLatin1String("Q"))
        return QStringLiteral("Q - QUOTE");
    return QString();
}

QString shown(const QString &amount)
{
    // A blank amount and one that is no number both show as 0.00 rather than failing.
    return ShownAmount(AmountOf(amount).value_or(qvn::Decimal()));
}

QString displayDate(const QString &monthFirst, const QString &dateOrder)
{
    if (dateOrder == QLatin1String("M"))
        return monthFirst;
    // Any order other than "M" swaps day and month; when SwapDayMonth gives an empty text, the
    // stored month-first text is shown instead.
    const QString swapped = SwapDayMonth(monthFirst);
    return swapped.isEmpty() ? monthFirst : swapped;
}

} // namespace

CustomerDataTexts CustomerDataOf(const InvoiceRowTexts &row, const QString &dateOrder)
{
    CustomerDataTexts out;
    // Only "M" counts as month first, so an empty or unknown order is treated as day first.
    const bool dayFirst = dateOrder != QLatin1String("M");
    out.printed = row.printed == QLatin1String("Y");
    out.repeat = row.tran == QLatin1String("R");
    if (!out.repeat) {
        out.date = dayFirst ? displayDate(row.ivDate, dateOrder) + QStringLiteral("   (Dy/Mo/Year)") : row.ivDate;
    } else {
        QString next = row.nextDue;
        // Only a next-due value ten characters long once trimmed is reordered (characters 9-10,
        // then 6-7, then 1-4); any other value is shown as stored.
        if (dayFirst && next.trimmed().size() == 10) // "yyyy/mm/dd" to "dd/mm/yyyy"
            next = next.mid(8, 2) + QLatin1Char('/') + next.mid(5, 2) + QLatin1Char('/') + next.left(4);
        out.date = (dayFirst ? displayDate(row.ivDate, dateOrder) : row.ivDate) + QStringLiteral(" - Next Due: ") +
                   next;
    }
    out.dataType = dataTypeOf(row);
    QString note;
    // D and X rows are tagged as payments and T rows as applied deposits; other rows get no tag,
    // so the number is followed by three spaces only.
    if (row.tran == QLatin1String("D") || row.tran == QLatin1String("X"))
        note = QStringLiteral("(Payment Record)");
    else if (row.tran == QLatin1String("T"))
        note = QStringLiteral("(Applied Deposit)");
    out.number = row.ivNum + QStringLiteral("   ") + note;
    out.total = shown(row.total);
    // A quote returns here, so its paid and balance texts and their captions stay empty.
    if (row.tran == QLatin1String("Q")) {
        out.totalCaption = QStringLiteral("Quote Total:");
        out.dateCaption = QStringLiteral("Quote Date:");
        return out;
    }
    out.totalCaption = QStringLiteral("Invoice Total:");
    out.paidCaption = QStringLiteral("Paid Amount:");
    out.balanceCaption = QStringLiteral("Balance Due:");
    out.dateCaption = QStringLiteral("Invoice Date:");
    out.paid = shown(row.paid);
    out.balance = shown(row.balance);
    // For a Z row the paid text is worked out as total minus balance, not read from the paid
    // field: a total of 100.00 with a balance of 40.00 shows 60.00 paid.
    if (row.tran == QLatin1String("Z"))
        out.paid = ShownAmount(AmountOf(row.total).value_or(qvn::Decimal()) -
                               AmountOf(row.balance).value_or(qvn::Decimal()));
    return out;
}

CustomerBlockTexts CustomerBlockOf(const std::array<qvn::Decimal, 4> &buckets, const QString &lastPayment,
                                   const QString &lastInvoice, const QString &dateOrder)
{
    CustomerBlockTexts out;
    // The balance sums the unrounded buckets and rounds once, so it can differ from the sum of the
    // shown buckets: four buckets of 0.004 each show 0.00, yet the balance shows 0.02.
    qvn::Decimal sum;
    for (std::size_t i = 0; i < 4; ++i) {
        sum += buckets[i];
        out.buckets[i] = ShownAmount(buckets[i].rounded(2));
    }
    out.balance = ShownAmount(sum.rounded(2));
    out.lastPayment = displayDate(lastPayment, dateOrder);
    out.lastInvoice = displayDate(lastInvoice, dateOrder);
    return out;
}
