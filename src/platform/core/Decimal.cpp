#include "platform/core/Decimal.h"

#include "platform/core/Blanks.h"

#include <algorithm>
#include <limits>
#include <string>

namespace qvn {

namespace {

using Int = __int128;
using UInt = unsigned __int128;

// 10^0 .. 10^38; 10^38 still fits in a signed 128-bit integer (max about 1.7 x 10^38).
struct Pow10Table {
    Int v[Decimal::MaxScale + 1];
    // Built at compile time; p is not multiplied after the last entry, since the next power would
    // no longer fit in Int.
    constexpr Pow10Table() : v{}
    {
        Int p = 1;
        for (int i = 0; i <= Decimal::MaxScale; ++i) {
            v[i] = p;
            if (i < Decimal::MaxScale)
                p *= 10;
        }
    }
};
constexpr Pow10Table kPow10;

Int pow10(int n)
{
    return kPow10.v[n];
}

[[noreturn]] void overflow()
{
    throw DecimalError("Decimal overflow");
}

void checkPlaces(int decimals)
{
    if (decimals < 0 || decimals > Decimal::MaxScale)
        throw DecimalError("Decimal places out of range");
}

// The compiler builtin reports whether the true product fits in Int; when it does not, overflow()
// throws DecimalError.
Int mulChecked(Int a, Int b)
{
    Int r;
    if (__builtin_mul_overflow(a, b, &r))
        overflow();
    return r;
}

Int addChecked(Int a, Int b)
{
    Int r;
    if (__builtin_add_overflow(a, b, &r))
        overflow();
    return r;
}

// a / b rounded half away from zero on the exact quotient (b != 0).
Int divRoundHalfAway(Int a, Int b)
{
    // E.g. -7 / 2: q -3, r -1, |r| 1 >= 2 - 1, so q becomes -4 (-3.5 away from zero); 7 / 3: |r| 1
    // < 3 - 1, so q stays 2.
    Int q = a / b;
    Int r = a % b; // same sign as a (or zero)
    UInt ar = r < 0 ? UInt(-r) : UInt(r);
    UInt ab = b < 0 ? UInt(0) - UInt(b) : UInt(b);
    if (ar >= ab - ar) { // |r| >= |b| / 2, without overflowing 2|r|
        bool negative = (a < 0) != (b < 0);
        q += negative ? -1 : 1;
    }
    return q;
}

// Decimal digits of a magnitude, most significant first ("0" for zero).
std::string digitsOf(UInt v)
{
    if (v == 0)
        return "0";
    std::string s;
    while (v != 0) {
        s.push_back(char('0' + int(v % 10)));
        v /= 10;
    }
    std::reverse(s.begin(), s.end());
    return s;
}

UInt magnitude(Int v)
{
    return v < 0 ? UInt(0) - UInt(v) : UInt(v);
}

// mantissa x 10^-scale written with exactly `decimals` places (scale <= decimals), "," between the groups of three
// digits of the whole part when grouped: made from the right in one buffer, so a value is one text, not several.
QString written(Int mantissa, int scale, int decimals, bool grouped)
{
    char buffer[128]; // at most 39 whole digits, 12 commas, a point, 38 places and a sign
    int at = int(sizeof(buffer));
    UInt v = magnitude(mantissa);
    // Trailing zeros come first when the stored scale is shorter than the places asked for; e.g.
    // mantissa 12345, scale 2, 3 places writes 0, then 5 and 4, the point, then 123: "123.450".
    for (int i = scale; i < decimals; ++i)
        buffer[--at] = '0';
    for (int i = 0; i < scale; ++i) {
        buffer[--at] = char('0' + int(v % 10));
        v /= 10;
    }
    if (decimals > 0)
        buffer[--at] = '.';
    // The do loop writes at least one digit, so a value below one gets its leading 0; with
    // grouping a comma goes before every fourth, seventh and later digit: 1234567 -> "1,234,567".
    int count = 0;
    do {
        if (grouped && count > 0 && count % 3 == 0)
            buffer[--at] = ',';
        buffer[--at] = char('0' + int(v % 10));
        v /= 10;
        ++count;
    } while (v != 0);
    // The mantissa here comes from rounded(), already normalised, so a value that rounds to zero,
    // such as -0.004 at 2 places, writes no minus sign.
    if (mantissa < 0)
        buffer[--at] = '-';
    return QString::fromLatin1(buffer + at, qsizetype(sizeof(buffer)) - at);
}

} // namespace

Decimal::Decimal(Int mantissa, int scale) : m_mantissa(mantissa), m_scale(scale)
{
    normalise();
}

// Keeps the rules the other methods rely on: zero has scale 0 and a non-zero fraction never ends
// in 0. A scale still above MaxScale after stripping, e.g. from multiplying two values with many
// places, throws.
void Decimal::normalise()
{
    if (m_mantissa == 0) {
        m_scale = 0;
        return;
    }
    while (m_scale > 0 && m_mantissa % 10 == 0) {
        m_mantissa /= 10;
        --m_scale;
    }
    if (m_scale > MaxScale)
        overflow();
}

Decimal Decimal::fromInt64(qint64 value)
{
    return Decimal(Int(value), 0);
}

Decimal Decimal::fromScaled(qint64 mantissa, int scale)
{
    checkPlaces(scale);
    return Decimal(Int(mantissa), scale);
}

std::optional<Decimal> Decimal::fromText(QStringView text)
{
    text = trimmedBlanks(text, Blanks::SpaceOnly);
    qsizetype i = 0;
    const qsizetype end = text.size();

    bool negative = false;
    if (i < end && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }

    std::string digits; // integer and fraction digits, point removed
    int fractionDigits = 0;
    bool seenPoint = false;
    bool anyDigit = false;
    for (; i < end; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            anyDigit = true;
            if (!(digits.empty() && c == u'0')) // leading zeros carry no value
                digits.push_back(char(c));
            if (seenPoint)
                ++fractionDigits;
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
        } else {
            // Any other character, a second point or an exponent letter included, ends the
            // mantissa; what follows must be a valid exponent or nothing.
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    // value = digits x 10^(exponent - fractionDigits): dropped leading zeros still count as
    // fraction digits, so the point stays where it was written.

    long exponent = 0;
    if (i < end && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        bool expNegative = false;
        if (i < end && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
            expNegative = text[i] == QLatin1Char('-');
            ++i;
        }
        bool expDigit = false;
        for (; i < end && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
            expDigit = true;
            // Digits past 100000 are still consumed but no longer added, so a very long exponent
            // cannot overflow long.
            if (exponent < 100000)
                exponent = exponent * 10 + (text[i].unicode() - u'0');
        }
        if (!expDigit)
            return std::nullopt;
        if (expNegative)
            exponent = -exponent;
    }
    if (i != end)
        return std::nullopt;

    // "-0.00" gives plain zero; the sign is dropped.
    if (digits.empty())
        return Decimal(); // zero, whatever its exponent

    // E.g. "0012.50e1": digits "1250", 2 fraction digits, exponent 1, so exp10 -1; dropping the
    // trailing 0 leaves "125" with exp10 0, giving 125.
    long exp10 = exponent - fractionDigits;
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++exp10;
    }
    const long integerDigits = long(digits.size()) + exp10;
    // Numbers with too many whole or fraction digits are refused here instead of overflowing in
    // the digit loop or the power multiplication below.
    if (integerDigits > MaxTextDigits || -exp10 > MaxTextDigits)
        return std::nullopt;

    Int m = 0;
    for (char d : digits)
        m = m * 10 + (d - '0'); // at most 36 digits: fits
    int scale = 0;
    if (exp10 > 0)
        m *= pow10(int(exp10));
    else
        scale = int(-exp10);
    return Decimal(negative ? -m : m, scale);
}

std::optional<Decimal> Decimal::parse(QStringView text)
{
    // Controls are cut too, then commas are removed wherever they stand, so "1,234.5" and
    // "12,34.5" both read as 1234.5.
    const QStringView trimmed = trimmedBlanks(text);
    // Most amounts are stored without separators: nothing to delete, nothing to copy.
    if (!trimmed.contains(QLatin1Char(',')))
        return fromText(trimmed);
    QString stripped;
    stripped.reserve(trimmed.size());
    for (QChar c : trimmed) {
        if (c != QLatin1Char(','))
            stripped += c;
    }
    return fromText(stripped);
}

Decimal Decimal::operator-() const
{
    if (m_mantissa == std::numeric_limits<Int>::min())
        overflow();
    Decimal r = *this;
    r.m_mantissa = -m_mantissa;
    return r;
}

Decimal Decimal::abs() const
{
    return isNegative() ? -*this : *this;
}

Decimal Decimal::operator+(const Decimal &other) const
{
    // Both mantissas are scaled to the larger scale before adding: 1.5 + 0.25 is 150 + 25 at scale
    // 2, giving 1.75.
    const int scale = std::max(m_scale, other.m_scale);
    const Int a = mulChecked(m_mantissa, pow10(scale - m_scale));
    const Int b = mulChecked(other.m_mantissa, pow10(scale - other.m_scale));
    return Decimal(addChecked(a, b), scale);
}

Decimal Decimal::operator-(const Decimal &other) const
{
    return *this + (-other);
}

Decimal Decimal::operator*(const Decimal &other) const
{
    // Scales add; normalise then drops the trailing zeros this can create: 0.5 x 0.2 is 10 at
    // scale 2, stored as 0.1.
    return Decimal(mulChecked(m_mantissa, other.m_mantissa), m_scale + other.m_scale);
}

Decimal Decimal::divided(const Decimal &divisor, int decimals) const
{
    checkPlaces(decimals);
    if (divisor.isZero())
        throw DecimalError("Division by zero");
    // (a / 10^sa) / (b / 10^sb) x 10^d = a x 10^(d + sb - sa) / b
    const int k = decimals + divisor.m_scale - m_scale;
    Int num = m_mantissa;
    Int den = divisor.m_mantissa;
    // E.g. 10 / 0.4 to 0 places: k = 0 + 1 - 0 = 1, so 100 / 4 = 25; 1 / 3 to 2 places: 100 / 3
    // rounds to 0.33.
    if (k >= 0) {
        if (k > MaxScale)
            overflow();
        num = mulChecked(num, pow10(k));
    } else {
        if (-k > MaxScale)
            overflow();
        den = mulChecked(den, pow10(-k));
    }
    // Normalising may leave fewer places than asked: 1 / 4 to 3 places is 250 at scale 3, stored
    // as 0.25.
    return Decimal(divRoundHalfAway(num, den), decimals);
}

Decimal Decimal::rounded(int decimals) const
{
    checkPlaces(decimals);
    // A value with that many places or fewer is returned as it is; otherwise 2.345 to 2 places is
    // 2345 / 10 = 234.5 -> 235, i.e. 2.35, and -2.345 gives -2.35.
    if (m_scale <= decimals)
        return *this;
    return Decimal(divRoundHalfAway(m_mantissa, pow10(m_scale - decimals)), decimals);
}

Decimal Decimal::truncated(int decimals) const
{
    checkPlaces(decimals);
    if (m_scale <= decimals)
        return *this;
    // Integer division truncates toward zero, so -2.349 becomes -2.34 and 2.349 becomes 2.34.
    return Decimal(m_mantissa / pow10(m_scale - decimals), decimals);
}

std::strong_ordering Decimal::operator<=>(const Decimal &other) const
{
    // Whole parts first, then the fractions brought to one scale: no step can overflow.
    const Int wa = m_mantissa / pow10(m_scale);
    const Int wb = other.m_mantissa / pow10(other.m_scale);
    if (wa != wb)
        return wa < wb ? std::strong_ordering::less : std::strong_ordering::greater;
    const int scale = std::max(m_scale, other.m_scale);
    // With the whole parts equal, the remainders carry the mantissas' signs: for -0.5 against 0.5
    // both whole parts are 0 and -5 < 5.
    const Int fa = (m_mantissa % pow10(m_scale)) * pow10(scale - m_scale);
    const Int fb = (other.m_mantissa % pow10(other.m_scale)) * pow10(scale - other.m_scale);
    if (fa == fb)
        return std::strong_ordering::equal;
    return fa < fb ? std::strong_ordering::less : std::strong_ordering::greater;
}

qint64 Decimal::toInt64() const
{
    // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2; only that whole part is checked
    // against the qint64 range.
    const Int whole = m_mantissa / pow10(m_scale);
    if (whole > Int(std::numeric_limits<qint64>::max()) || whole < Int(std::numeric_limits<qint64>::min()))
        throw DecimalError("Decimal value out of integer range");
    return qint64(whole);
}

double Decimal::toDouble() const
{
    return toShortest().toDouble();
}

QString Decimal::toFixed(int decimals) const
{
    const Decimal r = rounded(decimals);
    return written(r.m_mantissa, r.m_scale, decimals, false);
}

QString Decimal::toGrouped(int decimals) const
{
    const Decimal r = rounded(decimals);
    return written(r.m_mantissa, r.m_scale, decimals, true);
}

QString Decimal::format(QStringView pattern) const
{
    QStringView p = pattern;
    bool grouped = false;
    if (p.startsWith(QLatin1Char(','))) {
        grouped = true;
        p = p.mid(1);
    }
    // Accepted: "0", or "0." followed by one or more 0, optionally after a leading comma for
    // grouping: "0.00" gives 2 places, ",0.000" grouped with 3; "00", "0." and "#,##0" throw.
    bool ok = p.startsWith(QLatin1Char('0'));
    int decimals = 0;
    if (ok && p.size() > 1) {
        ok = p[1] == QLatin1Char('.') && p.size() > 2;
        for (qsizetype i = 2; ok && i < p.size(); ++i)
            ok = p[i] == QLatin1Char('0');
        decimals = int(p.size()) - 2;
    }
    if (!ok || decimals > MaxScale)
        throw DecimalError("Unsupported number pattern: " + pattern.toString().toStdString());
    return grouped ? toGrouped(decimals) : toFixed(decimals);
}

QString Decimal::toShortest() const
{
    if (isZero())
        return QStringLiteral("0");
    std::string digits = digitsOf(magnitude(m_mantissa));
    // Position of the point counted from the left end of `digits` (may be <= 0).
    long point = long(digits.size()) - m_scale;

    // E.g. mantissa 12345 at scale 2 gives digits "12345" and point 3, written "123.45"; at scale
    // 7 the point is -2, written "0.0012345".
    constexpr std::size_t kSignificant = 15;
    if (digits.size() > kSignificant) {
        // Half away from zero on the exact value: the first dropped digit decides.
        const bool up = digits[kSignificant] >= '5';
        digits.resize(kSignificant);
        // A carry through all nines turns them to zeros and prepends 1; dropping the last digit
        // keeps fifteen digits and moves the point one place right.
        if (up) {
            int i = int(kSignificant) - 1;
            while (i >= 0 && digits[std::size_t(i)] == '9') {
                digits[std::size_t(i)] = '0';
                --i;
            }
            if (i >= 0) {
                ++digits[std::size_t(i)];
            } else {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++point;
            }
        }
    }
    // Trailing zeros, those left by rounding included, go here and come back below only as
    // whole-number zeros: 1200 becomes "12" with point 4, written "1200".
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    QString out;
    if (isNegative())
        out += QLatin1Char('-');
    const QString d = QString::fromLatin1(digits.data(), qsizetype(digits.size()));
    // A point past fifteen digits uses the E form: 1.5 x 10^20 has point 21 and is written
    // "1.5E20".
    if (point > long(kSignificant)) {
        out += d.left(1);
        if (d.size() > 1)
            out += QLatin1Char('.') + d.mid(1);
        out += QLatin1Char('E') + QString::number(point - 1);
    } else if (point <= 0) {
        out += QStringLiteral("0.") + QString(qsizetype(-point), QLatin1Char('0')) + d;
    } else if (point >= d.size()) {
        out += d + QString(qsizetype(point - d.size()), QLatin1Char('0'));
    } else {
        out += d.left(point) + QLatin1Char('.') + d.mid(point);
    }
    return out;
}

} // namespace qvn
