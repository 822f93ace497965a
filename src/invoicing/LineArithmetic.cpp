#include "invoicing/LineArithmetic.h"

#include "platform/core/Conversion.h"
#include "shell/common/Helpers.h"
#include "shell/common/NumberBoxes.h"

#include <QRegularExpression>

using qvn::Decimal;

namespace {

const QString kSubTotalWord = QStringLiteral("SUB-TOTAL");
const QString kDiscountWord = QStringLiteral("DISCOUNT");

bool holds(const QString &code, const QString &description, const QString &word)
{
    // This is a substring test on the trimmed, upper-cased texts, so "SUB-TOTALS" or a description
    // such as "discounted" matches too.
    return code.trimmed().toUpper().contains(word) || description.trimmed().toUpper().contains(word);
}

} // namespace

InvoiceLines EmptyInvoiceLines()
{
    // The vector has 100 entries, so line n sits at index n and entry 0 stays unused.
    return InvoiceLines(std::size_t(kInvoiceLines + 1));
}

QString ShownAmount(const Decimal &amount)
{
    return amount.toGrouped(2);
}

QString StoredAmount(const Decimal &amount)
{
    return amount.toFixed(2);
}

std::optional<Decimal> AmountOf(const QString &text)
{
    // A blank text, or one holding only commas, counts as zero and is never refused.
    if (StripCommas(text).isEmpty())
        return Decimal();
    return Decimal::parse(text);
}

Decimal FieldAmount(const QString &text)
{
    return StripCommas(text).isEmpty() ? Decimal() : qvn::toAmount(text);
}

QString LineExtension(const QString &quantity, const QString &price)
{
    const std::optional<Decimal> q = AmountOf(quantity);
    const std::optional<Decimal> p = AmountOf(price);
    if (!q || !p)
        return ShownAmount(Decimal());
    // If either cell is no number the result is 0.00; otherwise 3 × 1.255 = 3.765 rounds to 3.77.
    return ShownAmount((*q * *p).rounded(2));
}

bool IsSubTotalLine(const QString &code, const QString &description)
{
    return holds(code, description, kSubTotalWord);
}

bool IsSubTotalLine(const InvoiceLine &line)
{
    return IsSubTotalLine(line.cell(kColCode), line.cell(kColDescription));
}

bool IsDiscountLine(const QString &code, const QString &description)
{
    return holds(code, description, kDiscountWord);
}

bool IsDiscountLine(const InvoiceLine &line)
{
    return IsDiscountLine(line.cell(kColCode), line.cell(kColDescription));
}

std::optional<Decimal> DiscountPercent(const InvoiceLine &line)
{
    // The first eight characters of the trimmed code are skipped: "DISCOUNT10" leaves "10", while
    // a bare "DISCOUNT" leaves nothing and gives nullopt.
    const QString rest = line.code().mid(kDiscountWord.size()).trimmed();
    if (rest.isEmpty())
        return std::nullopt;
    return Decimal::fromText(rest);
}

TaxRateReading ReadTaxRate(const QString &box, const Decimal &lastPercent)
{
    // A blank box means 0 % and is rewritten as "0"; a box that is no number keeps its typed text
    // while the totals keep lastPercent.
    if (box.trimmed().isEmpty())
        return {Decimal(), QStringLiteral("0")};
    return {TypedNumber(box, NumberKind::Plain).value_or(lastPercent), box};
}

bool RateBoxReworksTotals(const QString &box)
{
    return box.trimmed().isEmpty() || IsTypedNumber(box, NumberKind::Plain);
}

InvoiceTotals ComputeInvoiceTotals(InvoiceLines &lines, const TotalsInput &input)
{
    InvoiceTotals out;
    out.taxRate = ReadTaxRate(input.taxRate, input.lastTaxRate);
    // The rate becomes a fraction (8.5 turns into 0.085); the scale stays two below the maximum,
    // since dividing by 100 adds two decimals.
    const Decimal rate = out.taxRate.percent.divided(100, Decimal::MaxScale - 2);

    Decimal net, taxable, subTotal, discountBase;
    const QString currency = input.currencySymbol.trimmed();
    // The bound also checks the vector's size, so a shorter vector is walked only as far as it
    // goes.
    for (int n = 1; n <= kInvoiceLines && n < int(lines.size()); ++n) {
        InvoiceLine &line = lines[std::size_t(n)];
        const bool subTotalLine = IsSubTotalLine(line);
        const bool discountLine = !subTotalLine && IsDiscountLine(line);
        // A line holding both words is treated as a sub-total. Its amount cells are cleared so it
        // adds nothing; with lines of 50.00 and 25.00 before it, its description shows 75.00, and
        // the running sub-total then restarts from zero.
        if (subTotalLine) {
            for (int c : {kColQuantity, kColPrice, kColTaxed, kColExtension})
                line.cell(c).clear();
            line.cell(kColDescription) = QStringLiteral("*** Sub-Total ") + line.code() + QLatin1Char(' ') + currency +
                                         ShownAmount(subTotal);
            subTotal = Decimal();
        } else if (discountLine) {
            if (const std::optional<Decimal> percent = DiscountPercent(line)) {
                // With DISCOUNT10 and a base of 75.00 this gives -7.50. The base restarts after
                // each discount line, so a later discount covers only the lines after the earlier
                // one.
                const QString amount = ShownAmount(-(*percent * discountBase).divided(100, 2));
                line.cell(kColPrice) = amount;
                line.cell(kColExtension) = amount;
                line.cell(kColDescription) = percent->toShortest() + QStringLiteral("% Discount on ") + currency +
                                             ShownAmount(discountBase);
            } else {
                line.cell(kColPrice) = line.cell(kColExtension) = QStringLiteral("0.00");
                line.cell(kColDescription).clear();
            }
            discountBase = Decimal();
        }
        // This applies to every line, discount lines included: a blank quantity or price clears
        // the extension, which then counts as zero.
        if (line.cell(kColQuantity).trimmed().isEmpty() || line.cell(kColPrice).trimmed().isEmpty())
            line.cell(kColExtension).clear();
        const Decimal ext = AmountOf(line.cell(kColExtension)).value_or(Decimal());
        net += ext;
        if (!discountLine)
            discountBase += ext;
        if (!subTotalLine)
            subTotal += ext;
        if (input.calculateTax && line.cell(kColTaxed) == QLatin1String("Y"))
            taxable += ext;
    }

    // Tax is rounded once, on the whole taxable amount, not line by line.
    const Decimal tax = (taxable * rate).rounded(2);
    out.tax = ShownAmount(tax);
    out.paidBox = input.paid.trimmed().isEmpty() ? QStringLiteral("0.00") : input.paid;
    const std::optional<Decimal> paid = AmountOf(out.paidBox);
    // When the paid box holds no number, the tax and paid box are set but the total, net and
    // balance stay empty.
    if (!paid) {
        out.paidValid = false;
        return out;
    }
    out.total = ShownAmount(net + tax);
    out.net = ShownAmount(net);
    const Decimal balance = (net + tax - *paid).rounded(2);
    out.balance = ShownAmount(balance);
    out.balanceNegative = balance.isNegative();
    return out;
}

Decimal BalanceDue(const Decimal &total, const Decimal &paid)
{
    return (total - paid).rounded(2);
}

bool PaidInFull(const Decimal &total, const Decimal &paid)
{
    // A total of 100.00 with 99.996 paid leaves a balance that rounds to 0.00, so the document
    // counts as paid in full.
    return BalanceDue(total, paid).isZero();
}

std::optional<Decimal> PaidAmountOf(const QString &text)
{
    // The pattern allows no sign and at most two decimals, and the length check applies after
    // commas are removed: "1,234.5" is accepted, while "-5" and "1.234" are refused.
    static const QRegularExpression amount(QStringLiteral("^(\\d+(\\.\\d{0,2})?|\\.\\d{1,2})$"));
    const QString stripped = StripCommas(text);
    if (stripped.isEmpty())
        return Decimal();
    if (stripped.size() > kAmountBoxWidth || !amount.match(stripped).hasMatch())
        return std::nullopt;
    return Decimal::fromText(stripped);
}
