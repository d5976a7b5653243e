#!/usr/bin/env bash
# ./run builds only what it starts: the program, and the emulator for the demo. ./run is run with
# stand-ins for what it calls (setup-deps, cmake, netbed, the program), which record what they are
# asked; then the build graph shows that building those targets compiles nothing of the tests,
# benchmarks or fuzzers.
# Usage: run_targets_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
if [ ! -f "$build_dir/build.ninja" ]; then
    echo "run_targets_test: $build_dir is no Ninja build; skipping" >&2
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A copy of ./run beside stand-ins that log their arguments.
mkdir -p "$work/tree/tools" "$work/tree/build/src" "$work/bin"
cp "$source_dir/run" "$work/tree/run"
stand_in() { # path, word logged before the arguments
    printf '#!/bin/sh\necho "%s $*" >> "%s/log"\n' "$2" "$work" > "$1"
    chmod +x "$1"
}
stand_in "$work/tree/tools/setup-deps" setup-deps
stand_in "$work/tree/tools/netbed" netbed
stand_in "$work/tree/build/src/kestrova-nms" kestrova-nms
stand_in "$work/bin/cmake" cmake

# Words for ./run; then the build it must ask for and what it must start.
check() {
    local words=$1 build=$2 start=$3
    : > "$work/log"
    # shellcheck disable=SC2086 # the words are meant to split
    PATH="$work/bin:$PATH" "$work/tree/run" $words
    local built started
    built=$(grep '^cmake --build' "$work/log" || true)
    started=$(grep -v -e '^cmake' -e '^setup-deps' "$work/log" || true)
    [ "$built" = "$build" ] || fail "./run $words built \"$built\", not \"$build\""
    [ "$started" = "$start" ] || fail "./run $words started \"$started\", not \"$start\""
}
check "" "cmake --build build --target kestrova-nms" "kestrova-nms "
check "gps" "cmake --build build --target kestrova-nms" "kestrova-nms gps"
check "demo" "cmake --build build --target kestrova-nms kestrova-element" \
    "netbed --emulator build/tools/kestrova-element/kestrova-element --demo -- build/src/kestrova-nms"
check "demo ll" "cmake --build build --target kestrova-nms kestrova-element" \
    "netbed --emulator build/tools/kestrova-element/kestrova-element --demo -- build/src/kestrova-nms ll"

# What building those targets compiles, by the build graph.
for target in kestrova-nms kestrova-element; do
    sources=$(ninja -C "$build_dir" -t commands "$target" | grep -oE ' -c [^ ]+' | sed 's/^ -c //')
    [ -n "$sources" ] || fail "the build graph has no compile step for $target"
    others=$(grep -E "^($source_dir/)?(tests|bench|fuzzing)/" <<< "$sources" || true)
    [ -z "$others" ] || fail "building $target compiles: $others"
done
echo "run_targets_test: ./run builds only what it starts"
