#pragma once

#include "session/core/ini_store.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova {

class RecordHistory;

// The keys and values of one record, in the order they are written.
using RecordEntries = std::vector<std::pair<std::string, std::string>>;

// What the store asks of the file system besides reading and rewriting nms.ini: whether it is
// there, and putting it on the disk. The window's come from its platform (tests record each
// flush), kestrova-cli's from the system.
class DatabaseFiles {
public:
    virtual ~DatabaseFiles() = default;
    virtual bool exists() const = 0;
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
    // Every key with its stored text, in file order: the record as the history keeps it.
    RecordEntries entries() const;

private:
    std::shared_ptr<const IniSnapshot> m_file;
    std::string m_section;
};

// Every record of nms.ini as one read of the file found them: for a listing.
class StoredRecords {
public:
    explicit StoredRecords(const std::string& path)
        : m_file(std::make_shared<const IniSnapshot>(path)) {}
    // The section names in file order, as the window's listing gives them (at most 750
    // characters, about 57 records).
    std::vector<std::string> sections() const { return m_file->sections(); }
    // Every section name in file order, however many: for kestrova-cli and the exporter.
    std::vector<std::string> allSections() const { return m_file->allSections(); }
    StoredRecord record(const std::string& section) const { return StoredRecord(m_file, section); }

private:
    std::shared_ptr<const IniSnapshot> m_file;
};

// Why emptying the database failed: an existing file could not be emptied (or is no database),
// or a missing one could not be created; with the system's reason.
struct EmptyingFault {
    bool existed = false;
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

    // Why the path cannot be the database, in a few words ("is not a regular file"); nothing
    // when it can, or when it is missing. A refused path reads as an empty database and is
    // never written, so a caller may tell the operator before or instead of reading it.
    std::optional<std::string> refusal() const;

    // The whole file at one read: for a listing of every record.
    StoredRecords records() const { return StoredRecords(m_path); }
    StoredRecord record(const std::string& section) const { return records().record(section); }
    // One key of one record (a read of the file), with the key's default when it is missing.
    std::string value(const std::string& section, std::string_view key) const;

    // A refused key or value (a line break, a "]" in the section name) or a file that cannot be
    // written gives false; the other entries of a record are still stored.
    bool writeRecord(const std::string& section, const RecordEntries& entries) const;
    // Settings the program changes on its own, without a Save (the decoder's live attenuation,
    // the SFN window's delay and servo): written as writeRecord writes, then recorded in the
    // history as a live setting, so that a later discovery does not read them as changed
    // outside the program.
    bool writeLiveSettings(const std::string& section, const RecordEntries& entries) const;
    bool write(const std::string& section, std::string_view key, const std::string& value) const {
        return writeLiveSettings(section, {{std::string(key), value}});
    }
    // Removes a record whole, in one rewrite; false when it could not be written.
    bool remove(const std::string& section) const;

    bool exists() const;
    // Empties the database as every write rewrites it: a file its user may not write is left
    // as it is, a symbolic link's target is emptied and the link kept, the file's permission
    // bits and group are kept; a missing file is created. nullopt when it worked.
    std::optional<EmptyingFault> empty() const;
    // Puts what was written on the disk, so that it survives a power cut.
    bool flush() const;

    // The versions of every record, when this store keeps them: the shared operations record
    // each write through it. Copies of the store share it. nullptr: no history is kept.
    void setHistory(std::shared_ptr<RecordHistory> history) { m_history = std::move(history); }
    RecordHistory* history() const { return m_history.get(); }

private:
    std::string m_path;
    std::shared_ptr<DatabaseFiles> m_files;
    std::shared_ptr<RecordHistory> m_history;
};

} // namespace kestrova
