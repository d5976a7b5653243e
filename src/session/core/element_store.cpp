/*
 * Reads, rewrites and empties the element database, an ini file named by its path. Reads go
 * through a snapshot of the file, so a record fetched before a write keeps its old values and must
 * be fetched again to see the new ones. Live settings are also entered in the history, when one is
 * attached.
 */
#include "session/core/element_store.h"

#include "element/core/stored_keys.h"
#include "platform/core/ini_file.h"
#include "session/core/record_history.h"

#include <cstring>
#include <string>

namespace kestrova {

std::string StoredRecord::value(std::string_view key) const {
    return value(key, std::string(storedKeyDefault(key)));
}

std::string StoredRecord::value(std::string_view key, const std::string& fallback) const {
    return m_file->read(m_section, std::string(key), fallback);
}

RecordEntries StoredRecord::entries() const {
    RecordEntries out;
    for (std::string& key : keys()) {
        // The empty fallback keeps a key's default out of the listing. The key is moved only
        // afterwards, since this read still needs it.
        std::string text = value(key, std::string());
        out.emplace_back(std::move(key), std::move(text));
    }
    return out;
}

ElementStore::ElementStore(std::string path, std::shared_ptr<DatabaseFiles> files)
    : m_path(std::move(path)), m_files(std::move(files)) {}

std::string ElementStore::value(const std::string& section, std::string_view key) const {
    return record(section).value(key);
}

bool ElementStore::writeRecord(const std::string& section, const RecordEntries& entries) const {
    return WriteRecordToINI(section, entries, m_path);
}

bool ElementStore::writeLiveSettings(const std::string& section,
                                     const RecordEntries& entries) const {
    const bool written = writeRecord(section, entries);
    // The record is read again after the write, so the history gets all its keys and not just the
    // changed entries.
    if (written && m_history) {
        m_history->recordLiveSetting(section, record(section).entries());
    }
    return written;
}

std::optional<std::string> ElementStore::refusal() const {
    switch (ini::checkFile(m_path)) {
    case ini::ReadStatus::NotRegular:
        return "is not a regular file";
    case ini::ReadStatus::TooLarge:
        // Shifting by 20 divides by 1048576, turning bytes into MiB: 16777216 would read as 16.
        return "is larger than " + std::to_string(ini::kMaxFileBytes >> 20) +
               " MiB, far beyond any element database";
    case ini::ReadStatus::Ok:
    case ini::ReadStatus::Missing:
    case ini::ReadStatus::Failed:
        // A missing file or a failed read is not a refusal, so empty() still goes on to write.
        break;
    }
    return std::nullopt;
}

bool ElementStore::remove(const std::string& section) const {
    return DeleteIniSection(section, m_path);
}

bool ElementStore::exists() const {
    return m_files->exists();
}

std::optional<EmptyingFault> ElementStore::empty() const {
    EmptyingFault fault;
    // Taken before the write, which creates a missing file and would hide that it was absent.
    fault.existed = ini::checkFile(m_path) != ini::ReadStatus::Missing;
    // Checked ahead of the write, so a path that is refused is left untouched.
    if (const std::optional<std::string> refused = refusal()) {
        fault.reason = "it " + *refused;
        return fault;
    }
    int error = 0;
    if (!ini::writeFileAtomically(m_path, std::string_view(), &error)) {
        fault.reason = std::strerror(error);
        return fault;
    }
    return std::nullopt;
}

bool ElementStore::flush() const {
    return m_files->flush();
}

} // namespace kestrova
