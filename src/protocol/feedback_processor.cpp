#include "protocol/feedback_processor.h"

#include "database/core/ini_store.h"
#include "database/core/mac_text.h"
#include "diagnostics/remote_mac.h"
#include "diagnostics/waiting_window.h"
#include "editor/core/text_helpers.h"
#include "editor/element_view.h"
#include "platform/arp_resolver.h"
#include "platform/eight_bit_text.h"
#include "protocol/nms_endpoint.h"
#include "shell/main_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

namespace kestrova {

namespace {

constexpr int kMaxSectionKeys = 21;
// The MAC wait of reply mode: getMACTimeout ticks, and one more.
constexpr quint8 kMacWaitTicks = 20;
// Discovery makes one ARP attempt per answer; an entry the kernel must check again first (a
// stale one) takes it several seconds.
constexpr int kDiscoveryArpWaitMs = 7000;
// Four answers from each of the 57 elements the database can hold, and then some.
constexpr std::size_t kMaxPendingRecords = 256;

const QString kFeedbackCorrupted = QStringLiteral("\rFeedback is corrupted.");
const QString kCannotSaveInfo = QStringLiteral("\rCannot save this element info.");

std::string number(int value) {
    return std::to_string(value);
}

// Leading and trailing blanks removed, upper case: how a typed name meets the reported one.
std::string comparableName(const std::string& name) {
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = name.find_last_not_of(' ');
    return upperCase(name.substr(first, last - first + 1));
}

std::string latin(const QLineEdit* field) {
    return toEightBit(field->text());
}

} // namespace

FeedbackProcessor::FeedbackProcessor(MainWindow& main) : m_main(main) {
    connect(&main.endpoint(), &NmsEndpoint::feedbackArrived, this,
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
    m_pending.push_back({datagram, m_main.AutoDiscoverAwaiting});
    // Answers to the paging request wait for their ARP answers one after the other: the kernel
    // checks every sender's entry meanwhile, not only the one being resolved.
    if (m_main.AutoDiscoverAwaiting && datagram.size() >= 4) {
        const auto* ip = reinterpret_cast<const std::uint8_t*>(datagram.constData());
        m_main.platform().arp->prime(qToBigEndian((quint32{ip[0]} << 24) | (quint32{ip[1]} << 16) |
                                                  (quint32{ip[2]} << 8) | quint32{ip[3]}));
    }
    if (m_running) {
        // A valid reply that waits its turn behind a box arrived in time all the same: the
        // reply timer stops now, as it would had the record been processed at once.
        if (!m_main.AutoDiscoverAwaiting) {
            FeedbackRecord arrived = m_main.feedback;
            Decode_Feedback(arrived, reinterpret_cast<const std::uint8_t*>(datagram.constData()),
                            static_cast<std::size_t>(datagram.size()));
            if (!Check_Feedback(arrived)) {
                m_main.controls().timerRemoteSent->stop();
            }
        }
        return;
    }
    m_running = true;
    runQueue();
}

void FeedbackProcessor::runQueue() {
    while (!m_pending.empty()) {
        const Pending next = m_pending.front();
        m_pending.pop_front();
        if (startOne(next)) {
            return; // resumed by the ARP answer
        }
    }
    m_running = false;
}

bool FeedbackProcessor::startOne(const Pending& pending) {
    Decode_Feedback(m_main.feedback,
                    reinterpret_cast<const std::uint8_t*>(pending.datagram.constData()),
                    static_cast<std::size_t>(pending.datagram.size()));
    if (const auto failure = Check_Feedback(m_main.feedback)) {
        m_main.showMessage(BoxIcon::Critical, fromEightBit(*failure));
        endStep(pending.discovery);
        return false;
    }
    m_main.controls().timerRemoteSent->stop();
    const QString address = fromEightBit(m_main.feedback.UDP_Response_IP);
    if (pending.discovery) {
        // One ARP request, answered on the event loop; the queue waits for it.
        ResolveRemoteMac(*m_main.platform().arp, address, QStringLiteral(":"), kDiscoveryArpWaitMs,
                         this, [this](const std::optional<QString>& mac) {
                             finishOne(true, mac);
                             runQueue();
                         });
        return true;
    }
    WaitingWindow waiting(m_main, address, kMacWaitTicks);
    finishOne(false, waiting.run());
    return false;
}

void FeedbackProcessor::finishOne(bool discovery, const std::optional<QString>& mac) {
    if (!mac || mac->isEmpty()) {
        m_main.showMessage(BoxIcon::Critical,
                           QStringLiteral("An error occured while retrieving 'Element MAC':") +
                               kFeedbackCorrupted);
    } else {
        m_main.UDP_Response_MAC = *mac;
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
        m_main.Load_Config();
    }
}

void FeedbackProcessor::write(const char* key, const std::string& value) {
    // A failed write is ignored like any failing step; the next key is still tried.
    WriteToINI(m_section, key, value, m_main.databasePath());
}

void FeedbackProcessor::discoveryPart() {
    const FeedbackRecord& r = m_main.feedback;
    const bool decoder = r.UDP_Response_Role == 2;
    write("name", Pad_Name(r.UDP_Response_Name));
    write("ip", r.UDP_Response_IP);
    write("mask", r.UDP_Response_Mask);
    write("gw", r.UDP_Response_GW);
    write("input", number(r.UDP_Response_Audio_Input));
    write("type", number(r.UDP_Response_Audio_Type));
    write("tx", number(r.UDP_Response_TX_Type));
    write(r.UDP_Response_TX_Type > 0 || decoder ? "multi" : "remote", r.UDP_Response_Remote_IP);
    write("role", number(r.UDP_Response_Role));
    write("sn", number(r.UDP_Response_Serial));
    write("ver", versionText(r));
    write("sfn", number(r.UDP_Response_SFN));
    write("buf", number(r.UDP_Response_Buffer));
    if (decoder) {
        write("att", number(r.UDP_Response_Atten));
        write("sdm", number(r.UDP_Response_SilDet_Mode));
        write("sdl", number(r.UDP_Response_SilDet_Level));
        write("sdt", number(r.UDP_Response_SilDet_Time));
    }
    write("llo", number(r.UDP_Response_Low_Latency));
}

void FeedbackProcessor::confirm(bool equal, const char* key, const std::string& value,
                                const char* message) {
    if (equal) {
        write(key, value);
        return;
    }
    m_mismatch = true;
    m_main.showMessage(BoxIcon::Critical, fromEightBit(message) + kFeedbackCorrupted);
}

void FeedbackProcessor::replyPart() {
    MainControls& c = m_main.controls();
    FeedbackRecord& r = m_main.feedback;
    m_mismatch = false;

    // 1. The reply must come from the selected element.
    if (c.lblElementMAC->text() != m_main.UDP_Response_MAC) {
        m_main.showMessage(
            BoxIcon::Critical,
            QStringLiteral("The response received does not match the selected element.") +
                kCannotSaveInfo);
        return;
    }
    // 2. A section already at the key limit is not written to.
    if (GetSectionKeyCount(m_section, m_main.databasePath()) >= kMaxSectionKeys) {
        m_main.showMessage(
            BoxIcon::Critical,
            QStringLiteral("The data stored in your computer about this element, is corrupted.") +
                kCannotSaveInfo);
        return;
    }
    // 3. The settings the operator edited, confirmed one by one.
    const std::string name = latin(c.txtElementName);
    confirm(comparableName(r.UDP_Response_Name) == comparableName(name), "name", Pad_Name(name),
            "An error occured while saving 'Element Name':");
    const std::string ip = latin(c.txtElementIP);
    confirm(r.UDP_Response_IP == ip, "ip", ip, "An error occured while saving 'Element IP':");
    const std::string mask = latin(c.txtElementMask);
    confirm(r.UDP_Response_Mask == mask, "mask", mask,
            "An error occured while saving 'Element Mask':");
    const std::string gw = latin(c.txtElementGW);
    confirm(r.UDP_Response_GW == gw, "gw", gw, "An error occured while saving 'Element GW':");
    const int input = c.cmbAudioInput->currentIndex();
    confirm(r.UDP_Response_Audio_Input == input, "input", number(input),
            "An error occured while saving 'Audio Input':");
    const int type = c.cmbAudioType->currentIndex();
    confirm(r.UDP_Response_Audio_Type == type, "type", number(type),
            "An error occured while saving 'Audio Type':");
    const int tx = c.cmbAudioTX->currentIndex();
    confirm(r.UDP_Response_TX_Type == tx, "tx", number(tx),
            "An error occured while saving 'Audio TX':");

    // 4, 5. The role as reported.
    write("role", number(r.UDP_Response_Role));
    switch (r.UDP_Response_Role) {
    case 1:
        m_main.elementView().setElementType(QStringLiteral("ENCODER"));
        break;
    case 2:
        m_main.elementView().setElementType(QStringLiteral("DECODER"));
        break;
    default:
        m_mismatch = true;
        m_main.elementView().setElementType(QStringLiteral("UNKNOWN"));
        break;
    }

    // 6. The decoder address or multicast group.
    const std::string remote = latin(c.txtRemoteIP);
    if (remote == r.UDP_Response_Remote_IP) {
        write(r.UDP_Response_TX_Type > 0 || r.UDP_Response_Role == 2 ? "multi" : "remote", remote);
    } else {
        m_mismatch = true;
        m_main.showMessage(BoxIcon::Critical,
                           (r.UDP_Response_TX_Type > 0
                                ? QStringLiteral("An error occured while saving 'Multicast IP':")
                                : QStringLiteral("An error occured while saving 'Remote IP':")) +
                               kFeedbackCorrupted);
    }

    // 7, 8. Serial number and version as reported.
    const std::string serial = number(r.UDP_Response_Serial);
    c.lblSerialNumber->setText(fromEightBit(serial));
    write("sn", serial);
    const std::string version = versionText(r);
    c.lblVersion->setText(fromEightBit(version));
    write("ver", version);

    // 9 to 15. Decoder settings as reported, within the ranges of their controls.
    r.UDP_Response_Atten =
        static_cast<std::uint8_t>(std::max<int>(r.UDP_Response_Atten, c.scrlAtten->minimum()));
    c.scrlAtten->setValue(r.UDP_Response_Atten);
    write("att", number(r.UDP_Response_Atten));

    r.UDP_Response_Buffer =
        static_cast<std::uint8_t>(std::min<int>(r.UDP_Response_Buffer, c.scrlBuffer->maximum()));
    c.scrlBuffer->setValue(r.UDP_Response_Buffer);
    write("buf", number(r.UDP_Response_Buffer));

    if (r.UDP_Response_SFN > 1) {
        r.UDP_Response_SFN = 0;
    }
    write("sfn", number(r.UDP_Response_SFN));

    // An index beyond the list is refused by the control, which keeps its entry.
    if (r.UDP_Response_SilDet_Mode < c.cmbSilDetMode->count()) {
        c.cmbSilDetMode->setCurrentIndex(r.UDP_Response_SilDet_Mode);
    }
    write("sdm", number(r.UDP_Response_SilDet_Mode));

    r.UDP_Response_SilDet_Level = static_cast<std::uint8_t>(
        std::min<int>(std::max<int>(r.UDP_Response_SilDet_Level, c.scrlSilDetLevel->minimum()),
                      c.scrlSilDetLevel->maximum()));
    c.scrlSilDetLevel->setValue(r.UDP_Response_SilDet_Level);
    write("sdl", number(r.UDP_Response_SilDet_Level));

    r.UDP_Response_SilDet_Time = static_cast<std::uint8_t>(
        std::min<int>(std::max<int>(r.UDP_Response_SilDet_Time, c.scrlSilDetTime->minimum()),
                      c.scrlSilDetTime->maximum()));
    c.scrlSilDetTime->setValue(r.UDP_Response_SilDet_Time);
    write("sdt", number(r.UDP_Response_SilDet_Time));

    if (r.UDP_Response_Low_Latency > 1) {
        r.UDP_Response_Low_Latency = 0;
    }
    write("llo", number(r.UDP_Response_Low_Latency));

    // 16.
    if (!m_mismatch) {
        m_main.showMessage(
            BoxIcon::Information,
            QStringLiteral("New configuration has been sucessfuly saved and loaded!"),
            QStringLiteral("Configuration changed"));
    }
}

} // namespace kestrova
