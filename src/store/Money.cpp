#include "store/Money.h"

#include "store/StoreError.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <string>

namespace store {

namespace {

// value = ±digits × 10^exponent, digits being ASCII decimal digits without leading zeros
// (empty for zero).
struct Decimal {
    bool negative = false;
    std::string digits;
    long long exponent = 0;
};

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Digits with an optional sign and "." separator, and, when allowed, an exponent as
// written by QString::number ("1e-05", "1.5e+20"). Nothing else, not even spaces.
std::optional<Decimal> parseDecimal(QStringView text, bool allowExponent)
{
    Decimal d;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        d.negative = text[i] == QLatin1Char('-');
        ++i;
    }
    std::string mantissa;
    int fractionDigits = 0;
    bool seenPoint = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (isDigit(c)) {
            mantissa.push_back(char(c.unicode()));
            if (seenPoint)
                ++fractionDigits;
        } else if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (mantissa.empty())
        return std::nullopt;
    long long exponent = 0;
    if (i < n && allowExponent && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
            negativeExponent = text[i] == QLatin1Char('-');
            ++i;
        }
        const qsizetype start = i;
        for (; i < n && isDigit(text[i]); ++i) {
            if (exponent < 1'000'000)  // far past any amount; the value is 0 or out of range
                exponent = exponent * 10 + (text[i].unicode() - u'0');
        }
        if (i == start)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;
    const auto firstSignificant = mantissa.find_first_not_of('0');
    if (firstSignificant != std::string::npos)
        d.digits = mantissa.substr(firstSignificant);
    d.exponent = exponent - fractionDigits;
    return d;
}

// The decimal in ten-thousandths, rounded half to even; nothing when out of range.
std::optional<std::int64_t> toUnits(const Decimal &d)
{
    constexpr std::uint64_t limit = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    const long long n = static_cast<long long>(d.digits.size());
    const long long kept = n + d.exponent + 4;  // digits at or above the ten-thousandths
    std::uint64_t acc = 0;
    if (n == 0)
        return 0;
    if (kept > n + 20)
        return std::nullopt;  // at least 10^20 ten-thousandths
    for (long long i = 0; i < std::min(kept, n); ++i) {
        acc = acc * 10 + std::uint64_t(d.digits[size_t(i)] - '0');
        if (acc > limit)
            return std::nullopt;
    }
    for (long long i = n; i < kept; ++i) {
        if (acc > limit / 10)
            return std::nullopt;
        acc *= 10;
    }
    if (kept >= 0 && kept < n) {
        // Dropped digits: the first decides, the rest only break a tie.
        const char first = d.digits[size_t(kept)];
        const bool restNonZero = d.digits.find_first_not_of('0', size_t(kept) + 1) != std::string::npos;
        if (first > '5' || (first == '5' && (restNonZero || (acc & 1) != 0))) {
            if (acc == limit)
                return std::nullopt;
            ++acc;
        }
    }
    // kept < 0: below 0.1 ten-thousandth, rounds to 0.
    const auto units = static_cast<std::int64_t>(acc);
    return d.negative ? -units : units;
}

} // namespace

Money Money::fromDouble(double value)
{
    // A value beyond the exact range would be rounded to some other ten-thousandth without
    // a word: the books would then disagree with their own totals.
    if (std::isnan(value) || std::isinf(value) || std::fabs(value) >= MaxExactDouble)
        throw StoreError(StoreError::Engine,
                         QStringLiteral("Montant enregistré illisible : %1 (un montant doit rester inférieur à "
                                        "549 755 813 888 € en valeur absolue pour être lu exactement).")
                             .arg(QString::number(value, 'g', QLocale::FloatingPointShortest)));
    const QString shortest = QString::number(value, 'g', QLocale::FloatingPointShortest);
    const std::optional<Decimal> d = parseDecimal(shortest, true);
    const std::optional<std::int64_t> units = d ? toUnits(*d) : std::nullopt;
    if (!units)
        throw std::domain_error("Money: unreadable amount");  // not reached for a finite double in range
    return Money(*units);
}

std::optional<Money> Money::parse(const QString &text)
{
    const std::optional<Decimal> d = parseDecimal(QStringView(text).trimmed(), false);
    if (!d)
        return std::nullopt;
    const std::optional<std::int64_t> units = toUnits(*d);
    if (!units)
        return std::nullopt;
    return Money(*units);
}

EnteredAmount readEnteredAmount(const QString &text, bool decimalComma)
{
    QString t = text.trimmed();
    if (decimalComma && t.count(QLatin1Char(',')) == 1 && !t.contains(QLatin1Char('.')))
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<Decimal> d = parseDecimal(t, false);
    if (!d) {
        const QString separator = decimalComma ? QStringLiteral("« , » ou « . »") : QStringLiteral("« . »");
        const QString shown = text.trimmed().isEmpty() ? QStringLiteral("(vide)") : text.trimmed();
        return {std::nullopt, QStringLiteral("Montant incorrect : %1 (des chiffres, avec %2 comme séparateur décimal).")
                                  .arg(shown, separator),
                true};
    }
    // Decimals are counted on the text: "0.004" would otherwise round quietly to 0.004 €
    // and "1.23456" to 1.2346 €.
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        qsizetype end = t.size();
        while (end > point + 1 && t.at(end - 1) == QLatin1Char('0'))
            --end;
        if (end - point - 1 > 2)
            return {std::nullopt,
                    QStringLiteral("Montant incorrect : %1 (deux décimales au plus, au centime près).").arg(text.trimmed())};
    }
    const std::optional<std::int64_t> units = toUnits(*d);
    if (!units || Money::fromUnits(*units).abs() > MaxEnteredAmount)
        return {std::nullopt, QStringLiteral("Montant trop grand : %1 (au plus 999 999 999,99 € en valeur absolue).")
                                  .arg(text.trimmed())};
    return {Money::fromUnits(*units), {}};
}

QString Money::toString(int decimals) const
{
    const int shown = std::clamp(decimals, 0, 4);
    std::int64_t divisor = 1;
    for (int i = shown; i < 4; ++i)
        divisor *= 10;
    std::int64_t scaled = roundedQuotient(Wide(m_units), Wide(divisor));
    const bool negative = scaled < 0;
    std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(scaled) : std::uint64_t(scaled);
    std::uint64_t unit = 1;
    for (int i = 0; i < shown; ++i)
        unit *= 10;
    QString out;
    if (negative)
        out += QLatin1Char('-');
    out += QString::number(magnitude / unit);
    if (shown > 0) {
        out += QLatin1Char('.');
        out += QString::number(magnitude % unit).rightJustified(shown, QLatin1Char('0'));
        if (decimals > shown)
            out += QString(decimals - shown, QLatin1Char('0'));
    }
    return out;
}

Money Money::multipliedByRate(double rate) const
{
    if (std::isnan(rate))
        throw std::domain_error("Money: rate is not a number");
    if (std::isinf(rate))
        throw std::overflow_error("Money: infinite rate");
    const std::optional<Decimal> d = parseDecimal(QString::number(rate, 'g', QLocale::FloatingPointShortest), true);
    if (!d)
        throw std::domain_error("Money: unreadable rate");
    if (d->digits.empty() || m_units == 0)
        return Money();
    // At most 17 significant digits: the product fits 128 bits.
    Wide product = Wide(m_units) * Wide(std::stoll(d->digits));
    if (d->negative)
        product = -product;
    if (d->exponent >= 0) {
        for (long long i = 0; i < d->exponent; ++i) {
            product *= 10;
            narrow(product);  // throws as soon as the result leaves the range
        }
        return Money(narrow(product));
    }
    // |product| < 10^36, so a divisor from 10^37 on leaves less than half a unit.
    if (d->exponent < -37)
        return Money();
    Wide divisor = 1;
    for (long long i = 0; i < -d->exponent; ++i)
        divisor *= 10;
    return Money(roundedQuotient(product, divisor));
}

std::vector<Money> Money::split(int count) const
{
    if (count < 1)
        throw std::invalid_argument("Money: split into fewer than one share");
    const std::int64_t share = m_units / count;  // toward zero
    std::vector<Money> shares(static_cast<size_t>(count), Money(share));
    shares.back() = Money(m_units - share * (count - 1));
    return shares;
}

} // namespace store
