#pragma once

#include "element_settings.h"

#include <QString>
#include <QStringList>

namespace kestrova::element {

// What only the command line sets: where the element lives and how it reports.
struct StartOptions {
    QString address;       // own IPv4 address to bind and report; empty: first non-loopback
    QString interfaceName; // interface whose address follows configuration commands
    quint16 controlPort = 2990;
    QString readyFile;
    bool verbose = false;
};

struct Options {
    ElementSettings settings;
    StartOptions start;
    bool ipGiven = false;
    bool gwGiven = false;
    bool help = false;
};

// Parses the command line (without the program name). Returns an error text, empty on success.
QString parseCommandLine(const QStringList& arguments, Options& options);
// One "key=value" setting from the test control channel; start-only keys are refused.
QString applySetting(Options& options, const QString& key, const QString& value);
// Every runtime setting as "key=value" lines, in the syntax applySetting accepts.
QString settingsText(const Options& options);
QString helpText();

} // namespace kestrova::element
