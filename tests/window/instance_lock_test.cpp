/*
 * Checks that the system instance lock admits one holder at a time and that a leftover lock file
 * does not block a new one. Each test gets its locks from createSystemInstanceLock() with
 * XDG_RUNTIME_DIR pointing at a temporary directory, so a running program's lock stays out of it.
 */
#include "platform/instance_lock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;

class InstanceLockTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        QVERIFY(m_runtime.isValid());
        // Qt Test runs init() before each test function, so the variable is set before a lock is
        // created.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }
    void secondInstanceIsRefusedUntilTheFirstEnds();
    void lockOfACrashedInstanceIsNotStale();

private:
    QTemporaryDir m_runtime;
};

void InstanceLockTest::secondInstanceIsRefusedUntilTheFirstEnds() {
    auto first = createSystemInstanceLock();
    QVERIFY(first->tryAcquire());
    auto second = createSystemInstanceLock();
    QVERIFY(!second->tryAcquire());
    // Destroying the first lock object must release the lock, or the third attempt fails like the
    // second.
    first.reset();
    auto third = createSystemInstanceLock();
    QVERIFY(third->tryAcquire());
}

void InstanceLockTest::lockOfACrashedInstanceIsNotStale() {
    // A process that took the lock and was killed leaves its lock file behind.
    QProcess child;
    child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")});
    QVERIFY(child.waitForFinished());
    const qint64 deadPid = child.processId() ? child.processId() : 999999;
    QFile lock(m_runtime.path() + QStringLiteral("/kestrova-nms.lock"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(deadPid) + "\nkestrova-nms\n" +
               QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    auto next = createSystemInstanceLock();
    QVERIFY(next->tryAcquire());
}

QTEST_GUILESS_MAIN(InstanceLockTest)
#include "instance_lock_test.moc"
