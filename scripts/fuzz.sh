#!/usr/bin/env bash
# Builds the saved-state fuzzers with clang into build-fuzz/ and runs them on copies of their seed corpora:
# half the time on the processor itself, half through JUCE's real VST 3 client in the plug-in's bundle.
# Usage: bash scripts/fuzz.sh [seconds] [more libFuzzer options]     (60 seconds in all when not given)
# Exits non-zero when a fuzzer finds an input that crashes, trips a sanitizer, hangs or breaks the
# oracle; the input is kept in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
    -DDUSK_BRINDLE_BUILD_TESTS=OFF -DDUSK_BRINDLE_BUILD_FUZZERS=ON >/dev/null
cmake --build build-fuzz --target DuskBrindleStateFuzzer DuskBrindleClientStateFuzzer -j"$(nproc)"

# The fuzzers add what they learn to the corpus they are given; the committed seeds stay as they are.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r fuzz/corpus "$work/corpus"
cp -r fuzz/corpus-client "$work/corpus-client"
mkdir -p build-fuzz/findings

each=$(((seconds + 1) / 2))
options=(-max_total_time="$each" -timeout=5 -max_len=16384 -print_final_stats=1 -artifact_prefix=build-fuzz/findings/)

build-fuzz/fuzz/DuskBrindleStateFuzzer "${options[@]}" "$work/corpus" "$@"
build-fuzz/fuzz/DuskBrindleClientStateFuzzer "${options[@]}" "$work/corpus-client" "$@"
