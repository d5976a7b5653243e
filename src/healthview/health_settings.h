#pragma once

#include "health/core/counter_alarm.h"
#include "protocol/core/silence_detector.h"

namespace kestrova {

class HealthCollector;
class UserSettings;

// What the health window remembers per user: "Watch elements" (on unless turned off), "Watch
// counters" (off unless turned on) and the alarm thresholds.
struct HealthSettings {
    bool watch = true;
    bool counters = false;
    CounterThresholds thresholds;
    SilenceRule silence;
};

HealthSettings readHealthSettings(const UserSettings& settings);
void writeHealthSettings(UserSettings& settings, const HealthSettings& health);
// The collector as the settings say: what the program does at start-up.
void applyHealthSettings(HealthCollector& collector, const HealthSettings& health);

} // namespace kestrova
