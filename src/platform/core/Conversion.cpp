/*
 * Turns a text into an int, a Decimal or a QDate through the shared parser for each, and throws
 * ConversionError quoting the text as given whenever that parser reports failure.
 */
#include "platform/core/Conversion.h"

namespace qvn {

int toInteger(const QString &text)
{
    bool ok = false;
    // Base 10, so "0x10" fails; a value outside the int range also leaves ok false.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value.").arg(text));
    return value;
}

Decimal toAmount(const QString &text)
{
    const std::optional<Decimal> value = Decimal::parse(text);
    if (!value)
        throw ConversionError(QStringLiteral("'%1' is not a valid floating point value.").arg(text));
    return *value;
}

QDate toDate(const QString &text, ShortDatePattern pattern)
{
    const QDate date = parseShortDate(text, pattern);
    if (!date.isValid())
        throw ConversionError(QStringLiteral("'%1' is not a valid date.").arg(text));
    return date;
}

} // namespace qvn
