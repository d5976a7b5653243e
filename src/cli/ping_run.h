#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace kestrova::cli {

// One element that `ping` sends to: the label of its error lines and its address.
struct PingTarget {
    QString label;
    QString ip;
};

// One echo's outcome, as it arrives.
struct PingResult {
    int target = 0; // index into the run's targets
    int sequence = 0;
    int status = -1; // 0: a reply, otherwise the window's ping status
    quint32 roundTripUs = 0;
};

// The echoes of one target counted: sent, answered and their round trips.
struct PingTally {
    int sent = 0;
    QList<quint32> times; // microseconds
    int lossPercent() const;
};

// Every target pinged at once from one process: each round sends one echo to every target, a
// round every interval (the next does not wait for the echoes still out), each echo with its own
// time-out; every outcome is given as it arrives, and the run ends when the last is known.
class PingRun : public QObject {
public:
    // `sourceNetworkOrder`: the local address the echoes leave from (0: by route).
    PingRun(QList<PingTarget> targets, int count, int intervalMs, int timeoutMs,
            quint32 sourceNetworkOrder = 0);
    // Runs in a loop of its own; `shown` gets each outcome as it arrives.
    void run(const std::function<void(const PingResult&)>& shown);

    const QList<PingTarget>& targets() const { return m_targets; }
    const QList<PingTally>& tallies() const { return m_tallies; }

private:
    void sendRound();

    QList<PingTarget> m_targets;
    QList<PingTally> m_tallies;
    int m_count;
    int m_timeoutMs;
    quint32 m_source;
    int m_round = 0;
    int m_outstanding = 0;
    QTimer m_rounds;
    std::function<void(const PingResult&)> m_shown;
    std::function<void()> m_finished;
};

} // namespace kestrova::cli
