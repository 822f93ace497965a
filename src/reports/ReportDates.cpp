/*
 * Works out the From and To texts of each date preset of the report wizard and checks the two
 * boxes before a report runs. Presets are built as month-first texts and swapped to day first by
 * inOrder when the date order is "D"; shortText writes any other date through qvn::formatShortDate
 * in the same order. CheckReportDates sets the short date format before parsing, so the boxes are
 * read in the company's order.
 */
#include "reports/ReportDates.h"

#include "platform/core/DateFormat.h"
#include "shell/common/Helpers.h"

namespace {

QString two(int n)
{
    // Zero-padded to two digits: 3 gives "03".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString four(int n)
{
    // Zero-padded to four digits, so the year keeps the fixed position inOrder cuts from.
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

// A month-first text written day first for "D": the first two fields exchanged.
QString inOrder(const QString &monthFirst, const QString &dateOrder)
{
    if (dateOrder != QLatin1String("D"))
        return monthFirst;
    // Swaps the first two fields of "MM/DD/YYYY": month 3 day 15, "03/15/...", becomes
    // "15/03/...". The fields must be two digits for these positions to hold.
    return monthFirst.mid(3, 3) + monthFirst.left(3) + monthFirst.mid(6, 4);
}

QString shortText(const QDate &date, const QString &dateOrder)
{
    return qvn::formatShortDate(date, dateOrder == QLatin1String("D") ? qvn::ShortDatePattern::DayFirst
                                                                      : qvn::ShortDatePattern::MonthFirst);
}

} // namespace

QStringList ReportDatePresets()
{
    return {QStringLiteral("Current Month"),  QStringLiteral("Current Year"),  QStringLiteral("Custom Dates"),
            QStringLiteral("Last 12 Months"), QStringLiteral("Last 30 Days"),  QStringLiteral("Last 60 Days"),
            QStringLiteral("Last 90 Days"),   QStringLiteral("Month to Date"), QStringLiteral("Previous Month"),
            QStringLiteral("Previous Year"),  QStringLiteral("Year to Date")};
}

std::optional<ReportDateRange> ReportDatePreset(const QString &preset, const QDate &today, const QString &dateOrder)
{
    const int y = today.year();
    const int m = today.month();
    const int d = today.day();
    const QString mm = two(m);
    const QString yyyy = four(y);
    const QString now = shortText(today, dateOrder);
    ReportDateRange r;
    if (preset == QLatin1String("Current Month")) {
        r.from = inOrder(mm + QStringLiteral("/01/") + yyyy, dateOrder);
        r.to = inOrder(mm + QLatin1Char('/') + two(DaysInMonth(y, m)) + QLatin1Char('/') + yyyy, dateOrder);
    } else if (preset == QLatin1String("Current Year")) {
        // The first of January reads the same in either order, so no swap is needed; the
        // previous-year start relies on the same.
        r.from = QStringLiteral("01/01/") + yyyy;
        r.to = inOrder(QStringLiteral("12/31/") + yyyy, dateOrder);
    } else if (preset == QLatin1String("Last 12 Months")) {
        // A year back from 29 February is the 28th: the year before has no 29th.
        const int day = std::min(d, DaysInMonth(y - 1, m));
        // The start keeps today's month and the clamped day in the year before; the end is today
        // as shortText writes it.
        r.from = inOrder(mm + QLatin1Char('/') + two(day) + QLatin1Char('/') + four(y - 1), dateOrder);
        r.to = now;
    } else if (preset == QLatin1String("Last 30 Days")) {
        // Day spans count back with QDate::addDays, crossing month and year ends as the calendar
        // does.
        r = {shortText(today.addDays(-30), dateOrder), now};
    } else if (preset == QLatin1String("Last 60 Days")) {
        r = {shortText(today.addDays(-60), dateOrder), now};
    } else if (preset == QLatin1String("Last 90 Days")) {
        r = {shortText(today.addDays(-90), dateOrder), now};
    } else if (preset == QLatin1String("Month to Date")) {
        r.from = inOrder(mm + QStringLiteral("/01/") + yyyy, dateOrder);
        r.to = inOrder(mm + QLatin1Char('/') + two(d) + QLatin1Char('/') + yyyy, dateOrder);
    } else if (preset == QLatin1String("Previous Month")) {
        // January's previous month is December of the year before.
        const int pm = m == 1 ? 12 : m - 1;
        const int py = m == 1 ? y - 1 : y;
        r.from = inOrder(two(pm) + QStringLiteral("/01/") + four(py), dateOrder);
        r.to = inOrder(two(pm) + QLatin1Char('/') + two(DaysInMonth(py, pm)) + QLatin1Char('/') + four(py), dateOrder);
    } else if (preset == QLatin1String("Previous Year")) {
        r.from = QStringLiteral("01/01/") + four(y - 1);
        r.to = inOrder(QStringLiteral("12/31/") + four(y - 1), dateOrder);
    } else if (preset == QLatin1String("Year to Date")) {
        r.from = QStringLiteral("01/01/") + yyyy;
        r.to = now;
    } else {
        // "Custom Dates" and any unknown text fall here, leaving the boxes as they were.
        return std::nullopt;
    }
    // Each text is cut to ten characters, the length of a full date.
    r.from = r.from.left(10);
    r.to = r.to.left(10);
    return r;
}

void UseReportDateOrder(const QString &dateOrder)
{
    qvn::setShortDateFormat(dateOrder == QLatin1String("D") ? qvn::ShortDatePattern::DayFirst
                                                            : qvn::ShortDatePattern::MonthFirst);
}

ReportDateCheck CheckReportDates(const QString &fromText, const QString &toText, const QString &dateOrder)
{
    // The format is switched first because parseShortDate reads by it; it also stays set after the
    // check.
    UseReportDateOrder(dateOrder);
    const QDate from = qvn::parseShortDate(fromText);
    // From is checked before To, so when both are invalid only From is reported.
    if (!from.isValid())
        return ReportDateCheck::InvalidFrom;
    const QDate to = qvn::parseShortDate(toText);
    if (!to.isValid())
        return ReportDateCheck::InvalidTo;
    // Equal dates pass; only a To before From is refused.
    if (to < from)
        return ReportDateCheck::FromAfterTo;
    return ReportDateCheck::Ok;
}

ReportDateMessage ReportDateCheckMessage(ReportDateCheck check)
{
    switch (check) {
    case ReportDateCheck::InvalidFrom:
        return {QStringLiteral("You have an invalid beginning date.  I will insert todays date which you can then "
                               "change."),
                QStringLiteral("FROM Date")};
    case ReportDateCheck::InvalidTo:
        return {QStringLiteral("You have an invalid ending date. I will insert todays date which you can then change."),
                QStringLiteral("TO Date")};
    case ReportDateCheck::FromAfterTo:
        return {QStringLiteral("Your beginning date is AFTER your ending date."), QStringLiteral("FROM Date")};
    case ReportDateCheck::Ok: break;
    }
    // Ok and any other value give the empty message.
    return {};
}

QString ReportToday(const QDate &today, const QString &dateOrder)
{
    // Written as the presets write today, so the refused box matches them.
    return shortText(today, dateOrder);
}
