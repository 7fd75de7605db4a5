#!/usr/bin/env bash
# Configures and builds into build/ (or $QM_BUILD_DIR); extra arguments go to CMake.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$top/build}
bash "$top/scripts/setup-debian.sh"
cmake -S "$top" -B "$build" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
