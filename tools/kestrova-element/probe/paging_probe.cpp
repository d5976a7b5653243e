// Times discovery through the program itself: the main window's "Auto discover elements" sends
// the paging request from its endpoint, every answer goes through the feedback processing, the
// system ARP layer and the INI store, and the database is flushed before the list is rebuilt.
// Measured from the empty database made just before the paging request to the last record
// stored, for the database on a disk and in memory (tmpfs), with and without the flush; then
// one confirmed configuration of a decoder, from "Save changes" to the success box. Runs
// inside tools/netbed; started by tools/bench-paging.

#include "database/tree_view_panel.h"
#include "editor/element_view.h"
#include "element/core/mac_text.h"
#include "history/core/git_history.h"
#include "platform/file_system.h"
#include "protocol/config_sender.h"
#include "protocol/nms_endpoint.h"
#include "session/core/ini_store.h"
#include "session/session.h"
#include "shell/main_window.h"
#include "support/fake_platform.h"
#include "support/window_controls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <linux/magic.h>
#include <optional>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <vector>

namespace {

using namespace kestrova;

constexpr int kPagingWaitMs = 3000;
const QString kSuccess = QStringLiteral("New configuration has been sucessfuly saved and loaded!");

// The real files; each flush timed, or left out for the runs without it.
class TimedFiles final : public FileSystem {
public:
    bool flushing = true;
    double flushMs = 0;

    bool exists(const QString& path) const override { return m_real.exists(path); }
    bool flush(const QString& path) override {
        if (!flushing) {
            return true;
        }
        QElapsedTimer clock;
        clock.start();
        const bool ok = m_real.flush(path);
        flushMs += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        return ok;
    }

    // The file's modification time: the kernel's clock when its last rename or write landed.
    static std::optional<timespec> modified(const QString& path) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
            return std::nullopt;
        }
        return st.st_mtim;
    }

private:
    SystemFileSystem m_real;
};

double msBetween(const timespec& from, const timespec& to) {
    return static_cast<double>(to.tv_sec - from.tv_sec) * 1000.0 +
           static_cast<double>(to.tv_nsec - from.tv_nsec) / 1e6;
}

void runFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("?");
    }
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 0);
}

struct Element {
    QString ip;
    QString section;
    QString serial;
};

struct Case {
    QString label;
    QString folder;
    bool flushing = true;
};

struct Round {
    int stored = 0; // records stored with the right address and serial number
    int listed = 0;
    double lastStoredMs = -1;
    double flushMs = 0;
    double total() const { return lastStoredMs + flushMs; }
};

class Probe {
public:
    Probe(testing::TestPlatform& tp, std::vector<Element> elements)
        : m_tp(tp), m_elements(std::move(elements)) {
        m_tp.platform().files = &m_files;
    }

    Round discover(const Case& c) {
        // The window keeps the platform it was made with: a new folder needs a new window.
        if (!m_window || m_tp.platform().databasePath != c.folder + QStringLiteral("/nms.ini")) {
            m_window.reset();
            m_tp.platform().databasePath = c.folder + QStringLiteral("/nms.ini");
            if (!start()) {
                return {};
            }
        }
        m_files.flushing = c.flushing;
        m_files.flushMs = 0;
        // A cold neighbour table, as on a workstation that has not talked to the elements yet.
        QProcess::execute(QStringLiteral("ip"), {QStringLiteral("-4"), QStringLiteral("neigh"),
                                                 QStringLiteral("flush"), QStringLiteral("all")});
        if (controlsOf(*m_window).lstHidden->count() > 0) {
            m_tp.boxes().expect(BoxAnswer::Yes); // "will delete the local database"
        }
        // The round starts on the clock the file times come from (the database is emptied
        // a moment later, just before the paging request).
        timespec started{};
        ::clock_gettime(CLOCK_REALTIME, &started);
        m_window->Auto_Discover();
        Round round;
        if (const auto last = TimedFiles::modified(m_tp.platform().databasePath)) {
            round.lastStoredMs = msBetween(started, *last);
        }
        round.flushMs = m_files.flushMs;
        round.listed = controlsOf(*m_window).TreeView1->topLevelItemCount();
        const std::string path = QFile::encodeName(m_tp.platform().databasePath).toStdString();
        for (const Element& e : m_elements) {
            const std::string section = e.section.toStdString();
            if (ReadFromINI(section, "ip", path, "") == e.ip.toStdString() &&
                ReadFromINI(section, "sn", path, "") == e.serial.toStdString()) {
                ++round.stored;
            }
        }
        return round;
    }

    // "Save changes" on the first decoder as discovered; the milliseconds until the success box
    // and those of its flush, or nothing when no success box came. With `staleEntry` the
    // decoder's neighbour entry is made stale first and left past the freshness limit, as after
    // a minute without contact.
    std::optional<std::pair<double, double>> configure(bool staleEntry = false) {
        QTreeWidget* tree = controlsOf(*m_window).TreeView1;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            m_window->treeView().selectNode(tree->topLevelItem(i));
            if (controlsOf(*m_window).lblElementType->text() == QLatin1String("DECODER")) {
                break;
            }
        }
        if (staleEntry) {
            const QString ip = QString::fromStdString(m_window->session().selectedValue("ip"));
            QProcess::execute(QStringLiteral("ip"),
                              {QStringLiteral("neigh"), QStringLiteral("change"), ip,
                               QStringLiteral("dev"), QStringLiteral("eth0"), QStringLiteral("nud"),
                               QStringLiteral("stale")});
            runFor(3500);
        }
        m_files.flushMs = 0;
        QElapsedTimer clock;
        std::optional<double> boxAfter;
        m_tp.boxes().onShow([&](const testing::ShownBox& box) {
            if (box.text == kSuccess) {
                boxAfter = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            }
        });
        m_tp.boxes().expect(BoxAnswer::Yes); // the confirmation
        m_tp.boxes().expect(BoxAnswer::Ok);  // the success box
        clock.start();
        m_window->configSender().Save_Changes();
        for (int waited = 0; !boxAfter && waited < 10000; waited += 10) {
            runFor(10);
        }
        runFor(100); // the list rebuilt after the box
        m_tp.boxes().onShow(nullptr);
        if (!boxAfter) {
            return std::nullopt;
        }
        return std::make_pair(*boxAfter, m_files.flushMs);
    }

private:
    bool start() {
        const QString nmsIp = qEnvironmentVariable("KESTROVA_NMS_IP");
        m_window = std::make_unique<MainWindow>(m_tp.platform());
        m_window->session().setLocalNMSIPAddress(nmsIp);
        // With a configuration history, as the program keeps one: every answer is a version.
        if (const QString history = qEnvironmentVariable("KESTROVA_PROBE_HISTORY");
            !history.isEmpty()) {
            m_window->session().setHistory(
                std::make_shared<GitHistory>(history.toStdString(), "bench"));
        }
        if (!m_window->endpoint().rebind(nmsIp)) {
            std::fprintf(stderr, "bench-paging: cannot bind %s:2976\n", qPrintable(nmsIp));
            return false;
        }
        return true;
    }

    testing::TestPlatform& m_tp;
    std::vector<Element> m_elements;
    TimedFiles m_files;
    std::unique_ptr<MainWindow> m_window;
};

QString folderKind(const QString& folder) {
    struct statfs fs {};
    if (::statfs(QFile::encodeName(folder).constData(), &fs) != 0) {
        return QStringLiteral("?");
    }
    switch (fs.f_type) {
    case TMPFS_MAGIC:
        return QStringLiteral("tmpfs");
    case EXT4_SUPER_MAGIC:
        return QStringLiteral("ext4");
    case XFS_SUPER_MAGIC:
        return QStringLiteral("xfs");
    case BTRFS_SUPER_MAGIC:
        return QStringLiteral("btrfs");
    default:
        return QStringLiteral("fs 0x%1").arg(static_cast<qulonglong>(fs.f_type), 0, 16);
    }
}

double ratio(double ms) {
    return ms / kPagingWaitMs;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (qEnvironmentVariable("KESTROVA_NETBED") != QLatin1String("1") || args.size() != 4) {
        std::fprintf(stderr, "usage: tools/bench-paging (runs this inside tools/netbed with "
                             "ROUNDS DISK-FOLDER MEMORY-FOLDER)\n");
        return 2;
    }
    const int rounds = std::max(1, args[1].toInt());
    QTemporaryDir onDisk(args[2] + QStringLiteral("/kestrova-paging-XXXXXX"));
    QTemporaryDir inMemory(args[3] + QStringLiteral("/kestrova-paging-XXXXXX"));
    if (!onDisk.isValid() || !inMemory.isValid()) {
        std::fprintf(stderr, "bench-paging: cannot make a folder in %s and %s\n",
                     qPrintable(args[2]), qPrintable(args[3]));
        return 2;
    }

    // Element i (from 0) was started as "BENCH i+1" with serial 3001+i.
    const QStringList ips = qEnvironmentVariable("KESTROVA_ELEMENT_IPS").split(QLatin1Char(' '));
    const QStringList macs = qEnvironmentVariable("KESTROVA_ELEMENT_MACS").split(QLatin1Char(' '));
    std::vector<Element> elements;
    for (qsizetype i = 0; i < ips.size(); ++i) {
        elements.push_back({ips[i], QString::fromStdString(Encode_MAC(macs.value(i).toStdString())),
                            QString::number(3001 + i)});
    }

    testing::TestPlatform tp;
    Probe probe(tp, elements);
    const std::vector<Case> cases{
        {QStringLiteral("disk (%1)").arg(folderKind(onDisk.path())), onDisk.path(), true},
        {QStringLiteral("disk (%1)").arg(folderKind(onDisk.path())), onDisk.path(), false},
        {QStringLiteral("memory (%1)").arg(folderKind(inMemory.path())), inMemory.path(), true},
        {QStringLiteral("memory (%1)").arg(folderKind(inMemory.path())), inMemory.path(), false},
    };

    std::printf("%zu elements answer one paging request; paging wait %d ms; load average %s at "
                "the start\n",
                elements.size(), kPagingWaitMs, qPrintable(loadAverage()));
    std::printf("times from the empty database made just before the paging request (file "
                "times, to the kernel's clock tick)\n\n");
    std::printf("%-14s %-5s %5s %7s %6s %15s %9s %22s\n", "database", "flush", "round", "stored",
                "listed", "last record ms", "flush ms", "stored+flush ms (ratio)");
    bool complete = true;
    std::vector<std::pair<QString, std::vector<double>>> summary;
    for (const Case& c : cases) {
        std::vector<double> totals;
        for (int r = 1; r <= rounds; ++r) {
            const Round round = probe.discover(c);
            std::printf("%-14s %-5s %5d %4d/%-2zu %6d %15.1f %9.1f %14.1f (%.3f)\n",
                        qPrintable(c.label), c.flushing ? "yes" : "no", r, round.stored,
                        elements.size(), round.listed, round.lastStoredMs, round.flushMs,
                        round.total(), ratio(round.total()));
            complete = complete && round.stored == static_cast<int>(elements.size()) &&
                       round.listed == static_cast<int>(elements.size());
            totals.push_back(round.total());
        }
        std::sort(totals.begin(), totals.end());
        summary.emplace_back(
            c.label + (c.flushing ? QStringLiteral(", flushed") : QStringLiteral(", no flush")),
            totals);
    }
    std::printf("\n");
    for (const auto& [label, totals] : summary) {
        const double median = totals[totals.size() / 2];
        std::printf("discovery stored, %-24s median %6.1f ms (%.3f of the wait), worst %6.1f ms "
                    "(%.3f)\n",
                    qPrintable(label), median, ratio(median), totals.back(), ratio(totals.back()));
    }

    std::printf("\nconfirmed configuration of a decoder, \"Save changes\" to the success box "
                "(the MAC retrieval window's first try comes after 1000 ms):\n");
    for (const Case& c : cases) {
        probe.discover(c);
        const auto result = probe.configure();
        if (!result) {
            std::printf("  %-14s flush %-3s  NO SUCCESS BOX\n", qPrintable(c.label),
                        c.flushing ? "yes" : "no");
            complete = false;
            continue;
        }
        std::printf("  %-14s flush %-3s  success box after %7.1f ms, of which the flush %5.1f ms\n",
                    qPrintable(c.label), c.flushing ? "yes" : "no", result->first, result->second);
    }
    // The same after the decoder's neighbour entry went stale (one case: in memory, no flush).
    const Case& memory = cases.back();
    probe.discover(memory);
    if (const auto stale = probe.configure(true)) {
        std::printf("  %-14s flush %-3s  success box after %7.1f ms with a stale neighbour entry\n",
                    qPrintable(memory.label), memory.flushing ? "yes" : "no", stale->first);
    } else {
        std::printf("  stale neighbour entry: NO SUCCESS BOX\n");
        complete = false;
    }
    std::printf("\nload average %s at the end; %d message boxes not expected\n",
                qPrintable(loadAverage()), tp.boxes().unexpected());
    if (!complete) {
        std::printf("NOT COMPLETE: some elements were not stored or listed\n");
        return 1;
    }
    return 0;
}
