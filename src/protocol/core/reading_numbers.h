#pragma once

// The number rules of the readings an element reports and the windows show.

namespace kestrova {

double Log10(double x);
// Rounds to the given number of decimals, halves to the even digit.
double roundHalfEven(double value, int decimals);

// The low and high end of a chart axis.
struct AxisRange {
    double low;
    double high;
};

// Decimals for the labels of an axis from `range.low` to `range.high` with `tickCount` evenly
// spaced ticks: enough that neighbouring ticks never read the same (0.001 % apart shows as 0.001,
// not as 0.00 twice), never fewer than `fewest`, never more than 9.
int axisLabelDecimals(const AxisRange& range, int tickCount, int fewest);
// A ratio's decimals in a text that must not read as 0 when it is not (kestrova-cli's error
// ratios): those of an axis from 0 to the ratio, at least `fewest`.
int ratioDecimals(double ratio, int fewest);

} // namespace kestrova
