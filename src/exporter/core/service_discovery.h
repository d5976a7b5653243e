#pragma once

#include "exporter/core/element_reading.h"

#include <string>
#include <vector>

namespace kestrova {

// Prometheus HTTP service discovery: one target group per element, its MAC text as the target
// (what /probe?target= takes) and its identity in __meta_kestrova_* labels; "[]" when empty.
std::string serviceDiscoveryJson(const std::vector<ElementIdentity>& elements);

// A JSON string literal of UTF-8 text.
std::string jsonString(const std::string& text);

} // namespace kestrova
