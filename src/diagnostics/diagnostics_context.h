#pragma once

#include "platform/platform.h"

#include <QString>

#include <string>

namespace kestrova {

// What the two diagnostics windows take from the main window when they open. The selection
// cannot change while they are open (they are modal).
struct DiagnosticsContext {
    Platform platform;
    std::string section;  // Encode_MAC of lblElementMAC
    QString elementType;  // caption of lblElementType
    QString localAddress; // strLocalNMSIPAddress
};

} // namespace kestrova
