#include "receipts/AmountSearch.h"

#include "firm/Configuration.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace receipts {

using store::Money;

namespace {

__extension__ typedef __int128 Wide;

// n / d rounded down or up to an integer, d > 0.
Wide floorDiv(Wide n, Wide d) { return n / d - ((n % d != 0 && n < 0) ? 1 : 0); }
Wide ceilDiv(Wide n, Wide d) { return n / d + ((n % d != 0 && n > 0) ? 1 : 0); }

Money clampedUnits(Wide units)
{
    const Wide lowest = std::numeric_limits<std::int64_t>::min() + 1;   // its opposite exists too
    const Wide highest = std::numeric_limits<std::int64_t>::max();
    return Money::fromUnits(std::int64_t(std::clamp(units, lowest, highest)));
}

}  // namespace

double AmountBounds::storedLow() const { return low.toDouble() - 0.00005; }
double AmountBounds::storedHigh() const { return high.toDouble() + 0.00005; }

AmountBounds amountBounds(Money amount, Money marginPercent)
{
    // In units: amount × (100 ∓ m) / 100 = a × (H ∓ m) / H, H being 100 % in units of the
    // margin. The products are exact in 128 bits; only the final division rounds.
    const Wide hundred = Wide(100) * Money::UnitsPerEuro;
    const Wide a = amount.units();
    const Wide m = marginPercent.units() < 0 ? -Wide(marginPercent.units()) : Wide(marginPercent.units());
    const Wide p = a * (hundred - m);
    const Wide q = a * (hundred + m);
    return {clampedUnits(ceilDiv(std::min(p, q), hundred)), clampedUnits(floorDiv(std::max(p, q), hundred))};
}

Money amountSearchMargin(store::Database &db, int userNumber)
{
    return Money::fromDouble(firm::readUserOptions(db, userNumber).amountSearchMargin);
}

void saveAmountSearchMargin(store::Database &db, int userNumber, Money marginPercent)
{
    firm::setAmountSearchMargin(db, userNumber, marginPercent.toDouble());
}

}  // namespace receipts
