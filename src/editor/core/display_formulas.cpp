/*
 * Turns raw bar positions into the figures shown to the operator; the functions keep no state.
 */
#include "editor/core/display_formulas.h"

#include "protocol/core/reading_numbers.h"

namespace kestrova {

std::optional<double> attenuationDb(int value) {
    if (value == kAttenMinimum) {
        return std::nullopt;
    }
    return (value - kAttenMaximum) * 0.5;
}

double bufferLatencyMs(int v, bool gpsEdition, bool sfnChecked, bool lowLatency) {
    if (lowLatency) {
        // For step 4 the three cases give 7.5 ms here, 12.5 ms with GPS or SFN and 15 ms
        // otherwise.
        return 1.25 * v + 2.5;
    }
    if (gpsEdition || sfnChecked) {
        return 2.5 * v + 2.5;
    }
    return 2.5 * v + 5;
}

double thresholdDbu(int value) {
    const double x = value * 2.04870129870129;
    return roundHalfEven(20 * Log10(x) - 56, 1);
}

double timeoutSeconds(int value) {
    return roundHalfEven(value * 0.455104166666667, 1);
}

} // namespace kestrova
