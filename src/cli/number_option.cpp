/*
 * Reads one number option and checks it against a range. inRange judges the value and rangeText
 * words the same bounds for the error, so a change in what NumberRange means has to reach both.
 */
#include "cli/number_option.h"

#include "cli/cli_common.h"

#include <cmath>

namespace kestrova::cli {

namespace {

QString rangeText(const NumberRange& range) {
    const QString kind =
        range.whole ? QStringLiteral("a whole number") : QStringLiteral("a number");
    if (range.lowestIncluded) {
        return QStringLiteral("%1 from %2 to %3").arg(kind).arg(range.lowest).arg(range.highest);
    }
    return QStringLiteral("%1 above %2 and at most %3")
        .arg(kind)
        .arg(range.lowest)
        .arg(range.highest);
}

bool inRange(double value, const NumberRange& range) {
    // NaN must go here: comparisons with it are false, so the bounds below would let it through.
    if (!std::isfinite(value) || value > range.highest) {
        return false;
    }
    // With positiveSeconds(10), 0 is refused while 0.5 and 10 pass.
    if (range.lowestIncluded ? value < range.lowest : value <= range.lowest) {
        return false;
    }
    return !range.whole || value == std::floor(value);
}

} // namespace

std::optional<double> numberOption(const QCommandLineParser& parser, const QString& command,
                                   const QString& option, const NumberRange& range) {
    const QString text = parser.value(option);
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok && inRange(value, range)) {
        return value;
    }
    // One-letter options are shown with one dash, longer ones with two.
    const QString dashes = option.size() == 1 ? QStringLiteral("-") : QStringLiteral("--");
    reportError(command,
                QStringLiteral("%1%2 '%3': needs %4").arg(dashes, option, text, rangeText(range)));
    return std::nullopt;
}

} // namespace kestrova::cli
