#pragma once

// A mount namespace of this test program's own, where it may mount a small tmpfs to fill: nothing
// it mounts is seen outside, and everything goes away with it.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace kestrova {

inline std::string errorText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

inline bool writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    return static_cast<bool>(out << text);
}

// Without root, a user namespace of our own gives the right to mount a tmpfs. The ids are mapped
// to themselves so files keep their owner.
inline std::string enterUserAndMountNamespace() {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return errorText("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
    }
    const std::string self = "/proc/self/";
    if (!writeText(self + "setgroups", "deny") ||
        !writeText(self + "uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n") ||
        !writeText(self + "gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n")) {
        return "cannot map the user and group ids of the new user namespace";
    }
    return {};
}

// Done once per test program, which then keeps its own copy of the mount table: nothing it mounts
// is seen outside, and everything goes away with it. Empty on success, else why not.
inline const std::string& privateMountNamespace() {
    static const std::string failure = []() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0) {
            const std::string asIs = errorText("unshare(CLONE_NEWNS)");
            const std::string viaUser = enterUserAndMountNamespace();
            if (!viaUser.empty()) {
                return asIs + "; " + viaUser;
            }
        }
        // Mounts under a shared mount would otherwise propagate back to the machine's namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return errorText("making the mount table private");
        }
        return {};
    }();
    return failure;
}

} // namespace kestrova
