/*
 * Sends rounds of echoes to many targets at once and waits for their outcomes. run sends the first
 * round itself and a timer sends the rest; each echo raises m_outstanding, and its callback fills
 * the tally, shows the result and lowers the count again.
 */
#include "cli/ping_run.h"

#include "cli/neighbour_adapter.h"

#include <QEventLoop>

#include <utility>

namespace kestrova::cli {

int PingTally::lossPercent() const {
    // Integer division drops the fraction: 3 sent and 2 answered give 100 / 3 = 33. Echoes still
    // under way count as lost.
    return sent == 0 ? 0 : static_cast<int>((sent - times.size()) * 100 / sent);
}

PingRun::PingRun(QList<PingTarget> targets, int count, int intervalMs, int timeoutMs,
                 quint32 sourceNetworkOrder)
    : m_targets(std::move(targets)), m_tallies(m_targets.size()), m_count(count),
      m_timeoutMs(timeoutMs), m_source(sourceNetworkOrder) {
    m_rounds.setInterval(intervalMs);
    m_rounds.setTimerType(Qt::PreciseTimer);
    connect(&m_rounds, &QTimer::timeout, this, &PingRun::sendRound);
}

void PingRun::run(const std::function<void(const PingResult&)>& shown) {
    m_shown = shown;
    QEventLoop loop;
    m_finished = [&loop] { loop.quit(); };
    sendRound();
    if (m_round < m_count) {
        m_rounds.start();
    }
    if (m_outstanding > 0 || m_round < m_count) {
        loop.exec();
    }
}

void PingRun::sendRound() {
    const int sequence = ++m_round;
    if (m_round >= m_count) {
        m_rounds.stop();
    }
    for (int index = 0; index < m_targets.size(); ++index) {
        ++m_tallies[index].sent;
        ++m_outstanding;
        echoLater(m_targets[index].ip, m_timeoutMs, m_source, this,
                  [this, index, sequence](const EchoOutcome& echo) {
                      if (echo.status == 0) {
                          m_tallies[index].times << echo.roundTripUs;
                      }
                      m_shown({index, sequence, echo.status, echo.roundTripUs});
                      // Both conditions matter: quick replies can bring the count to 0 between
                      // rounds, while later rounds are still to be sent.
                      if (--m_outstanding == 0 && m_round >= m_count) {
                          m_finished();
                      }
                  });
    }
}

} // namespace kestrova::cli
