#pragma once

#include <QString>

namespace kestrova {

// A computed value as the labels show it: shortest decimal form, no exponent, no group
// separators, ASCII digits and minus sign, the user's locale decimal separator.
QString numberText(double value);
// The same with a fixed number of decimals, as a readout that changes many times a second shows
// it (the digits do not jump about); a value that rounds to zero reads without a sign.
QString fixedNumberText(double value, int decimals);

} // namespace kestrova
