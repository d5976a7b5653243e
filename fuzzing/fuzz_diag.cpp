// Statistics records and what the two diagnostics windows compute from them. The first 61 bytes
// (or fewer) are the record; any bytes after them are further pairs of 32-bit values for the
// ratio, sum and time-text computations.

#include "fuzz_check.h"

#include "protocol/core/diag_protocol.h"
#include "protocol/core/reading_numbers.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

using namespace kestrova;

namespace {

constexpr std::int32_t kMacInterfaceLatencyNs = 265;
constexpr std::int32_t kAudioInterfaceLatencyNs = 395833;
constexpr int kDelayMaximum = 25000;
constexpr std::size_t kMaxPairs = 8;

// One block for every run: a block allocated per run cost more than the checks.
const std::unique_ptr<std::uint8_t[]> g_record(new std::uint8_t[kDiagStatsRecordLength]);

constexpr DiagField kFields[] = {
    Tx_Frames_OK,
    Rx_Frames_OK,
    Tx_Frames_Err,
    Rx_Frames_Err,
    PTP_Sync_OK,
    PTP_Sync_Err,
    PTP_Sync_Value,
    PTP_Sync_Latency,
    Rx_Audio_Frames_OK,
    Rx_Audio_Frames_Err,
    PTP_Propagation_Delay_Average,
    PTP_Propagation_Delay_Minimum,
    PTP_Propagation_Delay_Maximum,
    Additional_Latency,
    PTP_Auto_Servo_Correction,
};

bool fitsInt32(std::int64_t value) {
    return value >= INT32_MIN && value <= INT32_MAX;
}

// Integer division rounded to the nearest, halves to the even quotient.
std::int64_t divideHalfEven(std::int64_t num, std::int64_t den) {
    if (den < 0) {
        num = -num;
        den = -den;
    }
    std::int64_t q = num / den;
    std::int64_t r = num % den;
    if (r < 0) {
        --q;
        r += den;
    }
    if (2 * r > den || (2 * r == den && q % 2 != 0)) {
        ++q;
    }
    return q;
}

// Reads "[-][M mS, ]U uS, N nS" back into its value, checking the form on the way.
std::int64_t parseNanoseconds(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    constexpr std::string_view kUnits[] = {" mS, ", " uS, ", " nS"};
    std::int64_t parts[3] = {0, 0, 0};
    int count = 0;
    std::int64_t pieces[3] = {0, 0, 0};
    std::string_view unitsSeen[3];
    while (!text.empty()) {
        FUZZ_CHECK(count < 3);
        std::size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
            ++digits;
        }
        FUZZ_CHECK(digits > 0 && digits <= 10);
        // No leading zeros.
        FUZZ_CHECK(digits == 1 || text[0] != '0');
        std::int64_t value = 0;
        for (std::size_t i = 0; i < digits; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        text.remove_prefix(digits);
        bool matched = false;
        for (std::string_view unit : kUnits) {
            if (text.substr(0, unit.size()) == unit) {
                unitsSeen[count] = unit;
                text.remove_prefix(unit.size());
                matched = true;
                break;
            }
        }
        FUZZ_CHECK(matched);
        pieces[count++] = value;
    }
    // The parts present are the last `count` of mS, uS, nS.
    FUZZ_CHECK(count >= 1);
    for (int i = 0; i < count; ++i) {
        FUZZ_CHECK(unitsSeen[i] == kUnits[3 - count + i]);
        parts[3 - count + i] = pieces[i];
    }
    // The leading part is not 0 unless it is the only one; the parts after it are below 1000.
    FUZZ_CHECK(count == 1 || pieces[0] > 0);
    FUZZ_CHECK(parts[1] < 1000 && parts[2] < 1000);
    const std::int64_t magnitude = parts[0] * 1000000 + parts[1] * 1000 + parts[2];
    FUZZ_CHECK(!negative || magnitude > 0);
    return negative ? -magnitude : magnitude;
}

std::string nanoseconds(std::int32_t value) {
    const std::string text = FormatNanoseconds(value);
    FUZZ_CHECK(parseNanoseconds(text) == value);
    return text;
}

std::optional<float> checkedRatio(std::int32_t bad, std::int32_t good) {
    const std::optional<float> ratio = errorRatio(bad, good);
    const std::int64_t sum = std::int64_t{bad} + good;
    FUZZ_CHECK(ratio.has_value() == fitsInt32(sum));
    if (!ratio) {
        return ratio;
    }
    if (sum == 0) {
        FUZZ_CHECK(*ratio == 0.0f);
        return ratio;
    }
    // Hundredths of a percent, rounded on exact integers.
    const std::int64_t hundredths = divideHalfEven(std::int64_t{bad} * 10000, sum);
    FUZZ_CHECK(*ratio == static_cast<float>(static_cast<double>(hundredths) / 100));
    if (bad >= 0 && good >= 0) {
        FUZZ_CHECK(*ratio >= 0.0f && *ratio <= 100.0f);
    }
    return ratio;
}

std::optional<std::int32_t> checkedSum(std::int32_t a, std::int32_t b) {
    const std::optional<std::int32_t> sum = checkedAdd(a, b);
    const std::int64_t exact = std::int64_t{a} + b;
    FUZZ_CHECK(sum.has_value() == fitsInt32(exact));
    FUZZ_CHECK(!sum || *sum == exact);
    return sum;
}

// a + b + c as the window adds them: an overflow at either step is an error.
std::optional<std::int32_t> checkedSum(std::int32_t a, std::int32_t b, std::int32_t c) {
    const std::optional<std::int32_t> ab = checkedSum(a, b);
    return ab ? checkedSum(*ab, c) : std::nullopt;
}

void statisticsReply(const std::uint8_t* d, std::size_t length) {
    const auto field = [&](DiagField f) { return decodeDiagField(d, length, f); };
    const std::int32_t additional = field(Additional_Latency);
    nanoseconds(field(PTP_Sync_Value));
    checkedRatio(field(Tx_Frames_Err), field(Tx_Frames_OK));
    checkedRatio(field(Rx_Frames_Err), field(Rx_Frames_OK));
    checkedRatio(field(Rx_Audio_Frames_Err), field(Rx_Audio_Frames_OK));
    if (const auto measured = checkedSum(field(PTP_Sync_Latency), additional)) {
        nanoseconds(*measured);
    }
}

void adjustmentReply(const std::uint8_t* d, std::size_t length) {
    const auto field = [&](DiagField f) { return decodeDiagField(d, length, f); };
    const std::int32_t additional = field(Additional_Latency);
    double position = additional / 100.0;
    position = position > kDelayMaximum ? kDelayMaximum : position;
    position = position < 0 ? 0 : position;
    const int slider = static_cast<int>(std::nearbyint(position));
    FUZZ_CHECK(slider >= 0 && slider <= kDelayMaximum);
    FUZZ_CHECK(roundHalfEven(position, 0) == slider);
    const std::int64_t expected =
        additional <= 0
            ? 0
            : (additional >= 100 * kDelayMaximum ? kDelayMaximum : divideHalfEven(additional, 100));
    FUZZ_CHECK(slider == expected);

    const std::int32_t additionalDelayNs = slider * 100;
    nanoseconds(additionalDelayNs);
    const std::uint8_t servo = decodeAutoServo(d, length);
    FUZZ_CHECK(servo == (length > PTP_Auto_Servo ? d[PTP_Auto_Servo] : 0));
    const auto command = setDelayCommand(additionalDelayNs, servo == 1);
    FUZZ_CHECK(command[0] == 0x53);
    FUZZ_CHECK(decodeDiagField(command.data(), command.size(), 1) == additionalDelayNs);
    FUZZ_CHECK(command[5] == (servo == 1 ? 1 : 0));

    const std::int32_t correction = servo == 1 ? field(PTP_Auto_Servo_Correction) : 0;
    nanoseconds(correction);
    for (DiagField f : {PTP_Propagation_Delay_Average, PTP_Propagation_Delay_Minimum,
                        PTP_Propagation_Delay_Maximum}) {
        const auto compensated = checkedSum(field(f), additional, correction);
        if (!compensated) {
            return; // the window stops at the first error
        }
        const auto summary =
            checkedSum(*compensated, kMacInterfaceLatencyNs, kAudioInterfaceLatencyNs);
        if (!summary) {
            return;
        }
        nanoseconds(*compensated);
        nanoseconds(*summary);
    }
}

} // namespace

// What does not depend on the input is checked once, not in every run.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    nanoseconds(INT32_MIN);
    FUZZ_CHECK(FormatNanoseconds(INT32_MIN) == "-2147 mS, 483 uS, 648 nS");
    nanoseconds(INT32_MAX);
    nanoseconds(kMacInterfaceLatencyNs);
    nanoseconds(kAudioInterfaceLatencyNs);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t length = size < kDiagStatsRecordLength ? size : kDiagStatsRecordLength;
    // At the end of a heap block, so that a read past the record shows as an overflow.
    std::uint8_t* d = g_record.get() + (kDiagStatsRecordLength - length);
    std::memcpy(d, data, length);

    for (DiagField f : kFields) {
        const std::int32_t value = decodeDiagField(d, length, f);
        if (f + 4 <= length) {
            const std::uint32_t bits = (std::uint32_t{d[f]} << 24) |
                                       (std::uint32_t{d[f + 1]} << 16) |
                                       (std::uint32_t{d[f + 2]} << 8) | d[f + 3];
            FUZZ_CHECK(static_cast<std::uint32_t>(value) == bits);
        } else {
            FUZZ_CHECK(value == 0);
        }
    }
    statisticsReply(d, length);
    if (length == kDiagStatsRecordLength) {
        adjustmentReply(d, length);
    }

    // The rest: pairs of big-endian 32-bit values, a few of them (each pair is a run's worth of
    // work; longer inputs only slowed every run down).
    for (std::size_t o = length; o + 8 <= size && o < length + 8 * kMaxPairs; o += 8) {
        const std::int32_t a = decodeDiagField(data, size, o);
        const std::int32_t b = decodeDiagField(data, size, o + 4);
        checkedRatio(a, b);
        checkedSum(a, b);
        nanoseconds(a);
    }
    return 0;
}
