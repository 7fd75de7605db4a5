#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/ (or
# $QM_SANITIZE_BUILD_DIR) and runs the whole test suite; any sanitizer report fails its test.
# The compiler is g++ unless QM_SANITIZE_COMPILER=clang.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_SANITIZE_BUILD_DIR:-$top/build-sanitize}
bash "$top/scripts/setup-debian.sh"

case "${QM_SANITIZE_COMPILER:-gcc}" in
  clang) export CC=clang CXX=clang++ ;;
  gcc) export CC=gcc CXX=g++ ;;
  *) echo "QM_SANITIZE_COMPILER must be gcc or clang" >&2; exit 2 ;;
esac
cmake -S "$top" -B "$build" -DQM_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

# Leaks inside the system's X, SDL and D-Bus libraries are theirs, kept for the process's life;
# ours are still reported.
suppressions=$build/lsan.supp
cat >"$suppressions" <<'LIST'
leak:libX11.so
leak:libxcb.so
leak:libXext.so
leak:libXi.so
leak:libXrandr.so
leak:libXcursor.so
leak:libXxf86vm.so
leak:libSDL2
leak:libdbus-1.so
leak:libfontconfig.so
leak:libGLX
leak:libGL.so
leak:libEGL
LIST
export ASAN_OPTIONS=${ASAN_OPTIONS:-strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$suppressions:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Tests on a private X server draw through Mesa's OpenGL driver, which leaks from its own threads
# and is unloaded before the leak report, so its leaks cannot be told apart by name: those tests
# run without the leak check, every other one with it.
listing=$(ctest --test-dir "$build" -N -V 2>/dev/null)
x_tests=$(sed -n 's/^\([0-9][0-9]*\): Test command: .*with-xvfb.*/\1/p' <<<"$listing" | paste -sd, -)
other_tests=$(sed -n 's/^\([0-9][0-9]*\): Test command: .*/\1/p' <<<"$listing" | grep -vxF -f <(tr , '\n' <<<"${x_tests:-none}") | paste -sd, - || true)

status=0
if [ -n "$other_tests" ]; then
  ASAN_OPTIONS=detect_leaks=1:$ASAN_OPTIONS ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -I "0,0,0,$other_tests" || status=1
fi
if [ -n "$x_tests" ]; then
  # One at a time: each brings its own X server and window manager, and the slower instrumented
  # programs keep to the window manager's pace only without a crowd beside them.
  ASAN_OPTIONS=detect_leaks=0:$ASAN_OPTIONS ctest --test-dir "$build" --output-on-failure -I "0,0,0,$x_tests" || status=1
fi
exit $status
