#pragma once

#include <QString>

namespace kestrova {

// A computed value as the labels show it: shortest decimal form, no exponent, no group
// separators, ASCII digits and minus sign, the user's locale decimal separator.
QString numberText(double value);

} // namespace kestrova
