/*
 * Opens the store for a path and attaches an opened record history before returning it.
 */
#include "cli/recording_store.h"

#include "history/core/history_location.h"
#include "session/platform_store.h"

namespace kestrova::cli {

ElementStore recordingStore(const QString& path) {
    ElementStore store = systemStore(path);
    store.setHistory(openRecordHistory());
    return store;
}

} // namespace kestrova::cli
