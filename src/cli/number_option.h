#pragma once

#include <QCommandLineParser>
#include <QString>

#include <optional>

namespace kestrova::cli {

// The values a number option takes: a finite number between the bounds (the lowest one itself
// only when included), a whole one where asked.
struct NumberRange {
    double lowest = 0;
    bool lowestIncluded = true;
    double highest = 0;
    bool whole = false;
};

// The one parser of every number option: its value when it lies in the range; nullopt, reported
// as bad usage naming the option and the range, for anything else (NaN, infinities, words, out
// of range), before the subcommand sends or writes anything.
std::optional<double> numberOption(const QCommandLineParser& parser, const QString& command,
                                   const QString& option, const NumberRange& range);

// A seconds option above 0 and at most `highest`.
inline NumberRange positiveSeconds(double highest) {
    return {0, false, highest, false};
}

} // namespace kestrova::cli
