#pragma once
// Exact decimal numbers for amounts, prices, percentages and quantities.
//
// A Decimal is a signed 128-bit integer mantissa with a count of decimal places (0..38), kept in
// its shortest form (no trailing zeros after the point), so equal values compare equal whatever
// text they came from. Arithmetic never goes through binary floating point: sums, differences
// and products are exact; a quotient and every rounding round half away from zero on the exact
// value (10.10 x 5 % = 0.505 gives 0.51; -0.505 gives -0.51).
//
// What the text conversions accept:
//   fromText(text)  the number syntax of the program's number checks: optional spaces (U+0020
//                   only), an optional sign "+" or "-", digits with at most one decimal point "."
//                   (at least one digit; "5." and ".5" are numbers), an optional exponent "E" or
//                   "e" with an optional sign and at least one digit, optional spaces. Nothing else:
//                   no thousands separators, no tabs or other control characters, no "INF"/"NAN".
//                   Values are refused when they are not held exactly within the range the
//                   program works in: the magnitude must be below 10^18 and the value must need
//                   at most 18 decimal places ("1E18" and "0.0000000000000000001" are refused;
//                   "0E99" is zero).
//   parse(text)     what every amount box goes through: first blanks (characters up to U+0020)
//                   are cut from both ends and every "," is deleted, then fromText applies.
// Both return std::nullopt on refusal; they never throw.
//
// Errors: division by zero and results that do not fit (far outside any amount the program
// handles) throw qvn::DecimalError, so the caller shows a message instead of going on with a
// wrong number.

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <compare>
#include <concepts>
#include <optional>
#include <stdexcept>

namespace qvn {

class DecimalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Decimal {
public:
    static constexpr int MaxScale = 38;      // most decimal places a value may carry
    static constexpr int MaxTextDigits = 18; // text: magnitude below 10^18, at most 18 decimals

    constexpr Decimal() = default;
    // Whole numbers convert implicitly (Decimal(100), x * 2); binary floating point never does.
    template <std::integral T>
    requires(!std::same_as<T, bool>) constexpr Decimal(T value)
        : m_mantissa(Int(value)) {} // NOLINT: implicit on purpose
    Decimal(double) = delete;
    Decimal(float) = delete;
    static Decimal fromInt64(qint64 value);
    // mantissa x 10^-scale, e.g. fromScaled(505, 3) == 0.505. scale 0..MaxScale.
    static Decimal fromScaled(qint64 mantissa, int scale);

    static std::optional<Decimal> fromText(QStringView text);
    static std::optional<Decimal> parse(QStringView text);

    bool isZero() const { return m_mantissa == 0; }
    bool isNegative() const { return m_mantissa < 0; }
    int sign() const { return m_mantissa < 0 ? -1 : (m_mantissa > 0 ? 1 : 0); }
    // Decimal places of the shortest form (5.000 has 0, 0.505 has 3).
    int scale() const { return m_scale; }
    bool isInteger() const { return m_scale == 0; }

    Decimal operator-() const;
    Decimal abs() const;
    Decimal operator+(const Decimal &other) const;
    Decimal operator-(const Decimal &other) const;
    Decimal operator*(const Decimal &other) const;
    Decimal &operator+=(const Decimal &other) { return *this = *this + other; }
    Decimal &operator-=(const Decimal &other) { return *this = *this - other; }
    Decimal &operator*=(const Decimal &other) { return *this = *this * other; }

    // this / divisor, rounded half away from zero to `decimals` places (0..MaxScale).
    // Throws DecimalError("Division by zero") when the divisor is zero.
    Decimal divided(const Decimal &divisor, int decimals) const;

    // Rounded half away from zero to `decimals` places (0..MaxScale); 1.005 -> 1.01.
    Decimal rounded(int decimals) const;
    // Cut toward zero to `decimals` places (0..MaxScale); -1.99 -> -1 at 0 places.
    Decimal truncated(int decimals = 0) const;

    bool operator==(const Decimal &other) const = default; // shortest form makes this exact
    std::strong_ordering operator<=>(const Decimal &other) const;

    // Whole part, cut toward zero. Throws DecimalError when it does not fit in 64 bits.
    qint64 toInt64() const;
    // For drawing scales (chart bar heights) only; never feed the result back into amounts.
    double toDouble() const;

    // Fixed number of decimals, rounded half away from zero, no separators: toFixed(2) is "0.00".
    QString toFixed(int decimals) const;
    // As toFixed, with "," between groups of three digits of the whole part: ",0.00" style.
    QString toGrouped(int decimals) const;
    // Display patterns of the program: "0", "0.00", ",0", ",0.00", ",0.000" (an optional leading
    // ",", then "0", then optionally "." and one or more "0"). Other patterns throw DecimalError.
    QString format(QStringView pattern) const;
    // Shortest decimal form: at most 15 significant digits (rounded half away from zero), no
    // trailing zeros, no point when whole, never "-0" ("0.2", "5", "0"). A whole part of more
    // than 15 digits is written with an exponent as "1.23456789012346E18".
    QString toShortest() const;
    QString toString() const { return toShortest(); }

private:
    using Int = __int128;
    Decimal(Int mantissa, int scale); // normalises
    void normalise();

    Int m_mantissa = 0;
    int m_scale = 0;
};

} // namespace qvn
