/*
 * Turns the results of one scrape into Prometheus metric families. One function covers the polled
 * elements: it creates the families empty, adds samples reading by reading, and returns those that
 * got any. The other covers the exporter itself, with families that are present in every scrape.
 * What could not be learned is mostly left out rather than given as 0, so that a missing answer is
 * not mistaken for a measured value. Samples are stored by the type of their family, and times go
 * out in seconds.
 */
#include "exporter/core/element_metrics.h"

#include "protocol/core/diag_protocol.h"

#include <cstdint>

namespace kestrova {

namespace {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

// Factor from the nanoseconds of the PTP fields to the seconds the metric names promise.
constexpr double kNanosecond = 1e-9;

MetricFamily family(const char* name, const char* help, MetricType type) {
    MetricFamily f;
    f.name = name;
    f.help = help;
    f.type = type;
    return f;
}

// The family's type decides which member takes the value, so it must be set before the first
// sample is added.
void add(MetricFamily& f, std::vector<ClientMetric::Label> labels, double value) {
    ClientMetric metric;
    metric.label = std::move(labels);
    if (f.type == MetricType::Counter) {
        metric.counter.value = value;
    } else {
        metric.gauge.value = value;
    }
    f.metric.push_back(std::move(metric));
}

// The element's counters wrap at 2^32: read as unsigned, a count past 2^31 stays positive.
double count(const std::vector<std::uint8_t>& record, DiagField field) {
    // A field decoded as -1 becomes 4294967295. A double holds every 32-bit value exactly, so
    // nothing is lost in the second cast.
    return static_cast<double>(
        static_cast<std::uint32_t>(decodeDiagField(record.data(), record.size(), field)));
}

// For values that may be negative, such as a clock difference; read through count, a small
// negative one would turn into some four billion.
double signedField(const std::vector<std::uint8_t>& record, DiagField field) {
    return static_cast<double>(decodeDiagField(record.data(), record.size(), field));
}

} // namespace

std::vector<MetricFamily> elementFamilies(const std::vector<ElementReading>& readings,
                                          StatisticsPort port, double silenceThresholdDbfs) {
    MetricFamily info =
        family("kestrova_element_info", "Element of the database; its identity in the labels",
               MetricType::Gauge);
    MetricFamily up = family("kestrova_element_up",
                             "1 when the element answered the statistics request of this scrape",
                             MetricType::Gauge);
    MetricFamily pingUp =
        family("kestrova_ping_up", "1 when the element answered the ICMP echo of this scrape",
               MetricType::Gauge);
    MetricFamily rtt =
        family("kestrova_ping_rtt_seconds", "Round-trip time of the ICMP echo", MetricType::Gauge);
    MetricFamily frames = family("kestrova_frames_total",
                                 "Ethernet frames as the element counts them, by direction "
                                 "(sent, received) and status (good, bad)",
                                 MetricType::Counter);
    MetricFamily audio =
        family("kestrova_audio_frames_received_total",
               "Audio frames the element received, by status (good, bad)", MetricType::Counter);
    MetricFamily ptp = family("kestrova_ptp_sync_messages_total",
                              "PTP synchronisation messages, by status (good, bad); SFN "
                              "elements only",
                              MetricType::Counter);
    MetricFamily clock =
        family("kestrova_ptp_clock_difference_seconds",
               "PTP clock difference the element reports; SFN elements only", MetricType::Gauge);
    MetricFamily delay = family("kestrova_ptp_measured_delay_seconds",
                                "Measured PTP delay including the additional delay; SFN "
                                "decoders only",
                                MetricType::Gauge);
    MetricFamily peak = family("kestrova_audio_peak_dbfs",
                               "Positive peak of the encoder's level report of this scrape in "
                               "dBFS (-Inf when it held no positive sample)",
                               MetricType::Gauge);
    MetricFamily silent = family("kestrova_audio_silent",
                                 "1 when the peak of the encoder's level report lies below the "
                                 "silence threshold (--silence-threshold-dbfs)",
                                 MetricType::Gauge);

    for (const ElementReading& reading : readings) {
        const ElementIdentity& e = reading.element;
        // Added for every reading, answered or not, so an element that is down can still be
        // matched by its MAC to its name and address. The value is a constant 1; the information
        // is in the labels.
        add(info,
            {{"ip", e.ip},
             {"mac", e.mac},
             {"name", e.name},
             {"role", e.role},
             {"serial", e.serial},
             {"version", e.version}},
            1);
        // Three cases: a refused element is 0 with a reason, even with the port busy; with the
        // port bound, 1 or 0 tells whether statistics came; with the port busy and no refusal
        // there is no sample. The extra label makes the refused sample a series of its own.
        if (reading.refusal) {
            // Nothing was sent: down, whoever held the port, with the reason it was not asked.
            add(up, {{"mac", e.mac}, {"reason", *reading.refusal}}, 0);
        } else if (port == StatisticsPort::Bound) {
            add(up, {{"mac", e.mac}}, reading.statistics ? 1 : 0);
        }
        // Does not depend on the port: the echo has a result even when no statistics could be
        // asked for.
        add(pingUp, {{"mac", e.mac}}, reading.roundTripSeconds ? 1 : 0);
        // No time is given without a reply, as 0 would read as a very fast one.
        if (reading.roundTripSeconds) {
            add(rtt, {{"mac", e.mac}}, *reading.roundTripSeconds);
        }
        // Stands before the check for statistics, so a level report counts even when the
        // statistics reply is missing.
        if (reading.peakDbfs) {
            add(peak, {{"mac", e.mac}}, *reading.peakDbfs);
            add(silent, {{"mac", e.mac}},
                belowSilenceThreshold(*reading.peakDbfs, silenceThresholdDbfs) ? 1 : 0);
        }
        // The rest reads the record. Without one the counters are absent for this scrape; a 0
        // would look like a counter reset and distort the rates.
        if (!reading.statistics) {
            continue;
        }
        const std::vector<std::uint8_t>& record = *reading.statistics;
        struct FrameCounter {
            DiagField field;
            const char* direction;
            const char* status;
        };
        // Each entry pairs a field of the record with its labels, so one family carries all four
        // counts and can be summed by direction or by status.
        for (const FrameCounter& counter : {FrameCounter{Tx_Frames_OK, "sent", "good"},
                                            FrameCounter{Rx_Frames_OK, "received", "good"},
                                            FrameCounter{Tx_Frames_Err, "sent", "bad"},
                                            FrameCounter{Rx_Frames_Err, "received", "bad"}}) {
            add(frames,
                {{"direction", counter.direction}, {"mac", e.mac}, {"status", counter.status}},
                count(record, counter.field));
        }
        add(audio, {{"mac", e.mac}, {"status", "good"}}, count(record, Rx_Audio_Frames_OK));
        add(audio, {{"mac", e.mac}, {"status", "bad"}}, count(record, Rx_Audio_Frames_Err));
        // Other elements get no PTP samples at all, not even zeros.
        if (!e.sfn) {
            continue;
        }
        add(ptp, {{"mac", e.mac}, {"status", "good"}}, count(record, PTP_Sync_OK));
        add(ptp, {{"mac", e.mac}, {"status", "bad"}}, count(record, PTP_Sync_Err));
        // A field of -1500 gives -0.0000015 seconds.
        add(clock, {{"mac", e.mac}}, signedField(record, PTP_Sync_Value) * kNanosecond);
        if (e.role == "decoder") {
            // As the statistics window: the measured delay includes the additional delay.
            const std::optional<std::int32_t> measured =
                checkedAdd(decodeDiagField(record.data(), record.size(), PTP_Sync_Latency),
                           decodeDiagField(record.data(), record.size(), Additional_Latency));
            // When the sum cannot be given, the sample is left out. A delay of 2000 with an
            // additional 500 gives 0.0000025 seconds.
            if (measured) {
                add(delay, {{"mac", e.mac}}, static_cast<double>(*measured) * kNanosecond);
            }
        }
    }
    std::vector<MetricFamily> families;
    // This order is the order of the result; a new family must be listed here to be returned.
    // Pointers are used because the items of a braced list are const and could not be moved from.
    // The locals are not read after this loop.
    for (MetricFamily* f :
         {&info, &up, &pingUp, &rtt, &frames, &audio, &ptp, &clock, &delay, &peak, &silent}) {
        if (!f->metric.empty()) {
            families.push_back(std::move(*f));
        }
    }
    return families;
}

// The counts passed in are running totals kept by the caller, whereas the duration, the port and
// the wait belong to this one scrape.
std::vector<MetricFamily> exporterFamilies(double scrapeSeconds,
                                           const std::map<std::string, double>& errorCounts,
                                           StatisticsPort port, double replyWaitSeconds) {
    MetricFamily duration = family("kestrova_scrape_duration_seconds",
                                   "Time this scrape took to poll the elements", MetricType::Gauge);
    add(duration, {}, scrapeSeconds);
    MetricFamily errors = family("kestrova_scrape_errors_total",
                                 "Scrape faults of the exporter: port 2978 or the level "
                                 "requests' port could not be bound (bind), a request could not "
                                 "be sent (send), a scrape refused "
                                 "because too many ran at once (busy) or answered late (late)",
                                 MetricType::Counter);
    // Goes through the fixed reasons rather than the map, so each has a sample even at zero: with
    // only "send" counted 3 times, the result is bind 0, send 3, busy 0, late 0. A reason in the
    // map but not in kScrapeErrorReasons is not exported.
    for (const std::string& reason : kScrapeErrorReasons) {
        const auto found = errorCounts.find(reason);
        add(errors, {{"reason", reason}}, found == errorCounts.end() ? 0 : found->second);
    }
    MetricFamily busy = family("kestrova_diagnostics_port_busy",
                               "1 when UDP port 2978 was held by another program (a statistics "
                               "or SFN window on this workstation) during this scrape: no "
                               "element was asked for its statistics, and kestrova_element_up "
                               "and the counters are absent",
                               MetricType::Gauge);
    // Written in both cases, so 0 says outright that the port was had, and missing statistics then
    // have another cause.
    add(busy, {}, port == StatisticsPort::Busy ? 1 : 0);
    MetricFamily replyWait =
        family("kestrova_scrape_reply_wait_seconds",
               "How long this scrape waited for the elements' statistics and level replies: "
               "until the last reply, or the exporter's --reply-wait when an element stayed "
               "silent",
               MetricType::Gauge);
    add(replyWait, {}, replyWaitSeconds);
    return {std::move(duration), std::move(errors), std::move(busy), std::move(replyWait)};
}

} // namespace kestrova
