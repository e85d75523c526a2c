#!/usr/bin/env bash
# Configures and builds the plug-in, the stand-in host, the tests and the benchmarks into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
