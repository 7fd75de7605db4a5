#!/usr/bin/env bash
# missed_refreshes.sh [--runs N] [--scale N] [--log FOLDER] WIDTHxHEIGHT@HZ
#
# The refreshes the viewer misses on the changes a user makes, as its own --stats counts them.
# Each run starts the built viewer full-screen in the mode given on a private Xvfb screen of that
# size with openbox, on a folder of the sample generator's two-screen pictures, and once start-up
# is over sends through XTest: 10 x PageDown, 10 x PageUp, Tab x 2, F x 2 and L x 2, one key every
# half second, then Esc. The keys are sent in pairs right after a --stats line, so that each of
# its once-a-second lines counts one phase alone. Start-up is the first line (the first second
# after the first picture), and the lines after it until the display counter has been judged
# against the mode (over its first 60 frames; QM_DEBUG_PRESENTER names the verdict), so that none
# of its frames is counted with the first keys'. No screenshot is taken; the caption is read to
# check that the keys arrived. The table gives each phase's missed refreshes per run and their median, and the machine's 1-minute
# load average at the start and end of each run, since another busy program shows here as misses.
#
# Xvfb's Present counter runs at 60 Hz whatever the mode says, so at another rate the viewer paces
# by its timer after judging the counter over its first second, and counts by the same timer.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${QM_BUILD_DIR:-$top/build}

usage() {
  echo "usage: $0 [--runs N] [--scale N] [--log FOLDER] WIDTHxHEIGHT@HZ" >&2
  exit 2
}

runs=3
scale=1
log=
inside=
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=${2:-}; shift 2 ;;
    --scale) scale=${2:-}; shift 2 ;;
    --log) log=${2:-}; shift 2 ;;
    --inside) inside=${2:-}; shift 2 ;;  # one run, on the X screen with-xvfb made: its result file
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || usage
mode=$1
[[ $mode =~ ^([0-9]+)x([0-9]+)@([0-9]+)$ ]] || usage
size=${BASH_REMATCH[1]}x${BASH_REMATCH[2]}
[[ $runs =~ ^[1-9][0-9]*$ && $scale =~ ^[1-9][0-9]*$ ]] || usage

viewer=$build/bin/quillmesh
samplegen=$build/tools/samplegen/quillmesh-samplegen
keys=$build/bench/viewer/qm_viewer_keys
for program in "$viewer" "$samplegen" "$keys"; do
  [ -x "$program" ] || { echo "$program is not built: build with -DQM_BENCH=ON first (scripts/test.sh)" >&2; exit 1; }
done

# The phases after start-up, each as the key its lines get and how many lines of two keys.
phases=(PageDown:Next:5 PageUp:Prior:5 Tab:Tab:1 F:f:1 L:l:1)
pictures=(pair.img 'pair.$c' colour.mg1 colour.mg2 colour.mg4 colour.mg8 snapshot128.sna pair.hlr)

load() { cut -d' ' -f1 /proc/loadavg; }

# ---- one run, inside its own X screen: the viewer's stderr by phase into the result file ----
if [ -n "$inside" ]; then
  work=$(dirname "$inside")
  fifo=$work/stderr
  mkfifo "$fifo"
  echo "load $(load)" >"$inside"
  QM_DEBUG_PRESENTER=1 "$work/viewer/quillmesh" --stats --mode "$mode" --scale "$scale" "$work/pictures"/* 2>"$fifo" &
  pid=$!
  exec 3<"$fifo"
  fail() {
    echo "run failed: $*" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
  }
  phase=start-up
  judging=0  # 1 from the line that says the display counter is to be judged to the verdict's
  # Reads the viewer's lines up to its next --stats line, each written down with the phase.
  next_line() {
    local line
    while IFS= read -r -t 30 -u 3 line; do
      printf '%s\t%s\n' "$phase" "$line" >>"$inside"
      if [[ $line == "display presenter: "* ]]; then
        if [[ $line == *"to be measured against the mode's rate" ]]; then judging=1; else judging=0; fi
      fi
      [[ $line == *" frames/s, "* ]] && return 0
    done
    fail "no --stats line within 30 s in phase $phase"
  }
  # The caption's place in the list, e.g. 3/8, waiting a little for the key to be handled.
  expect_place() {
    local caption=
    for _ in $(seq 20); do
      caption=$("$keys" "$pid" --caption) || fail "no caption"
      [[ $caption == *" $1" ]] && return 0
      sleep 0.1
    done
    fail "after $phase the caption is '$caption', not at picture $1: keys went astray"
  }
  next_line
  while [ $judging -eq 1 ]; do next_line; done
  count=${#pictures[@]}
  place=1
  for entry in "${phases[@]}"; do
    IFS=: read -r phase key lines <<<"$entry"
    for _ in $(seq "$lines"); do
      "$keys" "$pid" "$key" || fail "cannot send $key"
      sleep 0.5
      "$keys" "$pid" "$key" || fail "cannot send $key"
      next_line
    done
    case $phase in
      PageDown) place=$(( (place - 1 + 2 * lines) % count + 1 )); expect_place "$place/$count" ;;
      PageUp) place=$(( ((place - 1 - 2 * lines) % count + count) % count + 1 )); expect_place "$place/$count" ;;
    esac
  done
  phase=end
  "$keys" "$pid" Escape || fail "cannot send Escape"
  while IFS= read -r -t 30 -u 3 line; do printf '%s\t%s\n' "$phase" "$line" >>"$inside"; done
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "the viewer did not end after Esc"
  wait "$pid" || fail "the viewer ended with status $?"
  echo "load $(load)" >>"$inside"
  exit 0
fi

# ---- the runs, each on an X screen of its own, and their table ----
results=()
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$samplegen" "$scratch/samples" >/dev/null
for run in $(seq "$runs"); do
  work=$scratch/run$run
  mkdir -p "$work/viewer" "$work/pictures"
  # The viewer reads its settings beside itself: the designed defaults, whatever the build folder holds.
  cp "$viewer" "$scratch/samples/tessmora.ini" "$scratch/samples/texture0.\$c" "$scratch/samples/texture1.\$c" "$work/viewer/"
  for picture in "${pictures[@]}"; do cp "$scratch/samples/samples/$picture" "$work/pictures/"; done
  if ! "$top/tests/support/with-xvfb" --wm --size "$size" "$0" --inside "$work/result" --scale "$scale" "$mode"; then
    echo "run $run failed; its lines so far:" >&2
    cat "$work/result" >&2 || true
    exit 1
  fi
  results+=("$work/result")
  [ -n "$log" ] && { mkdir -p "$log"; cp "$work/result" "$log/$(echo "$mode" | tr '@' '-')-scale$scale-run$run.txt"; }
done

# Each run's result: its phases' --stats lines summed (missed, doubled, longest, what counted
# them), the totals Esc printed, and the gaps of mode changes.
awk -v runs="$runs" -v mode="$mode" -v scale="$scale" -F'\t' '
  function median(list,    n, values, i, j, t) {
    n = split(list, values, " ")
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (values[j] + 0 < values[i] + 0) { t = values[i]; values[i] = values[j]; values[j] = t }
    return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
  }
  FNR == 1 { ++run }
  /^load / { split($0, f, " "); loads[run] = loads[run] (loads[run] == "" ? "" : " -> ") f[2]; next }
  {
    phase = $1; line = $2
    if (!(phase in seen)) { seen[phase] = 1; order[++phases] = phase }
    if (match(line, /, [0-9]+ missed, [0-9]+ doubled, longest [0-9.]+ ms/)) {
      split(substr(line, RSTART + 2, RLENGTH - 2), f, " ")
      if (line ~ / frames in /) { total[run] = f[1]; next }
      missed[phase, run] += f[1]; doubled[phase, run] += f[3]; ++lines[phase, run]
      if (f[6] + 0 > longest[phase, run] + 0) longest[phase, run] = f[6]
      if (index(line, "display counter")) counter[phase] = 1
      if (index(line, "timer")) timer[phase] = 1
      summed[run] += f[1]
    } else if (line ~ /no new picture for /) {
      ++gaps[phase, run]
    }
  }
  END {
    printf "missed refreshes by --stats, %s, texturemode %s, %d runs (Xvfb + openbox)\n\n", mode, scale, runs
    printf "| phase | --stats lines per run | missed per run | median missed | median doubled | longest ms (max) | mode-change gaps | counted by |\n"
    printf "|---|---|---|---|---|---|---|---|\n"
    for (p = 1; p <= phases; ++p) {
      phase = order[p]; if (phase == "end") continue
      m = ""; d = ""; n = ""; l = 0; g = 0
      for (r = 1; r <= runs; ++r) {
        m = m (r > 1 ? " " : "") (missed[phase, r] + 0); d = d " " (doubled[phase, r] + 0); n = n (r > 1 ? " " : "") (lines[phase, r] + 0)
        if (longest[phase, r] + 0 > l) l = longest[phase, r] + 0
        g += gaps[phase, r]
      }
      by = counter[phase] && timer[phase] ? "display counter and timer" : counter[phase] ? "display counter" : "timer"
      printf "| %s | %s | %s | %s | %s | %.1f | %d | %s |\n", phase, n, m, median(m), median(d), l, g, by
    }
    t = ""; s = ""; for (r = 1; r <= runs; ++r) { t = t (r > 1 ? " " : "") (total[r] + 0); s = s (r > 1 ? " " : "") (summed[r] + 0) }
    printf "| whole run (totals at Esc) | | %s | %s | | | | |\n\n", t, median(t)
    printf "phases summed per run: %s (the rest of a run total falls between the last line and Esc)\n", s
    for (r = 1; r <= runs; ++r) printf "run %d: load average (1 min) %s\n", r, loads[r]
  }
' "${results[@]}"
