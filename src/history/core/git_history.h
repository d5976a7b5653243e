#pragma once

#include "history/core/version_text.h"
#include "session/core/record_history.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct git_repository;

namespace kestrova {

// The history as a git repository (bare, so "git log -p" works in its folder): one file per
// element named by its MAC, one commit per version, the source, user and marks in the commit's
// trailers; "refs/elements/MAC" names each element's newest version and each version names the
// one before it, so one element's versions are read without walking everyone's.
// Nothing here throws or stops the write being recorded: a failure is the outcome's fault and
// fault(); a repository that cannot be read is set aside (renamed beside it, never deleted) and
// a new one started.
class GitHistory final : public RecordHistory {
public:
    using Clock = std::function<std::int64_t()>; // seconds since the epoch

    // `directory` is made when missing (with its parents), as is the repository in it.
    explicit GitHistory(std::string directory, std::string user, Clock clock = {});
    ~GitHistory() override;
    GitHistory(const GitHistory&) = delete;
    GitHistory& operator=(const GitHistory&) = delete;

    VersionOutcome recordStored(const std::string& section, const RecordEntries& record,
                                VersionSource source) override;
    // A "save" version; while the element's newest version is the history's newest, is itself
    // such a setting by the same user and less than kLiveSettingRun old, it is replaced instead.
    VersionOutcome recordLiveSetting(const std::string& section,
                                     const RecordEntries& record) override;
    std::optional<std::string> keepDatabase(const std::string& databasePath) override;
    std::vector<RecordVersion> newestVersions(const std::string& section,
                                              std::size_t most) const override;
    KeptDatabase keptDatabase() const override;
    std::optional<std::string> fault() const override { return m_fault; }

    const std::string& directory() const { return m_directory; }

    static constexpr std::int64_t kLiveSettingRun = 300;

private:
    struct Newest; // what the repository's newest commit and the element's newest version hold

    VersionOutcome record(const std::string& section, const RecordEntries& record,
                          VersionSource source, bool live);
    // The open repository; opened (made, or set aside and made anew) on first use.
    git_repository* repository() const;
    // False when it could not be renamed (fault() says why).
    bool setAsideAndStartAnew(const std::string& why) const;

    std::string m_directory;
    std::string m_user;
    Clock m_clock;
    mutable git_repository* m_repository = nullptr;
    mutable std::optional<std::string> m_fault;
    // Why the repository was set aside, told with the next outcome.
    mutable std::optional<std::string> m_setAside;
};

} // namespace kestrova
