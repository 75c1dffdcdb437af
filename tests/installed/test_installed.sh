#!/usr/bin/env bash
# The program as a user gets it: installed into a temporary root and started offscreen from its
# menu entry's command, with a home folder of its own. Checks the installed files (menu entry,
# software-centre description, icon files, manual page, copyright and changelog), where the
# data file is made, that a named folder wins, that a second start on the same folder ends by
# itself as one instance, and the command line's answers without a display.
#   test_installed.sh <build folder> <built executable>
set -euo pipefail
build=$1
built=$2
app=com.brenwick.duepost
tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for log in "$tmp"/*.log; do [ -s "$log" ] && { echo "--- $log"; cat "$log"; } >&2; done
  exit 1
}

root=$tmp/root
cmake --install "$build" --prefix "$root/usr" >"$tmp/install.out" || fail "cmake --install"
share=$root/usr/share
desktop=$share/applications/$app.desktop
[ -x "$root/usr/bin/duepost" ] || fail "no executable in $root/usr/bin"
[ -f "$desktop" ] || fail "no menu entry $desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$share/metainfo/$app.metainfo.xml" >"$tmp/appstream.log" ||
  fail "appstreamcli validate"
[ "$(sed -n 's/^Icon=//p' "$desktop")" = "$app" ] || fail "the menu entry names another icon"
grep -qx 'Categories=Office;Finance;' "$desktop" || fail "categories"

# Each icon file is a PNG image of its folder's size.
for size in 16 22 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/$app.png
  [ -f "$png" ] || fail "no icon $png"
  [ "$(od -An -tx1 -N8 "$png" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is no PNG"
  read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$png")
  width=$(((w0 << 24) | (w1 << 16) | (w2 << 8) | w3))
  height=$(((h0 << 24) | (h1 << 16) | (h2 << 8) | h3))
  [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "$png is ${width}x${height}"
done

# The manual page, the licence and the changelog where Debian looks for them. The manual page
# names every option that --help lists, and the changelog's newest entry is this version.
man=$share/man/man1/duepost.1.gz
gzip -t "$man" || fail "no compressed manual page at $man"
man_text=$(zcat "$man" | sed 's/\\-/-/g')
for option in $("$root/usr/bin/duepost" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  # Read whole before grep stops early: a quitting grep would fail the pipe under pipefail.
  grep -q -- "$option" <<<"$man_text" || fail "the manual page does not name $option"
done
doc=$share/doc/duepost
head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
grep -qx 'License: GPL-3.0-or-later' "$doc/copyright" || fail "the copyright file names no licence"
version=$("$root/usr/bin/duepost" --version | sed 's/^Duepost //')
zcat "$doc/changelog.gz" | sed -n 1p | grep -q "^duepost ($version) " ||
  fail "the changelog's newest entry is not $version: $(zcat "$doc/changelog.gz" | sed -n 1p)"
! grep -rq '@[A-Z_]*@' "$doc/copyright" "$share/metainfo/$app.metainfo.xml" ||
  fail "a setting was left unfilled in the installed files"

# The menu entry's command, without field codes, found on the installed PATH.
read -ra menu_command < <(sed -n 's/^Exec=//p' "$desktop" | sed 's/ %[A-Za-z]//g')
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/data XDG_CONFIG_HOME=$tmp/home/config
export XDG_RUNTIME_DIR=$tmp/run QT_QPA_PLATFORM=offscreen PATH=$root/usr/bin:$PATH
unset DUEPOST_DATA_FOLDER
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
user_folder=$XDG_DATA_HOME/Duepost

started=""  # the process id of the last start
start() {
  local name=$1
  shift
  "$@" >"$tmp/$name.log" 2>&1 &
  started=$!
  pids+=("$started")
}
# Each data folder's lock lies beside its data file.
locks() { find "$tmp" -path "$root" -prune -o -name Duepost.lock -print | wc -l; }
# Waits until the started program has made its file and holds its lock (the lock count).
wait_running() {
  local pid=$1 file=$2 lock_count=$3
  for _ in $(seq 150); do
    [ -f "$file" ] && [ "$(locks)" -ge "$lock_count" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended before it made $file"
    sleep 0.1
  done
  fail "no $file after 15 s"
}
# Waits until a started program ends by itself; fails unless it ends with exit code 0.
wait_ended() {
  local pid=$1 what=$2
  for _ in $(seq 150); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" || fail "$what ended with exit code $?"
      return 0
    fi
    sleep 0.1
  done
  fail "$what did not end by itself"
}
alive() { kill -0 "$1" 2>/dev/null || fail "$2 is no longer running"; }

# Installed: the data goes to the user's folder, never beside the program, though root may
# write there.
start first "${menu_command[@]}"
first=$started
wait_running "$first" "$user_folder/MainData.MDB" 1
[ ! -e "$root/usr/bin/MainData.MDB" ] || fail "the data file was made beside the installed program"

# A second start on the same folder leaves the first alone and ends.
start second "${menu_command[@]}"
wait_ended "$started" "the second start on the user's folder"
alive "$first" "the first start"
[ "$(locks)" = 1 ] || fail "the second start left a lock of its own"

# The command line wins over the environment, and a folder of its own has a lock of its own.
start named env DUEPOST_DATA_FOLDER="$tmp/from-environment" duepost --data-folder "$tmp/named"
named=$started
wait_running "$named" "$tmp/named/MainData.MDB" 2
[ ! -e "$tmp/from-environment" ] || fail "the environment's folder was made though the command line named one"

# The environment wins over the user's folder.
start environment env DUEPOST_DATA_FOLDER="$tmp/from-environment" duepost
wait_running "$started" "$tmp/from-environment/MainData.MDB" 3

# The same folder by another name is the same folder.
start named-again env DUEPOST_DATA_FOLDER="$tmp/named/." duepost
wait_ended "$started" "the second start on the named folder"
alive "$named" "the start on the named folder"

# A portable copy keeps its data beside itself.
mkdir "$tmp/portable"
cp "$built" "$tmp/portable/duepost"
start portable "$tmp/portable/duepost"
wait_running "$started" "$tmp/portable/MainData.MDB" 4

# The command line answers without a display.
nodisplay=(env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY duepost)
"${nodisplay[@]}" --version >"$tmp/version.out" || fail "--version ended with exit code $?"
grep -Eqx 'Duepost [0-9]+\.[0-9]+\.[0-9]+\.[0-9]+' "$tmp/version.out" || fail "--version said: $(cat "$tmp/version.out")"
"${nodisplay[@]}" --help >"$tmp/help.out" || fail "--help ended with exit code $?"
grep -q -- '--data-folder <folder>' "$tmp/help.out" || fail "--help does not name --data-folder"
code=0
"${nodisplay[@]}" --no-such-option >"$tmp/bad.out" 2>"$tmp/bad.err" || code=$?
[ "$code" = 2 ] || fail "an unknown option ended with exit code $code"
grep -q "Unknown option 'no-such-option'" "$tmp/bad.err" || fail "an unknown option said: $(cat "$tmp/bad.err")"
[ ! -s "$tmp/bad.out" ] || fail "an unknown option wrote to standard output"
echo "installed program: all checks passed"
