#pragma once

#include <QString>

namespace kestrova {

// Per-user settings of application "Tarvolen", section "Kestrova". All values are texts.
class UserSettings {
public:
    virtual ~UserSettings() = default;
    virtual QString value(const QString& key, const QString& defaultValue) const = 0;
    virtual void setValue(const QString& key, const QString& value) = 0;
};

// Kept in the XDG config folder ($XDG_CONFIG_HOME/Tarvolen/Tarvolen.ini, group [Kestrova]).
class QtUserSettings final : public UserSettings {
public:
    QString value(const QString& key, const QString& defaultValue) const override;
    void setValue(const QString& key, const QString& value) override;
};

} // namespace kestrova
