#include "session/core/element_store.h"

#include "element/core/stored_keys.h"

namespace kestrova {

std::string StoredRecord::value(std::string_view key) const {
    return value(key, std::string(storedKeyDefault(key)));
}

std::string StoredRecord::value(std::string_view key, const std::string& fallback) const {
    return m_file->read(m_section, std::string(key), fallback);
}

ElementStore::ElementStore(std::string path, std::shared_ptr<DatabaseFiles> files)
    : m_path(std::move(path)), m_files(std::move(files)) {}

std::string ElementStore::value(const std::string& section, std::string_view key) const {
    return record(section).value(key);
}

bool ElementStore::write(const std::string& section, std::string_view key,
                         const std::string& value) const {
    return WriteToINI(section, std::string(key), value, m_path);
}

bool ElementStore::writeRecord(const std::string& section, const RecordEntries& entries) const {
    return WriteRecordToINI(section, entries, m_path);
}

bool ElementStore::remove(const std::string& section) const {
    return DeleteIniSection(section, m_path);
}

bool ElementStore::exists() const {
    return m_files->exists();
}

std::optional<EmptyingFault> ElementStore::empty() const {
    EmptyingFault fault;
    if (m_files->exists() && !m_files->remove(fault.reason)) {
        fault.deleting = true;
        return fault;
    }
    if (!m_files->createEmpty(fault.reason)) {
        return fault;
    }
    return std::nullopt;
}

bool ElementStore::flush() const {
    return m_files->flush();
}

} // namespace kestrova
