#pragma once

#include "element/core/element_role.h"
#include "platform/platform.h"

#include <QString>

#include <string>

namespace kestrova {

class Session;

// What the two diagnostics windows take from the session when they open. The selection
// cannot change while they are open (they are modal).
struct DiagnosticsContext {
    Platform platform;
    std::string section;  // the selected element's section
    Role role;            // what lblElementType shows
    QString localAddress; // strLocalNMSIPAddress
};

// The context of the session's selection.
DiagnosticsContext diagnosticsContext(const Platform& platform, const Session& session);

} // namespace kestrova
