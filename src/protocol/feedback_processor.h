#pragma once

#include "protocol/core/feedback_record.h"
#include "protocol/core/feedback_run.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>
#include <optional>
#include <string>

namespace kestrova {

class ArpResolutions;
class ConfigSender;
class ElementForm;
class NmsEndpoint;
class Notices;
class Session;
struct Platform;

// Process_Feedback: every feedback record the endpoint receives, in discovery or reply mode.
// One record is processed at a time: records that arrive while a run waits (for an ARP answer,
// in frmWaiting or in a message box) are queued and processed after it, in arrival order, so
// the decoded feedback of a run is never overwritten under it.
class FeedbackProcessor : public QObject {
    Q_OBJECT
public:
    FeedbackProcessor(const Platform& platform, Session& session, const Notices& notices,
                      NmsEndpoint& endpoint, ConfigSender& sender, ElementForm& form,
                      QObject* parent = nullptr);
    void Process_Feedback(const QByteArray& datagram);
    // True while a run (and the records queued behind it) is being processed.
    bool isBusy() const { return m_run != FeedbackRunState::Idle; }
    // UDP_Response_MAC: the MAC address of the last record's sender, as ARP gave it.
    const QString& UDP_Response_MAC() const { return m_responseMac; }

Q_SIGNALS:
    // Every edited setting of the selected element was confirmed by its reply and stored.
    void configurationConfirmed();
    // Discovery mode stored the record of an element (its nms.ini section).
    void discoveredRecordStored(const QString& section);
    // Discovery mode could not store the record (a full disk): the discovery tells the operator.
    void discoveredRecordNotStored(const QString& section);
    // An answer not stored: the database that a discovery keeps is full.
    void discoveredRecordRefused(const QString& section);
    // The stored records changed (reply mode, after every record): the list is rebuilt.
    void listOutdated();

private:
    struct Pending {
        QByteArray datagram;
        bool discovery; // AutoDiscoverAwaiting when the record arrived
    };

    // The run's next state for the event; what to do comes back.
    FeedbackRunEffect advance(FeedbackRunEvent event);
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

    const Platform& m_platform;
    Session& m_session;
    const Notices& m_notices;
    ConfigSender& m_sender;
    ElementForm& m_form;
    ArpResolutions* m_resolutions = nullptr; // discovery's, one per answer as it arrives
    FeedbackRecord m_feedback; // the decoded UDP_Response_... fields of the running record
    QString m_responseMac;
    std::deque<Pending> m_pending;
    FeedbackRunState m_run = FeedbackRunState::Idle;
    bool m_mismatch = false;
    std::string m_section;
};

} // namespace kestrova
