/*
 * Picks the history's folder from the environment and the user name from the account database, and
 * hands both to the GitHistory it makes.
 */
#include "history/core/history_location.h"

#include "history/core/git_history.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace kestrova {

std::string historyDirectory() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state != nullptr && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : "") + "/.local/state";
    }
    return base + "/Tarvolen/kestrova-nms/history";
}

std::string localUserName() {
    // The effective user's account entry comes first, then USER, then the numeric id, so the name
    // is not empty.
    if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_name[0]) {
        return entry->pw_name;
    }
    const char* user = std::getenv("USER");
    return user != nullptr && user[0] != '\0' ? user : std::to_string(::geteuid());
}

std::shared_ptr<RecordHistory> openRecordHistory() {
    return std::make_shared<GitHistory>(historyDirectory(), localUserName());
}

} // namespace kestrova
