#pragma once
// The rules of the purchase order editor apart from its window: its blank lines, insert, delete and sort, the
// totals, which keys a cell takes, the saved-lines file, and the checks made when the user presses OK. The lines
// are the invoice editor's (LineArithmetic.h) without the values kept beside them: a new line is not taxable,
// and there are no sub-total or discount lines.

#include "invoicing/LineArithmetic.h"
#include "invoicing/SavedLines.h"

#include "platform/ui/Dialogs.h"

#include <QChar>
#include <QString>

#include <optional>

// Every line blank: the default quantity, "0.00" amounts and "N".
InvoiceLines ClearedPOLines(const QString &defaultQuantity);

// Insert above line `current`: the lines from it down move one line on (line 99's content is dropped) and the
// current line becomes blank.
void InsertPOLine(InvoiceLines &lines, int current, const QString &defaultQuantity);
// Delete line `current`: the lines below move up, line 99 becomes blank.
void DeletePOLine(InvoiceLines &lines, int current, const QString &defaultQuantity);
// Sorts the lines in use by product code; the line to go to afterwards (the first unused one, or 99), or the
// refusal's message when no line is in use.
struct POSortResult {
    std::optional<QString> refusal;
    int current = 1;
};
POSortResult SortPOLines(InvoiceLines &lines);

struct POTotals {
    TaxRateReading taxRate;
    QString net, tax, total;
};
// Empties the extension of a line without quantity or unit cost, and totals the lines: tax on the lines whose
// flag is exactly "Y" (when calculateTax), rounded to cents, at the rate the box reads as (ReadTaxRate; lastRate:
// the rate of the last totals, in percent).
POTotals ComputePOTotals(InvoiceLines &lines, const QString &taxRate, bool calculateTax,
                         const qvn::Decimal &lastRate = {});

// What a key typed into a cell of the grid does.
enum class POKey {
    Pass,    // typed as it is
    Drop,    // refused
    SetUpper // the cell becomes the key in upper case (the taxable flag)
};
POKey POKeyFilter(int column, const QString &cellText, QChar key);

// The saved-lines file of the grid, the notes and the key code; and a file's lines back into the grid, each cell
// cut to its width and the extensions worked out again.
SavedLines POSavedLines(const InvoiceLines &lines, const QString &notes, const QString &keyCode);
void TakeSavedLines(InvoiceLines &lines, const SavedLines &saved);

// ---- OK -------------------------------------------------------------------------------------------------------

enum class POFocus { None, Vendor, Number, Date, RequiredDate, ReceivedDate, Cell };

struct POOkRefusal {
    QString text;
    QString caption; // empty: the plain message box
    qvn::ui::MsgType type = qvn::ui::MsgType::Custom;
    POFocus focus = POFocus::None;
    int line = 0;
    int column = 0;
    bool insertToday = false; // the date box of the focus gets today's date
};

struct POOkInput {
    QString vendNo;
    const InvoiceLines *lines = nullptr;
    QString date, dateRequired, receivedDate;
    bool markReceived = false;
    QString dateOrder; // "M" or "D"
};

// The checks before the totals, in their order: vendor, lines, descriptions, PO date, received date, required
// date. nullopt when all pass.
std::optional<POOkRefusal> CheckPOBoxes(const POOkInput &input);
// The checks after the totals: the received and the required date not before the PO date.
std::optional<POOkRefusal> CheckPODateOrder(const POOkInput &input);

inline constexpr char kPONoChargeQuestion[] = "Is this a no-charge PO?";
inline constexpr char kPOCodeInUseText[] =
    "This Product Code is already in use on this PO. You must combine the same Product Codes together on one line "
    "item. Change the quantity for that Product Code to the total quantity needed.";
