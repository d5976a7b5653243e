#include "platform/instance_lock.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace kestrova {

namespace {

class LockFileInstanceLock final : public InstanceLock {
public:
    bool tryAcquire() override {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (folder.isEmpty()) {
            folder = QDir::tempPath();
        }
        QDir().mkpath(folder);
        m_lock = std::make_unique<QLockFile>(folder + QStringLiteral("/kestrova-nms.lock"));
        // The lock file records the owner's PID: a lock whose process is gone is removed.
        m_lock->setStaleLockTime(0);
        return m_lock->tryLock(0);
    }

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace

std::unique_ptr<InstanceLock> createSystemInstanceLock() {
    return std::make_unique<LockFileInstanceLock>();
}

} // namespace kestrova
