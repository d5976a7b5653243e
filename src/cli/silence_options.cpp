#include "cli/silence_options.h"

#include "cli/cli_common.h"

#include "protocol/core/silence_detector.h"

#include <cmath>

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

std::optional<double> silenceThreshold(const QCommandLineParser& parser, const QString& command) {
    bool ok = false;
    const double value = parser.value(kName).toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < kLowest || value > 0) {
        reportError(command,
                    QStringLiteral("--%1 needs a level from %2 to 0 dBFS").arg(kName).arg(kLowest));
        return std::nullopt;
    }
    return value;
}

} // namespace kestrova::cli
