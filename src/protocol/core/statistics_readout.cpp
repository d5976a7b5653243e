/*
 * Builds the statistics lines in display order from the fields of a diagnostic record. Each good
 * count is read first because the bad count after it needs it for its ratio. An overflowing sum or
 * an unknown SFN mode sets retrievalError and ends the list early, so the caller may get fewer
 * than the ten lines of a full readout.
 */
#include "protocol/core/statistics_readout.h"

namespace kestrova {

StatisticsReadout readStatistics(const std::uint8_t* data, std::size_t length,
                                 std::optional<bool> sfn, bool decoder) {
    StatisticsReadout out;
    const auto field = [&](DiagField offset) { return decodeDiagField(data, length, offset); };
    // Returns the count so that it can serve as the base of the matching ratio.
    const auto good = [&](const char* caption, const char* name, DiagField offset) {
        out.lines.push_back({caption, name, field(offset), std::nullopt});
        return *out.lines.back().value;
    };
    // A bad count with its ratio against the good one; false when the sum overflows.
    const auto bad = [&](const char* caption, const char* name, DiagField offset,
                         std::int32_t goodCount) {
        const std::int32_t count = field(offset);
        const std::optional<float> ratio = errorRatio(count, goodCount);
        // On overflow the line is still added, but without a count or ratio.
        out.lines.push_back({caption, name, ratio ? std::optional(count) : std::nullopt, ratio});
        if (ratio) {
            const std::int32_t sum = count + goodCount; // fits: errorRatio checked it
            // One bad frame against 99 good ones gives 1.0 percent; the test for a zero sum avoids
            // dividing by zero when nothing was counted.
            out.lines.back().exactRatio = sum == 0 ? 0.0 : static_cast<double>(count) / sum * 100;
        }
        out.retrievalError = !ratio;
        return ratio.has_value();
    };
    const auto blank = [&](const char* caption, const char* name, const char* unit = "") {
        out.lines.push_back({caption, name, std::nullopt, std::nullopt, unit});
    };

    const std::int32_t txOk = good("Good TX Frames:", "Tx_Frames_OK", Tx_Frames_OK);
    const std::int32_t rxOk = good("Good RX Frames:", "Rx_Frames_OK", Rx_Frames_OK);
    // The || stops at the first failure, so a TX overflow leaves out the bad RX line.
    if (!bad("Bad TX Frames:", "Tx_Frames_Err", Tx_Frames_Err, txOk) ||
        !bad("Bad RX Frames:", "Rx_Frames_Err", Rx_Frames_Err, rxOk)) {
        return out;
    }
    if (!sfn) {
        out.retrievalError = true;
        return out;
    }
    if (*sfn) {
        good("Good PTP Sync:", "PTP_Sync_OK", PTP_Sync_OK);
        good("Bad PTP Sync:", "PTP_Sync_Err", PTP_Sync_Err);
        good("Clock Difference:", "PTP_Sync_Value", PTP_Sync_Value);
        out.lines.back().unit = " nS";
        if (decoder) {
            // The delay is the sum of two fields, and on overflow no line is added for it.
            const std::optional<std::int32_t> measured =
                checkedAdd(field(PTP_Sync_Latency), field(Additional_Latency));
            if (!measured) {
                out.retrievalError = true;
                return out;
            }
            out.lines.push_back(
                {"Measured delay:", "PTP_Sync_Latency", measured, std::nullopt, " nS"});
        } else {
            blank("Measured delay:", "PTP_Sync_Latency", " nS");
        }
    } else {
        // Without SFN the same four captions appear with no values, which keeps the later lines in
        // their places.
        blank("Good PTP Sync:", "PTP_Sync_OK");
        blank("Bad PTP Sync:", "PTP_Sync_Err");
        blank("Clock Difference:", "PTP_Sync_Value", " nS");
        blank("Measured delay:", "PTP_Sync_Latency", " nS");
    }
    const std::int32_t audioOk = good("OK Audio Frames:", "Rx_Audio_Frames_OK", Rx_Audio_Frames_OK);
    // The result can be ignored: no line follows, and retrievalError is already set.
    bad("Bad Audio Frames:", "Rx_Audio_Frames_Err", Rx_Audio_Frames_Err, audioOk);
    return out;
}

} // namespace kestrova
