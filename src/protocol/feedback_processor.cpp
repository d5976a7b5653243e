#include "protocol/feedback_processor.h"

#include "element/core/element_role.h"
#include "element/core/mac_text.h"
#include "platform/arp_resolutions.h"
#include "platform/arp_resolver.h"
#include "platform/eight_bit_text.h"
#include "platform/event_log.h"
#include "platform/notices.h"
#include "protocol/config_sender.h"
#include "protocol/core/discovery_entries.h"
#include "protocol/core/event_texts.h"
#include "protocol/core/name_text.h"
#include "protocol/core/reply_confirmation.h"
#include "protocol/element_form.h"
#include "protocol/event_record.h"
#include "protocol/icmp_echo_once.h"
#include "protocol/nms_endpoint.h"
#include "protocol/remote_mac.h"
#include "protocol/waiting_window.h"
#include "session/event_element.h"
#include "session/session.h"

#include <QtEndian>

#include <algorithm>
#include <utility>
#include <vector>

namespace kestrova {

namespace {

// The MAC wait of reply mode: getMACTimeout ticks, and one more.
constexpr quint8 kMacWaitTicks = 20;
// Four answers from each of the 57 elements the database can hold, and then some.
constexpr std::size_t kMaxPendingRecords = 256;

const QString kFeedbackCorrupted = QStringLiteral("\rFeedback is corrupted.");
const QString kCannotSaveInfo = QStringLiteral("\rCannot save this element info.");

} // namespace

FeedbackProcessor::FeedbackProcessor(const Platform& platform, Session& session,
                                     const Notices& notices, NmsEndpoint& endpoint,
                                     ConfigSender& sender, ElementForm& form, QObject* parent)
    : QObject(parent), m_platform(platform), m_session(session), m_notices(notices),
      m_sender(sender), m_form(form),
      m_resolutions(new ArpResolutions(*platform.arp, kDiscoveryArpWaitMs, this)) {
    connect(&endpoint, &NmsEndpoint::feedbackArrived, this,
            [this](const QByteArray& datagram, const QString&) { Process_Feedback(datagram); });
}

void FeedbackProcessor::Process_Feedback(const QByteArray& datagram) {
    // The mode is taken as the record arrives: an answer to the paging request that waits
    // behind another record's message box is still an answer to the paging request.
    // A run can wait for the operator; records piling up meanwhile beyond what any network of
    // elements sends are dropped, as a full socket buffer would drop them.
    if (m_pending.size() >= kMaxPendingRecords) {
        return;
    }
    m_pending.push_back({datagram, m_session.AutoDiscoverAwaiting()});
    // The MAC address of every answer to the paging request is resolved from the moment it
    // arrives, all at once: a record waiting its turn finds its resolution done, and an entry the
    // element's own ARP request left is read while it is fresh.
    if (m_session.AutoDiscoverAwaiting() && datagram.size() >= 4) {
        const auto* ip = reinterpret_cast<const std::uint8_t*>(datagram.constData());
        m_resolutions->start(qToBigEndian((quint32{ip[0]} << 24) | (quint32{ip[1]} << 16) |
                                          (quint32{ip[2]} << 8) | quint32{ip[3]}));
    }
    if (advance(FeedbackRunEvent::RecordArrived) == FeedbackRunEffect::LeaveQueued) {
        // A valid reply that waits its turn behind a box arrived in time all the same: the
        // reply timer stops now, as it would had the record been processed at once.
        if (!m_session.AutoDiscoverAwaiting()) {
            FeedbackRecord arrived = m_feedback;
            Decode_Feedback(arrived, reinterpret_cast<const std::uint8_t*>(datagram.constData()),
                            static_cast<std::size_t>(datagram.size()));
            if (!Check_Feedback(arrived)) {
                m_sender.stopWaiting();
            }
        }
        return;
    }
    runQueue();
}

FeedbackRunEffect FeedbackProcessor::advance(FeedbackRunEvent event) {
    const FeedbackRunStep step = feedbackRunStep(m_run, event);
    m_run = step.state;
    return step.effect;
}

void FeedbackProcessor::runQueue() {
    while (!m_pending.empty()) {
        const Pending next = m_pending.front();
        m_pending.pop_front();
        if (startOne(next)) {
            advance(FeedbackRunEvent::WaitsForMac); // resumed by the ARP answer
            return;
        }
    }
    advance(FeedbackRunEvent::QueueEmpty);
}

bool FeedbackProcessor::startOne(const Pending& pending) {
    Decode_Feedback(m_feedback, reinterpret_cast<const std::uint8_t*>(pending.datagram.constData()),
                    static_cast<std::size_t>(pending.datagram.size()));
    if (const auto failure = Check_Feedback(m_feedback)) {
        m_notices.showMessage(BoxIcon::Critical, fromEightBit(*failure));
        endStep(pending.discovery);
        return false;
    }
    m_sender.stopWaiting();
    const QString address = fromEightBit(m_feedback.UDP_Response_IP);
    if (pending.discovery) {
        // The resolution started as the answer arrived; the queue waits for it.
        const quint32 destination = parseDottedAddress(address);
        if (destination == 0) {
            finishOne(true, std::nullopt);
            return false;
        }
        m_resolutions->take(destination, this, [this](const ArpAnswer& answer) {
            if (advance(FeedbackRunEvent::MacAnswered) == FeedbackRunEffect::FinishAndRun) {
                finishOne(true, macOfAnswer(answer, QStringLiteral(":")));
                runQueue();
            }
        });
        return true;
    }
    // The reply of the selected element: its stored MAC is the one expected.
    WaitingWindow waiting(m_platform, m_notices, address, kMacWaitTicks,
                          m_session.hasSelection() ? std::optional(m_session.selectedMac())
                                                   : std::nullopt);
    finishOne(false, waiting.run());
    return false;
}

void FeedbackProcessor::finishOne(bool discovery, const std::optional<QString>& mac) {
    if (!mac || mac->isEmpty()) {
        m_notices.showMessage(BoxIcon::Critical,
                              QStringLiteral("An error occured while retrieving 'Element MAC':") +
                                  kFeedbackCorrupted);
    } else {
        m_responseMac = *mac;
        m_section = Encode_MAC(toEightBit(*mac));
        if (discovery) {
            discoveryPart();
        } else {
            replyPart();
        }
    }
    endStep(discovery);
}

void FeedbackProcessor::endStep(bool discovery) {
    if (!discovery) {
        Q_EMIT listOutdated();
    }
}

void FeedbackProcessor::discoveryPart() {
    if (m_session.discoveryKeepsDatabase() &&
        !roomForRecord(m_session.store().records(), m_section)) {
        logEvent(m_platform,
                 EventElement{fromEightBit(Pad_Name(m_feedback.UDP_Response_Name)).trimmed(),
                              fromEightBit(Decode_MAC(m_section)),
                              fromEightBit(m_feedback.UDP_Response_IP)},
                 QStringLiteral("Element not stored: the database holds %1 elements")
                     .arg(kMaxStoredElements));
        Q_EMIT discoveredRecordRefused(QString::fromStdString(m_section));
        return;
    }
    // One rewrite for the whole record: a crash never leaves half of it, and a discovery of 57
    // elements rewrites the file 57 times rather than once per key.
    const StoredAnswer answer = storeDiscoveredRecord(m_session.store(), m_section, m_feedback);
    if (answer.stored) {
        Q_EMIT discoveredRecordStored(QString::fromStdString(m_section));
    } else {
        Q_EMIT discoveredRecordNotStored(QString::fromStdString(m_section));
    }
    // The element as just decoded: no read of the database on the datagram path.
    const EventElement found{fromEightBit(Pad_Name(m_feedback.UDP_Response_Name)).trimmed(),
                             fromEightBit(Decode_MAC(m_section)),
                             fromEightBit(m_feedback.UDP_Response_IP)};
    logEvent(m_platform, found,
             QStringLiteral("Element found: %1, serial %2, version %3")
                 .arg(QLatin1StringView(roleCaption(roleFromNumber(m_feedback.UDP_Response_Role))))
                 .arg(m_feedback.UDP_Response_Serial)
                 .arg(fromEightBit(versionText(m_feedback))));
    logVersionOutcome(m_platform, found, answer.version);
}

void FeedbackProcessor::replyPart() {
    FeedbackRecord& r = m_feedback;
    m_mismatch = false;

    // The reply must come from the selected element.
    if (m_session.selectedMac() != m_responseMac) {
        m_notices.showMessage(
            BoxIcon::Critical,
            QStringLiteral("The response received does not match the selected element.") +
                kCannotSaveInfo);
        return;
    }
    // Each setting confirmed or taken as reported, and what the confirmation stores on the disk
    // before any box reports it (a failed write is ignored like any failing step); a section
    // already at the key limit is not written to.
    const StoredReply stored = confirmAndStoreReply(
        m_session.store(), m_section, r, m_form.readView(), m_form.ranges(), VersionSource::Save);
    if (stored.refused) {
        m_notices.showMessage(
            BoxIcon::Critical,
            QStringLiteral("The data stored in your computer about this element, is corrupted.") +
                kCannotSaveInfo);
        return;
    }
    // The steps in their order: a box for each setting not confirmed, the role as it is stored.
    const ReplyConfirmation& outcome = stored.confirmation;
    m_mismatch = outcome.mismatch;
    for (const ReplyStep& step : outcome.steps) {
        if (!step.mismatch.empty()) {
            m_notices.showMessage(BoxIcon::Critical,
                                  fromEightBit(step.mismatch) + kFeedbackCorrupted);
        } else if (step.key == "role") {
            m_session.setRole(outcome.role);
        }
    }
    m_form.showReported(r);

    logEvent(m_platform, m_section, eventText(configOutcomeText(outcome)));
    logVersionOutcome(m_platform, storedEventElement(m_session.store(), m_section), stored.version);
    if (!m_mismatch) {
        Q_EMIT configurationConfirmed();
        m_notices.showMessage(
            BoxIcon::Information,
            QStringLiteral("New configuration has been sucessfuly saved and loaded!"),
            QStringLiteral("Configuration changed"));
    }
}

} // namespace kestrova
