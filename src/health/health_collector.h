#pragma once

#include "exporter/core/element_reading.h"
#include "health/core/counter_alarm.h"
#include "health/core/health_table.h"
#include "protocol/core/element_destination.h"
#include "protocol/core/silence_detector.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

class EchoSocket;

// What the collector takes from the program around it.
struct HealthSources {
    // The database's elements, read anew at each poll.
    std::function<std::vector<ElementIdentity>()> readElements;
    // Whether polling must wait now (Auto discover, a rebuild of the database); none: never.
    std::function<bool()> paused;
    EchoSocket* echoSocket = nullptr;
    // Why no echo may go to a stored address (a broadcast or multicast address, one of this
    // host's own), asked once per poll for a judge of every element's address; none: every
    // address is pinged.
    using DestinationJudge = std::function<std::optional<DestinationFault>(const std::string& ip)>;
    std::function<DestinationJudge()> destinationJudge;
    // One counters round over the elements (statistics and, from encoders, level reports);
    // `done` runs once from the event loop with what came, `portBusy` when port 2978 could not
    // be had. None: counters cannot be watched.
    using CountersDone = std::function<void(std::vector<ElementReading>, bool portBusy)>;
    std::function<void(std::vector<ElementIdentity>, CountersDone)> collectCounters;
    // Why a counters round must be skipped now (a statistics or SFN window holds port 2978);
    // empty when it need not be.
    std::function<QString()> countersBlocked;
};

// Keeps the health table of every stored element on the event loop: one echo to each every 5 s
// over one socket, replies matched by their source address and sequence, anything else heard
// from an element's address counted as seen, and the statuses judged every second. The health
// window, the element list and kestrova-cli health read the same table.
class HealthCollector : public QObject {
    Q_OBJECT
public:
    explicit HealthCollector(HealthSources sources, QObject* parent = nullptr);
    ~HealthCollector() override;

    // "Watch elements": polling on or off. Off sends nothing and keeps what is known.
    void setWatching(bool watching);
    bool watching() const { return m_watching; }
    // "Watch counters": a statistics round (and a level report from each encoder) every 15 s.
    void setCountersWatched(bool watched);
    bool countersWatched() const { return m_countersWatched; }
    void setThresholds(const CounterThresholds& counters, const SilenceRule& silence);
    const CounterThresholds& counterThresholds() const { return m_counterThresholds; }
    const SilenceRule& silenceRule() const { return m_silenceRule; }
    // One counters round now.
    void countNow();
    // One poll now: the database read anew and one echo sent to every element.
    void pollNow();
    // Anything received from the address (dotted text) counts as seen.
    void heardFrom(const QString& address);
    // The database changed: read it again now (a discovered or forgotten element shows at once).
    void reread();

    const HealthTable& table() const { return m_table; }
    HealthTable& table() { return m_table; }
    // At most one desktop notification a minute per element.
    NotificationGate& notificationGate() { return m_notificationGate; }
    // Milliseconds of the collector's monotonic clock.
    HealthMillis now() const { return m_clock.elapsed(); }

Q_SIGNALS:
    // The table changed or aged: rows, the element list's icons and tool tips are redrawn.
    void updated();
    // An echo reply came (the rows wait for the next second's `updated`).
    void echoReplied();
    // An element's status changed (each change once).
    void statusChanged(const HealthChange& change);

private:
    bool paused() const { return m_sources.paused && m_sources.paused(); }
    // Statuses judged now; each change announced once.
    void judge();
    void tick();
    void onReplied(quint32 address, quint16 sequence);
    void onUnreachable(quint32 address, const QString& reason);
    void onCounters(const std::vector<ElementReading>& readings, bool portBusy);
    // Every element's counters' texts, alarm and silence forgotten.
    void clearCounters(const std::string& text);

    struct EchoOut {
        quint32 address;
        qint64 sentNs;
    };

    HealthSources m_sources;
    HealthTable m_table;
    QElapsedTimer m_clock;
    QTimer m_pollTimer;
    QTimer m_judgeTimer;
    QTimer m_countersTimer;
    bool m_countersWatched = false;
    bool m_countersOut = false; // a round is under way
    CounterThresholds m_counterThresholds;
    SilenceRule m_silenceRule;
    bool m_watching = false;
    bool m_wasPaused = false;
    // After a pause, statuses wait for the first echoes before they are judged again.
    HealthMillis m_judgeFrom = 0;
    quint16 m_sequence = 0;
    std::map<quint16, EchoOut> m_out;
    NotificationGate m_notificationGate;
};

} // namespace kestrova
