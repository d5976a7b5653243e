#include "platform/core/ini_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::ini {

namespace {

// No fsync per write, chosen by bench/ini_bench: a discovery's 1026 writes into a 57-element
// file took 164 ms on a quiet disk without it and 0.5 s to 10 s with it. The rename alone keeps a
// reader from ever seeing half a file; callers make their data durable where the operator relies
// on it with one flushToDisk per operation.
bool g_syncBeforeRename = false;

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The file a write must replace: the target of a symbolic link, so the link survives.
std::string resolveTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr) {
            return resolved;
        }
    }
    return path;
}

// A replacement takes over the old file's owner and group where the system allows it, then its
// permission bits (after the owner change, which may clear set-id bits); a new file gets the
// mode the umask leaves.
bool takeOverAttributes(int fd, const struct stat* old) {
    if (old == nullptr) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return ::fchmod(fd, 0666 & ~mask) == 0;
    }
    if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
        [[maybe_unused]] const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), old->st_gid);
    }
    return ::fchmod(fd, old->st_mode & 07777) == 0;
}

ReadStatus statusOf(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) {
        return ReadStatus::NotRegular;
    }
    return static_cast<std::size_t>(st.st_size) > kMaxFileBytes ? ReadStatus::TooLarge
                                                                : ReadStatus::Ok;
}

bool fsyncPath(const char* path, int flags) {
    const int fd = ::open(path, flags | O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    return (::close(fd) == 0) && ok;
}

} // namespace

ReadStatus checkFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
    }
    return statusOf(st);
}

ReadStatus readWholeFile(const std::string& path, std::string& content) {
    // Looked at before it is opened: opening a device may have effects of its own. The open
    // never waits (a FIFO put there in between), and what was opened is looked at again.
    if (const ReadStatus checked = checkFile(path); checked != ReadStatus::Ok) {
        return checked;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return ReadStatus::Failed;
    }
    if (const ReadStatus opened = statusOf(st); opened != ReadStatus::Ok) {
        ::close(fd);
        return opened;
    }
    content.clear();
    content.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == content.size()) {
            if (used > kMaxFileBytes) {
                ::close(fd);
                content.clear();
                return ReadStatus::TooLarge; // it grew past the limit since fstat
            }
            content.resize(std::min(content.size() * 2, kMaxFileBytes + 1));
        }
        const ssize_t n = ::read(fd, content.data() + used, content.size() - used);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return ReadStatus::Failed;
        }
        if (n == 0) {
            break;
        }
        used += static_cast<std::size_t>(n);
        // A regular file read short of the room it was given has ended: no read for the end.
        if (used < content.size()) {
            break;
        }
    }
    ::close(fd);
    content.resize(used);
    return ReadStatus::Ok;
}

bool writeFileAtomically(const std::string& path, std::string_view content, int* error) {
    const auto failed = [error](int number) {
        if (error != nullptr) {
            *error = number;
        }
        return false;
    };
    const std::string target = resolveTarget(path);
    // rfind gives npos without a "/", and npos + 1 is 0: the folder part is then empty.
    const std::size_t nameStart = target.rfind('/') + 1;
    const std::string base = target.substr(nameStart);
    if (base.empty()) {
        return failed(EISDIR);
    }
    std::string temp = target.substr(0, nameStart) + "." + base + ".tmp-XXXXXX";

    // The rename needs only the folder's write right: a file its user may not write would be
    // replaced all the same, so such a file is left as it is and the write fails.
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        return failed(errno);
    }
    // Only a regular file is replaced: a folder, device or FIFO there is no database.
    if (exists && !S_ISREG(old.st_mode)) {
        return failed(EINVAL);
    }
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return failed(errno);
    }
    bool ok = takeOverAttributes(fd, exists ? &old : nullptr) && writeAll(fd, content);
    if (ok && g_syncBeforeRename) {
        ok = ::fsync(fd) == 0;
    }
    int number = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        number = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        number = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return failed(number);
    }
    return true;
}

bool flushToDisk(const std::string& path) {
    const std::string target = resolveTarget(path);
    const std::size_t nameStart = target.rfind('/') + 1;
    const std::string folder = nameStart == 0 ? std::string(".") : target.substr(0, nameStart);
    // The file's data first, then the folder entry that the last rename changed.
    return fsyncPath(target.c_str(), 0) && fsyncPath(folder.c_str(), O_DIRECTORY);
}

void setSyncBeforeRename(bool on) {
    g_syncBeforeRename = on;
}
bool syncBeforeRename() {
    return g_syncBeforeRename;
}

} // namespace kestrova::ini
