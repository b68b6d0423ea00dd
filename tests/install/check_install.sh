#!/usr/bin/env bash
# The game as a player gets it: installed into a temporary prefix (`install`), or packaged and
# unpacked with dpkg-deb (`package`), then run from another folder with the checkout's content/
# out of reach, and expected to come up on the main menu of a fresh install.
#
# Usage: check_install.sh install|package SOURCE_DIR BUILD_DIR VERSION APP_ID
# Exit status 0: passed; 77: the checkout's content could not be hidden (everything else passed);
# anything else: failed, with the reason on stderr.
set -uo pipefail

mode=$1 src=$2 build=$3 version=$4 app_id=$5
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kerbloom-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
need() {
  command -v "$1" >/dev/null 2>&1 || { echo "FAIL: $1 is missing (scripts/setup installs it)" >&2; exit 1; }
}

# Runs a command with the checkout's content/ replaced by an empty folder, in a private mount
# namespace: root may make one; anyone else, where user namespaces are allowed. Sets `hidden`.
hide=()
if unshare --mount true 2>/dev/null; then
  hide=(unshare --mount)
elif unshare --mount --map-root-user true 2>/dev/null; then
  hide=(unshare --mount --map-root-user)
fi
hidden=0
run_hidden() {
  if ((${#hide[@]})); then
    "${hide[@]}" bash -c 'mount -t tmpfs kerbloom-hidden "$1" && [ -z "$(ls -A "$1")" ] || exit 99
                          shift; exec "$@"' hide "$src/content" "$@"
  else
    "$@"
  fi
}
if ((${#hide[@]})) && run_hidden true; then
  hidden=1
else
  hide=()
fi

# Plays 400 headless frames of a fresh install with the executable $1, from a folder of its own,
# and checks the main menu came up with the first start's preferences and nothing else.
check_game() {
  local exe=$1 label=$2 data="$scratch/data-$2" cwd="$scratch/cwd-$2"
  mkdir -p "$cwd"
  local log status
  log=$(cd "$cwd" && run_hidden "$exe" --headless --frames 400 --data-dir "$data" 2>&1)
  status=$?
  [[ $status -eq 0 ]] || { fail "$label: the game exited with $status: $(tail -n 3 <<<"$log")"; return; }
  grep -q '^error: ' <<<"$log" && fail "$label: the game logged errors: $(grep '^error: ' <<<"$log" | head -n 3)"
  # Only the main menu's start hides the bottom-right rectangle ad.
  grep -q '^ShowHideRectangleBottomRight' <<<"$log" || fail "$label: the main menu never came up"
  local prefs
  prefs=$(cd "$cwd" && run_hidden "$exe" prefs list --data-dir "$data")
  [[ "$prefs" == $'Music=2\nRespawn=4\nSound=2\nlevel=1' ]] || fail "$label: prefs list gave '$prefs'"
}

# A copy of the game with no content anywhere it looks: one error line naming each place.
check_missing_content() {
  local root=$1 bindir=$2 label=$3 copy="$scratch/no-content-$3"
  mkdir -p "$copy/$bindir"
  cp "$root/$bindir/kerbloom" "$copy/$bindir/"
  local out status
  out=$(cd "$scratch" && run_hidden "$copy/$bindir/kerbloom" --headless --frames 1 --data-dir "$scratch/data-x" 2>&1)
  status=$?
  [[ $status -eq 2 ]] || fail "$label without content: exit status $status, not 2"
  [[ $(wc -l <<<"$out") -eq 1 ]] || fail "$label without content: more than one line: $out"
  for place in "$copy/share/kerbloom/content" "$copy/$bindir/content"; do
    [[ "$out" == *"$place"* ]] || fail "$label without content: '$out' does not name $place"
  done
}

# WIDTHxHEIGHT of a PNG, from its header.
icon_size() {
  python3 -c 'import struct, sys
d = open(sys.argv[1], "rb").read(24)
print("%dx%d" % struct.unpack(">II", d[16:24]) if d[:8] == b"\x89PNG\r\n\x1a\n" else "not a PNG")' "$1"
}

# The files every installed tree has, under its prefix; the executable in $2 (bin or games).
check_tree() {
  local root=$1 bindir=$2 label=$3
  [[ -x "$root/$bindir/kerbloom" ]] || fail "$label: no $bindir/kerbloom"
  # The content as it is in the checkout; the level format's notes stay behind.
  diff -rq -x README.md "$src/content" "$root/share/kerbloom/content" >"$scratch/content.diff" 2>&1 ||
    fail "$label: share/kerbloom/content differs from the checkout's: $(head -n 5 "$scratch/content.diff")"
  for size in 48 128 256; do
    local icon="$root/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    [[ -f "$icon" ]] || { fail "$label: no $size px icon"; continue; }
    [[ $(icon_size "$icon") == "${size}x${size}" ]] || fail "$label: the $size px icon is $(icon_size "$icon")"
  done
  local desktop="$root/share/applications/$app_id.desktop" metainfo="$root/share/metainfo/$app_id.metainfo.xml"
  desktop-file-validate "$desktop" || fail "$label: desktop-file-validate rejects $desktop"
  grep -qx "Icon=$app_id" "$desktop" || fail "$label: the desktop entry does not name the icon $app_id"
  appstreamcli validate --no-net --explain "$metainfo" >"$scratch/appstream.txt" 2>&1 ||
    fail "$label: appstreamcli rejects $metainfo: $(cat "$scratch/appstream.txt")"
  grep -q "<screenshot" "$metainfo" || fail "$label: the metainfo has no screenshot"
  [[ -f "$root/share/doc/kerbloom/copyright" ]] || fail "$label: no copyright file"
}

# The man page says what --help says: every option and tool of the help text is in it.
check_man_page() {
  local page=$1 exe=$2 label=$3 text
  MANWIDTH=80 man -l "$page" >"$scratch/man.txt" 2>&1 || { fail "$label: man cannot read $page: $(cat "$scratch/man.txt")"; return; }
  # The words are looked for in the page's source, where no line break or hyphenation splits them.
  text=$(gzip -cdf "$page" | sed -e 's/\\-/-/g' -e 's/\\f[BIR]//g')
  local help
  help=$("$exe" --help) || fail "$label: $exe --help failed"
  for word in $(grep -oE -- '--[a-z][a-z-]*|kerbloom [a-z]+' <<<"$help" | tr ' ' '_' | sort -u); do
    word=${word//_/ }
    grep -qF -- "$word" <<<"$text" || fail "$label: the man page lacks '$word' of --help"
  done
  for word in XDG_DATA_HOME .local/share/kerbloom --log; do
    grep -qF -- "$word" <<<"$text" || fail "$label: the man page does not tell of $word"
  done
  local warnings
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || fail "$label: groff warns about the man page: $warnings"
}

case $mode in
install)
  need desktop-file-validate; need appstreamcli; need man
  stage="$scratch/stage"
  DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log" >&2; exit 1; }
  # Nothing outside the prefix.
  outside=$(cd "$stage" && find . -mindepth 1 -maxdepth 1 ! -name usr)
  [[ -z "$outside" ]] || fail "installed outside the prefix: $outside"
  check_tree "$stage/usr" bin installed
  check_man_page "$stage/usr/share/man/man6/kerbloom.6" "$stage/usr/bin/kerbloom" installed
  # A prefix works wherever it is put: the copy, not the staged tree, is played.
  copy="$scratch/elsewhere/games-of-mine"
  mkdir -p "$(dirname "$copy")" && cp -a "$stage/usr" "$copy"
  check_game "$copy/bin/kerbloom" installed
  check_missing_content "$copy" bin installed
  ;;
package)
  need dpkg-deb; need lintian; need desktop-file-validate; need appstreamcli; need man
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; exit 1; }
  deb="$scratch/pkg/kerbloom_${version}_$(dpkg --print-architecture).deb"
  [[ -f "$deb" ]] || { echo "FAIL: no $deb; cpack made: $(ls "$scratch/pkg")" >&2; exit 1; }
  [[ $(dpkg-deb -f "$deb" Section) == games ]] || fail "the package's section is not games"
  depends=$(dpkg-deb -f "$deb" Depends)
  # The libraries come from the binary; the fonts are the distribution's.
  for dep in libsdl2-2.0-0 libbullet libc6 fonts-dejavu-core; do
    [[ "$depends" == *"$dep"* ]] || fail "the package does not depend on $dep: $depends"
  done
  [[ $(dpkg-deb -f "$deb" Description | wc -l) -gt 2 ]] || fail "the package has no long description"
  lintian --fail-on error "$deb" >"$scratch/lintian.txt" 2>&1 ||
    fail "lintian reports errors: $(cat "$scratch/lintian.txt")"
  grep -v '^running with root' "$scratch/lintian.txt" >&2
  root="$scratch/unpacked"
  dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x $deb" >&2; exit 1; }
  check_tree "$root/usr" games packaged
  check_man_page "$root/usr/share/man/man6/kerbloom.6.gz" "$root/usr/games/kerbloom" packaged
  check_game "$root/usr/games/kerbloom" packaged
  check_missing_content "$root/usr" games packaged
  ;;
*)
  echo "usage: check_install.sh install|package SOURCE_DIR BUILD_DIR VERSION APP_ID" >&2
  exit 2
  ;;
esac

if ((failures)); then
  echo "$mode: $failures failures" >&2
  exit 1
fi
if ((!hidden)); then
  echo "SKIPPED: no private mount namespace here (unshare --mount needs root or user namespaces), so the" \
    "checkout's content/ could not be hidden; everything else passed" >&2
  exit 77
fi
echo "$mode: passed, with $src/content hidden"
