/*
 * Keeps one resolution per address and joins two events that may come in either order: the
 * resolver's answer and the caller that takes it. Whichever comes first is stored in the map
 * entry; the second completes the pair and removes the entry.
 */
#include "platform/arp_resolutions.h"

#include <QTimer>

namespace kestrova {

ArpResolutions::ArpResolutions(ArpResolver& resolver, int waitMs, QObject* parent)
    : QObject(parent), m_resolver(resolver), m_waitMs(waitMs) {}

void ArpResolutions::start(quint32 destinationNetworkOrder) {
    // emplace inserts nothing when the address is already there, so a second start sends no second
    // request.
    if (!m_resolutions.emplace(destinationNetworkOrder, Resolution{}).second) {
        return;
    }
    m_resolver.resolve(destinationNetworkOrder, m_waitMs, this,
                       [this, destinationNetworkOrder](const ArpAnswer& answer) {
                           answered(destinationNetworkOrder, answer);
                       });
}

void ArpResolutions::take(quint32 destinationNetworkOrder, QObject* context, ArpDone done) {
    start(destinationNetworkOrder);
    const auto found = m_resolutions.find(destinationNetworkOrder);
    if (!found->second.answer) {
        found->second.context = context;
        found->second.done = std::move(done);
        return;
    }
    const ArpAnswer answer = *found->second.answer;
    m_resolutions.erase(found);
    // Delivered through the event loop, so `done` does not run inside the caller's take.
    QTimer::singleShot(0, context, [answer, done = std::move(done)] { done(answer); });
}

void ArpResolutions::answered(quint32 destination, const ArpAnswer& answer) {
    const auto found = m_resolutions.find(destination);
    if (found == m_resolutions.end()) {
        return;
    }
    if (!found->second.done) {
        found->second.answer = answer;
        return;
    }
    // Moved out and the entry erased before the call, so `done` may itself start or take the same
    // address again.
    const ArpDone done = std::move(found->second.done);
    const bool contextAlive = !found->second.context.isNull();
    m_resolutions.erase(found);
    // The resolver already delivers from a fresh event of the loop.
    if (contextAlive) {
        done(answer);
    }
}

} // namespace kestrova
