#pragma once
// The rules of the invoice editor apart from its window: fresh lines, insert, delete, erase and sort with the
// values kept beside each line, the stock figures of the current line, the duplicate-code test, and the checks
// made when the user presses OK.

#include "invoicing/LineArithmetic.h"

#include "platform/ui/Dialogs.h"

#include <QString>

#include <optional>
#include <vector>

// A stored line the user removed: its stored code and quantity, returned to stock by the edit posting.
struct DeletedLine {
    QString code; // 20
    QString qty;  // 11
    friend bool operator==(const DeletedLine &, const DeletedLine &) = default;
};
inline constexpr int kMaxDeletedLines = 99;

// The contents of a fresh line n: its number, no code, the default quantity, no description, "0.00", taxable as
// given, "0.00", and fresh values.
InvoiceLine FreshLine(int n, const QString &defaultQuantity, const QString &taxed = QStringLiteral("Y"));
// Every line fresh (the editor's ClearInvoiceGrid).
InvoiceLines ClearedInvoiceLines(const QString &defaultQuantity);

// Column 0 of lines 1 to 99 numbered again; a "CS" mark stays.
void RenumberLines(InvoiceLines &lines);

// Insert above line `current`; a refusal's message (nothing changed) or nullopt.
std::optional<QString> InsertLine(InvoiceLines &lines, int current, const QString &defaultQuantity);
inline constexpr char kLine99InUseText[] = "Line item number 99 is in use. Unable to insert more line items.";
inline constexpr char kEditBufferFullText[] =
    "Edit buffer full. Unable to insert line. Save the current invoice and then try editing it again.";

// Deletes line `current`: a stored line goes on the deleted-line list first; the lines below move up and line
// 99 becomes fresh with taxable "N".
void DeleteLine(InvoiceLines &lines, int current, std::vector<DeletedLine> &deleted, const QString &defaultQuantity);
// Every stored line onto the deleted-line list, then every line fresh.
void EraseAllLines(InvoiceLines &lines, std::vector<DeletedLine> &deleted, const QString &defaultQuantity);

// Sorts the lines in use (a code or a description) by product code, the lines with equal codes by description
// from Z to A, each keeping its values; the unused lines follow. Refused (nothing changed) while a sub-total or
// discount line is among them (unless refuseTotals is false: a purchase order has no such lines, so its codes
// are plain product codes), or when no line is in use; returns the refusal's message.
std::optional<QString> SortLines(InvoiceLines &lines, bool refuseTotals = true);
inline constexpr char kSortRefusedText[] =
    "You have discounts or sub-totals on this invoice which total the line items above them. Unable to sort these "
    "line items. You should sort your line items first and then insert needed sub-totals or discounts. See the "
    "online help for details.";
inline constexpr char kNothingToSortText[] = "You have no line items to sort.";

// The stock figures of the current line, as the editor shows them.
struct LineStockView {
    QString stkName;           // "Product#: " + code
    QString stockData;         // stock on hand, "Non-Stock", "Non-Deplete", "No Code" or empty
    QString stkBal;            // stock after the sale
    QString oldLineQuan;       // " + Old Quan: ..", "(Changed Item)", "(New Line Item)" or empty
    QString costCaption;       // "Line n Cost:"
    QString cost;              // the line's cost
    bool shortOfStock = false; // the after-sale figure drawn red and bold
};

// Refreshes line n: the values of a line without quantity and price, its "CS" mark, its extension; and what the
// stock labels show for it. editing: the editor holds a stored document.
LineStockView RefreshLine(InvoiceLine &line, int n, bool editing);

// Another line (1 to 99, not current) holding the same trimmed code, or 0.
int LineWithCode(const InvoiceLines &lines, int current, const QString &code);
inline constexpr char kCodeInUseText[] =
    "This Product Code is already in use. You must combine the same Product Codes together on one line item. "
    "Change the quantity for that Product Code to the total quantity needed.";
QString CodeInUseCaption(const QString &code, int line);

// ---- OK -------------------------------------------------------------------------------------------------------

// Where the editor puts the focus after a refusal.
enum class OkFocus { None, Customer, Number, Date, Cell, Paid };

struct OkRefusal {
    QString text;
    QString caption; // empty: the plain message box
    qvn::ui::MsgType type = qvn::ui::MsgType::Custom;
    OkFocus focus = OkFocus::None;
    int line = 0;
    int column = 0;
};

// What the checks read of the editor.
struct OkInput {
    QString custNo;             // ICustNo
    QString number;             // INum
    bool numberEnabled = false; // a new document: at most 7 typed characters
    QString origNumber;         // InvOrigNumber: the stored number while editing
    QString date;               // IDate
    QString dateOrder;          // "M" or "D"
    const InvoiceLines *lines = nullptr;
    QString paid; // IPaid
};

// The boxes the checks mend, whatever they decide.
struct OkMends {
    std::optional<QString> keyCode; // a blank key code becomes "*none*"
    std::optional<QString> date;    // an invalid date becomes today
    std::optional<QString> paid;    // a blank paid amount becomes "0.00"
};

// The checks before the totals, in their order; nullopt when all pass. todayText: today in the short date format
// of the date order.
std::optional<OkRefusal> CheckInvoiceBoxes(const OkInput &input, const QString &keyCode, const QString &todayText,
                                           OkMends &mends);

// The paid amount checked against the total once the totals are computed again.
std::optional<OkRefusal> CheckPaidAgainstTotal(const QString &paid, const QString &total);

inline constexpr char kNoChargeQuestion[] = "Is this a no-charge invoice?";
inline constexpr char kNoChargeCaption[] = "Please Confirm";
