#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>
#include <optional>
#include <string>

namespace kestrova {

class MainWindow;

// Process_Feedback: every feedback record the endpoint receives, in discovery or reply mode.
// One record is processed at a time: records that arrive while a run waits (for an ARP answer,
// in frmWaiting or in a message box) are queued and processed after it, in arrival order, so
// the decoded feedback of a run is never overwritten under it.
class FeedbackProcessor : public QObject {
    Q_OBJECT
public:
    explicit FeedbackProcessor(MainWindow& main);
    void Process_Feedback(const QByteArray& datagram);
    // True while a run (and the records queued behind it) is being processed.
    bool isBusy() const { return m_running; }

Q_SIGNALS:
    // Every edited setting of the selected element was confirmed by its reply and stored.
    void configurationConfirmed();
    // Discovery mode stored the record of an element (its nms.ini section).
    void discoveredRecordStored(const QString& section);

private:
    struct Pending {
        QByteArray datagram;
        bool discovery; // AutoDiscoverAwaiting when the record arrived
    };

    // Processes queued records until one waits for its ARP answer, or none is left.
    void runQueue();
    // One record up to its MAC address; false when it is finished without waiting.
    bool startOne(const Pending& pending);
    // The rest of the record once its MAC address is known (or not).
    void finishOne(bool discovery, const std::optional<QString>& mac);
    // Reply mode rebuilds the element list after every record.
    void endStep(bool discovery);
    void discoveryPart();
    void replyPart();
    void write(const char* key, const std::string& value);

    MainWindow& m_main;
    std::deque<Pending> m_pending;
    bool m_running = false;
    bool m_mismatch = false;
    std::string m_section;
};

} // namespace kestrova
