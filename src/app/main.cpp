#include "platform/file_system.h"
#include "platform/platform.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrova-nms"));
    QApplication::setOrganizationName(QStringLiteral("Tarvolen"));
    // The edition word is the whole command line after the program's name, words joined by
    // one blank.
    const QString commandLine = QApplication::arguments().mid(1).join(QLatin1Char(' '));
    kestrova::SystemPlatform system(
        kestrova::chooseDatabasePath(QApplication::applicationDirPath()));
    kestrova::MainWindow window(system.platform());
    if (!window.startUp(commandLine)) {
        return 0;
    }
    window.show();
    return QApplication::exec();
}
