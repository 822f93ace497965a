/*
 * Ages one customer by walking the custn index of a private Invs handle from the customer's
 * number. Each non-quote row's balance is added to the buckets its age falls in, while the walk
 * tracks the latest paid date and the date of the youngest row. ComputeCustomerAging wraps
 * AgeCustomer for the global inputs and outputs. It resets the outputs, reads the company limits
 * and copies the result back only once the walk has finished, so a throw leaves them reset.
 */
#include "invoicing/CustomerAging.h"

#include "platform/core/Conversion.h"
#include "platform/core/DateFormat.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Helpers.h"
#include "shell/session/DataModule.h"

QString AgingCustNo;
std::array<qvn::Decimal, 4> AgingBuckets;
QString LastPaymentDate;
QString LastInvoiceDate;

namespace {

// This marker means no payment has been seen yet. Any usable paid date that compares higher as
// text replaces it, and the marker itself is never reported.
const QString kNoPaymentYet = QStringLiteral("1970/01/01");

QDate rowDate(const QString &ivDate, const QString &dateOrder)
{
    // IvDate is stored month first whatever the order; under day-first order it is read as the user would type it.
    if (dateOrder == QLatin1String("M")) {
        qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst);
        return qvn::toDate(ivDate, qvn::ShortDatePattern::MonthFirst);
    }
    // Under day-first order the stored month-first text is swapped before reading. When
    // SwapDayMonth gives back nothing, the stored text is read as it is.
    qvn::setShortDateFormat(qvn::ShortDatePattern::DayFirst);
    const QString swapped = SwapDayMonth(ivDate);
    return qvn::toDate(swapped.isEmpty() ? ivDate : swapped, qvn::ShortDatePattern::DayFirst);
}

} // namespace

CustomerAging AgeCustomer(qvn::db::Database &db, const QString &custNo, const AgingLimits &limits,
                          const QString &dateOrder, const QDate &today)
{
    CustomerAging result;
    QString lastPayment = kNoPaymentYet;
    // Starting from 9999 days, the first row younger than that sets lastInvoiceDate.
    int youngest = 9999;
    const QString key = custNo.trimmed();

    qvn::db::Table invs(&db, QStringLiteral("Invs"));
    invs.setIndexName(QStringLiteral("custn"));
    invs.open();
    invs.setKey();
    invs.fieldByName(QStringLiteral("IvCustNo")).setAsString(key);
    // A customer with no rows keeps zero buckets and both dates empty.
    if (invs.gotoKey()) {
        const qvn::db::Field custField = invs.fieldByName(QStringLiteral("IvCustNo"));
        const qvn::db::Field tranField = invs.fieldByName(QStringLiteral("IvTran"));
        const qvn::db::Field dateField = invs.fieldByName(QStringLiteral("IvDate"));
        const qvn::db::Field balanceField = invs.fieldByName(QStringLiteral("IvBalDue"));
        const qvn::db::Field paidField = invs.fieldByName(QStringLiteral("IvPdDate"));
        // The index compares numbers without regard to case, and so does the walk along it.
        while (!invs.eof() && custField.asString().compare(key, Qt::CaseInsensitive) == 0) {
            if (tranField.asString() != QLatin1String("Q")) {
                const QString ivDate = dateField.asString();
                const int age = int(rowDate(ivDate, dateOrder).daysTo(today));
                const qvn::Decimal balance = qvn::toAmount(balanceField.asString());
                const QString paid = paidField.asString();
                // Paid dates are compared as text, which orders year-first dates correctly. A paid
                // text of five or fewer non-blank characters is taken as unset.
                if (lastPayment < paid && paid.trimmed().size() > 5)
                    lastPayment = paid.left(10);
                // The test is strict, so among rows of equal age the first in index order keeps
                // its date.
                if (age < youngest) {
                    youngest = age;
                    result.lastInvoiceDate = ivDate.left(10);
                }
                const std::array<bool, 4> in = AgingCategories(age, limits);
                for (std::size_t b = 0; b < 4; ++b)
                    if (in[b])
                        result.buckets[b] += balance;
            }
            invs.next();
        }
    }
    // Characters 5-6 (month), 8-9 (day) and 0-3 (year) of the year-first text are rearranged into
    // mm/dd/yyyy.
    if (lastPayment != kNoPaymentYet)
        result.lastPaymentDate = lastPayment.mid(5, 2) + QLatin1Char('/') + lastPayment.mid(8, 2) + QLatin1Char('/') +
                                 lastPayment.left(4);
    return result;
}

void ComputeCustomerAging()
{
    AgingBuckets = {};
    LastPaymentDate.clear();
    LastInvoiceDate.clear();
    // The limits are checked before the data module, so a bad setting throws even when there is no
    // database. The outputs were already reset just above.
    const std::optional<AgingLimits> limits = ReadAgingLimits(AgingDays1, AgingDays2, AgingDays3);
    if (!limits)
        throw qvn::ConversionError(QStringLiteral("There is a bad value in your aging days (Global Settings)."));
    // Without a data module the outputs simply stay reset.
    if (!DataModule1)
        return;
    const CustomerAging aging = AgeCustomer(*DataModule1->ThisDB, AgingCustNo, *limits, DateOrder,
                                            QDate::currentDate());
    AgingBuckets = aging.buckets;
    LastPaymentDate = aging.lastPaymentDate;
    LastInvoiceDate = aging.lastInvoiceDate;
}
