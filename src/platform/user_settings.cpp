#include "platform/user_settings.h"

#include <QSettings>

namespace kestrova {

namespace {
QString qualified(const QString& key) {
    return QStringLiteral("Kestrova/") + key;
}
} // namespace

QString QtUserSettings::value(const QString& key, const QString& defaultValue) const {
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tarvolen"),
                    QStringLiteral("Tarvolen"));
    return store.value(qualified(key), defaultValue).toString();
}

void QtUserSettings::setValue(const QString& key, const QString& value) {
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tarvolen"),
                    QStringLiteral("Tarvolen"));
    store.setValue(qualified(key), value);
    store.sync();
}

} // namespace kestrova
