/*
 * Carries the health window's choices between the per-user settings, a `HealthSettings` value and
 * the collector. Reading fills in a default for whatever is absent or not a number, so a first
 * start needs no stored values. Writing stores all six choices under the same keys that reading
 * uses, so a key must be changed in both places.
 */
#include "healthview/health_settings.h"

#include "health/health_collector.h"
#include "platform/user_settings.h"

namespace kestrova {

namespace {

double number(const UserSettings& settings, const char* key, double fallback) {
    bool ok = false;
    const double value = settings.value(QString::fromLatin1(key), QString()).toDouble(&ok);
    return ok ? value : fallback;
}

QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

HealthSettings readHealthSettings(const UserSettings& settings) {
    HealthSettings health;
    // The two switches lean opposite ways on an unexpected value: "yes" leaves watching on, since
    // only "0" turns it off, but leaves counters off, since only "1" turns them on.
    health.watch =
        settings.value(QStringLiteral("HealthWatch"), QStringLiteral("1")) != QStringLiteral("0");
    health.counters = settings.value(QStringLiteral("HealthCounters"), QStringLiteral("0")) ==
                      QStringLiteral("1");
    health.thresholds.badFramePercent =
        number(settings, "HealthBadFramePercent", CounterThresholds::kDefaultBadFramePercent);
    health.thresholds.clockBandNs =
        number(settings, "HealthClockBandNs", CounterThresholds::kDefaultClockBandNs);
    health.silence.thresholdDbfs =
        number(settings, "HealthSilenceDbfs", SilenceRule::kDefaultThresholdDbfs);
    health.silence.holdSeconds =
        number(settings, "HealthSilenceSeconds", SilenceRule::kDefaultHoldSeconds);
    return health;
}

void writeHealthSettings(UserSettings& settings, const HealthSettings& health) {
    settings.setValue(QStringLiteral("HealthWatch"), flag(health.watch));
    settings.setValue(QStringLiteral("HealthCounters"), flag(health.counters));
    settings.setValue(QStringLiteral("HealthBadFramePercent"),
                      QString::number(health.thresholds.badFramePercent));
    settings.setValue(QStringLiteral("HealthClockBandNs"),
                      QString::number(health.thresholds.clockBandNs));
    settings.setValue(QStringLiteral("HealthSilenceDbfs"),
                      QString::number(health.silence.thresholdDbfs));
    settings.setValue(QStringLiteral("HealthSilenceSeconds"),
                      QString::number(health.silence.holdSeconds));
}

void applyHealthSettings(HealthCollector& collector, const HealthSettings& health) {
    // The thresholds go in first, because switching the counters on starts a round at once.
    collector.setThresholds(health.thresholds, health.silence);
    collector.setWatching(health.watch);
    collector.setCountersWatched(health.counters);
}

} // namespace kestrova
