#include "database/core/ini_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::ini {

namespace {

// No fsync, chosen by bench/ini_bench: a discovery's 1026 writes into a 57-element file took
// 164 ms on a quiet disk without it and 0.5 s to 10 s with it. The rename alone already keeps a
// reader from ever seeing half a file, and ext4 starts writing the new data out at the rename.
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

mode_t modeForNewFile(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        return st.st_mode & 07777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

ReadStatus readWholeFile(const std::string& path, std::string& content) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return ReadStatus::Failed;
    }
    content.clear();
    content.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == content.size()) {
            content.resize(content.size() * 2); // the file grew since fstat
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
    }
    ::close(fd);
    content.resize(used);
    return ReadStatus::Ok;
}

bool writeFileAtomically(const std::string& path, std::string_view content) {
    const std::string target = resolveTarget(path);
    // rfind gives npos without a "/", and npos + 1 is 0: the folder part is then empty.
    const std::size_t nameStart = target.rfind('/') + 1;
    const std::string base = target.substr(nameStart);
    if (base.empty()) {
        return false;
    }
    std::string temp = target.substr(0, nameStart) + "." + base + ".tmp-XXXXXX";

    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = ::fchmod(fd, modeForNewFile(target)) == 0 && writeAll(fd, content);
    if (ok && g_syncBeforeRename) {
        ok = ::fsync(fd) == 0;
    }
    ok = (::close(fd) == 0) && ok;
    if (ok) {
        ok = ::rename(temp.c_str(), target.c_str()) == 0;
    }
    if (!ok) {
        ::unlink(temp.c_str());
    }
    return ok;
}

void setSyncBeforeRename(bool on) {
    g_syncBeforeRename = on;
}
bool syncBeforeRename() {
    return g_syncBeforeRename;
}

} // namespace kestrova::ini
