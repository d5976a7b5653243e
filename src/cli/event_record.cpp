#include "cli/event_record.h"

#include "platform/core/event_line.h"
#include "platform/file_event_log.h"
#include "session/event_element.h"

namespace kestrova::cli {

void logEvent(const ElementStore& store, const StoredElement& element, std::string_view what) {
    FileEventLog log(defaultEventLogFolder());
    const EventElement about = element.stored()
                                   ? storedEventElement(store, element.section)
                                   : EventElement{{}, {}, element.value(QStringLiteral("ip"))};
    std::string marked(kCommandLineMark);
    marked += what;
    log.record(about, QString::fromStdString(marked));
    log.flush();
}

} // namespace kestrova::cli
