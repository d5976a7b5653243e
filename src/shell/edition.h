/*
 * Lets Qt callers use the edition functions with QString; the std::string argument selects the
 * core overload, so editionFromCommandLine does not call itself.
 */
#pragma once

#include "shell/core/edition.h"

#include <QString>

namespace kestrova {

inline Edition editionFromCommandLine(const QString& commandLine) {
    return editionFromCommandLine(commandLine.toStdString());
}

inline QString mainWindowCaption(Edition edition, int major, int minor, int revision) {
    return QString::fromStdString(mainCaption(edition, major, minor, revision));
}

} // namespace kestrova
