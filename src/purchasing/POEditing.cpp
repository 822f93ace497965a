#include "purchasing/POEditing.h"

#include "invoicing/InvoiceEditing.h"
#include "platform/core/DateFormat.h"
#include "shell/common/Helpers.h"

#include <vector>

using qvn::Decimal;
using qvn::ui::MsgType;

namespace {

// The taxable flag every fresh or inserted line starts with.
const QString kUntaxed = QStringLiteral("N");

bool inUse(const InvoiceLine &line)
{
    return !line.isBlank();
}

// Only "D" gives day-first; any other order, blank included, reads as month-first.
qvn::ShortDatePattern displayPattern(const QString &dateOrder)
{
    return dateOrder == QLatin1String("D") ? qvn::ShortDatePattern::DayFirst : qvn::ShortDatePattern::MonthFirst;
}

// A date box holds a whole date in the display order.
bool isWholeDate(const QString &box, const QString &dateOrder)
{
    // The length test turns away short forms even when they parse, so "3/4/2024" (8 characters)
    // fails while "03/04/2024" (10) passes.
    return box.trimmed().size() >= 10 && qvn::parseShortDate(box.trimmed(), displayPattern(dateOrder)).isValid();
}

QDate dateOf(const QString &box, const QString &dateOrder)
{
    return qvn::parseShortDate(box.trimmed(), displayPattern(dateOrder));
}

// An amount cell as the checks read it: commas removed, trimmed, at most 10 characters.
QString amountCell(const InvoiceLine &line, int column)
{
    // Commas go before the cut, so "1,234.50" becomes "1234.50" and uses 7 of the width, not 8.
    return StripCommas(line.cell(column)).trimmed().left(kAmountBoxWidth);
}

POOkRefusal cellRefusal(int line, int column, const QString &what)
{
    POOkRefusal r;
    r.text = QStringLiteral("Line %1 %2").arg(line).arg(what);
    r.focus = POFocus::Cell;
    r.line = line;
    r.column = column;
    return r;
}

// Date refusals are always warnings. insertToday is true for a date that cannot be read and false
// for dates in the wrong order.
POOkRefusal dateRefusal(POFocus focus, const QString &text, const QString &caption, bool insertToday)
{
    POOkRefusal r;
    r.text = text;
    r.caption = caption;
    r.type = MsgType::Warning;
    r.focus = focus;
    r.insertToday = insertToday;
    return r;
}

} // namespace

InvoiceLines ClearedPOLines(const QString &defaultQuantity)
{
    // Slot 0 keeps whatever EmptyInvoiceLines gave it. Only slots 1 to kInvoiceLines are filled.
    InvoiceLines lines = EmptyInvoiceLines();
    for (int n = 1; n <= kInvoiceLines; ++n)
        lines[std::size_t(n)] = FreshLine(n, defaultQuantity, kUntaxed);
    return lines;
}

void InsertPOLine(InvoiceLines &lines, int current, const QString &defaultQuantity)
{
    // A current line outside the grid leaves the lines as they were.
    if (current < 1 || current > kInvoiceLines)
        return;
    // Copying from the bottom up makes each line read the one above before that one is
    // overwritten. The copies still carry their old line-number cells, so RenumberLines runs
    // afterwards.
    for (int n = kInvoiceLines; n > current; --n)
        lines[std::size_t(n)] = lines[std::size_t(n - 1)];
    lines[std::size_t(current)] = FreshLine(current, defaultQuantity, kUntaxed);
    RenumberLines(lines);
}

void DeletePOLine(InvoiceLines &lines, int current, const QString &defaultQuantity)
{
    // A purchase order returns nothing to stock for a line taken out of the grid: the list is not kept.
    std::vector<DeletedLine> unused;
    // DeleteLine collects the removed lines, and the list is dropped as soon as this returns.
    DeleteLine(lines, current, unused, defaultQuantity);
}

POSortResult SortPOLines(InvoiceLines &lines)
{
    // Lines in use are counted before the sort. The count only picks the line to go to, and it is
    // worked out even when the sort is refused.
    int count = 0;
    for (int n = 1; n <= kInvoiceLines; ++n)
        count += inUse(lines[std::size_t(n)]) ? 1 : 0;
    POSortResult result;
    result.refusal = SortLines(lines, false);
    result.current = count >= kInvoiceLines ? kInvoiceLines : count + 1;
    return result;
}

POTotals ComputePOTotals(InvoiceLines &lines, const QString &taxRate, bool calculateTax, const Decimal &lastRate)
{
    POTotals t;
    t.taxRate = ReadTaxRate(taxRate, lastRate);
    // The percent becomes a fraction: 8.25 times 0.01 gives 0.0825.
    const Decimal rate = t.taxRate.percent * Decimal::fromScaled(1, 2);
    Decimal net, taxable;
    for (int n = 1; n <= kInvoiceLines; ++n) {
        InvoiceLine &line = lines[std::size_t(n)];
        // Clearing the extension here keeps a stale amount from a line whose quantity or price was
        // erased out of the totals.
        if (line.cell(kColQuantity).trimmed().isEmpty() || line.cell(kColPrice).trimmed().isEmpty())
            line.cell(kColExtension).clear();
        // An extension that does not read as an amount counts as zero.
        const Decimal value = AmountOf(line.cell(kColExtension)).value_or(Decimal());
        net += value;
        // Only an exact upper-case "Y" is taxed, so a line counts only when tax is being
        // calculated.
        if (calculateTax && line.cell(kColTaxed) == QLatin1String("Y"))
            taxable += value;
    }
    // Tax is rounded once on the taxable sum, not line by line. Taxable 100.00 at 8.25% gives
    // 8.25, and the total is net plus that rounded tax.
    const Decimal tax = (taxable * rate).rounded(2);
    t.net = ShownAmount(net);
    t.tax = ShownAmount(tax);
    t.total = ShownAmount(net + tax);
    return t;
}

POKey POKeyFilter(int column, const QString &cellText, QChar key)
{
    // Backspace (character 8) passes in every column, and the extension column takes any key.
    if (column == kColExtension || key == QChar(8))
        return POKey::Pass;
    // The width test uses the cell's trimmed text before the key, so a key is dropped once the
    // cell is already full.
    const int length = int(cellText.trimmed().size());
    switch (column) {
    case kColCode: return length >= kCodeWidth ? POKey::Drop : POKey::Pass;
    case kColDescription: return length >= kDescriptionWidth ? POKey::Drop : POKey::Pass;
    case kColQuantity:
    case kColPrice: {
        // Quantity and price take only digits, '-' and '.', and then only while the cell is under
        // the amount width.
        const bool allowed = key == QLatin1Char('-') || key == QLatin1Char('.') || key.isDigit();
        return allowed && length < kAmountBoxWidth ? POKey::Pass : POKey::Drop;
    }
    // The taxed column takes only Y or N in either case, and the cell is set to the upper-case
    // letter rather than typed.
    case kColTaxed: return QStringLiteral("YNyn").contains(key) ? POKey::SetUpper : POKey::Drop;
    default: return POKey::Pass;
    }
}

SavedLines POSavedLines(const InvoiceLines &lines, const QString &notes, const QString &keyCode)
{
    SavedLines saved;
    // Grid line k goes to saved slot k-1.
    for (int k = 1; k <= kInvoiceLines; ++k)
        saved.lines[std::size_t(k - 1)].cells = lines[std::size_t(k)].cells;
    saved.notes = notes;
    saved.keyCode = keyCode;
    return saved;
}

void TakeSavedLines(InvoiceLines &lines, const SavedLines &saved)
{
    for (int k = 1; k <= kInvoiceLines; ++k) {
        InvoiceLine &line = lines[std::size_t(k)];
        line.cells = saved.lines[std::size_t(k - 1)].cells;
        // The line number is always set from the position, whatever the file held.
        line.cell(kColLine) = QString::number(k);
        line.cell(kColCode) = line.cell(kColCode).left(kCodeWidth);
        line.cell(kColQuantity) = line.cell(kColQuantity).left(kAmountBoxWidth);
        line.cell(kColDescription) = line.cell(kColDescription).left(kDescriptionWidth);
        line.cell(kColPrice) = line.cell(kColPrice).left(kAmountBoxWidth);
        // Only the first non-blank character of the taxed flag is kept; its case is left as read.
        line.cell(kColTaxed) = line.cell(kColTaxed).trimmed().left(1);
        // The extension is worked out again from the quantity and cost read, whatever the file said.
        if (!line.cell(kColQuantity).trimmed().isEmpty() && !line.cell(kColPrice).trimmed().isEmpty())
            line.cell(kColExtension) = LineExtension(line.cell(kColQuantity), line.cell(kColPrice));
        else
            line.cell(kColExtension).clear();
    }
}

// The checks return at the first failure, so the user sees one problem at a time. The vendor comes
// first, and then the lines top to bottom.
std::optional<POOkRefusal> CheckPOBoxes(const POOkInput &input)
{
    if (input.vendNo.trimmed().isEmpty()) {
        POOkRefusal r;
        r.text = QStringLiteral("You have not selected a vendor. Click on the vendor picture button to select a "
                                "vendor.");
        r.caption = QStringLiteral("Vendor Number");
        r.type = MsgType::Information;
        r.focus = POFocus::Vendor;
        return r;
    }
    const InvoiceLines &lines = *input.lines;
    bool described = false;
    for (int n = 1; n <= kInvoiceLines; ++n) {
        const InvoiceLine &line = lines[std::size_t(n)];
        const QString quantity = amountCell(line, kColQuantity);
        const QString cost = amountCell(line, kColPrice);
        // A bad quantity is refused on any line, with or without a description. A bad price is
        // tested only after the pairing test, so a described line with quantity 5 and price "x"
        // gets the invalid-price message.
        if (!quantity.isEmpty() && !IsValidNumber(quantity))
            return cellRefusal(n, kColQuantity, QStringLiteral("has an invalid QUANTITY value."));
        if (!line.cell(kColDescription).trimmed().isEmpty()) {
            described = true;
            if (quantity.isEmpty() && !cost.isEmpty())
                return cellRefusal(n, kColQuantity, QStringLiteral("has a unit price but no quantity."));
            if (!quantity.isEmpty() && cost.isEmpty())
                return cellRefusal(n, kColPrice, QStringLiteral("has a quantity but no unit price."));
        }
        if (!cost.isEmpty() && !IsValidNumber(cost))
            return cellRefusal(n, kColPrice, QStringLiteral("has an invalid UNIT PRICE value."));
    }
    // The description refusal names no box, so its focus stays None.
    if (!described) {
        POOkRefusal r;
        r.text = QStringLiteral("You do not have a description on any of your line items. At least one description "
                                "field is required or you have nothing to invoice.");
        r.caption = QStringLiteral("Description Required");
        r.type = MsgType::Warning;
        return r;
    }
    if (!isWholeDate(input.date, input.dateOrder))
        return dateRefusal(POFocus::Date,
                           QStringLiteral("Your PO Date is not a valid date. I will insert todays date, which you can "
                                          "then change."),
                           QStringLiteral("PO Date"), true);
    // A ticked "Mark PO Received" always needs its date; an unticked one only when the box holds more than its mask.
    if ((input.markReceived || input.receivedDate.trimmed().size() > 7) &&
        !isWholeDate(input.receivedDate, input.dateOrder))
        return dateRefusal(POFocus::ReceivedDate,
                           QStringLiteral("Your Received Date is not a valid date. I will insert todays date, which "
                                          "you can then change."),
                           QStringLiteral("Received Date"), true);
    // Unlike the received date, the required date must always be a whole date.
    if (!isWholeDate(input.dateRequired, input.dateOrder))
        return dateRefusal(POFocus::RequiredDate,
                           QStringLiteral("Your Required Date is not a valid date. I will insert todays date, which "
                                          "you can then change."),
                           QStringLiteral("Required Date"), true);
    return std::nullopt;
}

std::optional<POOkRefusal> CheckPODateOrder(const POOkInput &input)
{
    // This assumes CheckPOBoxes has already accepted the PO date.
    const QDate po = dateOf(input.date, input.dateOrder);
    // Dates equal to the PO date pass, because only strictly earlier dates are refused. A box of 7
    // characters or fewer is not compared.
    if (input.receivedDate.trimmed().size() > 7 && dateOf(input.receivedDate, input.dateOrder) < po)
        return dateRefusal(POFocus::ReceivedDate,
                           QStringLiteral("Your Received Date is BEFORE your PO Date. It should be AFTER or equal to "
                                          "the PO Date."),
                           QStringLiteral("Received Date"), false);
    if (input.dateRequired.trimmed().size() > 7 && dateOf(input.dateRequired, input.dateOrder) < po)
        return dateRefusal(POFocus::RequiredDate,
                           QStringLiteral("Your PO Date is AFTER your Required Date. The Required Date should be "
                                          "AFTER or equal to the PO Date."),
                           QStringLiteral("Required Date"), false);
    return std::nullopt;
}
