#pragma once

#include "session/core/record_history.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

namespace kestrova::cli {

// Settings to change, each key (lower case) with its value, ordered by settingRank so that the
// transmission type comes before the remote address it may bring in.
using SettingChanges = QMap<int, QPair<QString, QString>>;
int settingRank(const QString& key);

// The options of a command that sends a configuration: --dry-run, --yes, --edition,
// --interface, --db.
QList<QCommandLineOption> configurationOptions();

// What "kestrova-cli set" does once it has its changes, shared with "restore": the stored record
// plus the changes, the window's checks and forms, the question (unless --yes; refused without
// a terminal), the command sent, each setting the element's reply confirms stored and recorded as
// a version of `source`. The exit status.
int sendConfiguration(const QCommandLineParser& parser, const QString& commandName,
                      const QString& target, const SettingChanges& changes, VersionSource source);

} // namespace kestrova::cli
