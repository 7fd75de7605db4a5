#!/usr/bin/env bash
# Builds the programs and installs them with everything a desktop reads into PREFIX (default
# ~/.local, where the desktop looks without further set-up); extra arguments go to CMake.
#   scripts/install.sh [PREFIX] [CMAKE OPTION]...
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$top/build}
prefix=${1:-$HOME/.local}
[ $# -gt 0 ] && shift
bash "$top/scripts/build.sh" -DQM_TESTS=OFF -DQM_BENCH=OFF -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
cmake --install "$build" --prefix "$prefix" >/dev/null
# The desktop reads its caches, not the files: bring them up to date where the tools are there.
share=$prefix/share
update-mime-database "$share/mime"
if command -v update-desktop-database >/dev/null; then update-desktop-database "$share/applications"; fi
if command -v gtk-update-icon-cache >/dev/null && [ -f "$share/icons/hicolor/index.theme" ]; then
  gtk-update-icon-cache -q -t "$share/icons/hicolor"
fi
echo "Installed into $prefix:"
echo "  bin/quillmesh, bin/quillmesh-render and, beside them, the sample pair and tessmora.ini"
echo "  share/applications, share/mime, share/icons, share/thumbnailers, share/man, share/bash-completion"
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "$prefix/bin is not on PATH: add it to start quillmesh by its name" ;;
esac
