#pragma once

#include <QStringList>

namespace kestrova::cli {

// Each subcommand takes its arguments (after its name) and returns the exit status.
int runList(const QStringList& arguments);
int runStats(const QStringList& arguments);
int runSet(const QStringList& arguments);
int runLevel(const QStringList& arguments);
int runPing(const QStringList& arguments);
int runDiscover(const QStringList& arguments);
int runExport(const QStringList& arguments);
int runHealth(const QStringList& arguments);
int runHistory(const QStringList& arguments);
int runDiff(const QStringList& arguments);
int runRestore(const QStringList& arguments);

} // namespace kestrova::cli
