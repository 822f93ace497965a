#pragma once
// The conversions of stored and typed texts whose failure ends the work at hand: a whole number, an amount, a
// date. Each raises ConversionError naming the text, which the standard error box shows as the reason the work
// stopped ("'3O' is not a valid integer value.").

#include "platform/core/DateFormat.h"
#include "platform/core/Decimal.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <exception>

namespace qvn {

class ConversionError : public std::exception {
public:
    explicit ConversionError(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// A 32-bit whole number, spaces around it allowed.
int toInteger(const QString &text);
// An amount as every amount box reads it (Decimal::parse: blanks cut, commas removed).
Decimal toAmount(const QString &text);
// A date under a short date pattern (parseShortDate).
QDate toDate(const QString &text, ShortDatePattern pattern);

} // namespace qvn
