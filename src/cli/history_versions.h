#pragma once

#include "session/core/record_history.h"

#include <QCommandLineParser>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace kestrova::cli {

// The element of TARGET whose history is asked for, with its versions newest first (none at all
// is an empty list). TARGET is a stored element as every command finds it or, by its MAC
// address, one the database no longer holds. nullopt once said on stderr why not (no such
// element, a history that cannot be read).
struct ElementVersions {
    std::string section;
    std::vector<RecordVersion> versions;
};
std::optional<ElementVersions> elementVersions(const QCommandLineParser& parser,
                                               const QString& target);

// The version a VERSION argument names: a unique beginning of its id, at least 4 characters.
const RecordVersion* findVersion(const std::vector<RecordVersion>& versions, const QString& id,
                                 QString& reason);

// A version's id as the lists show it.
QString shortVersionId(const RecordVersion& version);

} // namespace kestrova::cli
