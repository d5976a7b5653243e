/*
 * Backs the windows' file operations and picks the folder where nms.ini lives.
 */
#include "platform/file_system.h"

#include "platform/core/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace kestrova {

bool SystemFileSystem::exists(const QString& path) const {
    return QFileInfo::exists(path);
}

bool SystemFileSystem::flush(const QString& path) {
    return ini::flushToDisk(QFile::encodeName(path).toStdString());
}

QString chooseDatabasePath(const QString& programFolder) {
    const QByteArray native = QFile::encodeName(programFolder);
    // A system folder is no place for data, even for root, who may write there.
    const bool systemFolder = programFolder.startsWith(QStringLiteral("/usr/"));
    // The folder is tested, not an nms.ini already in it. The prefix ends in a slash, so /usr/bin
    // counts as a system folder and /usrdata does not.
    if (!systemFolder && ::access(native.constData(), W_OK) == 0) {
        return programFolder + QStringLiteral("/nms.ini");
    }
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The folder may not exist yet, and opening a file does not create its parents.
    QDir().mkpath(dataFolder);
    return dataFolder + QStringLiteral("/nms.ini");
}

} // namespace kestrova
