/*
 * Turns stored amount texts into exact amounts and grouped display text without building a QString
 * or Decimal when the text is of the plain form. plainOf reads the sign, digits and scale into a
 * 128-bit magnitude; roundedTo rounds it to the wanted places, and written lays out the digits
 * with commas counted from the right. Any text plainOf refuses goes to the general route (Amount,
 * Formatted, FigureOr, Decimal::parse), so both routes give the same result. CellUnits does the
 * same reading for cells of the viewer's sheet, where commas are allowed.
 */
#include "reports/ReportCells.h"

#include "reports/ReportFrame.h"

#include <array>

namespace reports {

namespace {

using Magnitude = unsigned __int128;

// A stored amount of the plain form: blanks (up to U+0020) at either end, an optional sign, digits with at most one
// point, at least one digit, and no more than 18 digits in all (so the magnitude is below 10^18 and its places at
// most 18, as Decimal::fromText asks).
struct Plain {
    // Set only when the text is of the plain form; a default Plain (ok false) is the refusal every
    // early return gives.
    bool ok = false;
    bool negative = false;
    // The digits read as one integer with the point dropped: "-12.50" gives magnitude 1250, scale
    // 2 and negative true.
    Magnitude magnitude = 0;
    int scale = 0;
};

// Bytes up to 0x20, control characters included, count as blanks here; a second sign, a second
// point or any other byte refuses the text.
Plain plainOf(QByteArrayView text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && quint8(text[b]) <= 0x20)
        ++b;
    while (e > b && quint8(text[e - 1]) <= 0x20)
        --e;
    Plain p;
    if (b < e && (text[b] == '-' || text[b] == '+')) {
        p.negative = text[b] == '-';
        ++b;
    }
    int digits = 0;
    bool point = false;
    for (qsizetype i = b; i < e; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            // The 19th digit refuses the text, which keeps magnitude below 10^18 and so inside a
            // qint64 for AmountOf; leading zeros count as digits too.
            if (++digits > 18)
                return {};
            p.magnitude = p.magnitude * 10 + Magnitude(c - '0');
            // Only digits after the point add to the scale, so "5." gives scale 0 and ".75" gives
            // scale 2.
            if (point)
                ++p.scale;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return {};
        }
    }
    // A sign or a point alone ("-", ".") has no digit and is refused.
    p.ok = digits > 0;
    return p;
}

// 10^n as a 128-bit value; n of zero or less gives 1.
Magnitude power10(int n)
{
    Magnitude p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// The magnitude with `decimals` places (already rounded), as ",0.00" writes it: groups of three in the whole part.
QString written(bool negative, Magnitude scaled, int decimals)
{
    // scaled counts units of 10^-decimals: 123456789 with 2 decimals splits into whole 1234567 and
    // fraction 89, written "1,234,567.89".
    const Magnitude unit = power10(decimals);
    Magnitude whole = scaled / unit;
    Magnitude fraction = scaled % unit;
    // Filled from the end backward; a whole part below 10^18 with its commas, a point and three
    // decimals fit well inside 96 bytes.
    std::array<char, 96> buffer{};
    int at = int(buffer.size());
    // Fraction digits are written lowest first so their leading zeros stay: fraction 5 with 2
    // decimals writes "05".
    for (int i = 0; i < decimals; ++i) {
        buffer[std::size_t(--at)] = char('0' + int(fraction % 10));
        fraction /= 10;
    }
    if (decimals > 0)
        buffer[std::size_t(--at)] = '.';
    int count = 0;
    // The do-while writes at least one digit, so a whole part of zero gives "0.50", not ".50"; a
    // comma goes before every third digit counted from the right.
    do {
        if (count > 0 && count % 3 == 0)
            buffer[std::size_t(--at)] = ',';
        buffer[std::size_t(--at)] = char('0' + int(whole % 10));
        whole /= 10;
        ++count;
    } while (whole > 0);
    // A value that rounds to zero gets no minus, so "-0.001" at 2 places gives "0.00".
    if (negative && scaled != 0)
        buffer[std::size_t(--at)] = '-';
    return QString::fromLatin1(buffer.data() + at, qsizetype(buffer.size()) - at);
}

// Rounded half away from zero to `decimals` places, as a count of those places.
Magnitude roundedTo(const Plain &p, int decimals)
{
    // Fewer places than wanted are padded with zeros: 12.5 (magnitude 125, scale 1) at 2 places
    // gives 1250.
    if (p.scale <= decimals)
        return p.magnitude * power10(decimals - p.scale);
    // Rounds on the dropped digits: 12.345 (magnitude 12345, scale 3) at 2 places has step 10,
    // kept 1234 and remainder 5, and 5*2 >= 10 gives 1235. The sign is held apart, so halves round
    // away from zero on both sides.
    const Magnitude step = power10(p.scale - decimals);
    const Magnitude kept = p.magnitude / step;
    return p.magnitude % step * 2 >= step ? kept + 1 : kept;
}

const char *patternOf(int decimals)
{
    // Any count of decimals but 3 gets the two-place pattern.
    return decimals == 3 ? ",0.000" : ",0.00";
}

// FigureOr's cut for a text of ASCII alone; false for any other text.
bool asciiFigure(QByteArrayView stored, QByteArrayView &figure)
{
    // Used only for ASCII text, where a byte is a character, so cutting to ten bytes matches
    // FigureOr's cut to ten characters.
    if (!AsciiTrimmed(stored, figure))
        return false;
    figure = figure.first(std::min<qsizetype>(figure.size(), 10));
    return true;
}

} // namespace

qvn::Decimal AmountOf(QByteArrayView stored)
{
    const Plain p = plainOf(stored);
    // Anything outside the plain form goes through Amount, the general route the header names.
    if (!p.ok)
        return Amount(QString::fromUtf8(stored));
    // The magnitude is below 10^18 here, so it fits a qint64 and its negation stays in range.
    const qint64 m = qint64(p.magnitude);
    return qvn::Decimal::fromScaled(p.negative ? -m : m, p.scale);
}

QString Grouped(const qvn::Decimal &value, int decimals)
{
    // Rounded first, so the whole part tested below is the one that is printed: 0.999 at 2 places
    // becomes 1.00 and whole becomes 1.
    const qvn::Decimal r = value.rounded(decimals).abs();
    const qvn::Decimal whole = r.truncated(0);
    // Beyond 18 digits the general route writes it.
    if (whole >= qvn::Decimal::fromInt64(1000000000000000000LL))
        return value.format(QString::fromLatin1(patternOf(decimals)));
    // The fraction as a count of places: r of 12.35 with 2 decimals gives (12.35 - 12) * 100 = 35.
    const qint64 fraction = ((r - whole) * qvn::Decimal::fromInt64(qint64(power10(decimals)))).toInt64();
    // written drops the minus when the rounded count is zero, so a tiny negative that rounds away
    // prints without one.
    return written(value.rounded(decimals).isNegative(),
                   Magnitude(whole.toInt64()) * power10(decimals) + Magnitude(fraction), decimals);
}

QString GroupedAmount(QByteArrayView stored, int decimals)
{
    const Plain p = plainOf(stored);
    // Texts outside the plain form (commas, exponents, over 18 digits) are parsed and formatted by
    // Formatted.
    if (!p.ok)
        return Formatted(QString::fromUtf8(stored), patternOf(decimals));
    return written(p.negative, roundedTo(p, decimals), decimals);
}

QString GroupedFigure(QByteArrayView stored, const char *empty, int decimals)
{
    QByteArrayView figure;
    // Non-ASCII text goes through FigureOr and Formatted as QStrings, so its trimming and
    // ten-character cut follow QString.
    if (!asciiFigure(stored, figure))
        return Formatted(FigureOr(QString::fromUtf8(stored), empty), patternOf(decimals));
    // A figure that trims to nothing is replaced by `empty`, which then goes through GroupedAmount
    // and may itself take the general route.
    return GroupedAmount(figure.isEmpty() ? QByteArrayView(empty) : figure, decimals);
}

bool CellUnits(QStringView text, qint64 &units, int &places)
{
    // Blanks (up to U+0020) at either end and the commas are dropped as Decimal::parse drops them.
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 0x20)
        ++b;
    while (e > b && text[e - 1].unicode() <= 0x20)
        --e;
    bool negative = false;
    if (b < e && (text[b] == QLatin1Char('-') || text[b] == QLatin1Char('+'))) {
        negative = text[b] == QLatin1Char('-');
        ++b;
    }
    qint64 magnitude = 0;
    int digits = 0, scale = 0;
    bool point = false;
    for (qsizetype i = b; i < e; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            // Commas are not digits; the 19th digit refuses the text, keeping magnitude within a
            // qint64.
            if (++digits > 18)
                return false;
            magnitude = magnitude * 10 + (c - u'0');
            if (point)
                ++scale;
        } else if (c == u'.' && !point) {
            point = true;
        } else if (c != u',') {
            // Any character but a digit, the first point or a comma refuses the text; commas are
            // skipped wherever they stand, so "1,234.50" gives units 123450 and places 2.
            return false;
        }
    }
    // A text of only a sign, commas or a point is refused.
    if (digits == 0)
        return false;
    units = negative ? -magnitude : magnitude;
    places = scale;
    return true;
}

std::optional<qvn::Decimal> CellAmount(QStringView text)
{
    qint64 units = 0;
    int places = 0;
    // Refused texts go to Decimal::parse, whose result, empty or not, is returned as it stands.
    if (!CellUnits(text, units, places))
        return qvn::Decimal::parse(text);
    return qvn::Decimal::fromScaled(units, places);
}

bool AsciiTrimmed(QByteArrayView stored, QByteArrayView &trimmed)
{
    // Any byte of 0x80 or above refuses the text, so the caller falls back to a QString route.
    for (const char c : stored)
        if (quint8(c) >= 0x80)
            return false;
    // The ASCII blanks are the space and tab through carriage return (\t \n \v \f \r).
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    qsizetype b = 0, e = stored.size();
    while (b < e && space(stored[b]))
        ++b;
    while (e > b && space(stored[e - 1]))
        --e;
    // trimmed views into stored, so stored must outlive it.
    trimmed = stored.sliced(b, e - b);
    return true;
}

qvn::Decimal FigureAmount(QByteArrayView stored, const char *empty)
{
    QByteArrayView figure;
    // Non-ASCII stored text falls to FigureOr and Amount on QStrings.
    if (!asciiFigure(stored, figure))
        return Amount(FigureOr(QString::fromUtf8(stored), empty));
    // An empty figure takes the `empty` text in its place, read as AmountOf reads any stored text.
    return AmountOf(figure.isEmpty() ? QByteArrayView(empty) : figure);
}

} // namespace reports
