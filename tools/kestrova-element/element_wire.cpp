/*
 * Translates between the element's settings and its binary messages, with multi-byte numbers in
 * big-endian order. Two functions decode commands into the settings and reject a wrong format
 * before changing anything. The others build feedback, level and statistics messages from the
 * current settings. Statistics are not accumulated anywhere: they are computed from the seconds
 * since the last reset plus random variation drawn from the caller's generator.
 */
#include "element_wire.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrova::element {

namespace {

void putAddress(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t address) {
    putBigEndian32(out.data() + offset, address);
}

std::uint32_t readBigEndian32(const std::uint8_t* data) {
    // Each byte is widened before the shift; as a plain int, a first byte of 0x80 or more would be
    // shifted into the sign bit.
    return (std::uint32_t{data[0]} << 24) | (std::uint32_t{data[1]} << 16) |
           (std::uint32_t{data[2]} << 8) | std::uint32_t{data[3]};
}

// A counter that grows by `perSecond` since the reset, kept within the signed 32-bit range.
std::uint32_t counter(double seconds, double perSecond) {
    const double value = std::floor(seconds * perSecond);
    // Wraps to zero at 2147483648, which a rate of 1000 per second reaches after about 24.8 days.
    return static_cast<std::uint32_t>(std::fmod(value, 2147483648.0));
}

std::int32_t jitter(std::mt19937& random, std::int32_t base, std::int32_t spread) {
    std::uniform_int_distribution<std::int32_t> distribution(-spread, spread);
    return base + distribution(random);
}

} // namespace

void putBigEndian32(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

std::vector<std::uint8_t> encodeFeedback(const ElementSettings& settings) {
    const bool decoder = settings.role == Role::Decoder;
    // Starts zeroed, so positions without a field, such as bytes 48 to 52 of a decoder record, are
    // sent as zero.
    std::vector<std::uint8_t> record(decoder ? kDecoderRecordLength : kEncoderRecordLength, 0);
    putAddress(record, 0, settings.ip);
    putAddress(record, 4, settings.mask);
    putAddress(record, 8, settings.gw);
    putAddress(record, 12, settings.remote);
    record[16] = settings.input;
    record[17] = settings.type;
    record[18] = settings.tx;
    std::copy(settings.name.begin(), settings.name.end(), record.begin() + 19);
    record[35] = static_cast<std::uint8_t>(settings.role);
    putBigEndian32(record.data() + 36, settings.serial);
    // The layouts part at byte 40: a decoder puts its attenuation there, which moves the version,
    // sfn and buffer fields one byte further than in an encoder record.
    if (decoder) {
        record[40] = settings.atten;
        record[41] = settings.verMajor;
        record[42] = settings.verMinor;
        record[43] = settings.sfn ? 1 : 0;
        record[44] = settings.buffer;
        record[45] = settings.sdm;
        record[46] = settings.sdl;
        record[47] = settings.sdt;
        record[53] = settings.lowLatency ? 1 : 0;
    } else {
        record[40] = settings.verMajor;
        record[41] = settings.verMinor;
        record[42] = settings.sfn ? 1 : 0;
        record[43] = settings.buffer;
        record[44] = settings.lowLatency ? 1 : 0;
    }
    // Faults come after the regular fields so that they overwrite them. Shortening must be last,
    // because the writes above it rely on the full length.
    if (settings.badRole) {
        record[35] = 3;
    }
    if (settings.badSerial) {
        putBigEndian32(record.data() + 36, 0);
    }
    if (settings.corruptRecord) {
        record[16] = 7; // an audio input no element has
    }
    // Zero gives an empty record; a negative value, or one not below the full length, keeps the
    // record whole.
    if (settings.shortRecord >= 0 &&
        static_cast<std::size_t>(settings.shortRecord) < record.size()) {
        record.resize(static_cast<std::size_t>(settings.shortRecord));
    }
    return record;
}

bool applyConfigCommand(ElementSettings& settings, const std::uint8_t* data, std::size_t length) {
    // Other lengths are refused before any byte is read. With 41 bytes, four buffer and delay
    // fields precede the low latency flag at byte 40; the shorter forms carry that flag at byte 36
    // and leave those four settings unchanged.
    if (length != 37 && length != 38 && length != 41) {
        return false;
    }
    settings.ip = readBigEndian32(data);
    settings.mask = readBigEndian32(data + 4);
    settings.gw = readBigEndian32(data + 8);
    settings.remote = readBigEndian32(data + 12);
    settings.input = data[16];
    settings.type = data[17];
    settings.tx = data[18];
    settings.sfn = data[19] != 0;
    std::copy(data + 20, data + 36, settings.name.begin());
    if (length == 41) {
        settings.buffer = data[36];
        settings.sdm = data[37];
        settings.sdl = data[38];
        settings.sdt = data[39];
        settings.lowLatency = data[40] != 0;
    } else {
        settings.lowLatency = data[36] != 0;
    }
    return true;
}

std::int32_t tonePeak(double dbfs) {
    // Scales to signed 24-bit samples: -6 dBFS gives 4204263. At 0 dBFS the product is 8388608,
    // one more than the largest sample, so it is clamped.
    const double peak = std::round(std::pow(10.0, dbfs / 20.0) * 8388608.0);
    return static_cast<std::int32_t>(std::clamp(peak, 0.0, 8388607.0));
}

std::vector<std::uint8_t> levelReport(const std::optional<double>& toneDbfs, std::size_t length) {
    std::vector<std::uint8_t> report(length, 0);
    if (!toneDbfs) {
        return report;
    }
    constexpr int kPeriod = 48; // samples of one 1 kHz cycle at 48 kHz
    const std::int32_t peak = tonePeak(*toneDbfs);
    // Writes whole three-byte samples only; one or two leftover bytes stay zero. The default 1203
    // bytes hold 401 samples, a little over eight cycles.
    for (std::size_t i = 0; i + 3 <= length; i += 3) {
        const int phase = static_cast<int>((i / 3) % kPeriod);
        // The crest is written exactly, so the report's positive peak is the level asked for.
        const std::int32_t sample =
            phase == kPeriod / 4 ? peak
                                 : static_cast<std::int32_t>(std::lround(
                                       peak * std::sin(2.0 * std::numbers::pi * phase / kPeriod)));
        // Keeps the low 24 bits of the two's complement value, so -1 is sent as FF FF FF.
        const auto bits = static_cast<std::uint32_t>(sample) & 0xFFFFFFu;
        report[i] = static_cast<std::uint8_t>(bits >> 16);
        report[i + 1] = static_cast<std::uint8_t>(bits >> 8);
        report[i + 2] = static_cast<std::uint8_t>(bits);
    }
    return report;
}

std::vector<std::uint8_t> statsRecord(const ElementSettings& settings, double seconds,
                                      std::mt19937& random) {
    const bool decoder = settings.role == Role::Decoder;
    std::vector<std::uint8_t> record(kStatsRecordLength, 0);
    auto put = [&record](std::size_t offset, std::uint32_t value) {
        putBigEndian32(record.data() + offset, value);
    };
    // An encoder sends the audio stream, a decoder receives it; both exchange a little control
    // traffic. Errors are rare but do occur.
    const double streamRate = 1000.0;
    const double controlRate = 20.0;
    // The two rates change places with the role: after 10 seconds an encoder reports 10000 and
    // 200, a decoder 200 and 10000.
    put(0, counter(seconds, decoder ? controlRate : streamRate));
    put(4, counter(seconds, decoder ? streamRate : controlRate));
    put(8, counter(seconds, 1.0 / 120.0));
    put(12, counter(seconds, 1.0 / 30.0));
    // Without sfn these four fields stay zero, as do the two stream fields below for an encoder.
    if (settings.sfn) {
        put(16, counter(seconds, 8.0));
        put(20, counter(seconds, 1.0 / 90.0));
        put(24, static_cast<std::uint32_t>(jitter(random, 0, 40)));
        put(28, static_cast<std::uint32_t>(jitter(random, 12000, 300)));
    }
    if (decoder) {
        put(32, counter(seconds, streamRate));
        put(36, counter(seconds, 1.0 / 45.0));
    }
    const std::int32_t average = jitter(random, settings.latencyNs, 400);
    // The offsets keep minimum below average below maximum whatever is drawn: the minimum lies
    // 1500 to 2100 under the average, the maximum 2500 to 3500 over it.
    const std::int32_t minimum = average - 1500 - jitter(random, 300, 300);
    const std::int32_t maximum = average + 2500 + jitter(random, 500, 500);
    put(40, static_cast<std::uint32_t>(average));
    put(44, static_cast<std::uint32_t>(minimum));
    put(48, static_cast<std::uint32_t>(maximum));
    put(52, static_cast<std::uint32_t>(settings.additionalDelayNs));
    const std::int32_t correction = settings.autoServo ? jitter(random, -180, 60) : 0;
    put(56, static_cast<std::uint32_t>(correction));
    record[60] = settings.autoServo ? 1 : 0;
    return record;
}

bool applySetDelay(ElementSettings& settings, const std::uint8_t* data, std::size_t length) {
    // The length is tested first, so an empty datagram is refused without reading its first byte.
    if (length != 6 || data[0] != 0x53) {
        return false;
    }
    // The delay is signed: 53 FF FF FF 9C 01 sets -100 ns with auto servo on. Any last byte other
    // than 1 turns the servo off.
    settings.additionalDelayNs = static_cast<std::int32_t>(readBigEndian32(data + 1));
    settings.autoServo = data[5] == 1;
    return true;
}

} // namespace kestrova::element
