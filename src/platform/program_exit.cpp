#include "platform/program_exit.h"

#include <cstdio>
#include <unistd.h>

namespace kestrova {

void SystemProgramExit::terminate(int exitCode) {
    // Every database write is complete in itself, so nothing is lost by leaving at once.
    std::fflush(nullptr);
    ::_exit(exitCode);
}

} // namespace kestrova
