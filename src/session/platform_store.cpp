/*
 * Builds element stores that reach the disk through either a given file system or the system's
 * own. Both public functions end in storeAt, where a null file system selects the system's.
 */
#include "session/platform_store.h"

#include "platform/file_system.h"
#include "platform/platform.h"

#include <QFile>

#include <memory>

namespace kestrova {

namespace {

// DatabaseFiles through a FileSystem of the platform, or through the system's when it has none.
class PlatformDatabaseFiles final : public DatabaseFiles {
public:
    PlatformDatabaseFiles(FileSystem* files, const QString& path)
        : m_files(files ? files : &m_system), m_path(path) {}

    bool exists() const override { return m_files->exists(m_path); }
    bool flush() override { return m_files->flush(m_path); }

private:
    // m_files may point at this member, so the object must not be copied or moved; storeAt builds
    // it in place. A file system passed in is not owned and must outlive the store.
    SystemFileSystem m_system;
    FileSystem* m_files;
    QString m_path;
};

ElementStore storeAt(FileSystem* files, const QString& path) {
    return ElementStore(QFile::encodeName(path).toStdString(),
                        std::make_shared<PlatformDatabaseFiles>(files, path));
}

} // namespace

ElementStore platformStore(const Platform& platform) {
    return storeAt(platform.files, platform.databasePath);
}

ElementStore systemStore(const QString& path) {
    return storeAt(nullptr, path);
}

} // namespace kestrova
