#pragma once

#include "session/core/element_store.h"

#include <QString>

namespace kestrova {

struct Platform;

// The element database of the platform: platform.databasePath, emptied and flushed through the
// platform's file system (which tests fake and record).
ElementStore platformStore(const Platform& platform);
// The element database at `path`, through the system's file system (kestrova-cli).
ElementStore systemStore(const QString& path);

} // namespace kestrova
