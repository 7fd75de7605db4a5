#!/usr/bin/env bash
# The installed files, checked by the tools a desktop itself runs on them.
#   installed_files_test.sh BUILD_DIR CASE
# Each case installs the build into a prefix of its own and removes it afterwards.
set -euo pipefail
build=$1
case_name=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
share=$prefix/share
samples=$build/bin/samples
# Nothing of the user's own desktop set-up may answer for the installed files.
export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/.local/share XDG_CONFIG_HOME=$scratch/home/.config
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
# The desktop of a user who installed into the prefix looks there first.
export XDG_DATA_DIRS=$share:/usr/share
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The type each kind of picture file is installed as, by extension; a sample of a kind missing
# here fails, so that every kind the programs read is given a type.
declare -A type_of=(
  [scr]=image/x-zx-screen ['$c']=image/x-zx-hobeta ['$b']=image/x-zx-hobeta [img]=image/x-zx-two-screen
  [mg1]=image/x-zx-mgh [mg2]=image/x-zx-mgh [mg4]=image/x-zx-mgh [mg8]=image/x-zx-mgh
  [3]=image/x-zx-tricolour [rgb]=image/x-zx-tricolour
  [mlt]=image/x-zx-multicolour [mc]=image/x-zx-multicolour [ifl]=image/x-zx-multicolour [mc4]=image/x-zx-multicolour
  [atr]=image/x-zx-attributes [53c]=image/x-zx-attributes [hlr]=image/x-zx-hlr [stl]=image/x-zx-stl
  ['ch$']=image/x-zx-characters [bsc]=image/x-zx-border [bmc4]=image/x-zx-border [bsp]=image/x-zx-bsp
  [hrg]=image/x-zx-hires [trd]=application/x-zx-trd [scl]=application/x-zx-scl [tap]=application/x-zx-tap
  [sna]=application/x-zx-sna [z80]=application/x-zx-z80 [zip]=application/zip
)
# The kinds with a signature, known by their content when the name has no extension.
with_magic=" mg1 mg2 mg4 mg8 hlr ch\$ bsp trd scl tap zip "

file_type() {
  # GNOME's way: xdg-mime asks GIO, which reads the shared MIME database of XDG_DATA_DIRS.
  XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$1"
}

installs_every_file() {
  local expected=(
    bin/quillmesh bin/quillmesh-render bin/tessmora.ini 'bin/texture0.$c' 'bin/texture1.$c'
    share/applications/quillmesh.desktop share/mime/packages/quillmesh.xml share/thumbnailers/quillmesh.thumbnailer
    share/icons/hicolor/scalable/apps/quillmesh.svg
    share/man/man1/quillmesh.1 share/man/man1/quillmesh-render.1 share/man/man5/tessmora.ini.5
    share/bash-completion/completions/quillmesh share/bash-completion/completions/quillmesh-render
  )
  local size
  for size in 16 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/quillmesh.png"); done
  local path
  for path in "${expected[@]}"; do [ -s "$prefix/$path" ] || fail "$path is not installed"; done
  local unexpected
  unexpected=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort | comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
  [ -z "$unexpected" ] || fail "installed beyond the list: $unexpected"
  [ -x "$prefix/bin/quillmesh" ] && [ -x "$prefix/bin/quillmesh-render" ] || fail "the programs are not executable"

  # Each PNG is the size its folder names: the IHDR width and height, big-endian.
  for size in 16 32 48 64 128 256; do
    local png=$share/icons/hicolor/${size}x${size}/apps/quillmesh.png
    local header
    header=$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')
    [ "$header" = "$(printf '%08x%08x' "$size" "$size")" ] || fail "$png is not $size x $size: $header"
  done
  grep -q '<svg ' "$share/icons/hicolor/scalable/apps/quillmesh.svg" || fail "the scalable icon is no SVG"

  # The installed programs run from their new folder, the render tool from the pair beside it.
  "$prefix/bin/quillmesh" --version | grep -q '^quillmesh ' || fail "the installed viewer does not run"
  (cd "$scratch" && "$prefix/bin/quillmesh-render" -o "$scratch/" >/dev/null 2>"$scratch/err") ||
    fail "the installed render tool cannot render the pair beside it: $(cat "$scratch/err")"
  [ -s "$scratch/quillmesh-mix.png" ] || fail "the installed render tool wrote no mix"
}

entry_is_valid() {
  desktop-file-validate "$share/applications/quillmesh.desktop" || fail "desktop-file-validate refuses the entry"
  grep -qx 'Exec=quillmesh %F' "$share/applications/quillmesh.desktop" || fail "the entry does not open files"
  # Every installed type is one the entry opens and the thumbnailer previews, and the
  # thumbnailer's program is installed beside the viewer.
  local types
  types=$(grep -o 'mime-type type="[^"]*"' "$share/mime/packages/quillmesh.xml" | cut -d'"' -f2)
  local type file
  for type in $types; do
    for file in applications/quillmesh.desktop thumbnailers/quillmesh.thumbnailer; do
      grep -q "^MimeType=.*$type;" "$share/$file" || fail "$file does not name $type"
    done
  done
  local program
  program=$(sed -n 's/^TryExec=//p' "$share/thumbnailers/quillmesh.thumbnailer")
  [ -x "$prefix/bin/$program" ] || fail "the thumbnailer's program $program is not installed"
  grep -qx "Exec=$program --thumbnail %s %i %o" "$share/thumbnailers/quillmesh.thumbnailer" ||
    fail "the thumbnailer entry does not call the program as a file manager does (%s %i %o)"
}

types_answer_for_every_sample() {
  update-mime-database "$share/mime"
  update-desktop-database "$share/applications"
  local sample name extension expected answered checked=0
  for sample in "$samples"/*; do
    name=${sample##*/}
    extension=${name##*.}
    extension=${extension,,}
    expected=${type_of[$extension]:-}
    [ -n "$expected" ] || fail "no type is installed for the sample $name"
    answered=$(file_type "$sample")
    [ "$answered" = "$expected" ] || fail "$name is $answered, not $expected"
    if [[ $with_magic == *" $extension "* ]]; then
      cp "$sample" "$scratch/no-extension"
      answered=$(file_type "$scratch/no-extension")
      [ "$answered" = "$expected" ] || fail "$name without its extension is $answered, not $expected"
      checked=$((checked + 1))
    fi
    # The double-click: the installed entry is the application for the type.
    answered=$(xdg-mime query default "$expected")
    [ "$expected" = application/zip ] || [ "$answered" = quillmesh.desktop ] ||
      fail "$expected opens in '$answered', not quillmesh.desktop"
  done
  [ "$checked" -gt 0 ] || fail "no sample was checked without its extension"
  # A file of no kind of ours is not taken for one.
  head -c 1000 /dev/zero >"$scratch/notes.txt"
  [ "$(file_type "$scratch/notes.txt")" != image/x-zx-screen ] || fail "any file is taken for a screen"
}

# The viewer window whose caption names a picture of the file, once it has a rate; "" until then.
viewer_window() {
  { xwininfo -root -tree | grep -F "  $1" | grep -F '"FPS = ' | awk '{print $1}' | head -n 1; } || true
}

double_click_opens_every_sample() {
  update-mime-database "$share/mime"
  update-desktop-database "$share/applications"
  local sample name window pid tries
  for sample in "$samples"/*; do
    name=${sample##*/}
    # As a file manager opens a file: GIO finds the type's application and runs its Exec line,
    # the program found on PATH.
    PATH="$prefix/bin:$PATH" XDG_CURRENT_DESKTOP=GNOME xdg-open "$sample" || fail "xdg-open $name failed"
    window=
    for tries in $(seq 100); do
      window=$(viewer_window "$name")
      [ -n "$window" ] && break
      sleep 0.1
    done
    [ -n "$window" ] || fail "no viewer window showed $name: $(xwininfo -root -tree | grep -F FPS)"
    pid=$(xprop -id "$window" _NET_WM_PID | sed -n 's/.* = //p')
    [ "$(readlink "/proc/$pid/exe")" = "$prefix/bin/quillmesh" ] || fail "$name opened in $(readlink "/proc/$pid/exe")"
    kill "$pid"
    while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
  done
}

man_pages_are_clean() {
  local page
  for page in man1/quillmesh.1 man1/quillmesh-render.1 man5/tessmora.ini.5; do
    mandoc -T lint -W all "$share/man/$page" || fail "mandoc warns about $page"
  done
  local found
  found=$(MANPATH="$share/man" man -w quillmesh)
  [ "$found" = "$share/man/man1/quillmesh.1" ] || fail "man quillmesh finds '$found'"
  found=$(MANPATH="$share/man" man -w 5 tessmora.ini)
  [ "$found" = "$share/man/man5/tessmora.ini.5" ] || fail "man 5 tessmora.ini finds '$found'"
}

# Asks the completion bash has for the words, as bash asks it when Tab is pressed after them.
complete_words() {
  local program=$1
  shift
  (cd "$scratch/pictures" && bash --norc --noprofile -c '
    source "$1"
    shift
    function_name=$(complete -p "$1" | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    "$function_name" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$share/bash-completion/completions/$program" "$program" "$@")
}

completion_completes() {
  mkdir -p "$scratch/pictures/folder"
  touch "$scratch/pictures/"{art.scr,pair.IMG,'pic.$c',notes.txt,disk.trd}
  local answered
  answered=$(complete_words quillmesh --bl)
  [ "$answered" = --blink ] || fail "--bl completes to '$answered'"
  answered=$(complete_words quillmesh --filter '')
  [ "$answered" = $'0\n1\n2' ] || fail "--filter offers '$answered'"
  answered=$(complete_words quillmesh-render --zo)
  [ "$answered" = --zoom ] || fail "quillmesh-render --zo completes to '$answered'"
  answered=$(complete_words quillmesh --st)
  [ "$answered" = --stats ] || fail "--st completes to '$answered'"
  answered=$(complete_words quillmesh-render --st)
  [ -z "$answered" ] || fail "quillmesh-render offers the viewer's --stats"
  answered=$(complete_words quillmesh-render --thumbnail 2)
  [ "$answered" = 256 ] || fail "--thumbnail 2 offers '$answered'"
  answered=$(complete_words quillmesh --mode de)
  [ "$answered" = desktop ] || fail "--mode de offers '$answered'"
  answered=$(complete_words quillmesh '')
  [ "$answered" = $'art.scr\ndisk.trd\nfolder\npair.IMG\npic.$c' ] || fail "FILE offers '$answered'"
}

case $case_name in
  InstallsEveryFile) installs_every_file ;;
  EntryIsValid) entry_is_valid ;;
  TypesAnswerForEverySample) types_answer_for_every_sample ;;
  ManPagesAreClean) man_pages_are_clean ;;
  DoubleClickOpensEverySample) double_click_opens_every_sample ;;
  CompletionCompletes) completion_completes ;;
  *) fail "no case $case_name" ;;
esac
