#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include <optional>

namespace kestrova::cli {

// --silence-threshold-dbfs DB of "level" and "export": a level report whose peak lies below DB
// is silence (default -50).
QCommandLineOption silenceThresholdOption();
// Its value, from -200 to 0; nullopt, reported as bad usage, otherwise.
std::optional<double> silenceThreshold(const QCommandLineParser& parser, const QString& command);

} // namespace kestrova::cli
