#include "platform/db/Counter.h"

#include "platform/core/Decimal.h"
#include "platform/db/Collation.h"

#include <algorithm>

namespace qvn::db {

namespace {

// Decimal reads at most this many digits at once: a longer number is taken a piece at a time.
constexpr qsizetype kPiece = Decimal::MaxTextDigits;

// A run of digits (most significant first) plus step: +1, or -1 for a run above zero. Decimal
// adds on the last piece; a piece of all nines plus one (all zeros less one) passes the step on
// to the piece before it.
QString stepDigits(const QString &digits, int step)
{
    QString out = digits;
    for (qsizetype end = out.size(); end > 0; end -= kPiece) {
        const qsizetype start = std::max<qsizetype>(0, end - kPiece);
        const qsizetype n = end - start;
        const Decimal sum = *Decimal::fromText(QStringView(out).sliced(start, n)) + step;
        if (sum.isNegative()) {
            out.replace(start, n, QString(n, u'9'));
            continue;
        }
        const QString text = sum.toFixed(0);
        if (text.size() <= n) {
            out.replace(start, n, text.rightJustified(n, u'0'));
            return out;
        }
        out.replace(start, n, text.sliced(1));
    }
    return QLatin1Char('1') + out;
}

// The fraction digits of 1 - 0.<digits>, as many as given (the last digit is not 0). Decimal
// subtracts a piece at a time; every piece but the last lends one to the digits after it.
QString complementFraction(const QString &digits)
{
    QString out;
    for (qsizetype start = 0; start < digits.size(); start += kPiece) {
        const qsizetype n = std::min(kPiece, digits.size() - start);
        Decimal part = Decimal(1) - *Decimal::fromText(QStringLiteral("0.") + digits.mid(start, n));
        if (start + n < digits.size())
            part -= Decimal::fromScaled(1, int(n));
        out += part.toFixed(int(n)).sliced(2);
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
        resultWhole = stepDigits(whole, 1);
    } else if (whole != QLatin1String("0")) {
        // -(w.f) + 1 = -((w - 1).f)
        resultWhole = stripLeadingZeros(stepDigits(whole, -1));
        resultNegative = resultWhole != QLatin1String("0") || !fraction.isEmpty();
    } else if (fraction.isEmpty()) {
        resultWhole = QStringLiteral("1");
    } else {
        // -(0.f) + 1 = 1 - 0.f
        resultWhole = QStringLiteral("0");
        resultFraction = complementFraction(fraction);
    }
    QString out = resultNegative ? QStringLiteral("-") : QString();
    out += resultWhole;
    if (!resultFraction.isEmpty())
        out += QLatin1Char('.') + resultFraction;
    return out;
}

} // namespace qvn::db
