/*
 * Runs one scrape over a list of elements: start() sends the statistics requests, echoes and level
 * requests, and the rest reacts to replies and timers. Each reply is matched by its sender's
 * address to indexes into m_readings and fills in those entries. The statistics and level parts
 * each end when nothing is awaited or their timer fires, and finishWhenComplete() then checks
 * whether the echoes are back too. finish() is the single way out: it also serves the total
 * deadline, delivers the readings once and schedules the object's deletion.
 */
#include "exporter/element_scrape.h"

#include "platform/udp_endpoint.h"
#include "protocol/core/diag_protocol.h"
#include "protocol/core/element_commands.h"
#include "protocol/core/element_destination.h"
#include "protocol/core/level_report.h"
#include "protocol/core/peak_meter.h"
#include "protocol/core/sender_check.h"

#include <QHostAddress>

#include <string_view>
#include <variant>

namespace kestrova {

namespace {

// The readings that await a reply from the sender, taken out of `awaited` (none for a sender
// nobody waits for).
std::vector<std::size_t> takeAwaited(std::multimap<std::uint32_t, std::size_t>& awaited,
                                     const QString& senderAddress) {
    std::vector<std::size_t> taken;
    const std::optional<std::uint32_t> sender = addressValue(senderAddress.toStdString());
    if (!sender) {
        return taken;
    }
    // Elements stored with the same address share one reply, so all their indexes are returned.
    // Erasing them means that a second datagram from that sender finds nobody waiting.
    const auto [first, last] = awaited.equal_range(*sender);
    for (auto it = first; it != last; ++it) {
        taken.push_back(it->second);
    }
    awaited.erase(first, last);
    return taken;
}

} // namespace

// The service is the QObject parent, so a scrape still under way is deleted along with it.
// m_readings keeps its size and order from here on, which the indexes held in the awaited maps and
// the echo callbacks depend on.
ElementScrape::ElementScrape(ScrapeService& service, std::vector<ElementIdentity> elements,
                             const ScrapeBudget& budget, ScrapeService::Collected done)
    : QObject(&service), m_service(service), m_budget(budget), m_done(std::move(done)) {
    for (ElementIdentity& element : elements) {
        m_readings.push_back({std::move(element), std::nullopt, std::nullopt});
    }
    for (QTimer* timer : {&m_statisticsWait, &m_levelWait, &m_deadline}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(&m_statisticsWait, &QTimer::timeout, this, &ElementScrape::endStatistics);
    connect(&m_levelWait, &QTimer::timeout, this, &ElementScrape::endLevels);
    connect(&m_deadline, &QTimer::timeout, this, &ElementScrape::finish);
}

// Defined here because the unique_ptr member needs the complete UdpEndpoint, which the header only
// declares.
ElementScrape::~ElementScrape() = default;

void ElementScrape::start() {
    m_clock.start();
    m_holdingPort = m_service.holdPort();
    if (m_holdingPort) {
        connect(&m_service, &ScrapeService::statisticsReply, this, &ElementScrape::onReply);
    } else {
        // Another program (a statistics window) has the port: this scrape knows nothing of the
        // elements' statistics, and says so rather than calling them down.
        m_port = StatisticsPort::Busy;
        m_service.countError("bind");
    }
    const std::vector<HostAddress> host = m_service.sources().hostAddresses();
    for (std::size_t i = 0; i < m_readings.size(); ++i) {
        const auto destination = elementDestination(m_readings[i].element.ip, host);
        if (const auto* fault = std::get_if<DestinationFault>(&destination)) {
            // Nothing goes to a broadcast or multicast group, or back to this host.
            m_readings[i].refusal = std::string(destinationFaultLabel(*fault));
            continue;
        }
        const std::uint32_t address = std::get<std::uint32_t>(destination);
        // The normal dotted form: the stored text may carry blanks or leading zeros.
        const QString dotted = QHostAddress(address).toString();
        // Without the port no statistics are requested, but the echo below still goes out, so the
        // round trip is measured all the same.
        if (m_holdingPort) {
            if (m_service.sendStatisticsRequest(dotted)) {
                m_awaited.emplace(address, i);
            } else {
                m_service.countError("send");
            }
        }
        ++m_echoesOut;
        QElapsedTimer sent;
        sent.start();
        // Each callback holds its own copy of the started clock, so the time is that of its own
        // echo: 2,500,000 ns become 0.0025 s. Without a reply roundTripSeconds is left unset.
        m_service.sources().echo(dotted, m_budget.echoMs, this, [this, i, sent](bool replied) {
            if (replied) {
                m_readings[i].roundTripSeconds = static_cast<double>(sent.nsecsElapsed()) / 1e9;
            }
            --m_echoesOut;
            finishWhenComplete();
        });
    }
    m_statisticsWait.start(m_budget.statisticsMs);
    m_deadline.start(m_budget.totalMs);
    // The level requests must go out before an empty statistics round is ended: endStatistics()
    // may finish the scrape at once, and it sees just the waits that are already running. With no
    // elements at all, the done callback therefore runs inside start().
    requestLevels();
    if (m_awaited.empty()) {
        endStatistics();
    }
}

// Relies on the refusals that start() has already recorded, so that no request goes to an address
// it turned down.
void ElementScrape::requestLevels() {
    const QByteArray request(kLevelRequest.data(), static_cast<qsizetype>(kLevelRequest.size()));
    for (std::size_t i = 0; i < m_readings.size(); ++i) {
        const std::optional<std::uint32_t> address = addressValue(m_readings[i].element.ip);
        if (m_readings[i].element.role != "encoder" || !address || m_readings[i].refusal) {
            continue;
        }
        // Created at the first encoder, so a scrape without encoders opens no port. Port 0 lets
        // the system pick a free one.
        if (!m_levelEndpoint) {
            m_levelEndpoint = m_service.sources().udp->create();
            connect(m_levelEndpoint.get(), &UdpEndpoint::datagramArrived, this,
                    &ElementScrape::onLevelReport);
            if (!m_levelEndpoint->bind(m_service.sources().localAddress, 0)) {
                m_levelEndpoint.reset();
                m_service.countError("bind");
                return;
            }
        }
        // One endpoint is pointed at each encoder in turn. The replies all come back to its single
        // port and are told apart by sender.
        m_levelEndpoint->setRemoteHost(QHostAddress(*address).toString());
        m_levelEndpoint->setRemotePort(CONTROL_UDP_PORT);
        if (m_levelEndpoint->send(request)) {
            m_levelAwaited.emplace(*address, i);
        } else {
            m_service.countError("send");
        }
    }
    if (m_levelAwaited.empty()) {
        m_levelEndpoint.reset();
        return;
    }
    m_levelWait.start(m_budget.levelMs);
}

void ElementScrape::onLevelReport(const QByteArray& datagram, const QString& senderAddress) {
    // As the window's endpoint: only a datagram longer than 1200 bytes is a level report.
    if (classifyDatagram(static_cast<std::size_t>(datagram.size())) != DatagramKind::LevelReport) {
        return;
    }
    // Taken after the size check, since a stray short datagram would otherwise use up the
    // encoder's wait and its real report would be dropped.
    const std::vector<std::size_t> taken = takeAwaited(m_levelAwaited, senderAddress);
    if (taken.empty()) {
        return;
    }
    const LevelReading reading =
        processLevelReport(reinterpret_cast<const std::uint8_t*>(datagram.constData()),
                           static_cast<std::size_t>(datagram.size()));
    for (const std::size_t i : taken) {
        // A report without a level gives kNoLevelDbfs, which keeps an encoder that answered apart
        // from one that did not, whose reading is not touched.
        m_readings[i].peakDbfs = reading.dbfs.value_or(kNoLevelDbfs);
    }
    if (m_levelAwaited.empty()) {
        endLevels();
    }
}

void ElementScrape::endLevels() {
    m_levelWait.stop();
    m_levelAwaited.clear();
    if (m_levelEndpoint) {
        m_levelEndpoint->close();
        // This may run inside the endpoint's own signal: it goes once that has returned.
        m_levelEndpoint.release()->deleteLater();
    }
    finishWhenComplete();
}

// The signal comes from the shared service, so replies meant for other scrapes arrive here too;
// takeAwaited() finds no entry for them.
void ElementScrape::onReply(const QByteArray& datagram, const QString& senderAddress) {
    // As the statistics window: a datagram longer than the record is no reply, nor the request
    // itself come back.
    if (datagram.size() > static_cast<qsizetype>(kDiagStatsRecordLength) ||
        std::string_view(datagram.constData(), static_cast<std::size_t>(datagram.size())) ==
            kGetStatsRequest) {
        return;
    }
    const std::vector<std::size_t> taken = takeAwaited(m_awaited, senderAddress);
    if (taken.empty()) {
        return;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(datagram.constData());
    for (const std::size_t i : taken) {
        // A reply shorter than the record is stored at its own length.
        m_readings[i].statistics = std::vector<std::uint8_t>(bytes, bytes + datagram.size());
    }
    if (m_awaited.empty()) {
        endStatistics();
    }
}

// Reached from the timer, the last reply, start() or finish(). m_holdingPort makes sure that the
// port is given back once for the one time it was taken.
void ElementScrape::endStatistics() {
    m_statisticsWait.stop();
    m_awaited.clear();
    if (m_holdingPort) {
        disconnect(&m_service, &ScrapeService::statisticsReply, this, &ElementScrape::onReply);
        m_service.releasePort();
        m_holdingPort = false;
    }
    finishWhenComplete();
}

// Echoes do not count: with statistics over at 0.3 s, levels at 0.5 s and the last echo at 0.8 s,
// the noted time is 0.5 s.
void ElementScrape::noteRepliesWaited() {
    if (!m_repliesWaited && !m_statisticsWait.isActive() && !m_levelWait.isActive()) {
        m_repliesWaited = true;
        m_repliesWaitedSeconds = static_cast<double>(m_clock.nsecsElapsed()) / 1e9;
    }
}

void ElementScrape::finishWhenComplete() {
    noteRepliesWaited();
    if (!m_statisticsWait.isActive() && m_awaited.empty() && !m_levelWait.isActive() &&
        m_levelAwaited.empty() && m_echoesOut == 0) {
        finish();
    }
}

void ElementScrape::finish() {
    if (m_finished) {
        return;
    }
    // Set before the two calls below, because both lead through finishWhenComplete() back into
    // this method.
    m_finished = true;
    if (m_holdingPort) {
        endStatistics();
    }
    if (m_levelEndpoint) {
        endLevels();
    }
    m_deadline.stop();
    noteRepliesWaited();
    // The callback is moved to a local so that it does not depend on the member. deleteLater()
    // waits for the event loop, so the members passed to done() are still alive during the call.
    const ScrapeService::Collected done = std::move(m_done);
    // Echoes still out are dropped with this object, their outcome never delivered.
    deleteLater();
    done(std::move(m_readings), m_port, m_repliesWaitedSeconds);
}

} // namespace kestrova
