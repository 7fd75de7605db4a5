#!/usr/bin/env bash
# Builds everything and runs every test, the ones in a real X window included.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$top/build}
# run.sh may have configured the same folder without the tests.
bash "$top/scripts/build.sh" -DQM_TESTS=ON -DQM_BENCH=ON "$@"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
