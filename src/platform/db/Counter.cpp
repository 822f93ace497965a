#include "platform/db/Counter.h"

#include "platform/db/Collation.h"

namespace qvn::db {

namespace {

// Digit strings without sign, most significant first.
QString addOne(const QString &digits)
{
    QString out = digits;
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        if (out[i] != QLatin1Char('9')) {
            out[i] = QChar(out[i].unicode() + 1);
            return out;
        }
        out[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + out;
}

QString subtractOne(const QString &digits) // digits > 0
{
    QString out = digits;
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        if (out[i] != QLatin1Char('0')) {
            out[i] = QChar(out[i].unicode() - 1);
            return out;
        }
        out[i] = QLatin1Char('9');
    }
    return out;
}

QString stripLeadingZeros(const QString &digits)
{
    qsizetype i = 0;
    while (i + 1 < digits.size() && digits[i] == QLatin1Char('0'))
        ++i;
    return digits.mid(i);
}

} // namespace

std::optional<QString> nextCounterValue(const QString &stored)
{
    const QString text = trimBlanks(stored);
    qsizetype pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == QLatin1Char('-') || text[pos] == QLatin1Char('+'))) {
        negative = text[pos] == QLatin1Char('-');
        ++pos;
    }
    QString whole;
    QString fraction;
    while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128)
        whole.append(text[pos++]);
    if (pos < text.size() && text[pos] == QLatin1Char('.')) {
        ++pos;
        while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128)
            fraction.append(text[pos++]);
    }
    if (pos != text.size() || (whole.isEmpty() && fraction.isEmpty()))
        return std::nullopt;
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    whole = stripLeadingZeros(whole);

    QString resultWhole;
    QString resultFraction = fraction;
    bool resultNegative = false;
    if (!negative) {
        resultWhole = addOne(whole);
    } else if (whole != QLatin1String("0")) {
        // -(w.f) + 1 = -((w - 1).f)
        resultWhole = stripLeadingZeros(subtractOne(whole));
        resultNegative = resultWhole != QLatin1String("0") || !fraction.isEmpty();
    } else {
        // -(0.f) + 1 = 1 - 0.f
        if (fraction.isEmpty()) {
            resultWhole = QStringLiteral("1");
        } else {
            QString complement;
            int borrow = 0;
            for (qsizetype i = fraction.size() - 1; i >= 0; --i) {
                int d = 0 - (fraction[i].unicode() - '0') - borrow;
                borrow = d < 0 ? 1 : 0;
                if (d < 0)
                    d += 10;
                complement.prepend(QChar(char16_t('0' + d)));
            }
            resultWhole = QStringLiteral("0");
            resultFraction = complement;
            while (resultFraction.endsWith(QLatin1Char('0')))
                resultFraction.chop(1);
        }
    }
    QString out = resultNegative ? QStringLiteral("-") : QString();
    out += resultWhole;
    if (!resultFraction.isEmpty())
        out += QLatin1Char('.') + resultFraction;
    return out;
}

} // namespace qvn::db
