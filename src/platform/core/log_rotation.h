#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kestrova {

// events.log grows to `limitBytes`; then it becomes events.log.1, the older ones move up by one
// and the oldest beyond `files` in all is removed.
struct RotationPolicy {
    std::uint64_t limitBytes = 1024 * 1024;
    int files = 5; // the current file and files - 1 older ones
};

// A line is never split between two files: the file is rotated before a line that would take
// it past the limit, unless it is still empty (a line longer than the limit gets a file alone).
bool rotateBefore(const RotationPolicy& policy, std::uint64_t fileBytes, std::uint64_t lineBytes);

// The name of the n-th older file (0 is the current file itself).
std::string rotatedName(const std::string& current, int n);

// The renames of one rotation, in the order they must run (oldest first, so none overwrites a
// file still to be moved); the first one's source is the file to remove, its target empty.
std::vector<std::pair<std::string, std::string>> rotationSteps(const RotationPolicy& policy,
                                                               const std::string& current);

} // namespace kestrova
