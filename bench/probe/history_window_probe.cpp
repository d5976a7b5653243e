// How long frmHistory takes to open on an element with 1,000 versions: from the toolbar button
// to the window shown with its list and the newest version's comparison, once with the versions
// in memory (the window's own cost) and once from a git repository of the version store (what
// the operator waits for). Prints the times of each run and their median; no assertion.

#include "database/tree_view_panel.h"
#include "history/core/git_history.h"
#include "historyview/history_window.h"
#include "session/session.h"
#include "shell/main_window.h"
#include "support/fake_history.h"
#include "support/fake_platform.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

constexpr int kVersions = 1000;
// An odd count, so the sorted times have one middle value: 15 / 2 is 7, the eighth of fifteen.
constexpr int kRuns = 15;
// The same element as kMac, written without colons. The database section in main and both stores
// use this form, the tree the other, so change them together.
const char* const kSection = "001122334402";
const QString kMac = QStringLiteral("00:11:22:33:44:02");

// Consecutive versions always differ in NAME and in BUF: version 21 has "SITE DEC 21" and 21,
// version 22 has "SITE DEC 22" and 0.
RecordEntries decoder(int n) {
    return {{"NAME", "SITE DEC " + std::to_string(n % 100)},
            {"IP", "127.0.0.82"},
            {"MASK", "255.255.255.0"},
            {"GW", "127.0.0.254"},
            {"TYPE", "1"},
            {"ROLE", "2"},
            {"MULTI", "239.1.2.3"},
            {"ATT", "200"},
            {"BUF", std::to_string(n % 22)},
            {"SDL", "37"},
            {"SDT", "43"},
            {"SDM", "0"},
            {"SFN", "1"},
            {"VER", "3.12"},
            {"SN", "D0001"}};
}

// Milliseconds from the button to the window shown, for a window made anew (`fresh`) or one
// opened before and closed.
std::vector<double> openTimes(MainWindow& window, bool fresh) {
    std::vector<double> times;
    QAction* button = window.findChild<QAction*>(QStringLiteral("Toolbar1_11"));
    for (int run = 0; run < kRuns; ++run) {
        // Closing or deleting the previous window happens before the timer starts, so its cost is
        // not in the figure. With `fresh` false the first run reopens the window that an earlier
        // call left behind, which is why main measures "made anew" first.
        if (auto* old = window.findChild<HistoryWindow*>(QStringLiteral("frmHistory"))) {
            if (fresh) {
                delete old;
            } else {
                old->close();
            }
        }
        // Handles events left over from the close or delete now, so that they are not counted in
        // the run.
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        button->trigger();
        // The trigger alone may leave show and paint events queued; handling them here puts them
        // in the measured time.
        QApplication::processEvents();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return times;
}

// Takes a copy because it sorts: the runs are printed in the order they happened, and only then
// sorted for the median and maximum. The list must not be empty.
void print(const char* what, std::vector<double> times) {
    std::printf("%-44s", what);
    for (const double t : times) {
        std::printf(" %.1f", t);
    }
    std::sort(times.begin(), times.end());
    std::printf("  | median %.1f ms, max %.1f ms\n", times[times.size() / 2], times.back());
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin when constructed. A platform
    // set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    TestPlatform tp;
    tp.writeDatabase(QStringLiteral("[001122334402]\nNAME=SITE DEC 99\nIP=127.0.0.82\n"
                                    "MASK=255.255.255.0\nGW=127.0.0.254\nTYPE=1\nROLE=2\n"
                                    "MULTI=239.1.2.3\nATT=200\nBUF=1\nSDL=37\nSDT=43\nSDM=0\n"
                                    "SFN=1\nVER=3.12\nSN=D0001\n"));
    MainWindow window(tp.platform());
    window.session().setLocalNMSIPAddress(QStringLiteral("127.0.0.1"));
    Session& session = window.session();

    auto memory = std::make_shared<FakeHistory>();
    for (int n = 0; n < kVersions; ++n) {
        // Versions are one minute apart, the last at 1'700'000'000 + 999 * 60 = 1'700'059'940.
        memory->add(kSection, decoder(n), VersionSource::Save, 1'700'000'000 + n * 60);
    }
    session.setHistory(memory);
    window.Load_Config();
    window.show();
    window.treeView().chooseElement(kMac);
    QApplication::processEvents();
    print("in memory, window made anew (ms):", openTimes(window, true));
    print("in memory, window opened again (ms):", openTimes(window, false));

    QTemporaryDir folder;
    std::int64_t clock = 1'700'000'000;
    // The lambda reads `clock` by reference, so each step of 60 in the loop below is the time the
    // store gets when it next asks.
    auto git =
        std::make_shared<GitHistory>(folder.filePath(QStringLiteral("history")).toStdString(),
                                     "probe", [&clock] { return clock; });
    QElapsedTimer writing;
    writing.start();
    for (int n = 0; n < kVersions; ++n) {
        clock += 60;
        git->recordStored(kSection, decoder(n), VersionSource::Save);
    }
    std::printf("%d versions written to the repository in %.1f s\n", kVersions,
                static_cast<double>(writing.elapsed()) / 1000);
    // The joined fault text is a temporary that lasts until printf returns, so its pointer must
    // not be kept beyond this statement.
    std::printf("versions read back: %zu%s\n", git->versions(kSection).size(),
                git->fault() ? (" (fault: " + *git->fault() + ")").c_str() : "");
    // Swapped in only after all versions are written. The first run below deletes the window left
    // from the in-memory runs before it opens one on this store.
    session.setHistory(git);
    print("git repository, window made anew (ms):", openTimes(window, true));
    print("git repository, window opened again (ms):", openTimes(window, false));
    return 0;
}
