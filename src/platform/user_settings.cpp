/*
 * Keeps text settings in an INI file through a QSettings object that lives for a single call, so
 * reads and writes agree only because both take the same store and key prefix.
 */
#include "platform/user_settings.h"

#include <QSettings>

#include <memory>

namespace kestrova {

namespace {
// The slash makes a group: "port" is kept as "port" under [Kestrova].
QString qualified(const QString& key) {
    return QStringLiteral("Kestrova/") + key;
}

// Application "Tarvolen": $XDG_CONFIG_HOME/Tarvolen/Tarvolen.ini, opened for each access.
std::unique_ptr<QSettings> openStore() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Tarvolen"), QStringLiteral("Tarvolen"));
}
} // namespace

QString QtUserSettings::value(const QString& key, const QString& defaultValue) const {
    return openStore()->value(qualified(key), defaultValue).toString();
}

void QtUserSettings::setValue(const QString& key, const QString& value) {
    const auto store = openStore();
    store->setValue(qualified(key), value);
    store->sync();
}

} // namespace kestrova
