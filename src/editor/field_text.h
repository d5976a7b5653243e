#pragma once

#include <QString>

namespace kestrova {

// An address field's text as Save and the colouring judge it: a character outside Latin-1 has
// no byte of its own, so it makes the address invalid rather than standing for its low 8 bits.
bool isAddressText(const QString& text);
// The name in upper case by the rule Pad_Name applies to what is sent, character for character.
QString upperCaseName(const QString& text);

} // namespace kestrova
