/*
 * Divides the time a scrape may take into upper limits for its separate waits. Each wait is capped
 * by its own constant and by the total, and a configured reply wait can then only shorten the
 * statistics and level waits.
 */
#include "exporter/core/scrape_budget.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace kestrova {

namespace {

std::optional<double> positiveSeconds(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan", and a NaN would pass the comparison with zero, so
    // finiteness is tested separately.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0) {
        return std::nullopt;
    }
    // Nobody waits a day for a scrape: a larger value is a mistake, not a wish.
    return std::min(value, 3600.0);
}

} // namespace

ScrapeBudget scrapeBudget(std::optional<std::string_view> header) {
    const double timeout = header ? positiveSeconds(*header).value_or(kDefaultScrapeTimeoutSeconds)
                                  : kDefaultScrapeTimeoutSeconds;
    const double margin = std::min(0.5, timeout / 4);
    ScrapeBudget budget;
    // A timeout of 10 s leaves 9500 ms, one of 1 s leaves 750 ms. Tiny timeouts would round down
    // to 0, so 1 ms is the least.
    budget.totalMs = std::max(1, static_cast<int>(std::floor((timeout - margin) * 1000)));
    budget.statisticsMs = std::min(budget.totalMs, kStatisticsWaitMs);
    budget.echoMs = std::min(budget.totalMs, kEchoWaitMs);
    budget.levelMs = std::min(budget.totalMs, kLevelWaitMs);
    return budget;
}

ScrapeBudget withReplyWait(ScrapeBudget budget, int replyWaitMs) {
    const int wait = std::clamp(replyWaitMs, 1, kStatisticsWaitMs);
    budget.statisticsMs = std::min(budget.statisticsMs, wait);
    budget.levelMs = std::min(budget.levelMs, wait);
    return budget;
}

} // namespace kestrova
