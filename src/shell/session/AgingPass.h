#pragma once
// The aging pass: every open item of `Invs` gets its age in days written into `iagedays`, the open balances are
// summed into the four age categories (AgingCategory.h), and the company record is stamped with the day of the
// pass (`lastaging`). The first login of a day runs it, and so does the main window's Aging Calculation.
//
// The pass shows nothing itself: it reports its progress through the hooks it is given (status panel 1 and the
// status box) and returns what the main window shows afterwards (the message, the totals the chart is drawn
// from, the date format box). The ages are written in stretches of kAgingStretch items, each stretch in a short
// transaction of its own, so that its writes travel to the server together; a pass that stops half-way leaves
// the stretches before it aged, and `lastaging` is written only by a pass that went through.
//
// An item whose date or balance cannot be read, or that another workstation holds locked, is skipped and
// counted instead of ending the pass: otherwise one such row would stop every login of the day.

#include "platform/core/Decimal.h"
#include "platform/ui/Dialogs.h"

#include <QDate>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class TDataModule1;

// Above this many records in `Invs` the status box is shown while the pass runs.
inline constexpr int kAgingStatusBoxAbove = 500;
// The items aged in one transaction: other workstations wait for `Invs` no longer than one stretch takes.
inline constexpr int kAgingStretch = 500;

inline constexpr char kAgingBadLimitsText[] =
    "There is a bad value in your aging days (Global Settings). Unable to calculate aging.";
inline constexpr char kAgingNoInvoicesText[] = "There are no invoices on file to calculate.";
inline constexpr char kAgingStatusText[] = "Calculating Aging...";
inline constexpr char kAgingStatusBoxCaption[] = "Aging";

// What the caller shows while the pass runs.
struct AgingProgress {
    std::function<void(const QString &)> status; // status panel 1
    std::function<void()> showStatusBox;         // caption "Aging", "Calculating Aging..."
    std::function<void()> closeStatusBox;        // on every way out once it was shown
};

struct AgingMessage {
    QString text;
    QString caption;
    qvn::ui::MsgType type = qvn::ui::MsgType::Custom;
};

struct AgingPassResult {
    enum class Outcome {
        HeldBack,   // a transaction of this workstation is open: nothing was done
        BadLimits,  // an aging-day limit is empty or no whole number: nothing was written
        NoInvoices, // `Invs` holds no record: nothing was written
        Done,       // every open item was visited and `lastaging` is stamped
    };
    Outcome outcome = Outcome::HeldBack;
    std::optional<AgingMessage> message; // shown after the pass
    // Status panel 1 after the pass, when the pass decides it (no invoices: one blank); otherwise the chart does.
    std::optional<QString> status;
    std::array<qvn::Decimal, 4> totals{}; // current, category 2, category 3, over
    qvn::Decimal total;                   // the total receivable, the sum of the four
    int aged = 0;                         // items whose `iagedays` was written
    int unreadable = 0;                   // items skipped: their date or balance cannot be read
    int locked = 0;                       // items skipped: another workstation holds them locked
    bool statusBoxShown = false;
    QString dateFormatText; // for the date format box once the pass went through; empty otherwise

    bool done() const { return outcome == Outcome::Done; }
};

// Runs the pass on the data module's database as of the day `today`. The short date format is left as the
// company's date order sets it (a pass that stops early leaves it "mm/dd/yyyy"). An error of the server ends
// the pass and is thrown as the engine's error; the stretches stored up to then keep their new ages.
AgingPassResult CalculateAging(TDataModule1 &dm, const AgingProgress &progress = {},
                               const QDate &today = QDate::currentDate());
