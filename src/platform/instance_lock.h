#pragma once

#include <memory>

namespace kestrova {

// Tells whether another instance of the program is running for this user.
class InstanceLock {
public:
    virtual ~InstanceLock() = default;
    // True when this process is now the only instance. Held until the object is destroyed;
    // a lock left by a crashed process does not count.
    virtual bool tryAcquire() = 0;
};

std::unique_ptr<InstanceLock> createSystemInstanceLock();

} // namespace kestrova
