#pragma once

#include <QString>

#include <compare>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

// An amount in euros as a signed count of ten-thousandths. Tables store amounts as
// doubles; routines read them into Money, compute, and write the result back. Every
// rounding is to the nearest, ties to even. Arithmetic that would leave the 64-bit range
// throws std::overflow_error instead of wrapping.
//
// A double holds every ten-thousandth exactly only below 2^39 € (about 5.5 × 10^11 €):
// beyond, two neighbouring ten-thousandths can share one double. fromDouble refuses such
// a value, and every amount a person or a file enters is kept far below it
// (readEnteredAmount: ± 999 999 999.99 €), so that sums of many amounts stay exact too.

namespace store {

class Money
{
public:
    static constexpr std::int64_t UnitsPerEuro = 10000;

    constexpr Money() = default;

    // Exactly `units` ten-thousandths of a euro.
    static constexpr Money fromUnits(std::int64_t units) { return Money(units); }

    // The largest magnitude of a stored double that fromDouble reads (2^39 €, excluded).
    static constexpr double MaxExactDouble = 549755813888.0;

    // The shortest decimal text that reads back as `value`, rounded to four decimals:
    // 2.675 gives 2.675 (not 2.67499999...), 0.00005 gives 0, 0.00015 gives 0.0002.
    // Throws StoreError (French text) for NaN, an infinite value, or a magnitude of
    // MaxExactDouble or more, which no double holds to the ten-thousandth.
    static Money fromDouble(double value);

    // Text typed by a user or read from a command line: optional spaces, an optional sign,
    // digits with "." as decimal separator ("12", "-3.5", ".25", "7."); decimals past the
    // fourth are rounded. Anything else (a comma, a thousands separator, an exponent,
    // letters, an empty text, an amount out of range) gives no value.
    static std::optional<Money> parse(const QString &text);

    constexpr std::int64_t units() const { return m_units; }
    double toDouble() const { return double(m_units) / double(UnitsPerEuro); }

    // "-1234.57": rounded to `decimals` places (0 to 4; more only adds zeros), "." as
    // separator, no grouping; a value that rounds to zero is written without a sign.
    QString toString(int decimals = 2) const;
    QString toString4() const { return toString(4); }

    constexpr bool isZero() const { return m_units == 0; }
    constexpr bool isNegative() const { return m_units < 0; }
    constexpr Money abs() const { return m_units < 0 ? -*this : *this; }

    friend constexpr bool operator==(const Money &, const Money &) = default;
    friend constexpr auto operator<=>(const Money &, const Money &) = default;

    constexpr Money operator-() const
    {
        if (m_units == std::numeric_limits<std::int64_t>::min())
            throw std::overflow_error("Money: negation out of range");
        return Money(-m_units);
    }

    friend constexpr Money operator+(Money a, Money b) { return Money(checkedAdd(a.m_units, b.m_units)); }
    friend constexpr Money operator-(Money a, Money b) { return Money(checkedSub(a.m_units, b.m_units)); }
    constexpr Money &operator+=(Money other) { return *this = *this + other; }
    constexpr Money &operator-=(Money other) { return *this = *this - other; }

    // Multiplying by a count is exact. A rate goes through multipliedByRate, so that a
    // double never turns silently into a count.
    template <std::integral N>
    friend constexpr Money operator*(Money a, N n) { return Money(checkedMul(a.m_units, toInt64(n))); }
    template <std::integral N>
    friend constexpr Money operator*(N n, Money a) { return a * n; }
    template <std::integral N>
    constexpr Money &operator*=(N n) { return *this = *this * n; }

    // This amount times a rate (a commission rate, a tax rate, a premium ratio), rounded
    // to ten-thousandths. A double rate is taken as its shortest decimal text, so 0.155
    // counts as 0.155 exactly.
    constexpr Money multipliedByRate(Money rate) const
    {
        return Money(roundedQuotient(Wide(m_units) * Wide(rate.m_units), UnitsPerEuro));
    }
    Money multipliedByRate(double rate) const;

    // This amount divided by a count, rounded to ten-thousandths. Throws
    // std::invalid_argument for a count of zero.
    constexpr Money dividedBy(std::int64_t count) const
    {
        if (count == 0)
            throw std::invalid_argument("Money: division by zero");
        return Money(roundedQuotient(Wide(m_units), Wide(count)));
    }

    // `count` shares adding up exactly to this amount: every share but the last is the
    // amount divided by the count and cut to ten-thousandths toward zero, the last takes
    // what remains. All shares have the amount's sign. Throws std::invalid_argument for
    // a count below 1.
    std::vector<Money> split(int count) const;

private:
    __extension__ typedef __int128 Wide;

    constexpr explicit Money(std::int64_t units) : m_units(units) {}

    static constexpr std::int64_t narrow(Wide v)
    {
        if (v > std::numeric_limits<std::int64_t>::max() || v < std::numeric_limits<std::int64_t>::min())
            throw std::overflow_error("Money: amount out of range");
        return std::int64_t(v);
    }
    static constexpr std::int64_t checkedAdd(std::int64_t a, std::int64_t b) { return narrow(Wide(a) + b); }
    static constexpr std::int64_t checkedSub(std::int64_t a, std::int64_t b) { return narrow(Wide(a) - b); }
    static constexpr std::int64_t checkedMul(std::int64_t a, std::int64_t b) { return narrow(Wide(a) * b); }

    template <std::integral N>
    static constexpr std::int64_t toInt64(N n)
    {
        if constexpr (std::is_unsigned_v<N> && sizeof(N) >= sizeof(std::int64_t)) {
            if (n > N(std::numeric_limits<std::int64_t>::max()))
                throw std::overflow_error("Money: factor out of range");
        }
        return std::int64_t(n);
    }

    // num / den rounded to the nearest integer, ties to even; den != 0.
    static constexpr std::int64_t roundedQuotient(Wide num, Wide den)
    {
        if (den < 0) {
            num = -num;
            den = -den;
        }
        Wide q = num / den;      // truncated toward zero
        Wide r = num % den;      // same sign as num
        const Wide twice = (r < 0 ? -r : r) * 2;
        if (twice > den || (twice == den && (q % 2) != 0))
            q += (num < 0) ? -1 : 1;
        return narrow(q);
    }

    std::int64_t m_units = 0;
};

// The bound of every amount a person types or a command line or a file gives:
// ± 999 999 999.99 €.
inline constexpr Money MaxEnteredAmount = Money::fromUnits(9'999'999'999'900);

// An amount typed in a screen, given on a command line or read from a file: the syntax of
// Money::parse with at most two decimals (trailing zeros aside), within
// ± MaxEnteredAmount. With `decimalComma`, one "," may stand for the point, as the screens
// accept. Either `amount` is set, or `error` says in French why the text is refused.
struct EnteredAmount {
    std::optional<Money> amount;
    QString error;
    bool unreadable = false;   // refused as no number at all (not for its decimals or size)

    explicit operator bool() const { return amount.has_value(); }
};
EnteredAmount readEnteredAmount(const QString &text, bool decimalComma = false);

} // namespace store
