#include "platform/icmp_echo.h"

// Placeholder until the Linux echo lands: every echo reports a time-out.
namespace kestrova {

namespace {
class PlaceholderIcmpEcho final : public IcmpEcho {
public:
    bool startSocketLayer() override { return true; }
    void cleanSocketLayer() override {}
    EchoResult echo(quint32, int) override { return {11010, 0}; }
};
} // namespace

std::unique_ptr<IcmpEcho> createSystemIcmpEcho() { return std::make_unique<PlaceholderIcmpEcho>(); }

} // namespace kestrova
