#pragma once

#include "session/core/ini_store.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova {

// The keys and values of one record, in the order they are written.
using RecordEntries = std::vector<std::pair<std::string, std::string>>;

// What the store asks of the file system besides reading and rewriting nms.ini: whether it is
// there, emptying it, and putting it on the disk. The window's come from its platform (tests
// record each flush), kestrova-cli's from the system.
class DatabaseFiles {
public:
    virtual ~DatabaseFiles() = default;
    virtual bool exists() const = 0;
    // Both give the system's reason on failure.
    virtual bool remove(std::string& reason) = 0;
    virtual bool createEmpty(std::string& reason) = 0;
    virtual bool flush() = 0;
};

// One element's record as nms.ini held it at one read.
class StoredRecord {
public:
    StoredRecord(std::shared_ptr<const IniSnapshot> file, std::string section)
        : m_file(std::move(file)), m_section(std::move(section)) {}

    const std::string& section() const { return m_section; }
    // The stored text, or what the key reads as when the record lacks it (stored_keys.h).
    std::string value(std::string_view key) const;
    std::string value(std::string_view key, const std::string& fallback) const;
    // The keys in file order, as a listing gives them (at most 750 characters).
    std::vector<std::string> keys() const { return m_file->keys(m_section); }
    int keyCount() const { return static_cast<int>(keys().size()); }

private:
    std::shared_ptr<const IniSnapshot> m_file;
    std::string m_section;
};

// Every record of nms.ini as one read of the file found them: for a listing.
class StoredRecords {
public:
    explicit StoredRecords(const std::string& path)
        : m_file(std::make_shared<const IniSnapshot>(path)) {}
    // The section names in file order, as a listing gives them (at most 750 characters).
    std::vector<std::string> sections() const { return m_file->sections(); }
    StoredRecord record(const std::string& section) const { return StoredRecord(m_file, section); }

private:
    std::shared_ptr<const IniSnapshot> m_file;
};

// Why emptying the database failed: the old file could not be deleted, or the new one not made.
struct EmptyingFault {
    bool deleting = false;
    std::string reason;
};

// The element database nms.ini and the one way to it: reads of a whole listing or of one record
// at one read of the file, a record or a key written in one rewrite (a temporary file renamed
// over the database, so no reader ever sees part of it), emptying, and the flush to the disk.
class ElementStore {
public:
    // `path` as the file system names it; `files` as described above.
    ElementStore(std::string path, std::shared_ptr<DatabaseFiles> files);

    const std::string& path() const { return m_path; }

    // The whole file at one read: for a listing of every record.
    StoredRecords records() const { return StoredRecords(m_path); }
    StoredRecord record(const std::string& section) const { return records().record(section); }
    // One key of one record (a read of the file), with the key's default when it is missing.
    std::string value(const std::string& section, std::string_view key) const;

    // A refused key or value (a line break, a "]" in the section name) or a file that cannot be
    // written gives false; the other entries of a record are still stored.
    bool write(const std::string& section, std::string_view key, const std::string& value) const;
    bool writeRecord(const std::string& section, const RecordEntries& entries) const;
    // Removes a record whole, in one rewrite; false when it could not be written.
    bool remove(const std::string& section) const;

    bool exists() const;
    // Deletes the database and creates it empty; nullopt when both steps worked.
    std::optional<EmptyingFault> empty() const;
    // Puts what was written on the disk, so that it survives a power cut.
    bool flush() const;

private:
    std::string m_path;
    std::shared_ptr<DatabaseFiles> m_files;
};

} // namespace kestrova
