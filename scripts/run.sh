#!/usr/bin/env bash
# Builds the viewer and shows the bundled sample pair full-screen; Esc ends it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$top/build}
bash "$top/scripts/build.sh" -DQM_TESTS=OFF -DQM_BENCH=OFF
exec "$build/bin/quillmesh"
