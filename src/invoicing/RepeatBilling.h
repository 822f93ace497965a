#pragma once
// Repeat billing: an invoice turned into a repeat master (type "R") that carries a period (every N months or every
// N days) and a next due date, and the invoices (type "G") generated from every master that falls due.
//
// A master holds no stock and no balance: setting one up returns the stock its invoice took, and every invoice
// generated from it takes the stock again, by the invoicing core's stock rule (InvoicePosting.h). The set-up of a
// master, with its lines and returned stock, is one transaction; so is each master's generation (its advance, the
// generated invoice, its lines and its stock), so no period is half written, lost or billed twice.

#include "invoicing/InvoicePosting.h"
#include "invoicing/Notice.h"
#include "platform/core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qvn::db {
class Database;
class Table;
} // namespace qvn::db

// The date count calendar months after date, the day cut to the last day of the target month (31 January and one
// month give 29 February in a leap year).
QDate IncMonths(int count, const QDate &date);
// The due date one period after due: count months when the unit is "M", else count days.
QDate NextDueDate(const QDate &due, const QString &unit, int count);

// A master's number is at most this long, so that the number of a generated invoice (the master's number, "G"
// and the count) stays within the 10 characters of `IvNum`.
inline constexpr int kMaxMasterNumber = 5;

// ---- set-up ---------------------------------------------------------------------------------------------------

// Why the current `Invs` row cannot be set up (payments, its type, its number), in that order; nullopt when it
// can. A paid amount that is no number raises qvn::ConversionError.
std::optional<Notice> RepeatSetupRefusal(qvn::db::Table &invs);

// What the set-up dialog shows of the current `Invs` row.
struct RepeatDialogFill {
    QString invoiceNumber; // Label1
    QString invoiceDate;   // Label2
    QString customer;      // Label3
    QString period;        // NumDays
    QString nextDue;       // EndDate, in the display order of the date order
    bool master = false;   // RepeatIsMaster: the row is a master already
    bool months = true;    // RBMonths, else RBDays
};
RepeatDialogFill RepeatDialogOf(qvn::db::Table &invs, const QString &dateOrder);

enum class RepeatFocus { Period, NextDue };
struct RepeatRefusal {
    Notice notice;
    RepeatFocus focus = RepeatFocus::Period;
};

// What the dialog holds when OK is pressed.
struct RepeatSetup {
    QString period;     // NumDays
    bool months = true; // RBMonths
    QString nextDue;    // EndDate
    bool checked = false;
};

// The checks of OK in their order: the period is a whole number from 1 to 999, the next due date a date of the
// date order (DateOrder); nullopt when all pass.
std::optional<RepeatRefusal> CheckRepeatSetup(const RepeatSetup &setup);

// Rewrites the current `Invs` record (in edit state: locked) as a master with the dialog's period and next due
// date. When it was an invoice, its lines become master lines and their stock is returned. One transaction.
void PostRepeatSetup(const InvoiceTables &tables, const RepeatSetup &setup, const QString &dateOrder);

// ---- the wizard -----------------------------------------------------------------------------------------------

struct DueMaster {
    QString number;    // IvNum
    QString shortName; // IvSName
    qvn::Decimal total;
    QDate due;
    QString custNo;
    QString created; // IvRCreated
};

// The masters due on or before through, in the order of the index on the type. A total or due date that does
// not convert raises qvn::ConversionError.
QList<DueMaster> FindDueMasters(qvn::db::Database &db, const QDate &through);
// The master's line of the wizard's list: number, short name, total, due date (display order), customer and the
// count of invoices generated, in fixed columns.
QString DueMasterLine(const DueMaster &master, const QString &dateOrder);
// "There are 2 invoices selected totaling 1,250.00."
QString DueMastersStatus(const QList<DueMaster> &masters);

struct RepeatRun {
    QString invoiceDate; // NewInvDate, in the display order of the date order
    QString comment;     // InvComm
};

struct RepeatRunResult {
    int generated = 0;
    int monthly = 0;
    int daily = 0;
};

// Generates the invoice of each master numbered, in order, each master in one transaction of its own; then
// stores the invoice date as the last run's (`DcLReoccrD`). progress is told after each master. A failure rolls
// the master at hand back and passes on; the masters before it stay generated.
RepeatRunResult GenerateRepeatInvoices(qvn::db::Database &db, const QStringList &masters, const RepeatRun &run,
                                       const PostingContext &context, const std::function<void(int done)> &progress);

// The number of the invoice generated from a master: "A12" and 5 give "A12G5".
QString GeneratedNumber(const QString &master, int count);
