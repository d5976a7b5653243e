/*
 * Starts the window application, or answers --help and --version on the console and ends. On the
 * normal path the Qt application is built first, then the platform objects around the chosen
 * database path, then the window on top of them. The session gets its history before startUp runs,
 * and startUp decides whether the window is shown and the event loop entered.
 */
#include "history/core/history_location.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "session/session.h"
#include "shell/main_window.h"

#include "kestrova_version.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {

// --help and --version answer without a window (and without a display).
bool answeredWithoutWindow(int argc, char** argv) {
    // Only a lone argument counts: "--version GPS" makes argc 3 and goes on to the normal start.
    if (argc != 2) {
        return false;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("kestrova-nms %s\n", kestrova::kVersionText);
        return true;
    }
    if (std::strcmp(argv[1], "--help") == 0) {
        std::printf("Usage: kestrova-nms [GPS | LL]\n"
                    "       kestrova-nms --help | --version\n\n"
                    "Network management for IP studio-to-transmitter links: discovers, configures\n"
                    "and diagnoses the link's encoders and decoders.\n\n"
                    "  GPS   start the GPS edition (any letter case)\n"
                    "  LL    start the low-latency edition (any letter case)\n\n"
                    "The elements are reached over UDP ports 1901, 2976, 2977 and 2978, ICMP echo\n"
                    "and ARP on the local Ethernet segment.\n");
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (answeredWithoutWindow(argc, argv)) {
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrova-nms"));
    QApplication::setOrganizationName(QStringLiteral("Tarvolen"));
    QApplication::setApplicationVersion(QString::fromLatin1(kestrova::kVersionText));
    QApplication::setDesktopFileName(QStringLiteral("kestrova-nms"));
    // The edition word is the whole command line after the program's name, words joined by
    // one blank.
    const QString commandLine = QApplication::arguments().mid(1).join(QLatin1Char(' '));
    // Built after the QApplication, since applicationDirPath() needs one, and before the window,
    // so that it is destroyed after the window that uses its platform.
    kestrova::SystemPlatform system(
        kestrova::chooseDatabasePath(QApplication::applicationDirPath()));
    kestrova::MainWindow window(system.platform());
    window.session().setHistory(kestrova::openRecordHistory());
    // A false result ends the program with status 0 and no window shown.
    if (!window.startUp(commandLine)) {
        return 0;
    }
    window.show();
    return QApplication::exec();
}
