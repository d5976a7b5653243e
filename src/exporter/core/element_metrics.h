#pragma once

#include "exporter/core/element_reading.h"
#include "protocol/core/silence_detector.h"

#include <prometheus/metric_family.h>

#include <map>
#include <string>
#include <vector>

namespace kestrova {

// Whether a scrape had UDP port 2978 for its statistics requests. Busy: another program (the
// statistics or SFN window on this workstation) held it, so nothing is known of the elements'
// statistics in that scrape.
enum class StatisticsPort { Bound, Busy };

// The metric families of the elements polled in one scrape, each family once with one sample
// per element (families without samples left out):
//   kestrova_element_info{mac,name,role,ip,version,serial} 1
//   kestrova_element_up{mac}, kestrova_ping_up{mac}, kestrova_ping_rtt_seconds{mac}
//   kestrova_frames_total{mac,direction,status}, kestrova_audio_frames_received_total{mac,status},
//   kestrova_ptp_sync_messages_total{mac,status}, kestrova_ptp_clock_difference_seconds{mac},
//   kestrova_ptp_measured_delay_seconds{mac}, kestrova_audio_peak_dbfs{mac},
//   kestrova_audio_silent{mac}
// The PTP values only for SFN elements and the measured delay only for SFN decoders, as the
// statistics window shows them; the audio values for an encoder whose level report came, silent
// when its peak lies below `silenceThresholdDbfs`. With the port busy kestrova_element_up is left
// out, not 0: an element that was not asked is not down.
std::vector<prometheus::MetricFamily>
elementFamilies(const std::vector<ElementReading>& readings,
                StatisticsPort port = StatisticsPort::Bound,
                double silenceThresholdDbfs = SilenceRule::kDefaultThresholdDbfs);

// Why a scrape went wrong: the labels of kestrova_scrape_errors_total, every one present from the
// start so that a rate over it is defined before the first error.
inline const std::vector<std::string> kScrapeErrorReasons = {"bind", "send", "busy", "late"};

// The exporter's own families: kestrova_scrape_duration_seconds,
// kestrova_scrape_errors_total{reason}, kestrova_diagnostics_port_busy (1 when the port was
// busy in this scrape) and kestrova_scrape_reply_wait_seconds (how long the scrape waited for
// the statistics and level replies).
std::vector<prometheus::MetricFamily>
exporterFamilies(double scrapeSeconds, const std::map<std::string, double>& errorCounts,
                 StatisticsPort port = StatisticsPort::Bound, double replyWaitSeconds = 0);

} // namespace kestrova
