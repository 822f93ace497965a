#pragma once
// Customer aging: one customer's balances due in `Invs` summed into four buckets by the company's aging-day limits,
// with the customer's latest payment date and the date of the customer's most recent row. Quotes never count; every
// other row counts with its balance as stored (deposits lower their bucket).
//
// The rows are read through a table handle of the routine's own, so the caller's `Invs` component keeps its index,
// its current row and its open state whatever the caller shows. Reading a date leaves the short date format on the
// company's display order, as every date routine of the program does.

#include "platform/core/Decimal.h"
#include "shell/common/AgingCategory.h"

#include <QDate>
#include <QString>

#include <array>

namespace qvn::db {
class Database;
}

// Input: the customer number (trimmed, up to 8 characters). Outputs of the last call: the four buckets (exact
// amounts, unrounded), the latest paid date as "mm/dd/yyyy" whatever the date order (empty when none) and the most
// recent row's `IvDate` as stored (empty when none).
extern QString AgingCustNo;
extern std::array<qvn::Decimal, 4> AgingBuckets;
extern QString LastPaymentDate;
extern QString LastInvoiceDate;

struct CustomerAging {
    std::array<qvn::Decimal, 4> buckets;
    QString lastPaymentDate;
    QString lastInvoiceDate;

    qvn::Decimal balance() const { return buckets[0] + buckets[1] + buckets[2] + buckets[3]; }
};

// Ages one customer as of `today`. A date or balance that does not convert raises qvn::ConversionError, a database
// failure qvn::db::DbError.
CustomerAging AgeCustomer(qvn::db::Database &db, const QString &custNo, const AgingLimits &limits,
                          const QString &dateOrder, const QDate &today);

// The routine as its callers use it: AgingCustNo in, the four outputs set, with the company's limits and date order,
// today's date and the data module's database. A limit that is not a whole number raises ConversionError before
// anything is read; any failure leaves the outputs reset.
void ComputeCustomerAging();
