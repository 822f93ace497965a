#pragma once
// Interest on overdue balances: the open items older than the first aging limit, each customer's sum of the items
// older than the chosen limit with its charge (a monthly percentage of the sum, or a flat fee), one interest
// invoice with one line per charged customer, and the printed report of the run.
//
// An item's age category is the one rule of customer aging and the aging pass (AgingCategory.h). The invoices of
// a run, their lines, the counter record of their numbers and the company settings of the run are one
// transaction: a run is stored whole or not at all, so a failed run leaves nothing charged and no number to be
// handed out twice.

#include "invoicing/InvoicePosting.h"
#include "invoicing/Notice.h"
#include "platform/core/Decimal.h"
#include "platform/print/Canvas.h"
#include "shell/common/AgingCategory.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qvn::db {
class Database;
}

// The age category of an item (1 to 4) by the four tests of the aging rule, a later one overriding an earlier
// one: with limits in rising order 1 up to the first limit, 2 up to the second, 3 up to the third, 4 beyond.
int InterestAgeCategory(int days, const AgingLimits &limits);

// An open item older than the first aging limit.
struct InterestItem {
    QString custNo; // IvCustNo, trimmed
    int category = 2;
    QString balance; // IvBalDue, trimmed
    friend bool operator==(const InterestItem &, const InterestItem &) = default;
};

// The open items of category 2 and above, in customer number order: the rows never paid (quotes and repeat masters
// left out) and the open deposits. An `IvDate` that is no date raises qvn::ConversionError.
QList<InterestItem> ScanOpenItems(qvn::db::Database &db, const AgingLimits &limits, const QDate &today);
inline constexpr char kNoOpenItemsText[] = "You do not have any open items older than aging category 1. Use the "
                                           "Accounts Receivable Report to see your open items.";

struct InterestOptions {
    int over = 1;    // 1, 2 or 3: the items older than the first, second or third aging limit count
    QString rate;    // IPct: monthly percentage
    QString minimum; // MinChg
    bool flat = false;
    QString flatFee; // FlatRate
};

// The flat fee box as it is typed: a negative or unreadable fee; nullopt otherwise.
std::optional<Notice> FlatRateRefusal(const QString &text);
// The flat fee when Scan File starts: unreadable, or zero (blank counts as "0.00"); nullopt for the percentage or
// a good fee.
std::optional<Notice> FlatFeeRefusal(const InterestOptions &options);

struct InterestCharge {
    QString custNo;
    QString name; // CustName
    qvn::Decimal sum;
    qvn::Decimal charge; // rounded to cents
    friend bool operator==(const InterestCharge &, const InterestCharge &) = default;
};

struct InterestScan {
    QList<InterestCharge> charges;
    qvn::Decimal totalSum;
    qvn::Decimal totalCharge;
    QStringList missing; // customer numbers with items that are not on file, left out
};

// Each customer's sum of the items that count and its charge, rounded to cents; a customer whose sum is not above
// zero, or whose charge before the rounding is below the minimum, gets none. A rate, minimum or balance that is no
// number raises qvn::ConversionError.
InterestScan ComputeInterestCharges(qvn::db::Database &db, const QList<InterestItem> &items,
                                    const InterestOptions &options);
// The note of a scan that left out customers not on file; nullopt when none was.
std::optional<Notice> MissingCustomersNotice(const QStringList &missing);

struct InterestRun {
    QString invoiceDate; // IDate, in the display order of the date order
    QString comment;     // InvComm
    QString statementNote;
    QString terms;
    bool markPrinted = false;
    InterestOptions options;
};

// Writes one interest invoice and its line per charge, numbered on from the last number of `icounter` (user id,
// number, "I"), one counter record holding the last number used, and the run's settings in `Global`, in one
// transaction. Returns the numbers as the wizard's grid shows them (number and "I").
QStringList GenerateInterestInvoices(qvn::db::Database &db, const QList<InterestCharge> &charges,
                                     const InterestRun &run, const PostingContext &context);

// ---- the report -----------------------------------------------------------------------------------------------

struct InterestReport {
    QString company;
    QString createdLine;     // "Created Invoices Dated: ..."
    QList<QStringList> grid; // the header row, a row per customer, the totals row, as the wizard's grid shows them
};

// The line under the date: the invoice date and the flat fee or the percentage charged.
QString InterestCreatedLine(const QString &invoiceDate, const InterestOptions &options);

// How many rows each page takes, when the rows stand step apart from first and a page takes them while the next
// one ends above limit (at least one a page).
QList<int> RowsPerPage(int rows, int first, int step, int height, int limit);

// The whole job "Interest Charges" in font, from the margins (x0, y0).
void DrawInterestReport(qvn::print::Canvas &canvas, const InterestReport &report, const qvn::print::CanvasFont &font,
                        int x0, int y0, const QDateTime &now);
