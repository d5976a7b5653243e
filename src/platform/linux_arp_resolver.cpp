#include "platform/arp_resolver.h"

// Placeholder until the Linux neighbour lookup lands: nothing resolves.
namespace kestrova {

namespace {
class PlaceholderArpResolver final : public ArpResolver {
public:
    int sendArp(quint32, quint8*, quint32& length) override {
        length = 0;
        return 31;
    }
};
} // namespace

std::unique_ptr<ArpResolver> createSystemArpResolver() {
    return std::make_unique<PlaceholderArpResolver>();
}

} // namespace kestrova
