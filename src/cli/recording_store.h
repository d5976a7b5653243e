#pragma once

#include "session/core/element_store.h"

#include <QString>

namespace kestrova::cli {

// nms.ini at `path` through the system, with the history the window keeps: the store of every
// command that changes a record (set, restore, discover --write-db), so their versions land
// beside the window's.
ElementStore recordingStore(const QString& path);

} // namespace kestrova::cli
