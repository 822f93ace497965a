/*
 * Keeps the editor's invoice lines, numbered 1 to kInvoiceLines, in order and checks them before
 * saving. InsertLine, DeleteLine, EraseAllLines and SortLines move whole lines, with the values
 * kept beside each line. Each of them ends with RenumberLines, which gives every line its number
 * again but leaves a "CS" mark in place. DeleteLine and EraseAllLines put stored lines on the
 * deleted-line list so the edit posting can return their stock. RefreshLine works out the current
 * line's stock figures and sets its mark and extension. When the user presses OK,
 * CheckInvoiceBoxes returns the first failing check and records the boxes it mends, and
 * CheckPaidAgainstTotal runs once the totals have been computed again.
 */
#include "invoicing/InvoiceEditing.h"

#include "platform/core/DateFormat.h"
#include "shell/common/Helpers.h"

#include <algorithm>

using qvn::Decimal;
using qvn::ui::MsgType;

namespace {

// The mark written into the line-number column in place of the number when a stocked line's
// after-sale figure falls below zero.
const QString kShortOfStock = QStringLiteral("CS");

QString lineNumberText(int n)
{
    return QString::number(n);
}

// Only a line with a stored original code is recorded, so a line typed in this session is never
// listed. The list stops at kMaxDeletedLines, and any deletion past that is not recorded. The code
// is cut to kCodeWidth characters and the quantity to 11.
void remember(std::vector<DeletedLine> &deleted, const InvoiceLine &line)
{
    if (line.values.origCode.isEmpty() || int(deleted.size()) >= kMaxDeletedLines)
        return;
    deleted.push_back({line.values.origCode.left(kCodeWidth), line.values.origQty.left(11)});
}

// A line counts for sorting whenever isBlank says it is not blank.
bool inUse(const InvoiceLine &line)
{
    return !line.isBlank();
}

} // namespace

InvoiceLine FreshLine(int n, const QString &defaultQuantity, const QString &taxed)
{
    InvoiceLine line;
    // The code and description cells keep whatever a default InvoiceLine holds.
    line.cell(kColLine) = lineNumberText(n);
    line.cell(kColQuantity) = defaultQuantity.trimmed();
    line.cell(kColPrice) = QStringLiteral("0.00");
    line.cell(kColTaxed) = taxed;
    line.cell(kColExtension) = QStringLiteral("0.00");
    return line;
}

InvoiceLines ClearedInvoiceLines(const QString &defaultQuantity)
{
    // Slot 0 is left as EmptyInvoiceLines made it; only slots 1 to kInvoiceLines are filled.
    InvoiceLines lines = EmptyInvoiceLines();
    for (int n = 1; n <= kInvoiceLines; ++n)
        lines[std::size_t(n)] = FreshLine(n, defaultQuantity);
    return lines;
}

void RenumberLines(InvoiceLines &lines)
{
    for (int n = 1; n <= kInvoiceLines; ++n) {
        QString &mark = lines[std::size_t(n)].cell(kColLine);
        // A line marked short of stock keeps "CS" wherever it has moved, and every other line gets
        // the number of its new slot.
        if (mark != kShortOfStock)
            mark = lineNumberText(n);
    }
}

std::optional<QString> InsertLine(InvoiceLines &lines, int current, const QString &defaultQuantity)
{
    const InvoiceLine &last = lines[std::size_t(kInvoiceLines)];
    // Both refusals are checked before the range test. This is needed because the shift below
    // overwrites the last line, which would discard its description or stored values without
    // recording them.
    if (!last.cell(kColDescription).isEmpty())
        return QString::fromLatin1(kLine99InUseText);
    if (!last.values.origCode.isEmpty())
        return QString::fromLatin1(kEditBufferFullText);
    // An out-of-range current line changes nothing and returns nullopt, the same as a successful
    // insert.
    if (current < 1 || current > kInvoiceLines)
        return std::nullopt;
    for (int n = kInvoiceLines - 1; n >= current; --n)
        lines[std::size_t(n + 1)] = lines[std::size_t(n)];
    lines[std::size_t(current)] = FreshLine(current, defaultQuantity);
    RenumberLines(lines);
    return std::nullopt;
}

void DeleteLine(InvoiceLines &lines, int current, std::vector<DeletedLine> &deleted, const QString &defaultQuantity)
{
    if (current < 1 || current > kInvoiceLines)
        return;
    // The line is recorded before the shift overwrites its slot.
    remember(deleted, lines[std::size_t(current)]);
    for (int n = current; n < kInvoiceLines; ++n)
        lines[std::size_t(n)] = lines[std::size_t(n + 1)];
    // Unlike the fresh lines made by FreshLine's default, the line refilled at the bottom is not
    // taxable.
    lines[std::size_t(kInvoiceLines)] = FreshLine(kInvoiceLines, defaultQuantity, QStringLiteral("N"));
    RenumberLines(lines);
}

void EraseAllLines(InvoiceLines &lines, std::vector<DeletedLine> &deleted, const QString &defaultQuantity)
{
    for (int n = 1; n <= kInvoiceLines; ++n)
        remember(deleted, lines[std::size_t(n)]);
    // The cleared lines are taxable "Y", unlike the bottom line that DeleteLine refills.
    lines = ClearedInvoiceLines(defaultQuantity);
}

std::optional<QString> SortLines(InvoiceLines &lines, bool refuseTotals)
{
    std::vector<InvoiceLine> used;
    std::vector<InvoiceLine> unused;
    for (int n = 1; n <= kInvoiceLines; ++n) {
        const InvoiceLine &line = lines[std::size_t(n)];
        // The refusal can only happen during this pass, before any line has been written back, so
        // a refused sort leaves the lines unchanged.
        if (refuseTotals && inUse(line) && (IsSubTotalLine(line) || IsDiscountLine(line)))
            return QString::fromLatin1(kSortRefusedText);
        (inUse(line) ? used : unused).push_back(line);
    }
    if (used.empty())
        return QString::fromLatin1(kNothingToSortText);
    // The codes sort in ascending order and are compared case-sensitively. Ties are broken by
    // description in descending order, so among two lines with code "A" the one described "zebra"
    // comes before "apple". A stable sort keeps fully equal lines in their old order.
    std::stable_sort(used.begin(), used.end(), [](const InvoiceLine &a, const InvoiceLine &b) {
        const int byCode = QString::compare(a.cell(kColCode), b.cell(kColCode), Qt::CaseSensitive);
        if (byCode != 0)
            return byCode < 0;
        return QString::compare(a.cell(kColDescription), b.cell(kColDescription), Qt::CaseSensitive) > 0;
    });
    int n = 1;
    // Lines in use are written back from slot 1, and the unused lines follow them in their old
    // order, so every slot is filled exactly once.
    for (const std::vector<InvoiceLine> *part : {&used, &unused})
        for (const InvoiceLine &line : *part)
            lines[std::size_t(n++)] = line;
    RenumberLines(lines);
    return std::nullopt;
}

LineStockView RefreshLine(InvoiceLine &line, int n, bool editing)
{
    LineValues &v = line.values;
    // A quantity that cannot be read counts as zero.
    const Decimal q = AmountOf(line.cell(kColQuantity)).value_or(Decimal());
    // A line with neither quantity nor price gets flag "X", so it never takes the stocked branch
    // below.
    if (line.cell(kColQuantity).trimmed().isEmpty() && line.cell(kColPrice).trimmed().isEmpty()) {
        v.onHand = QStringLiteral("0");
        v.stockFlag = QStringLiteral("X");
    }
    const QString code = line.code();
    // A line still holding the product it was stored with compares equal here, ignoring case and
    // blanks around the stored code.
    const bool unchanged = code.toUpper() == v.origCode.trimmed().toUpper();
    const Decimal onHand = AmountOf(v.onHand).value_or(Decimal());
    // For an unchanged product, the stored quantity is added back because the edit posting returns
    // it before taking out the new one. For example, 10 on hand, 4 stored and 6 now gives 8. After
    // a change of product the result is 10 − 6 = 4.
    const Decimal after = unchanged ? onHand + AmountOf(v.origQty).value_or(Decimal()) - q : onHand - q;

    LineStockView view;
    view.stkName = QStringLiteral("Product#: ") + code;
    view.costCaption = QStringLiteral("Line %1 Cost:").arg(n);
    view.cost = v.cost;
    const QString flag = v.stockFlag;
    if (flag == QLatin1String("S")) {
        view.stockData = ShownAmount(onHand);
        view.shortOfStock = after.isNegative();
        view.stkBal = ShownAmount(after);
        line.cell(kColLine) = view.shortOfStock ? kShortOfStock : lineNumberText(n);
        // The old-quantity text is filled only while a stored document is being edited. It stays
        // empty for a new one.
        if (editing && unchanged)
            view.oldLineQuan = QStringLiteral(" + Old Quan: ") + v.origQty;
        else if (editing)
            view.oldLineQuan = v.origCode.isEmpty() ? QStringLiteral("(New Line Item)")
                                                    : QStringLiteral("(Changed Item)");
    } else {
        // Only a stocked line can be short: a mark left from its earlier product goes.
        line.cell(kColLine) = lineNumberText(n);
        // Any other flag, such as "X", leaves the stock data empty.
        if (flag == QLatin1String("T"))
            view.stockData = QStringLiteral("No Code");
        else if (flag == QLatin1String("Y"))
            view.stockData = QStringLiteral("Non-Stock");
        else if (flag == QLatin1String("Z"))
            view.stockData = QStringLiteral("Non-Deplete");
    }
    // The extension is computed again on every refresh, whatever the flag.
    line.cell(kColExtension) = LineExtension(line.cell(kColQuantity), line.cell(kColPrice));
    return view;
}

int LineWithCode(const InvoiceLines &lines, int current, const QString &code)
{
    const QString wanted = code.trimmed();
    if (wanted.isEmpty())
        return 0;
    // The loop is also bounded by the array size. Codes are compared exactly after the wanted code
    // is trimmed, and the first matching line is returned.
    for (int n = 1; n <= kInvoiceLines && n < int(lines.size()); ++n)
        if (n != current && lines[std::size_t(n)].code() == wanted)
            return n;
    return 0;
}

QString CodeInUseCaption(const QString &code, int line)
{
    return QStringLiteral("Code: %1  [Line: %2]").arg(code.trimmed()).arg(line);
}

// ---- OK -------------------------------------------------------------------------------------------------------

namespace {

// The line and column are left at 0 unless the refusal points at a cell.
OkRefusal refusal(const QString &text, const QString &caption, MsgType type, OkFocus focus, int line = 0,
                  int column = 0)
{
    return {text, caption, type, focus, line, column};
}

QString boxNumber(const QString &text)
{
    // Commas are stripped and the text is cut to the box width before any test, so "1,250.00" is
    // read as "1250.00".
    return StripCommas(text).left(kAmountBoxWidth);
}

bool isNumber(const QString &text)
{
    return qvn::Decimal::fromText(text).has_value();
}

} // namespace

std::optional<OkRefusal> CheckInvoiceBoxes(const OkInput &in, const QString &keyCode, const QString &todayText,
                                           OkMends &mends)
{
    // This mend is made whatever the checks decide, even when a later check refuses.
    if (keyCode.trimmed().isEmpty())
        mends.keyCode = QStringLiteral("*none*");
    if (in.custNo.trimmed().isEmpty())
        return refusal(QStringLiteral("You have not selected a customer. Click on the customer picture button to "
                                      "select a customer."),
                       QStringLiteral("Customer Number"), MsgType::Information, OkFocus::Customer);
    const QString number = in.number.trimmed().toUpper();
    const QString orig = in.origNumber.toUpper();
    // The letter is refused only if the stored number did not already hold it. A new "G123" with
    // no stored number is refused, but an edited "G123" that was stored as "G123" passes.
    if (number.contains(QLatin1Char('G')) && !orig.contains(QLatin1Char('G')))
        return refusal(QStringLiteral("Please do not use the letter \"G\" in your invoice numbers. This is reserved "
                                      "for repeat billings. You must change this invoice number."),
                       QStringLiteral("Invoice Number"), MsgType::Warning, OkFocus::Number);
    if (number.contains(QLatin1Char('I')) && !orig.contains(QLatin1Char('I')))
        return refusal(QStringLiteral("Please do not use the letter \"I\" in your invoice numbers. This is reserved "
                                      "for Interest Wizard. You must change this invoice number."),
                       QStringLiteral("Invoice Number"), MsgType::Warning, OkFocus::Number);
    const qvn::ShortDatePattern pattern = in.dateOrder == QLatin1String("D") ? qvn::ShortDatePattern::DayFirst
                                                                             : qvn::ShortDatePattern::MonthFirst;
    // A date shorter than 10 characters after trimming is refused without being parsed. The
    // refusal also puts today's date in the box.
    if (in.date.trimmed().size() < 10 || !qvn::parseShortDate(in.date, pattern).isValid()) {
        mends.date = todayText;
        return refusal(QStringLiteral("Your Invoice Date is not a valid date. I will insert todays date, which you "
                                      "can then change."),
                       QStringLiteral("Invoice Date"), MsgType::Warning, OkFocus::Date);
    }
    // The length limit applies only while the number box is enabled.
    if (in.numberEnabled && in.number.trimmed().size() > 7)
        return refusal(QStringLiteral("Please enter an invoice number that is 7 characters or less in length."),
                       QStringLiteral("Invoice Number"), MsgType::Warning, OkFocus::Number);

    bool anyDescription = false;
    for (int n = 1; n <= kInvoiceLines; ++n) {
        const InvoiceLine &line = (*in.lines)[std::size_t(n)];
        const QString qty = boxNumber(line.cell(kColQuantity));
        const QString price = boxNumber(line.cell(kColPrice));
        const QString prefix = QStringLiteral("Line %1 ").arg(n);
        // Each line is checked in this order: an invalid quantity on any line, then the pairing of
        // quantity and price only on lines with a description, then an invalid price on any line.
        // A line without a description that has a quantity but no price passes.
        if (!qty.isEmpty() && !isNumber(qty))
            return refusal(prefix + QStringLiteral("has an invalid QUANTITY value."), {}, MsgType::Custom,
                           OkFocus::Cell, n, kColQuantity);
        if (!line.cell(kColDescription).trimmed().isEmpty()) {
            anyDescription = true;
            if (qty.isEmpty() && !price.isEmpty())
                return refusal(prefix + QStringLiteral("has a unit price but no quantity."), {}, MsgType::Custom,
                               OkFocus::Cell, n, kColQuantity);
            if (!qty.isEmpty() && price.isEmpty())
                return refusal(prefix + QStringLiteral("has a quantity but no unit price."), {}, MsgType::Custom,
                               OkFocus::Cell, n, kColPrice);
        }
        if (!price.isEmpty() && !isNumber(price))
            return refusal(prefix + QStringLiteral("has an invalid UNIT PRICE value."), {}, MsgType::Custom,
                           OkFocus::Cell, n, kColPrice);
    }
    if (!anyDescription)
        return refusal(QStringLiteral("You do not have a description on any of your line items. At least one "
                                      "description field is required or you have nothing to invoice."),
                       QStringLiteral("Description Required"), MsgType::Warning, OkFocus::None);
    // A paid box that PaidAmountOf rejects is refused. Only a box that passes, and is blank, is
    // mended to "0.00".
    if (!PaidAmountOf(in.paid))
        return refusal(QStringLiteral("The PAID amount has an invalid value."), {}, MsgType::Custom, OkFocus::Paid);
    if (boxNumber(in.paid).isEmpty())
        mends.paid = QStringLiteral("0.00");
    return std::nullopt;
}

std::optional<OkRefusal> CheckPaidAgainstTotal(const QString &paid, const QString &total)
{
    const Decimal p = AmountOf(paid).value_or(Decimal());
    const Decimal t = AmountOf(total).value_or(Decimal());
    // Amounts that cannot be read count as zero, and a zero payment is never refused. For example,
    // paid 100 against a total of 90 is refused, while paid 90 passes.
    if (!p.isZero() && p > t)
        return refusal(QStringLiteral("The paid amount cannot exceed the invoice total amount."),
                       QStringLiteral("Payment Amount"), MsgType::Warning, OkFocus::Paid);
    return std::nullopt;
}
