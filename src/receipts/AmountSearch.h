#pragma once

#include "store/Money.h"

namespace store {
class Database;
}

// The search by amount within a margin, shared by every screen that offers one (the
// account view, the settlement's receipt search, the bank journal): an amount A with a
// margin m in percent finds the amounts x with A × (100 − m) / 100 ≤ x ≤ A × (100 + m) / 100,
// both bounds included, whatever the screen.

namespace receipts {

// The bounds of one search, lower first (for a negative amount too, and for a negative
// margin, which counts as its size). The exact bounds need up to ten decimals (10.03 at
// 0.5 % gives 9.97985); as Money they are rounded inward, low up and high down to the
// ten-thousandth, so that comparing an amount in Money with them is the exact comparison.
struct AmountBounds {
    store::Money low;
    store::Money high;

    bool contains(store::Money amount) const { return amount >= low && amount <= high; }
    // The amount or its opposite: a line of -98 is found for 100 as one of 98 is.
    bool containsEitherSign(store::Money amount) const { return contains(amount) || contains(-amount); }

    // A first cut for the engine on the stored doubles, half a unit to spare on each side;
    // the bounds themselves are then applied in Money.
    double storedLow() const;
    double storedHigh() const;
};
AmountBounds amountBounds(store::Money amount, store::Money marginPercent);

// The margin of the amount searches, in percent (the user's MARGE_RECH_MONTANT option),
// and its update when a search closes.
store::Money amountSearchMargin(store::Database &db, int userNumber);
void saveAmountSearchMargin(store::Database &db, int userNumber, store::Money marginPercent);

}  // namespace receipts
