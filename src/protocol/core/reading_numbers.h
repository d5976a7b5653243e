#pragma once

// The number rules of the readings an element reports and the windows show.

namespace kestrova {

double Log10(double x);
// Rounds to the given number of decimals, halves to the even digit.
double roundHalfEven(double value, int decimals);

} // namespace kestrova
