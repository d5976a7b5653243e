/*
 * Brings an element back to a kept version by comparing the stored record with that version and
 * passing the settings that differ to sendConfiguration. The stored record is the old side of the
 * comparison and the version the new one, so the values taken are the version's. An unknown target
 * or version ends the command with Failed, and a version with nothing to send ends it with
 * Success, both before sendConfiguration is reached.
 */
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/configuration_send.h"
#include "cli/history_versions.h"

#include "platform/eight_bit_text.h"
#include "protocol/core/event_texts.h"
#include "protocol/core/stored_config.h"
#include "session/platform_store.h"

#include <QTextStream>

#include <iterator>

namespace kestrova::cli {

namespace {

// The settings of `version` that differ from the stored record, as set's changes: only the keys
// a configuration carries (never the serial number, version, role, live attenuation or SFN
// delay), "multi" as the remote address it is.
SettingChanges restoredSettings(const RecordEntries& stored, const RecordEntries& version) {
    SettingChanges changes;
    // A rank at or beyond the number of settable keys marks a key that cannot be sent, and its
    // change is dropped.
    const int unknown = static_cast<int>(std::size(kSettableKeys));
    for (const FieldChange& change : recordChanges(stored, version)) {
        const FieldChange shown = shownChange(change);
        // The rename has to come before settingRank, since both the rank and the stored change use
        // the new name.
        const QString key =
            shown.key == "multi" ? QStringLiteral("remote") : fromEightBit(shown.key);
        const int rank = settingRank(key);
        // A change whose new value is empty is left out as well, so a restore does not clear a
        // setting that the version holds no value for.
        if (rank < unknown && !shown.after.empty()) {
            changes.insert(rank, {key, fromEightBit(shown.after)});
        }
    }
    return changes;
}

} // namespace

int runRestore(const QStringList& arguments) {
    const CommandUsage usage{
        QStringLiteral("restore"),
        QStringLiteral("restore TARGET VERSION [--dry-run] [--yes] [--edition WORD]\n"
                       "       [--interface ADDR] [--db PATH]"),
        QStringLiteral(
            "Brings an element back to a kept version of its record: the settings of that\n"
            "version that differ from the stored record are sent as kestrova-cli set sends\n"
            "them, confirmed by the element's reply, stored and kept as a \"restore\" version.\n"
            "Asks first unless --yes (and refuses to without a terminal). --dry-run prints the\n"
            "settings and the command's bytes and sends nothing. VERSION: see kestrova-cli\n"
            "history."),
        configurationOptions(),
        2,
        2};
    QCommandLineParser parser;
    int status = Success;
    const std::optional<QStringList> positional = parseCommand(usage, arguments, parser, status);
    if (!positional) {
        return status;
    }
    const QString target = positional->front();
    const std::optional<ElementVersions> element = elementVersions(parser, target);
    if (!element) {
        return Failed;
    }
    const std::vector<RecordVersion>& versions = element->versions;
    QString reason;
    // Points into element->versions, so element must stay alive until the changes have been worked
    // out and the id printed.
    const RecordVersion* version = findVersion(versions, positional->at(1), reason);
    if (version == nullptr) {
        reportError(target, reason);
        return Failed;
    }
    const RecordEntries stored =
        systemStore(databasePath(parser)).record(element->section).entries();
    const SettingChanges changes = restoredSettings(stored, version->entries);
    // Also reached when the records differ only in keys that restoredSettings leaves out.
    if (changes.isEmpty()) {
        QTextStream(stdout) << QStringLiteral("%1: the stored record already holds the settings of "
                                              "version %2")
                                   .arg(target, shortVersionId(*version))
                            << Qt::endl;
        return Success;
    }
    // There is no return in this branch: sendConfiguration is called on a dry run too, and it gets
    // the parser, so holding back the send is its part.
    if (parser.isSet(QStringLiteral("dry-run"))) {
        QTextStream out(stdout);
        for (const auto& [key, value] : changes) {
            out << key << QLatin1Char('=') << value << Qt::endl;
        }
    }
    return sendConfiguration(parser, usage.name, target, changes, VersionSource::Restore);
}

} // namespace kestrova::cli
