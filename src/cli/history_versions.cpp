/*
 * Finds the kept versions of an element and picks one of them by a shortened id. elementVersions
 * turns the target into a history section, through the database or else as a MAC address, and
 * reads its versions. findVersion searches such a list and returns a pointer into the caller's
 * vector, which holds only while that vector lives unchanged.
 */
#include "cli/history_versions.h"

#include "cli/cli_common.h"
#include "cli/element_target.h"
#include "element/core/mac_text.h"
#include "history/core/history_location.h"
#include "platform/eight_bit_text.h"

#include <QRegularExpression>

namespace kestrova::cli {

namespace {

constexpr qsizetype kShortId = 10;
constexpr qsizetype kShortestId = 4;

std::optional<std::string> historySection(const QCommandLineParser& parser, const QString& target) {
    QString reason;
    if (const std::optional<StoredElement> element =
            findElement(databasePath(parser), target, false, reason)) {
        return element->section;
    }
    // An element no longer stored keeps its history under its MAC address.
    QString bare = target.trimmed();
    // Without colons and hyphens a MAC address is twelve hex digits: "02:4b:56:00:00:0b" gives
    // section 024B56000000B's form only when exactly twelve remain; other text is reported with
    // the reason findElement gave.
    bare.remove(QRegularExpression(QStringLiteral("[:-]")));
    static const QRegularExpression kMac(QStringLiteral("^[0-9A-Fa-f]{12}$"));
    if (kMac.match(bare).hasMatch()) {
        return toEightBit(bare.toUpper());
    }
    reportError(target, reason);
    return std::nullopt;
}

} // namespace

std::optional<ElementVersions> elementVersions(const QCommandLineParser& parser,
                                               const QString& target) {
    std::optional<std::string> section = historySection(parser, target);
    if (!section) {
        return std::nullopt;
    }
    const std::shared_ptr<RecordHistory> history = openRecordHistory();
    std::vector<RecordVersion> versions = history->versions(*section);
    // Asked after the read: an empty list alone could also mean an element without versions.
    if (const std::optional<std::string> fault = history->fault()) {
        reportError(QStringLiteral("history"), QString::fromStdString(*fault));
        return std::nullopt;
    }
    return ElementVersions{std::move(*section), std::move(versions)};
}

const RecordVersion* findVersion(const std::vector<RecordVersion>& versions, const QString& id,
                                 QString& reason) {
    // Only the typed id is lowered; version.id is compared as it stands.
    const std::string wanted = id.trimmed().toLower().toStdString();
    if (wanted.size() < static_cast<std::size_t>(kShortestId)) {
        reason = QStringLiteral("a version is named by at least %1 characters of its id")
                     .arg(kShortestId);
        return nullptr;
    }
    const RecordVersion* found = nullptr;
    for (const RecordVersion& version : versions) {
        if (version.id.starts_with(wanted)) {
            // A second match ends the search: with ids 3fa81c and 3fa8d0, "3fa8" is refused and
            // "3fa81" finds the first.
            if (found != nullptr) {
                reason = QStringLiteral("more than one version begins with %1").arg(id);
                return nullptr;
            }
            found = &version;
        }
    }
    if (found == nullptr) {
        reason = QStringLiteral("no version of this element begins with %1 (see kestrova-cli "
                                "history)")
                     .arg(id);
    }
    return found;
}

QString shortVersionId(const RecordVersion& version) {
    return QString::fromStdString(version.id).left(kShortId);
}

} // namespace kestrova::cli
