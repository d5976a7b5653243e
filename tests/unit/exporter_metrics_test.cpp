// The exporter's samples from the elements' statistics records, in Prometheus's text format, and
// its service discovery answer.
#include "exporter/core/element_metrics.h"
#include "exporter/core/service_discovery.h"

#include "protocol/core/diag_protocol.h"

#include <prometheus/check_names.h>
#include <prometheus/text_serializer.h>

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace kestrova {
namespace {

// Builds the statistics record an element would send: each DiagField serves as the byte offset of
// its value, and fields not named stay zero. record({}) is therefore an answer full of zeros,
// which is not the same as the nullopt of an element that did not answer.
std::vector<std::uint8_t>
record(std::initializer_list<std::pair<DiagField, std::uint32_t>> fields) {
    std::vector<std::uint8_t> bytes(kDiagStatsRecordLength, 0);
    for (const auto& [offset, value] : fields) {
        // Writes the value with its highest byte first, by shifts of 24, 16, 8 and 0. For example,
        // 5000 is 0x1388 and becomes the bytes 00 00 13 88.
        for (int i = 0; i < 4; ++i) {
            bytes[offset + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(value >> (24 - 8 * i));
        }
    }
    return bytes;
}

// Name, address, version and serial are the same for each element built here, so the expected
// lines can spell them out; the tests vary what the samples depend on.
ElementIdentity identity(const std::string& mac, const std::string& role, bool sfn) {
    ElementIdentity e;
    e.mac = mac;
    e.name = "TX SITE";
    e.role = role;
    e.ip = "10.77.0.12";
    e.version = "3.5";
    e.serial = "2002";
    e.sfn = sfn;
    return e;
}

std::string text(const std::vector<prometheus::MetricFamily>& families) {
    std::ostringstream out;
    prometheus::TextSerializer().Serialize(out, families);
    return out.str();
}

// Finds a whole line, not a part of one. The line feed put before the text lets its first line
// match, and the one after the line keeps a sample ending in "} 1" from matching "} 12".
bool hasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

class ElementMetricsTest : public ::testing::Test {
protected:
    const std::string mac = "02:4B:56:00:00:0C";
};

// Each field has its own value, so a sample read from the wrong offset shows up. The clock
// difference is signed: -12 travels as 0xFFFFFFF4 and must come back as -12 ns, or -1.2e-08 s. The
// measured delay adds two fields, 1000 + 500 = 1500 ns, or 1.5e-06 s. Labels are compared as text,
// so their alphabetical order matters.
TEST_F(ElementMetricsTest, AnsweringSfnDecoderGivesEverySample) {
    ElementReading reading{identity(mac, "decoder", true),
                           record({{Tx_Frames_OK, 20},
                                   {Rx_Frames_OK, 5000},
                                   {Tx_Frames_Err, 1},
                                   {Rx_Frames_Err, 2},
                                   {PTP_Sync_OK, 77},
                                   {PTP_Sync_Err, 3},
                                   {PTP_Sync_Value, static_cast<std::uint32_t>(-12)},
                                   {PTP_Sync_Latency, 1000},
                                   {Rx_Audio_Frames_OK, 4990},
                                   {Rx_Audio_Frames_Err, 4},
                                   {Additional_Latency, 500}}),
                           0.00025};
    const std::string out = text(elementFamilies({reading}));
    const std::string m = "mac=\"" + mac + "\"";
    for (const std::string& line : {
             "kestrova_element_info{ip=\"10.77.0.12\"," + m +
                 ",name=\"TX SITE\",role=\"decoder\",serial=\"2002\",version=\"3.5\"} 1",
             "kestrova_element_up{" + m + "} 1",
             "kestrova_ping_up{" + m + "} 1",
             "kestrova_ping_rtt_seconds{" + m + "} 0.00025",
             "kestrova_frames_total{direction=\"sent\"," + m + ",status=\"good\"} 20",
             "kestrova_frames_total{direction=\"received\"," + m + ",status=\"good\"} 5000",
             "kestrova_frames_total{direction=\"sent\"," + m + ",status=\"bad\"} 1",
             "kestrova_frames_total{direction=\"received\"," + m + ",status=\"bad\"} 2",
             "kestrova_audio_frames_received_total{" + m + ",status=\"good\"} 4990",
             "kestrova_audio_frames_received_total{" + m + ",status=\"bad\"} 4",
             "kestrova_ptp_sync_messages_total{" + m + ",status=\"good\"} 77",
             "kestrova_ptp_sync_messages_total{" + m + ",status=\"bad\"} 3",
             "kestrova_ptp_clock_difference_seconds{" + m + "} -1.2e-08",
             // As the statistics window: measured delay and additional delay together.
             "kestrova_ptp_measured_delay_seconds{" + m + "} 1.5e-06",
         }) {
        EXPECT_TRUE(hasLine(out, line)) << line << "\nin\n" << out;
    }
}

TEST_F(ElementMetricsTest, NamesFollowTheConventions) {
    // An SFN decoder with a record, an echo time and a peak level brings out as many families as
    // one reading can, so that the naming checks reach the PTP and audio ones too.
    ElementReading reading{identity(mac, "decoder", true), record({}), 0.001, -6.0};
    std::vector<prometheus::MetricFamily> families = elementFamilies({reading});
    // The exporter's own families join the elements' so that one loop holds both to the same
    // rules.
    for (auto& family : exporterFamilies(0.5, {})) {
        families.push_back(family);
    }
    for (const prometheus::MetricFamily& family : families) {
        EXPECT_TRUE(prometheus::CheckMetricName(family.name)) << family.name;
        EXPECT_EQ(family.name.rfind("kestrova_", 0), 0u) << family.name;
        const bool counter = family.type == prometheus::MetricType::Counter;
        // The size check comes first because size() - 6 would wrap around on a shorter name and
        // compare would throw.
        const bool total =
            family.name.size() > 6 && family.name.compare(family.name.size() - 6, 6, "_total") == 0;
        // Works both ways: a counter without the _total suffix fails, and so does a gauge that has
        // it.
        EXPECT_EQ(counter, total) << family.name;
        EXPECT_FALSE(family.help.empty()) << family.name;
        for (const prometheus::ClientMetric& metric : family.metric) {
            // The serializer writes a timestamp when it is not 0; left at 0, Prometheus uses the
            // time of the scrape, and the lines the other tests expect end with the value.
            EXPECT_EQ(metric.timestamp_ms, 0) << family.name;
            for (const auto& label : metric.label) {
                EXPECT_TRUE(prometheus::CheckLabelName(label.name)) << label.name;
            }
        }
    }
}

// The present entries must match whole lines, the absent ones are searched as parts, so
// "kestrova_ptp" rules out every name that begins with it. Two cases sit on the edge of 32 bits:
// 0xFFFFFFFF must print as 4294967295, where a signed reading would give -1, and 0x7FFFFFFF + 1 no
// longer fits a signed value, so the delay is left out while the clock difference stays.
TEST_F(ElementMetricsTest, WhatTheElementReportsDecidesTheSamples) {
    struct Case {
        const char* name;
        ElementReading reading;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::string m = "{mac=\"" + mac + "\"}";
    const Case cases[] = {
        {"silent element",
         {identity(mac, "decoder", true), std::nullopt, std::nullopt},
         {"kestrova_element_up" + m + " 0", "kestrova_ping_up" + m + " 0"},
         {"kestrova_ping_rtt_seconds", "kestrova_frames_total", "kestrova_ptp"}},
        {"echo but no statistics",
         {identity(mac, "decoder", true), std::nullopt, 0.002},
         {"kestrova_element_up" + m + " 0", "kestrova_ping_up" + m + " 1"},
         {"kestrova_frames_total"}},
        {"SFN encoder",
         {identity(mac, "encoder", true), record({}), std::nullopt},
         {"kestrova_ptp_clock_difference_seconds" + m + " 0"},
         {"kestrova_ptp_measured_delay_seconds"}},
        {"element without SFN",
         {identity(mac, "decoder", false), record({}), std::nullopt},
         {"kestrova_element_up" + m + " 1"},
         {"kestrova_ptp"}},
        {"counter past 2^31 stays positive",
         {identity(mac, "encoder", false), record({{Tx_Frames_OK, 0xFFFFFFFFu}}), std::nullopt},
         {"kestrova_frames_total{direction=\"sent\",mac=\"" + mac +
          "\",status=\"good\"} 4294967295"},
         {}},
        {"measured delay beyond 32 bits is left out",
         {identity(mac, "decoder", true),
          record({{PTP_Sync_Latency, 0x7FFFFFFF}, {Additional_Latency, 1}}), std::nullopt},
         {"kestrova_ptp_clock_difference_seconds" + m + " 0"},
         {"kestrova_ptp_measured_delay_seconds"}},
    };
    for (const Case& c : cases) {
        const std::string out = text(elementFamilies({c.reading}));
        for (const std::string& line : c.present) {
            EXPECT_TRUE(hasLine(out, line)) << c.name << ": " << line << "\n" << out;
        }
        for (const std::string& part : c.absent) {
            EXPECT_EQ(out.find(part), std::string::npos) << c.name << ": " << part << "\n" << out;
        }
    }
}

// Port 2978 held by a window on the workstation: the elements were not asked, so none is down;
// what the scrape did learn (the database, the echo) is still there.
TEST_F(ElementMetricsTest, BusyPortLeavesTheElementsUnjudged) {
    // There is an echo time but no record, the same as for an element that ignored the question.
    // The port argument alone decides whether that counts as down.
    const ElementReading reading{identity(mac, "decoder", true), std::nullopt, 0.002};
    const std::string m = "{mac=\"" + mac + "\"}";
    // The two texts can be joined because the serializer ends each line with a line feed, so
    // hasLine still sees whole lines across the seam.
    const std::string busy = text(elementFamilies({reading}, StatisticsPort::Busy)) +
                             text(exporterFamilies(0.1, {{"bind", 1}}, StatisticsPort::Busy));
    for (const std::string& line :
         {"kestrova_ping_up" + m + " 1", std::string("kestrova_diagnostics_port_busy 1"),
          std::string("kestrova_scrape_errors_total{reason=\"bind\"} 1")}) {
        EXPECT_TRUE(hasLine(busy, line)) << line << "\n" << busy;
    }
    EXPECT_NE(busy.find("kestrova_element_info{"), std::string::npos) << busy;
    // The sample must be missing altogether, since a 0 would report a working element as down. The
    // line feed and the brace tie the search to a sample line.
    EXPECT_EQ(busy.find("\nkestrova_element_up{"), std::string::npos) << busy;

    // The same reading without the port argument is judged as asked: no record now means up 0, and
    // the busy gauge is written as 0, not left out.
    const std::string bound = text(elementFamilies({reading})) + text(exporterFamilies(0.1, {}));
    EXPECT_TRUE(hasLine(bound, "kestrova_element_up" + m + " 0")) << bound;
    EXPECT_TRUE(hasLine(bound, "kestrova_diagnostics_port_busy 0")) << bound;
}

// Silence means strictly below the threshold: -50.0 against -50 is sound, -50.1 is silent, and -55
// is sound again once the threshold is -60. Minus infinity is a reading too and is written as -Inf
// with silent 1, whereas nullopt must give neither sample, so a missing report is not taken for
// silence.
TEST_F(ElementMetricsTest, AnEncodersLevelReportGivesItsPeakAndWhetherItIsSilent) {
    struct Case {
        std::optional<double> peak; // the report's reading; nullopt: no report came
        double threshold;
        const char* peakText; // nullptr: no audio samples at all
        const char* silent;
    };
    const Case cases[] = {
        {-6.0, -50, "-6", "0"},
        {-49.9, -50, "-49.9", "0"},
        {-50.0, -50, "-50", "0"}, // at the threshold is sound
        {-50.1, -50, "-50.1", "1"},
        {-std::numeric_limits<double>::infinity(), -50, "-Inf", "1"}, // no positive sample
        {-55.0, -60, "-55", "0"},
        {std::nullopt, -50, nullptr, nullptr},
    };
    const std::string m = "{mac=\"" + mac + "\"}";
    for (const Case& c : cases) {
        // The record and the echo are there in each case, so the peak is the one part of the
        // reading that can make the audio samples come or go.
        ElementReading reading{identity(mac, "encoder", false), record({}), 0.001, c.peak};
        const std::string out =
            text(elementFamilies({reading}, StatisticsPort::Bound, c.threshold));
        if (!c.peakText) {
            EXPECT_EQ(out.find("kestrova_audio_peak_dbfs"), std::string::npos) << out;
            EXPECT_EQ(out.find("kestrova_audio_silent"), std::string::npos) << out;
            continue;
        }
        EXPECT_TRUE(hasLine(out, "kestrova_audio_peak_dbfs" + m + " " + c.peakText)) << out;
        EXPECT_TRUE(hasLine(out, "kestrova_audio_silent" + m + " " + c.silent)) << out;
    }
}

// Reasons without an error must be written as 0. A counter that first appears with its first error
// has no earlier sample to compare with, so Prometheus would compute no increase and miss that
// error.
TEST_F(ElementMetricsTest, EveryErrorReasonIsThereFromTheStart) {
    const std::string out = text(exporterFamilies(0.25, {{"bind", 2}}));
    EXPECT_TRUE(hasLine(out, "kestrova_scrape_duration_seconds 0.25")) << out;
    EXPECT_TRUE(hasLine(out, "kestrova_scrape_errors_total{reason=\"bind\"} 2")) << out;
    for (const char* reason : {"send", "busy", "late"}) {
        EXPECT_TRUE(
            hasLine(out, std::string("kestrova_scrape_errors_total{reason=\"") + reason + "\"} 0"))
            << out;
    }
}

// With no elements the answer is still a valid JSON list, which Prometheus reads as no targets; an
// empty body would be a failed refresh.
TEST(ServiceDiscoveryTest, EmptyDatabaseIsAnEmptyList) {
    EXPECT_EQ(serviceDiscoveryJson({}), "[]\n");
}

// Groups keep the order of the elements given and are parted by commas, with none after the last.
// The __meta_ labels are there for relabelling, after which Prometheus drops them, so a name
// wanted on the series must be copied to another label there.
TEST(ServiceDiscoveryTest, OneTargetGroupPerElement) {
    ElementIdentity e = identity("02:4B:56:00:00:0C", "decoder", true);
    e.name = "TX \"A\"\\\x01";
    EXPECT_EQ(serviceDiscoveryJson({e, identity("02:4B:56:00:00:0B", "encoder", false)}),
              "[\n"
              "  {\"targets\": [\"02:4B:56:00:00:0C\"], \"labels\": {\"__meta_kestrova_mac\": "
              "\"02:4B:56:00:00:0C\", \"__meta_kestrova_name\": \"TX \\\"A\\\"\\\\\\u0001\", "
              "\"__meta_kestrova_role\": \"decoder\", \"__meta_kestrova_ip\": \"10.77.0.12\"}},\n"
              "  {\"targets\": [\"02:4B:56:00:00:0B\"], \"labels\": {\"__meta_kestrova_mac\": "
              "\"02:4B:56:00:00:0B\", \"__meta_kestrova_name\": \"TX SITE\", "
              "\"__meta_kestrova_role\": \"encoder\", \"__meta_kestrova_ip\": \"10.77.0.12\"}}\n"
              "]\n");
}

} // namespace
} // namespace kestrova
