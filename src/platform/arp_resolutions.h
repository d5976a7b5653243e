#pragma once

#include "platform/arp_resolver.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <optional>

namespace kestrova {

// The MAC resolutions of a discovery's answers, one operation for the window and kestrova-cli:
// each is started as its answer arrives, so they all run at once (and an entry the element's own
// request left fresh is read while it still is), and each answer's record takes its resolution
// when it is stored, in arrival order.
class ArpResolutions : public QObject {
public:
    ArpResolutions(ArpResolver& resolver, int waitMs, QObject* parent = nullptr);

    // Starts resolving the address (network byte order) unless a resolution of it is under way.
    void start(quint32 destinationNetworkOrder);
    // Gives the answer of the address's resolution (started now when none is) to `done`, from the
    // event loop, once it is there; not at all once `context` is gone. The resolution is then
    // forgotten: an element that answers again is resolved again.
    void take(quint32 destinationNetworkOrder, QObject* context, ArpDone done);

private:
    struct Resolution {
        std::optional<ArpAnswer> answer;
        QPointer<QObject> context;
        ArpDone done; // the taker, once there is one
    };
    void answered(quint32 destination, const ArpAnswer& answer);

    ArpResolver& m_resolver;
    int m_waitMs;
    std::map<quint32, Resolution> m_resolutions;
};

} // namespace kestrova
