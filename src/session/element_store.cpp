/*
 * Passes reads and writes of the database to the INI store, converting window texts to 8-bit text
 * on the way in and back on the way out.
 */
#include "session/element_store.h"

#include "session/core/ini_store.h"
#include "platform/eight_bit_text.h"

#include <QFile>

namespace kestrova {

std::string ElementStore::path() const {
    return QFile::encodeName(m_databasePath).toStdString();
}

QString ElementStore::read(const std::string& section, const char* key,
                           const QString& defaultValue) const {
    // The default makes the same round trip through 8-bit text as a stored value.
    return fromEightBit(ReadFromINI(section, key, path(), toEightBit(defaultValue)));
}

bool ElementStore::write(const std::string& section, const char* key, const QString& value) const {
    return WriteToINI(section, key, toEightBit(value), path());
}

int ElementStore::keyCount(const std::string& section) const {
    return GetSectionKeyCount(section, path());
}

} // namespace kestrova
