#pragma once

#include <optional>
#include <string_view>

namespace kestrova {

// How long one scrape may wait for the elements, from the scrape's own deadline.
struct ScrapeBudget {
    int totalMs = 0;      // the scrape's deadline less the margin: the answer goes out by then
    int statisticsMs = 0; // the wait for statistics replies, while port 2978 is held
    int echoMs = 0;       // the wait for echo replies
    int levelMs = 0;      // the wait for the encoders' level reports
};

// Prometheus's default scrape timeout, taken when a scrape does not say its own.
constexpr double kDefaultScrapeTimeoutSeconds = 10.0;
// The window's statistics and SFN windows retry a held port 2978 for one second: a scrape holds
// it for less, so that a window opened meanwhile always gets it. This caps the wait for replies.
constexpr int kStatisticsWaitMs = 900;
// How long a scrape waits for the statistics and level replies of elements that stay silent, by
// default: an element answers within milliseconds, and the elements that answer end the wait
// before it. `kestrova-cli export --reply-wait` sets it, up to the cap above.
constexpr int kDefaultReplyWaitMs = 250;
// The window's ping waits 3 s for its echo.
constexpr int kEchoWaitMs = 3000;
// An encoder answers a level request at once; the window asks again 50 ms later and a scrape
// does not, so it waits as long as for the statistics.
constexpr int kLevelWaitMs = 900;

// The budget for a scrape whose X-Prometheus-Scrape-Timeout-Seconds header holds `header`
// (nullopt when absent; a text that is no positive number counts as absent). A margin is kept
// for the answer itself: half a second, a quarter of a timeout under two seconds.
ScrapeBudget scrapeBudget(std::optional<std::string_view> header);
// The budget with the exporter's wait for replies (statistics and levels), kept within the cap.
ScrapeBudget withReplyWait(ScrapeBudget budget, int replyWaitMs);

} // namespace kestrova
