#pragma once

#include <QString>

#include <string>

namespace kestrova {

// The element database nms.ini: owns its path and reads and writes sections through the INI
// store, with the texts as the window shows them.
class ElementStore {
public:
    explicit ElementStore(const QString& databasePath) : m_databasePath(databasePath) {}

    // The full path as the platform gave it (for the file system and the operator).
    const QString& databasePath() const { return m_databasePath; }
    // The path as the INI store's argument.
    std::string path() const;

    // ReadFromINI and WriteToINI on one section.
    QString read(const std::string& section, const char* key, const QString& defaultValue) const;
    bool write(const std::string& section, const char* key, const QString& value) const;
    // GetSectionKeyCount.
    int keyCount(const std::string& section) const;

private:
    QString m_databasePath;
};

} // namespace kestrova
