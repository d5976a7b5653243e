#pragma once

#include <QString>

#include <optional>

namespace kestrova {

// A number as nms.ini stores it ("12", " 12 ", "-3", "1.0"); nullopt for any other text.
std::optional<double> storedNumber(const QString& text);
// The stored number rounded to a whole number within the int range, or the fallback when the
// text holds no number.
int storedInt(const QString& text, int fallback);

} // namespace kestrova
