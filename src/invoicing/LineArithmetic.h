#pragma once
// The arithmetic of invoice lines: the extension of a line, the sub-total and discount lines, tax, total and
// balance due, and the one rule by which every posting decides that a document is paid in full.
//
// Amounts are exact decimals (no binary floating point); every rounding to cents is half away from zero. What is
// shown carries thousands separators (",0.00"), what is stored does not ("0.00"); every amount is read after its
// commas are removed.
//
// A line whose code or description holds "SUB-TOTAL" is a sub-total line, one whose code or description holds
// "DISCOUNT" a discount line, in any letter case; the percentage of a discount stands in the code after the word
// (DISCOUNT10 takes ten per cent off). So a product whose code or description merely holds one of those words is
// taken as such a line too: every place that tells these lines (the editor, its sort, the printouts, the reports)
// asks the two routines below, so they all agree on which lines they are.

#include "platform/core/Decimal.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

// The grid columns of an invoice line.
enum InvoiceColumn : int {
    kColLine = 0,        // line number, or "CS" while the line asks for more stock than is on hand
    kColCode = 1,        // product code, at most 20 characters
    kColQuantity = 2,    // typed at most 10 characters
    kColDescription = 3, // at most 250 characters
    kColPrice = 4,       // unit price, typed at most 10 characters
    kColTaxed = 5,       // "Y" or "N"
    kColExtension = 6,   // computed
};
inline constexpr int kInvoiceColumns = 7;
inline constexpr int kInvoiceLines = 99;
inline constexpr int kCodeWidth = 20;
inline constexpr int kDescriptionWidth = 250;
inline constexpr int kAmountBoxWidth = 10;

// What the editor keeps beside each line.
struct LineValues {
    QString cost = QStringLiteral("0");            // LineCost: written to the line's cost on posting
    QString onHand = QStringLiteral("9999999999"); // LineOnHand: stock of the product when it was looked up
    QString stockFlag = QStringLiteral("X"); // LineStockFlag: S, Y non-stock, Z non-depleting, T not on file, X none
    QString origQty = QStringLiteral("0");   // LineOrigQty: the quantity as stored (edit)
    QString origCode;                        // LineOrigCode: the code as stored (edit)
    friend bool operator==(const LineValues &, const LineValues &) = default;
};

struct InvoiceLine {
    std::array<QString, kInvoiceColumns> cells;
    LineValues values;

    const QString &cell(int column) const { return cells[std::size_t(column)]; }
    QString &cell(int column) { return cells[std::size_t(column)]; }
    QString code() const { return cell(kColCode).trimmed(); }
    // A line is blank when its code and its description are.
    bool isBlank() const { return cell(kColCode).trimmed().isEmpty() && cell(kColDescription).trimmed().isEmpty(); }
    friend bool operator==(const InvoiceLine &, const InvoiceLine &) = default;
};

// Lines 1 to 99 at their own numbers; entry 0 is not used.
using InvoiceLines = std::vector<InvoiceLine>;
InvoiceLines EmptyInvoiceLines();

// An amount shown (",0.00") and stored ("0.00").
QString ShownAmount(const qvn::Decimal &amount);
QString StoredAmount(const qvn::Decimal &amount);

// The number a cell or box holds after its commas are removed; a blank text is 0; nullopt when it is no number.
std::optional<qvn::Decimal> AmountOf(const QString &text);

// The amount a stored field holds: a blank field counts as 0 (rows written before the field was kept); any other
// text that is no number raises qvn::ConversionError.
qvn::Decimal FieldAmount(const QString &text);

// quantity x unit price rounded to cents, shown; a blank cell counts as 0, a cell that is no number gives "0.00".
QString LineExtension(const QString &quantity, const QString &price);

bool IsSubTotalLine(const QString &code, const QString &description);
bool IsSubTotalLine(const InvoiceLine &line);
// With or without a percentage in the code.
bool IsDiscountLine(const QString &code, const QString &description);
bool IsDiscountLine(const InvoiceLine &line);
// The percentage of a discount line: what its trimmed code holds after the word's eight characters; nullopt when
// that is no number (a code without a percentage, or "DISCOUNT" standing in the description only).
std::optional<qvn::Decimal> DiscountPercent(const InvoiceLine &line);

// The tax rate box of both editors, read as their OK reads it: a plain number, no thousands separator ("8,5" could
// mean 8.5 as well as 85). The totals are worked with the rate read; a rate that OK would refuse leaves them at the
// last rate that was a number (lastPercent), so that they never show a tax that cannot be stored.
struct TaxRateReading {
    qvn::Decimal percent; // the rate the totals are worked with
    QString box;          // the rate box afterwards: "0" for a blank box, else as typed
};
TaxRateReading ReadTaxRate(const QString &box, const qvn::Decimal &lastPercent);
// Whether a change of the rate box reworks the totals: a number the totals take, or an emptied box, which is 0 %
// as OK stores it (so the screen never shows a tax that is not stored); a rate OK refuses leaves them as they were.
bool RateBoxReworksTotals(const QString &box);

struct TotalsInput {
    QString taxRate;           // CTaxRate
    bool calculateTax = false; // CheckBox2
    QString paid;              // IPaid
    QString currencySymbol;
    qvn::Decimal lastTaxRate; // the rate of the last totals, in percent (ReadTaxRate)
};

struct InvoiceTotals {
    TaxRateReading taxRate;
    QString tax;     // ITax
    QString paidBox; // IPaid afterwards ("0.00" for a blank box)
    // The rest are empty when the paid amount is no number: the boxes keep what they showed.
    bool paidValid = true;
    QString total;   // ITotal
    QString net;     // Inet
    QString balance; // BalDue
    bool balanceNegative = false;
};

// Recomputes the sub-total and discount lines in place and the totals of the lines.
InvoiceTotals ComputeInvoiceTotals(InvoiceLines &lines, const TotalsInput &input);

// total - paid, rounded to cents.
qvn::Decimal BalanceDue(const qvn::Decimal &total, const qvn::Decimal &paid);
// The one rule of every posting: a document is paid in full when its balance is zero to the cent.
bool PaidInFull(const qvn::Decimal &total, const qvn::Decimal &paid);

// A paid amount as the paid box takes it: commas removed, a non-negative number of at most two decimals; a blank
// box is 0. nullopt for anything else.
std::optional<qvn::Decimal> PaidAmountOf(const QString &text);
