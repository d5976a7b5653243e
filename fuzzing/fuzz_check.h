#pragma once

// A failed property check in a fuzz target: print what broke and abort, so libFuzzer keeps the
// input as a crash artifact.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// The sanitizer's defaults for every target: a quarantine of 16 MB rather than 256 MB. Freed
// blocks are still held back long enough to catch a use after free within a run (a run frees a
// few KB), but the allocator no longer cycles through fresh pages, which took most of the time
// of the targets that allocate in every run (feedback, diagnostics, INI).
// Defined here, in the one file of each target that includes this header.
extern "C" __attribute__((used)) const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}
