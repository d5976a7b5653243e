/*
 * Judges address fields and upper-cases names, one UTF-16 unit at a time.
 */
#include "editor/field_text.h"

#include "platform/eight_bit_text.h"
#include "protocol/core/address_text.h"
#include "protocol/core/name_text.h"

#include <algorithm>

namespace kestrova {

bool isAddressText(const QString& text) {
    const bool latin1 =
        std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() <= 0xFF; });
    // The Latin-1 test comes first, so toEightBit runs only on characters that fit a byte.
    return latin1 && Validate_IP(toEightBit(text));
}

QString upperCaseName(const QString& text) {
    QString upper = text;
    for (QChar& ch : upper) {
        ch = QChar(static_cast<char16_t>(upperCaseChar(ch.unicode())));
    }
    return upper;
}

} // namespace kestrova
