/*
 * Turns the invoice documents' stored numbers, dates and times into printed text through the qvn
 * decimal and date helpers. The date functions read the company's DateOrder to choose between
 * month-first and day-first wording. DocumentDateInWords also sets the short date format to that
 * order's pattern, and that setting stays in force after the call.
 */
#include "documents/DocumentFormats.h"

#include "platform/core/Conversion.h"
#include "platform/core/DateFormat.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Helpers.h"

QString TypedDecimalsText(const QString &stored, int maxDecimals)
{
    const QString text = StripCommas(stored);
    if (text.isEmpty())
        return QString();
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // Decimals are counted after the first point of the comma-free text; a text with no point has
    // 0.
    const int decimals = point < 0 ? 0 : int(text.size() - point - 1);
    // With maxDecimals 6, "1,234.5" becomes "1234.5", has 1 decimal and prints as "1,234.5".
    // "12.3456789" has 7 decimals, which is more than 6, so it prints with none.
    const int shown = decimals >= 1 && decimals <= maxDecimals ? decimals : 0;
    return qvn::toAmount(text).toGrouped(shown);
}

QString AmountText(const QString &stored)
{
    return qvn::toAmount(stored).format(u",0.00");
}

QString QuantityTotalText(const qvn::Decimal &total)
{
    const qvn::Decimal r = total.rounded(2);
    if (r.isZero())
        return QString();
    // Drops only a lone leading zero, so "0.5" becomes ".5" and "-0.25" becomes "-.25", while
    // "10.5" stays as it is.
    QString text = r.toGrouped(r.scale());
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return text;
}

QString DateInWords(const QDate &date)
{
    return qvn::formatDate(date, DateOrder == QLatin1String("M") ? u"mmmm dd, yyyy" : u"dd mmmm, yyyy");
}

QString DocumentDateInWords(const QString &ivDate)
{
    if (DateOrder == QLatin1String("M")) {
        qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst);
        return DateInWords(qvn::toDate(ivDate.trimmed(), qvn::ShortDatePattern::MonthFirst));
    }
    qvn::setShortDateFormat(qvn::ShortDatePattern::DayFirst);
    // The stored text is month first, so its day and month are swapped before it is read with the
    // day-first pattern.
    return DateInWords(qvn::toDate(SwapDayMonth(ivDate), qvn::ShortDatePattern::DayFirst));
}

QString SortDateInWords(const QString &sortDate)
{
    const QString display = SortDateToDisplayDate(sortDate);
    return DateInWords(qvn::toDate(display, DateOrder == QLatin1String("M") ? qvn::ShortDatePattern::MonthFirst
                                                                            : qvn::ShortDatePattern::DayFirst));
}

QString LongTimeText(const QTime &time)
{
    // Only the time part is written, so any fixed date will do here.
    return qvn::formatDateTime(QDateTime(QDate(2000, 1, 1), time), u"h:nn:ss AM/PM");
}

QString FileNamePart(const QString &number)
{
    QString out;
    // Non-ASCII letters and digits, spaces and other signs are dropped, so "PO 12/A" becomes
    // "PO12A".
    for (const QChar c : number)
        if ((c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') || c == QLatin1Char('_'))
            out += c;
    return out;
}
