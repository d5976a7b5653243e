/*
 * Turns diagnostics values into label text and a stored slider text into a position; the text of a
 * count with its ratio is built on formatRatio, which sets the locale's decimal separator.
 */
#include "text/diagnostics_window_text.h"

#include "element/core/stored_value.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>

namespace kestrova {

QString formatRatio(float ratio) {
    if (ratio == 0.0f) {
        ratio = 0.0f; // a rounded -0.001 % shows as 0, not -0
    }
    // 64 characters hold any finite float in fixed form: the largest has 39 digits before the
    // point, the smallest about 45 places after it.
    std::array<char, 64> buffer{};
    // Shortest in single precision: 0.29, where the double of it would print 0.28999999...
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), ratio,
                                      std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return text;
}

QString statisticsValueText(std::int32_t value, std::optional<float> ratio, const char* unit) {
    QString text = QString::number(value);
    if (ratio) {
        text += QStringLiteral(" (") + formatRatio(*ratio) + QStringLiteral("%)");
    }
    return text + QLatin1String(unit);
}

int storedPosition(std::string_view stored, int minimum, int maximum) {
    // std::clamp requires minimum <= maximum.
    return std::clamp(storedInteger(stored).value_or(minimum), minimum, maximum);
}

} // namespace kestrova
