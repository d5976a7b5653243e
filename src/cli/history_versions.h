#pragma once

#include "session/core/record_history.h"

#include <QCommandLineParser>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace kestrova::cli {

// The element of TARGET whose history is asked for: a stored element as every command finds it,
// or, by its MAC address, one the database no longer holds. nullopt once said why on stderr.
std::optional<std::string> historySection(const QCommandLineParser& parser, const QString& target);

// The element's versions, newest first; a history that cannot be read is said on stderr
// (nullopt), none at all is an empty list.
std::optional<std::vector<RecordVersion>> readVersions(const std::string& section);

// The version a VERSION argument names: a unique beginning of its id, at least 4 characters.
const RecordVersion* findVersion(const std::vector<RecordVersion>& versions, const QString& id,
                                 QString& reason);

// A version's id as the lists show it.
QString shortVersionId(const RecordVersion& version);

} // namespace kestrova::cli
