/*
 * Builds the login dialog's defaults and the texts the login shows from stored settings and typed
 * input. Only `ShowDateFormat` has a side effect: it changes the global short date format.
 */
#include "shell/session/Login.h"

#include "platform/core/DateFormat.h"

#include <QDate>

LoginPrefill PrefillLogin(const qvn::UserOptsRecord *stored)
{
    // No stored record: the built-in defaults.
    if (!stored)
        return {QStringLiteral("NWSTK"), QString(), QStringLiteral("ADMIN")};
    const qsizetype at = stored->server.indexOf(QLatin1Char('@'));
    if (at < 0)
        return {};
    // Splits at the first "@": "SRV@host" gives server "SRV" and address "host". The server part
    // is not trimmed.
    return {stored->server.left(at), stored->server.mid(at + 1).trimmed(), stored->loginId.trimmed()};
}

bool AddressNamesServer(const QString &address)
{
    // Length is counted after trimming. Two to four characters both name the server and count as
    // incomplete.
    return address.trimmed().size() > 1;
}

bool AddressIncomplete(const QString &address)
{
    return address.trimmed().size() < 5;
}

QString LoginBoxCaption(const QString &loginId)
{
    return QStringLiteral(" Login ID: ") + loginId + QLatin1Char(' ');
}

QString SecurityLabelText(const QString &securityLevel)
{
    // A "9" anywhere in the level counts as administrator.
    if (securityLevel.contains(QLatin1Char('9')))
        return QStringLiteral("Security: System Administrator (9)");
    return QStringLiteral("Security: ") + securityLevel;
}

qvn::UserOptsRecord UserOptsAfterLogin(const QString &serv, const QString &nbip, const QString &login)
{
    qvn::UserOptsRecord r;
    // The 60-character cut applies to the joined string, so a long name can cut off the address.
    r.server = (serv.trimmed() + QLatin1Char('@') + nbip.trimmed()).left(60);
    r.loginId = login.trimmed().left(5);
    r.marker = QString::fromLatin1(qvn::kUserOptsMarker);
    return r;
}

QString ShowDateFormat(const QString &dateOrder)
{
    if (dateOrder == QLatin1String("M")) {
        // The format is switched before today's date is formatted, so the text shows the new
        // order.
        qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst);
        return QStringLiteral("Month/Day/Year (") + qvn::formatShortDate(QDate::currentDate()) + QLatin1Char(')');
    }
    if (dateOrder == QLatin1String("D")) {
        qvn::setShortDateFormat(qvn::ShortDatePattern::DayFirst);
        return QStringLiteral("Day/Month/Year (") + qvn::formatShortDate(QDate::currentDate()) + QLatin1Char(')');
    }
    return QString();
}
