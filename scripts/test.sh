#!/usr/bin/env bash
# Builds everything and runs every test. The editor tests need a display: without one, Xvfb stands in.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh

run=()
if [ -z "${DISPLAY:-}" ]; then
    run=(xvfb-run -a -s "-screen 0 1920x1080x24")
fi

# A minute of fuzzing the saved state, in a clang build of its own (build-fuzz/).
bash scripts/fuzz.sh 60

# Restoring and saving while audio runs, under ThreadSanitizer, in a clang build of its own (build-tsan/)
# that compiles only that test; a reported race fails the run.
bash scripts/tsan.sh

# Last, so that its summary closes the run.
"${run[@]}" ctest --test-dir build --output-on-failure -j"$(nproc)"
