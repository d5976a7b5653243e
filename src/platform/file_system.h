#pragma once

#include <QString>

namespace kestrova {

// The few file operations the windows need besides the INI store (which also empties nms.ini).
class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual bool exists(const QString& path) const = 0;
    // Puts the file's content and its folder entry on the disk, where the operator relies on
    // data surviving a power cut; false when that failed.
    virtual bool flush(const QString& path) = 0;
};

class SystemFileSystem final : public FileSystem {
public:
    bool exists(const QString& path) const override;
    bool flush(const QString& path) override;
};

// The element database: "nms.ini" in the program's folder, or in the per-user data folder when
// the program's folder cannot be written (an install under /usr).
QString chooseDatabasePath(const QString& programFolder);

} // namespace kestrova
