/*
 * Polls the stored elements with echoes and reports changes of their status. One timer sends a
 * round of echoes, another judges the statuses once a second, and replies or errors from the echo
 * socket update the entries in between. m_out remembers address and sending time by sequence
 * number, which ties a reply to its echo. While paused() holds, nothing is sent or judged.
 */
#include "health/health_collector.h"

#include "platform/echo_socket.h"
#include "protocol/core/sender_check.h"

namespace kestrova {

namespace {

// An echo unanswered this long is no longer awaited.
constexpr qint64 kEchoForgottenNs = 10'000'000'000;

} // namespace

HealthCollector::HealthCollector(HealthSources sources, QObject* parent)
    : QObject(parent), m_sources(std::move(sources)) {
    m_clock.start();
    m_pollTimer.setInterval(static_cast<int>(HealthTimings::kEchoInterval));
    m_judgeTimer.setInterval(1000);
    connect(&m_pollTimer, &QTimer::timeout, this, &HealthCollector::pollNow);
    connect(&m_judgeTimer, &QTimer::timeout, this, &HealthCollector::tick);
    connect(&m_countersTimer, &QTimer::timeout, this, &HealthCollector::countNow);
    if (m_sources.echoSocket) {
        connect(m_sources.echoSocket, &EchoSocket::replied, this, &HealthCollector::onReplied);
        connect(m_sources.echoSocket, &EchoSocket::unreachable, this,
                &HealthCollector::onUnreachable);
    }
}

HealthCollector::~HealthCollector() = default;

void HealthCollector::setWatching(bool watching) {
    if (watching == m_watching) {
        return;
    }
    m_watching = watching;
    if (watching) {
        m_pollTimer.start();
        m_judgeTimer.start();
        // The first round goes out at once instead of after a full interval.
        pollNow();
    } else {
        m_pollTimer.stop();
        m_judgeTimer.stop();
        // A reply that arrives after the stop finds no match and counts as a sighting without a
        // round trip.
        m_out.clear();
    }
}

void HealthCollector::reread() {
    if (m_sources.readElements) {
        m_table.sync(m_sources.readElements());
    }
    Q_EMIT updated();
}

void HealthCollector::pollNow() {
    if (paused()) {
        m_wasPaused = true;
        return;
    }
    if (m_wasPaused) {
        m_wasPaused = false;
        // The pause itself looks like silence. Holding judgement for 3 s gives the elements time
        // to answer: resumed at 60000, the first verdicts fall at 63000 or later.
        m_judgeFrom = now() + HealthTimings::kFirstEchoLimit;
    }
    if (m_sources.readElements) {
        m_table.sync(m_sources.readElements());
    }
    const HealthMillis sentAt = now();
    const qint64 sentNs = m_clock.nsecsElapsed();
    // Keeps the map from growing with echoes that got no answer.
    std::erase_if(m_out,
                  [&](const auto& out) { return sentNs - out.second.sentNs > kEchoForgottenNs; });
    const HealthSources::DestinationJudge refused =
        m_sources.destinationJudge ? m_sources.destinationJudge() : nullptr;
    for (HealthEntry& entry : m_table.entries()) {
        if (!entry.address) {
            entry.health.sendFailed(sentAt, "no address");
            continue;
        }
        if (const std::optional<DestinationFault> fault =
                refused ? refused(entry.element.ip) : std::nullopt) {
            entry.health.sendFailed(sentAt, "not sent: the address " +
                                                std::string(destinationFaultText(*fault)));
            continue;
        }
        if (!m_sources.echoSocket) {
            // With no socket no echo is recorded as sent, so none counts as lost.
            continue;
        }
        const quint16 sequence = ++m_sequence;
        const QString problem = m_sources.echoSocket->send(*entry.address, sequence);
        // echoSent() must wait for this test: sendFailed() calls it too, and recording the echo
        // beforehand would count one failure as two losses.
        if (!problem.isEmpty()) {
            entry.health.sendFailed(sentAt, problem.toStdString());
            continue;
        }
        entry.health.echoSent(sentAt);
        m_out[sequence] = {*entry.address, sentNs};
    }
    tick();
}

void HealthCollector::heardFrom(const QString& address) {
    if (const std::optional<std::uint32_t> value = addressValue(address.toStdString())) {
        m_table.seenFrom(*value, now());
    }
}

void HealthCollector::judge() {
    // Changes held back here are not lost: settle() has not run, so the next judgement that passes
    // reports them.
    if (paused() || now() < m_judgeFrom) {
        return;
    }
    for (const HealthChange& change : m_table.settle(now())) {
        Q_EMIT statusChanged(change);
    }
}

void HealthCollector::tick() {
    if (paused()) {
        return;
    }
    judge();
    Q_EMIT updated();
}

void HealthCollector::onReplied(quint32 address, quint16 sequence) {
    const auto out = m_out.find(sequence);
    if (out == m_out.end() || out->second.address != address) {
        // A late or foreign echo reply still says the element is there.
        m_table.seenFrom(address, now());
        return;
    }
    // Nanoseconds to milliseconds: 400000 ns gives 0.4.
    const double roundTripMs =
        static_cast<double>(m_clock.nsecsElapsed() - out->second.sentNs) / 1e6;
    // Once erased, a duplicate of the same reply takes the branch above and leaves the round trip
    // as it is.
    m_out.erase(out);
    for (HealthEntry& entry : m_table.entries()) {
        if (entry.address == address) {
            entry.health.echoAnswered(now(), roundTripMs);
        }
    }
    // "Online" as soon as it answers; the rows are redrawn at the next second.
    judge();
    Q_EMIT echoReplied();
}

void HealthCollector::onUnreachable(quint32 address, const QString& reason) {
    // Elements sharing the address all take the error. The status is not judged here; that follows
    // with the next tick.
    for (HealthEntry& entry : m_table.entries()) {
        if (entry.address == address) {
            entry.health.unreachable(reason.toStdString());
        }
    }
}

} // namespace kestrova
