/*
 * Shows the kept versions of one element's record, and the settings that differ between two
 * versions or between a version and the record stored now. Both commands take the same path: parse
 * the arguments, choose the format, look up the element's versions, build rows and print them in
 * one piece. A step that fails returns its exit status before any row is printed. Both rely on the
 * versions being ordered newest first, so the front of the vector is the latest and its last entry
 * the oldest.
 */
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/history_versions.h"
#include "cli/output_format.h"

#include "platform/eight_bit_text.h"
#include "protocol/core/event_texts.h"
#include "session/platform_store.h"

#include <QDateTime>
#include <QTextStream>

namespace kestrova::cli {

namespace {

QString utf8(const std::string& text) {
    return QString::fromStdString(text);
}

// What a version changed, on one line.
QString summary(const RecordVersion& version, bool first) {
    if (first) {
        return QStringLiteral("first version (%1 keys)").arg(version.entries.size());
    }
    return utf8(storedChangesText(version.changes));
}

} // namespace

int runHistory(const QStringList& arguments) {
    const CommandUsage usage{
        QStringLiteral("history"),
        QStringLiteral("history TARGET [--db PATH] [--format table|json|csv]"),
        QStringLiteral(
            "Lists the kept versions of an element's stored record, newest first: each\n"
            "version's id (for diff and restore), time, source (discovery, save, command\n"
            "line, restore), user, whether a discovery found it changed outside the program,\n"
            "and what it changed. An element no longer stored is named by its MAC address."),
        {databaseOption(), formatOption()},
        1,
        1};
    QCommandLineParser parser;
    int status = Success;
    // An empty result means the run ends here, not that it failed: the exit status is whatever
    // parseCommand left in status, so it is returned unchanged.
    const std::optional<QStringList> positional = parseCommand(usage, arguments, parser, status);
    if (!positional) {
        return status;
    }
    const std::optional<Format> format = requestedFormat(parser, usage.name);
    if (!format) {
        return BadUsage;
    }
    const std::optional<ElementVersions> element = elementVersions(parser, positional->front());
    if (!element) {
        return Failed;
    }
    // A reference into element, which therefore has to stay in scope until the rows are built.
    const std::vector<RecordVersion>& versions = element->versions;
    QList<Row> rows;
    // The index is needed to spot the oldest version: with 3 versions, i = 2 gives 2 + 1 == 3 and
    // summary prints the key count. With no versions the loop is skipped and an empty list is a
    // success.
    for (std::size_t i = 0; i < versions.size(); ++i) {
        const RecordVersion& version = versions[i];
        // The time is held as seconds since the epoch and printed in local time, without a UTC
        // offset.
        rows.append(
            {{QStringLiteral("id"), shortVersionId(version)},
             {QStringLiteral("time"),
              QDateTime::fromSecsSinceEpoch(version.time).toString(Qt::ISODate)},
             {QStringLiteral("source"), QString::fromLatin1(versionSourceText(version.source))},
             {QStringLiteral("user"), fromEightBit(version.user)},
             {QStringLiteral("outside"), version.changedOutside},
             {QStringLiteral("changes"), summary(version, i + 1 == versions.size())}});
    }
    QTextStream(stdout) << formatRows(*format, rows);
    return Success;
}

int runDiff(const QStringList& arguments) {
    const CommandUsage usage{
        QStringLiteral("diff"),
        QStringLiteral("diff TARGET [VERSION [VERSION]] [--db PATH] [--format table|json|csv]"),
        QStringLiteral(
            "The settings that differ, old -> new: from the newest kept version to the stored\n"
            "record, from VERSION to the stored record, or from the first VERSION to the\n"
            "second. A VERSION is the beginning (4 characters or more) of an id that\n"
            "kestrova-cli history lists."),
        {databaseOption(), formatOption()},
        1,
        3};
    QCommandLineParser parser;
    int status = Success;
    const std::optional<QStringList> positional = parseCommand(usage, arguments, parser, status);
    if (!positional) {
        return status;
    }
    const std::optional<Format> format = requestedFormat(parser, usage.name);
    if (!format) {
        return BadUsage;
    }
    const QString target = positional->front();
    const std::optional<ElementVersions> element = elementVersions(parser, target);
    if (!element) {
        return Failed;
    }
    const std::vector<RecordVersion>& versions = element->versions;
    // Has to come before versions.front() below, which is undefined on an empty vector.
    if (versions.empty()) {
        reportError(target, QStringLiteral("no version of this element is kept"));
        return Failed;
    }
    QString reason;
    const RecordVersion* from = &versions.front();
    // The assignment sits inside the condition and runs only when a VERSION was given; otherwise
    // from keeps pointing at the newest version. A null result ends the command with the text in
    // reason.
    if (positional->size() > 1 &&
        (from = findVersion(versions, positional->at(1), reason)) == nullptr) {
        reportError(target, reason);
        return Failed;
    }
    // The new side starts as the record stored now. It is a separate object, so a second VERSION
    // can simply replace it below.
    RecordEntries to = systemStore(databasePath(parser)).record(element->section).entries();
    if (positional->size() > 2) {
        const RecordVersion* second = findVersion(versions, positional->at(2), reason);
        if (second == nullptr) {
            reportError(target, reason);
            return Failed;
        }
        to = second->entries;
    }
    QList<Row> rows;
    // The argument order sets the direction: from fills the "old" column and to the "new" one, so
    // with two versions the first one named is the old side.
    for (const FieldChange& change : recordChanges(from->entries, to)) {
        const FieldChange shown = shownChange(change);
        rows.append({{QStringLiteral("key"), fromEightBit(shown.key)},
                     {QStringLiteral("old"), fromEightBit(shown.before)},
                     {QStringLiteral("new"), fromEightBit(shown.after)}});
    }
    // When nothing differs, rows is empty and the command still succeeds, so a script cannot tell
    // equal from different by the exit status.
    QTextStream(stdout) << formatRows(
        *format, rows, {QStringLiteral("key"), QStringLiteral("old"), QStringLiteral("new")});
    return Success;
}

} // namespace kestrova::cli
