/*
 * Declares the silence threshold option and reads it back, both through one shared name, so the
 * two cannot drift apart.
 */
#include "cli/silence_options.h"

#include "cli/number_option.h"

#include "protocol/core/silence_detector.h"

namespace kestrova::cli {

namespace {
const QString kName = QStringLiteral("silence-threshold-dbfs");
constexpr double kLowest = -200.0;
} // namespace

QCommandLineOption silenceThresholdOption() {
    return QCommandLineOption(
        kName,
        QStringLiteral("a level report whose peak lies below DB dBFS is silence (default %1)")
            .arg(SilenceRule::kDefaultThresholdDbfs),
        QStringLiteral("DB"), QString::number(SilenceRule::kDefaultThresholdDbfs));
}

// The parser must have been given silenceThresholdOption() before it parsed, since the value is
// looked up by name.
std::optional<double> silenceThreshold(const QCommandLineParser& parser, const QString& command) {
    return numberOption(parser, command, kName, {kLowest, true, 0});
}

} // namespace kestrova::cli
