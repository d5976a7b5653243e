/*
 * Builds the element's identity for the event log from a single read of its record, so name and
 * address come from the same state.
 */
#include "session/event_element.h"

#include "element/core/mac_text.h"
#include "platform/eight_bit_text.h"

namespace kestrova {

EventElement storedEventElement(const ElementStore& store, const std::string& section) {
    const StoredRecord record = store.record(section);
    return EventElement{fromEightBit(record.value("name")).trimmed(),
                        fromEightBit(Decode_MAC(section)), fromEightBit(record.value("ip"))};
}

} // namespace kestrova
