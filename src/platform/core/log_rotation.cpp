/*
 * Decides when a growing file must be rotated and plans the renames as pairs of names, without
 * touching the disk itself.
 */
#include "platform/core/log_rotation.h"

namespace kestrova {

bool rotateBefore(const RotationPolicy& policy, std::uint64_t fileBytes, std::uint64_t lineBytes) {
    return fileBytes > 0 && fileBytes + lineBytes > policy.limitBytes;
}

std::string rotatedName(const std::string& current, int n) {
    return n == 0 ? current : current + "." + std::to_string(n);
}

std::vector<std::pair<std::string, std::string>> rotationSteps(const RotationPolicy& policy,
                                                               const std::string& current) {
    std::vector<std::pair<std::string, std::string>> steps;
    if (policy.files < 2) {
        steps.emplace_back(current, std::string());
        return steps;
    }
    // With files = 5 the list is .4 to remove, then .3 to .4, .2 to .3, .1 to .2, and last the
    // current file to .1.
    steps.emplace_back(rotatedName(current, policy.files - 1), std::string());
    for (int n = policy.files - 2; n >= 0; --n) {
        steps.emplace_back(rotatedName(current, n), rotatedName(current, n + 1));
    }
    return steps;
}

} // namespace kestrova
