/*
 * Keeps the records of elements as commits in a bare git repository, through libgit2. A write goes
 * through record(): it reads the newest commit and the element's reference, compares the file
 * found there with the new record, then makes blob, tree, commit and references in that order.
 * Reading one element starts at its reference and follows the Previous-Version trailers, not the
 * git parents. Every public read or write first calls repository(), which opens, makes or replaces
 * the repository. m_fault keeps the last failure until a write succeeds or finds nothing to
 * change; m_setAside waits for the next outcome of record().
 */
#include "history/core/git_history.h"

#include "platform/core/ini_file.h"
#include "session/core/ini_store.h"

#include <git2.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <limits>
#include <set>
#include <unistd.h>

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// Makes a libgit2 free function a unique_ptr deleter. unique_ptr skips the deleter on null, so a
// failed lookup may be held as null.
template <auto Free> struct Freer {
    template <typename T> void operator()(T* object) const { Free(object); }
};
using Repository = std::unique_ptr<git_repository, Freer<git_repository_free>>;
using Commit = std::unique_ptr<git_commit, Freer<git_commit_free>>;
using Tree = std::unique_ptr<git_tree, Freer<git_tree_free>>;
using Blob = std::unique_ptr<git_blob, Freer<git_blob_free>>;
using TreeBuilder = std::unique_ptr<git_treebuilder, Freer<git_treebuilder_free>>;
using Signature = std::unique_ptr<git_signature, Freer<git_signature_free>>;
using Reference = std::unique_ptr<git_reference, Freer<git_reference_free>>;

// repository() points a new repository's HEAD at this branch, so what the writers put here is what
// resolving "HEAD" finds.
constexpr char kBranch[] = "refs/heads/main";
// Lies in the same tree as the elements' files. Its lower-case name cannot meet one of theirs,
// since fileName() makes those upper case.
constexpr char kKeptFile[] = "nms.ini";

// Reads libgit2's last error, so it must be called before another libgit2 call can replace that
// error.
std::string gitError(const std::string& what) {
    const git_error* error = git_error_last();
    return what + ": " +
           (error != nullptr && error->message != nullptr ? error->message : "unknown error");
}

// An error reading what the repository's own references name, not one of the system's (no
// right, no memory): the repository itself is damaged.
bool damaged() {
    // Looks at the same last error as gitError(), so it too must follow the failing call directly.
    // When no error is recorded, the answer is damage.
    const git_error* error = git_error_last();
    return error == nullptr || (error->klass != GIT_ERROR_OS && error->klass != GIT_ERROR_NOMEMORY);
}

// Sections that differ only in case share one file and one reference: "00a1ff" and "00A1FF" both
// give "00A1FF". The cast to unsigned char is needed because toupper() is undefined for negative
// values.
std::string fileName(const std::string& section) {
    std::string name = section;
    for (char& c : name) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return name;
}

std::string elementReference(const std::string& section) {
    return "refs/elements/" + fileName(section);
}

// The extra byte holds the terminator after the hexadecimal digits; git_oid_tostr would cut the id
// short without it.
std::string idText(const git_oid& id) {
    char text[GIT_OID_HEXSZ + 1] = {};
    git_oid_tostr(text, sizeof text, &id);
    return text;
}

// Asked of the system once and then kept. The zeroed buffer and the size less one keep the text
// terminated even when a long name is cut.
const std::string& hostName() {
    static const std::string name = [] {
        char text[256] = {};
        return std::string(
            ::gethostname(text, sizeof text - 1) == 0 && text[0] != '\0' ? text : "localhost");
    }();
    return name;
}

// The text of a file in a tree; nothing when the tree lacks it. False: it could not be read.
bool fileIn(git_tree* tree, const std::string& name, std::optional<std::string>& text) {
    text.reset();
    // No tree stands for a history without commits, which is a good answer and not a failure.
    // Callers that need a tree test for it themselves.
    if (tree == nullptr) {
        return true;
    }
    // The entry belongs to the tree, so it is not freed here and must not outlive the tree.
    const git_tree_entry* entry = git_tree_entry_byname(tree, name.c_str());
    if (entry == nullptr) {
        return true;
    }
    git_blob* raw = nullptr;
    if (git_blob_lookup(&raw, git_tree_owner(tree), git_tree_entry_id(entry)) != 0) {
        return false;
    }
    const Blob blob(raw);
    // Copied by its size and not up to a zero byte, and copied at all because the content goes
    // away with the blob.
    text.emplace(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                 static_cast<std::size_t>(git_blob_rawsize(blob.get())));
    return true;
}

Commit lookupCommit(git_repository* repo, const git_oid& id) {
    git_commit* raw = nullptr;
    return Commit(git_commit_lookup(&raw, repo, &id) == 0 ? raw : nullptr);
}

// A null commit and a failed read both give null. Callers tell them apart by the result of
// resolve().
Tree treeOf(git_commit* commit) {
    git_tree* raw = nullptr;
    return Tree(commit != nullptr && git_commit_tree(&raw, commit) == 0 ? raw : nullptr);
}

// What a reference names; GIT_ENOTFOUND (and an unborn HEAD) when nothing yet.
int resolve(git_repository* repo, const std::string& name, git_oid& id) {
    const int rc = git_reference_name_to_id(&id, repo, name.c_str());
    return rc == GIT_EUNBORNBRANCH ? GIT_ENOTFOUND : rc;
}

} // namespace

// What record() knows before it writes. Null or empty members mean that nothing is there yet;
// element may be set without elementMark when the commit's message has no usable trailers, and
// such a version is not replaced by a live setting.
struct GitHistory::Newest {
    Commit head;
    Tree headTree;
    std::optional<std::string> file; // the element's file in the newest commit
    Commit element;                  // the element's newest version
    std::optional<VersionMark> elementMark;
};

GitHistory::GitHistory(std::string directory, std::string user, Clock clock)
    : m_directory(std::move(directory)), m_user(std::move(user)), m_clock(std::move(clock)) {
    // The library counts its inits, and the destructor's shutdown matches this one, so several
    // histories can exist at once.
    git_libgit2_init();
    // Every object a version names was made or read just before it: checking that each exists
    // again would only double the reads of a write.
    git_libgit2_opts(GIT_OPT_ENABLE_STRICT_OBJECT_CREATION, 0);
    // An empty std::function would throw when called, so the later calls of m_clock need no test.
    if (!m_clock) {
        m_clock = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
    }
}

GitHistory::~GitHistory() {
    // Freed before the shutdown, because the library must still be running when its objects are
    // released.
    git_repository_free(m_repository);
    git_libgit2_shutdown();
}

git_repository* GitHistory::repository() const {
    if (m_repository != nullptr) {
        return m_repository;
    }
    std::error_code error;
    fs::create_directories(m_directory, error);
    if (error) {
        m_fault = "the history folder " + m_directory + " cannot be made: " + error.message();
        return nullptr;
    }
    git_repository* raw = nullptr;
    // NO_SEARCH keeps libgit2 from opening a repository found in a parent folder. When none is
    // found and the folder is empty, the code goes on to make one; a folder with other content, or
    // another open error, is set aside first.
    const int rc =
        git_repository_open_ext(&raw, m_directory.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr);
    if (rc == 0) {
        // Stored before HEAD is tested, so that setAsideAndStartAnew() frees it if HEAD cannot be
        // read. A HEAD that names no commit yet is accepted.
        m_repository = raw;
        git_oid head;
        const int headRc = resolve(raw, "HEAD", head);
        if (headRc == 0 || headRc == GIT_ENOTFOUND) {
            return m_repository;
        }
        if (!setAsideAndStartAnew(gitError("its newest version cannot be read"))) {
            return nullptr;
        }
    } else if ((rc != GIT_ENOTFOUND || !fs::is_empty(m_directory, error)) &&
               !setAsideAndStartAnew(gitError("it is no repository that can be read"))) {
        return nullptr;
    }
    if (git_repository_init(&raw, m_directory.c_str(), 1) != 0) {
        m_fault = gitError("the history cannot be made in " + m_directory);
        return nullptr;
    }
    // Names the branch explicitly, since the initial branch could otherwise come from the user's
    // git configuration and HEAD would not follow kBranch.
    git_repository_set_head(raw, kBranch);
    m_repository = raw;
    return m_repository;
}

bool GitHistory::setAsideAndStartAnew(const std::string& why) const {
    // Closed before the folder is renamed. The null pointer then makes the next repository() call
    // open the new folder, so pointers taken earlier must be fetched again.
    git_repository_free(m_repository);
    m_repository = nullptr;
    char stamp[32] = {};
    const std::time_t now = static_cast<std::time_t>(m_clock());
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::string aside = m_directory + ".set-aside-" + stamp;
    std::error_code error;
    // A second set-aside within the same second gets "-2" after the stamp, the next "-3", so an
    // earlier copy is not the rename's target.
    for (int n = 2; fs::exists(aside, error); ++n) {
        aside = m_directory + ".set-aside-" + stamp + "-" + std::to_string(n);
    }
    fs::rename(m_directory, aside, error);
    if (error) {
        m_fault = "the history in " + m_directory + " is damaged (" + why +
                  ") and cannot be set aside: " + error.message();
        return false;
    }
    // Makes just the empty folder; the repository in it is made by repository().
    fs::create_directories(m_directory, error);
    m_setAside = "the history in " + m_directory + " was damaged (" + why + "); set aside as " +
                 aside + ", a new one started";
    return !error;
}

VersionOutcome GitHistory::recordStored(const std::string& section, const RecordEntries& record,
                                        VersionSource source) {
    return this->record(section, record, source, false);
}

VersionOutcome GitHistory::recordLiveSetting(const std::string& section,
                                             const RecordEntries& record) {
    return this->record(section, record, VersionSource::Save, true);
}

// Writes one version, or none when the record equals the file in the newest commit. With `live` it
// may replace the newest commit instead of adding to it.
VersionOutcome GitHistory::record(const std::string& section, const RecordEntries& record,
                                  VersionSource source, bool live) {
    VersionOutcome out;
    // Ends a failed write: the reason goes to m_fault, and a waiting set-aside message is put in
    // front of it in the outcome and then dropped, so it is told once.
    const auto failed = [&](const std::string& why) {
        m_fault = why;
        out.fault = m_setAside ? *m_setAside + "; " + why : why;
        m_setAside.reset();
        return out;
    };
    git_repository* repo = repository();
    if (repo == nullptr) {
        return failed(m_fault.value_or("the history cannot be opened"));
    }
    const std::string name = fileName(section);

    // The newest commit and the element's newest version; a repository whose references name
    // what cannot be read is set aside and this version is the new one's first.
    Newest newest;
    // Gives the reason when something cannot be read, nothing on success. It clears `newest`
    // first, so the second call after a set-aside keeps nothing of the old repository. References
    // not found leave their members empty.
    const auto readNewest = [&]() -> std::optional<std::string> {
        newest = Newest{};
        git_oid id;
        int rc = resolve(repo, "HEAD", id);
        if (rc == 0) {
            newest.head = lookupCommit(repo, id);
            newest.headTree = treeOf(newest.head.get());
            if (!newest.headTree || !fileIn(newest.headTree.get(), name, newest.file)) {
                return gitError("its newest version cannot be read");
            }
        } else if (rc != GIT_ENOTFOUND) {
            return gitError("its newest version cannot be read");
        }
        rc = resolve(repo, elementReference(section), id);
        if (rc == 0) {
            newest.element = lookupCommit(repo, id);
            if (!newest.element) {
                return gitError("the newest version of " + name + " cannot be read");
            }
            newest.elementMark = versionMarkOf(git_commit_message(newest.element.get()));
        } else if (rc != GIT_ENOTFOUND) {
            return gitError("the newest version of " + name + " cannot be read");
        }
        return std::nullopt;
    };
    if (const std::optional<std::string> unreadable = readNewest()) {
        // Must come before any other libgit2 call, as it judges the error readNewest() left. A
        // system error fails just this write and leaves the repository in place.
        if (!damaged()) {
            return failed("the history cannot be read: " + *unreadable);
        }
        if (!setAsideAndStartAnew(*unreadable)) {
            return failed(m_fault.value_or("the history cannot be set aside"));
        }
        // The old pointer was freed by the set-aside. A second failure is returned and not set
        // aside again, so this cannot go round in circles.
        repo = repository();
        if (repo == nullptr || readNewest()) {
            return failed(m_fault.value_or("the history cannot be started anew"));
        }
    }

    const RecordEntries last = newest.file ? recordFromFileText(*newest.file) : RecordEntries();
    std::vector<FieldChange> changes = recordChanges(last, record);
    // An unchanged record makes no commit, but a set-aside that happened on the way here is still
    // told.
    if (changes.empty()) {
        m_fault.reset();
        if (m_setAside) {
            out.fault = std::exchange(m_setAside, std::nullopt);
        }
        return out;
    }
    // For a discovery, a changed value counts as made outside when it had a value before and has
    // one now: "10" to "12" counts, empty to "12" does not. Without a stored file there is nothing
    // to compare with.
    if (source == VersionSource::Discovery && newest.file) {
        for (const FieldChange& change : changes) {
            if (!change.before.empty() && !change.after.empty()) {
                out.outside.push_back(change);
            }
        }
    }

    const std::int64_t now = m_clock();
    VersionMark mark{name, source, m_user, !out.outside.empty(), live, {}, false};
    std::vector<const git_commit*> parents;
    Commit folded; // the parent of a live setting this one replaces
    // Replacing is limited to the history's newest commit, as dropping an older one would lose
    // other elements' versions after it. Age is measured from the commit being replaced: one made
    // at 1000 is replaced at 1299 but not at 1300. The replacement carries the new time, so
    // settings at 1000, 1200 and 1400 end as one version.
    const bool foldsRun =
        live && newest.element && newest.head && newest.elementMark &&
        git_oid_equal(git_commit_id(newest.element.get()), git_commit_id(newest.head.get())) &&
        newest.elementMark->liveSetting && newest.elementMark->user == m_user &&
        now - git_commit_time(newest.element.get()) < kLiveSettingRun;
    if (foldsRun) {
        // The new commit takes over both links of the replaced one, its previous version and its
        // git parent, so neither chain still leads to it. A replaced first commit has no parent,
        // and then the new one has none either.
        mark.previous = newest.elementMark->previous;
        if (git_commit_parentcount(newest.head.get()) > 0) {
            folded = lookupCommit(repo, *git_commit_parent_id(newest.head.get(), 0));
            if (!folded) {
                return failed(gitError("the history cannot be read"));
            }
            parents.push_back(folded.get());
        }
        std::optional<std::string> before;
        const Tree foldedTree = treeOf(folded.get());
        fileIn(foldedTree.get(), name, before);
        // Compared again with the state before the run, so the message covers all of it: 5 to 6,
        // then 6 to 7, is told as 5 to 7.
        changes = recordChanges(before ? recordFromFileText(*before) : RecordEntries(), record);
    } else {
        // The two links differ: the trailer names this element's last version, while the git
        // parent is the history's newest commit, whichever element that was for.
        if (newest.element) {
            mark.previous = idText(*git_commit_id(newest.element.get()));
        }
        if (newest.head) {
            parents.push_back(newest.head.get());
        }
    }

    git_oid blob;
    const std::string text = recordFileText(name, record);
    if (git_blob_create_from_buffer(&blob, repo, text.data(), text.size()) != 0) {
        return failed(gitError("the history cannot be written"));
    }
    git_treebuilder* rawBuilder = nullptr;
    // Starting from the newest tree carries over the other elements' files and the kept database.
    // This holds for a replacement too, since the replaced commit changed just this element's
    // file. A null tree gives an empty builder.
    if (git_treebuilder_new(&rawBuilder, repo, newest.headTree.get()) != 0) {
        return failed(gitError("the history cannot be written"));
    }
    const TreeBuilder builder(rawBuilder);
    git_oid treeId;
    if (git_treebuilder_insert(nullptr, builder.get(), name.c_str(), &blob, GIT_FILEMODE_BLOB) !=
            0 ||
        git_treebuilder_write(&treeId, builder.get()) != 0) {
        return failed(gitError("the history cannot be written"));
    }
    git_tree* rawTree = nullptr;
    if (git_tree_lookup(&rawTree, repo, &treeId) != 0) {
        return failed(gitError("the history cannot be written"));
    }
    const Tree tree(rawTree);
    git_signature* rawSignature = nullptr;
    if (git_signature_new(&rawSignature, m_user.c_str(), (m_user + "@" + hostName()).c_str(), now,
                          0) != 0) {
        return failed(gitError("the history cannot be written"));
    }
    const Signature signature(rawSignature);
    const std::string message = versionMessage(mark, changes);
    git_oid commit;
    git_reference* ref = nullptr;
    // No reference is passed here, because libgit2 would then demand that the first parent be the
    // branch's current tip, which is not so when a live setting is replaced. The forced
    // git_reference_create moves the branch instead. Until then a failure leaves the references as
    // they were.
    if (git_commit_create(&commit, repo, nullptr, signature.get(), signature.get(), nullptr,
                          message.c_str(), tree.get(), parents.size(), parents.data()) != 0 ||
        git_reference_create(&ref, repo, kBranch, &commit, 1, nullptr) != 0) {
        return failed(gitError("the history cannot be written"));
    }
    git_reference_free(ref);
    // Moved after the branch, so the element's reference is not set to a commit the branch has yet
    // to receive.
    if (git_reference_create(&ref, repo, elementReference(section).c_str(), &commit, 1, nullptr) !=
        0) {
        return failed(gitError("the history cannot be written"));
    }
    git_reference_free(ref);
    m_fault.reset();
    out.written = true;
    // A written version can therefore carry a fault text as well; callers must look at `written`
    // to know whether it was stored.
    if (m_setAside) {
        out.fault = std::exchange(m_setAside, std::nullopt);
    }
    return out;
}

// Commits the whole database file on the branch without moving an element's reference, so
// newestVersions() does not list it. It does end a run of live settings, since the element's
// version is then no longer the history's newest.
std::optional<std::string> GitHistory::keepDatabase(const std::string& databasePath) {
    const auto failed = [this](const std::string& why) {
        m_fault = why;
        return std::optional<std::string>(why);
    };
    std::string content;
    const ini::ReadStatus status = ini::readWholeFile(databasePath, content);
    if (status != ini::ReadStatus::Ok && status != ini::ReadStatus::Missing) {
        return failed("the database " + databasePath + " cannot be read to be kept");
    }
    git_repository* repo = repository();
    if (repo == nullptr) {
        return failed(m_fault.value_or("the history cannot be opened"));
    }
    git_oid headId;
    Commit head;
    const int rc = resolve(repo, "HEAD", headId);
    if (rc == 0) {
        head = lookupCommit(repo, headId);
    }
    const Tree headTree = treeOf(head.get());
    // Having no commit yet is fine. Any other missing tree fails here, and the repository is not
    // set aside as record() would do.
    if (rc != GIT_ENOTFOUND && !headTree) {
        return failed(gitError("the history cannot be read"));
    }
    std::optional<std::string> keptBefore;
    fileIn(headTree.get(), kKeptFile, keptBefore);
    // An absent kept file is unequal even to an empty text, so an empty database is still
    // committed the first time.
    if (keptBefore == content) {
        m_fault.reset();
        return std::nullopt; // kept as it is already
    }
    git_oid blob;
    git_treebuilder* rawBuilder = nullptr;
    if (git_blob_create_from_buffer(&blob, repo, content.data(), content.size()) != 0 ||
        git_treebuilder_new(&rawBuilder, repo, headTree.get()) != 0) {
        return failed(gitError("the database cannot be kept"));
    }
    const TreeBuilder builder(rawBuilder);
    git_oid treeId;
    git_tree* rawTree = nullptr;
    if (git_treebuilder_insert(nullptr, builder.get(), kKeptFile, &blob, GIT_FILEMODE_BLOB) != 0 ||
        git_treebuilder_write(&treeId, builder.get()) != 0 ||
        git_tree_lookup(&rawTree, repo, &treeId) != 0) {
        return failed(gitError("the database cannot be kept"));
    }
    const Tree tree(rawTree);
    git_signature* rawSignature = nullptr;
    if (git_signature_new(&rawSignature, m_user.c_str(), (m_user + "@" + hostName()).c_str(),
                          m_clock(), 0) != 0) {
        return failed(gitError("the database cannot be kept"));
    }
    const Signature signature(rawSignature);
    const VersionMark mark{"", VersionSource::Discovery, m_user, false, false, {}, true};
    const std::string message = versionMessage(mark, {});
    // Without a commit before it the array holds a null pointer, which is not read because the
    // count passed is 0.
    const git_commit* parents[] = {head.get()};
    git_oid commit;
    git_reference* ref = nullptr;
    if (git_commit_create(&commit, repo, nullptr, signature.get(), signature.get(), nullptr,
                          message.c_str(), tree.get(), head ? 1 : 0, parents) != 0 ||
        git_reference_create(&ref, repo, kBranch, &commit, 1, nullptr) != 0) {
        return failed(gitError("the database cannot be kept"));
    }
    git_reference_free(ref);
    m_fault.reset();
    return std::nullopt;
}

// Gives the versions newest first. An element without a reference gives an empty list and no
// fault.
std::vector<RecordVersion> GitHistory::newestVersions(const std::string& section,
                                                      std::size_t most) const {
    std::vector<RecordVersion> out;
    git_repository* repo = repository();
    if (repo == nullptr) {
        return out;
    }
    const std::string name = fileName(section);
    git_oid id;
    const int rc = resolve(repo, elementReference(section), id);
    if (rc != 0) {
        if (rc != GIT_ENOTFOUND) {
            m_fault = gitError("the history of " + name + " cannot be read");
        }
        return out;
    }
    std::set<std::string> seen; // a chain that loops back ends where it does
    // One older than asked for, whose record the oldest one's changes are taken against.
    const std::size_t read = most == std::numeric_limits<std::size_t>::max() ? most : most + 1;
    // For most = 2 up to three versions are read. The largest value is not raised by one, as it
    // would wrap to 0 and read nothing.
    for (std::string next = idText(id);
         !next.empty() && out.size() < read && seen.insert(next).second;) {
        // An id that is no valid hexadecimal text gives a null commit, and so ends in the same
        // fault as a commit that cannot be found.
        const Commit commit =
            git_oid_fromstr(&id, next.c_str()) == 0 ? lookupCommit(repo, id) : Commit();
        const Tree tree = treeOf(commit.get());
        std::optional<std::string> file;
        if (!tree || !fileIn(tree.get(), name, file)) {
            m_fault = gitError("the history of " + name + " cannot be read");
            // The versions read so far are still returned; m_fault tells that the chain broke.
            break;
        }
        const std::optional<VersionMark> mark = versionMarkOf(git_commit_message(commit.get()));
        RecordVersion version;
        version.id = next;
        version.time = git_commit_time(commit.get());
        if (mark) {
            version.source = mark->source;
            version.user = mark->user;
            version.changedOutside = mark->changedOutside;
        }
        version.entries = file ? recordFromFileText(*file) : RecordEntries();
        out.push_back(std::move(version));
        // A commit without a readable mark ends the chain, since the link to the one before stands
        // in its trailers.
        next = mark ? mark->previous : std::string();
    }
    // Needs the extra version still in the list: with three read for two asked, 0 is compared with
    // 1 and 1 with 2, and then 2 is cut off. The last one is compared with an empty record.
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].changes = recordChanges(i + 1 < out.size() ? out[i + 1].entries : RecordEntries(),
                                       out[i].entries);
    }
    if (out.size() > most) {
        out.resize(most);
    }
    return out;
}

KeptDatabase GitHistory::keptDatabase() const {
    KeptDatabase out;
    git_repository* repo = repository();
    if (repo == nullptr) {
        return out;
    }
    git_oid id;
    const int rc = resolve(repo, "HEAD", id);
    if (rc == GIT_ENOTFOUND) {
        return out;
    }
    const Commit head = rc == 0 ? lookupCommit(repo, id) : Commit();
    const Tree tree = treeOf(head.get());
    std::optional<std::string> kept;
    // Found in the newest commit even when elements were written after it was kept, because
    // record() builds on the tree before it.
    if (!tree || !fileIn(tree.get(), kKeptFile, kept)) {
        m_fault = gitError("the kept database cannot be read");
        return out;
    }
    if (!kept) {
        return out;
    }
    const IniSnapshot file = IniSnapshot::ofText(*kept);
    for (const std::string& section : file.allSections()) {
        RecordEntries record;
        for (const std::string& key : file.keys(section)) {
            record.emplace_back(key, file.read(section, key, std::string()));
        }
        out.emplace_back(section, std::move(record));
    }
    return out;
}

} // namespace kestrova
