#include "platform/arp_resolver.h"

#include "diagnostics/core/neighbour_table.h"

#include <QFile>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kestrova {

namespace {

using Clock = std::chrono::steady_clock;

// Results as the classic SendARP call gives them.
constexpr int kNoError = 0;
constexpr int kGeneralFailure = 31;   // the neighbour table cannot be read
constexpr int kNoAnswer = 67;         // no neighbour answered
constexpr int kInvalidParameter = 87; // no buffer, or an address that is no neighbour

constexpr auto kResolveTime = std::chrono::milliseconds(500);
constexpr auto kPollInterval = std::chrono::milliseconds(1);
constexpr quint16 kDiscardPort = 9;

// The table's complete entry for the address; nullopt when there is none, and readFailed set
// when the table itself cannot be read.
std::optional<std::array<std::uint8_t, 6>> lookUp(std::uint32_t addressHostOrder,
                                                  bool& readFailed) {
    QFile table(QStringLiteral("/proc/net/arp"));
    if (!table.open(QIODevice::ReadOnly)) {
        readFailed = true;
        return std::nullopt;
    }
    const QByteArray text = table.readAll();
    return findCompleteNeighbour(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
        addressHostOrder);
}

// Any datagram to the address makes the kernel ask for its hardware address.
void provokeResolution(quint32 destinationNetworkOrder) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(kDiscardPort);
    destination.sin_addr.s_addr = destinationNetworkOrder;
    const char nothing = 0;
    ::sendto(fd, &nothing, 1, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&destination),
             sizeof(destination));
    ::close(fd);
}

class LinuxArpResolver final : public ArpResolver {
public:
    int sendArp(quint32 destinationNetworkOrder, quint8* hardwareAddress,
                quint32& length) override {
        const quint32 capacity = length;
        length = 0;
        if (!hardwareAddress || capacity < 6 || destinationNetworkOrder == 0 ||
            destinationNetworkOrder == INADDR_NONE) {
            return kInvalidParameter;
        }
        const std::uint32_t address = ntohl(destinationNetworkOrder);
        bool readFailed = false;
        auto hardware = lookUp(address, readFailed);
        if (!hardware && !readFailed) {
            provokeResolution(destinationNetworkOrder);
            // Blocking is intended: the callers run on the UI thread and expect an answer.
            const Clock::time_point deadline = Clock::now() + kResolveTime;
            while (!hardware && !readFailed && Clock::now() < deadline) {
                std::this_thread::sleep_for(kPollInterval);
                hardware = lookUp(address, readFailed);
            }
        }
        if (readFailed) {
            return kGeneralFailure;
        }
        if (!hardware) {
            return kNoAnswer;
        }
        std::memcpy(hardwareAddress, hardware->data(), hardware->size());
        length = static_cast<quint32>(hardware->size());
        return kNoError;
    }
};

} // namespace

std::unique_ptr<ArpResolver> createSystemArpResolver() {
    return std::make_unique<LinuxArpResolver>();
}

} // namespace kestrova
