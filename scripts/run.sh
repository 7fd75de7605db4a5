#!/usr/bin/env bash
# Builds the viewer and shows the bundled sample pair full-screen; Esc ends it.
# Without a display it renders the pair to PNG files instead and says where they are.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$top/build}
bash "$top/scripts/build.sh" -DQM_TESTS=OFF -DQM_BENCH=OFF
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display; rendering the sample pair to PNG files instead"
  exec "$build/bin/quillmesh-render" --output "$build/sample-pair"
fi
exec "$build/bin/quillmesh"
