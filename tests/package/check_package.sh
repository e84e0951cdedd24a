#!/bin/bash
# The Debian package as a player gets it: unpacked into a scratch root (dpkg-deb -x) and run from
# there with a scratch HOME. It must play a seeded match exactly as the build tree does, keep a
# campaign's record in the player's data folder (and show it again), let the league find the
# built-in opponents, render every man page without a warning, install and remove cleanly with
# dpkg in a throw-away root, and pass lintian.
#
# usage: tests/package/check_package.sh build/korvel2_VERSION_ARCH.deb [REFERENCE_BINARY]
# REFERENCE_BINARY is the build tree's game (default build-test/korvel2, else build/korvel2).
set -euo pipefail

deb=$(readlink -f "$1")
top=$(cd "$(dirname "$0")/../.." && pwd)
reference=${2:-}
if [ -z "$reference" ]; then
  for candidate in "$top/build-test/korvel2" "$top/build/korvel2"; do
    [ -x "$candidate" ] && { reference=$candidate; break; }
  done
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
failures=0 passes=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "pass: $*"; passes=$((passes + 1)); }

dpkg-deb -x "$deb" "$root"
game=$root/usr/games/korvel2
share=$root/usr/share/games/korvel2
# The player's environment: a fresh home, no XDG variables, headless, nothing of the caller's.
player_env=(env -i PATH=/usr/bin:/bin HOME="$scratch/home" LANG=C.UTF-8 KORVEL2_VIDEO=none)
mkdir -p "$scratch/home"

# 1. A seeded headless match played from the package gives the build tree's log and result line.
mkdir -p "$scratch/installed" "$scratch/tree"
for side in installed tree; do
  binary=$game
  [ $side = tree ] && binary=$reference
  (cd "$scratch/$side" && "${player_env[@]}" KORVEL2_SEED=7 "$binary" -s+ -f+ -*+ -oresult.txt \
     "$share/examples/chaser.kdl" "$share/examples/striker.kdl" > out.txt 2>&1) || true
done
if [ -z "$reference" ]; then
  fail "no build tree's korvel2 to compare with"
elif [ -s "$scratch/installed/k2replay.txt" ] && cmp -s "$scratch/installed/k2replay.txt" "$scratch/tree/k2replay.txt" \
     && cmp -s "$scratch/installed/result.txt" "$scratch/tree/result.txt"; then
  pass "a seeded match from the package equals the build tree's ($(wc -l < "$scratch/installed/k2replay.txt") log lines)"
else
  fail "a seeded match from the package differs from the build tree's"
  diff "$scratch/installed/result.txt" "$scratch/tree/result.txt" | head -5 || true
fi

# 2. A campaign's record lands in $XDG_DATA_HOME/korvel2/ (here ~/.local/share), never beside the
#    program, and the Record screen shows it. Ten weak records first, so a lost stage makes the list.
data=$scratch/home/.local/share/korvel2
mkdir -p "$data"
{
  printf 'Score file for KORVEL II version 1.14e\r\n\r\nList of The Best Players in Easy Rank.\r\n'
  for i in 0 1 2 3 4 5 6 7 8 9; do printf ' 1 %3d   0.00      Weak%d 95/04/05\r\n' $((-50 - i)) $i; done
} > "$data/KORVEL2.scr"
script=$scratch/campaign.keys
{
  printf 'wait 150\ntap RETURN\nwait 100\ntap UP\nwait 5\ntap RETURN\n'
  for _ in $(seq 1500); do printf 'wait 30\ntap RIGHT\n'; done
  printf 'type Tester\ntap RETURN\nwait 10\n'
} > "$script"
(cd "$scratch/home" && "${player_env[@]}" KORVEL2_KEYS="$script" "$game" -po > /dev/null 2>&1) || true
if grep -q "Tester" "$data/KORVEL2.scr" && [ ! -e "$root/usr/games/KORVEL2.scr" ] \
   && [ -z "$(find "$root" -iname 'korvel2.scr')" ]; then
  pass "the campaign's record is in \$XDG_DATA_HOME/korvel2/KORVEL2.scr"
else
  fail "the campaign's record is not in \$XDG_DATA_HOME/korvel2/KORVEL2.scr"
fi
printf 'wait 150\ntap DOWN\nwait 5\ntap DOWN\nwait 5\ntap RETURN\nwait 100\ndump %s\ntap RETURN\n' "$scratch/records.txt" \
  > "$scratch/records.keys"
(cd "$scratch/home" && "${player_env[@]}" KORVEL2_KEYS="$scratch/records.keys" "$game" > /dev/null 2>&1) || true
if grep -q "T e s t e r" "$scratch/records.txt" 2>/dev/null; then
  pass "the Record screen shows the saved record"
else
  fail "the Record screen does not show the saved record"
fi

# 3. The league finds the built-in opponents of the package by itself.
if out=$(cd "$scratch/home" && "${player_env[@]}" "$root/usr/games/korvel2_league" run --matches 1 --jobs 1 @:easy_1 @:easy_2 2>&1) \
   && grep -q "easy_2" <<< "$out"; then
  pass "korvel2_league run finds the built-in opponents"
else
  fail "korvel2_league run does not find the built-in opponents: $out"
fi

# 4. Every man page renders without a warning.
for page in $(find "$root/usr/share/man" -name '*.gz' | sort); do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 > /dev/null)
  if [ -z "$warnings" ]; then pass "man -l $(basename "$page")"; else fail "man -l $(basename "$page"): $warnings"; fi
done

# 5. dpkg installs it into a throw-away root (its own empty database; the libraries it depends on
#    are the host's, so their absence there is forced past) and removes it again without a trace.
droot=$scratch/dpkg-root
mkdir -p "$droot/var/lib/dpkg/info" "$droot/var/lib/dpkg/updates"
touch "$droot/var/lib/dpkg/status"
dpkg_here=(dpkg --root="$droot" --force-depends --force-script-chrootless --force-not-root)
if "${dpkg_here[@]}" -i "$deb" > "$scratch/dpkg.log" 2>&1 && [ -x "$droot/usr/games/korvel2" ] \
   && "${dpkg_here[@]}" -r korvel2 >> "$scratch/dpkg.log" 2>&1 \
   && [ -z "$(find "$droot" -path "$droot/var/lib/dpkg" -prune -o ! -type d -print)" ]; then
  pass "dpkg -i and dpkg -r in a throw-away root leave nothing behind"
else
  fail "dpkg -i / -r in a throw-away root: $(tail -3 "$scratch/dpkg.log")"
fi

# 6. Every command of each tool's --help, and every option of the league's, has its place in the
#    tool's man page (the page's text without its font escapes).
page_text() { zcat "$root/usr/share/man/$1" | sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g'; }
lab_help=$("$root/usr/games/korvel2_lab" --help 2>&1 || true)
league_help=$("$root/usr/games/korvel2_league" help 2>&1 || true)
missing=""
# Each page is read once: "grep -q" at the end of a pipe may stop its writer early, which
# pipefail would count as a failure.
lab_page=$(page_text man1/korvel2_lab.1.gz)
league_page=$(page_text man1/korvel2_league.1.gz)
for command in $(sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p' <<< "$lab_help"); do
  grep -q "^\.B $command\b" <<< "$lab_page" || missing="$missing korvel2_lab:$command"
done
for command in $(sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p' <<< "$league_help"); do
  grep -q "^\.B $command\b" <<< "$league_page" || missing="$missing korvel2_league:$command"
done
for option in $(grep -o -- '--[a-z][a-z-]*' <<< "$league_help" | sort -u); do
  grep -q -- "$option" <<< "$league_page" || missing="$missing korvel2_league:$option"
done
if [ -z "$missing" ]; then pass "every command and league option is in its man page"; else fail "not in the man pages:$missing"; fi

# 7. The menu entry is valid for desktops.
if out=$(desktop-file-validate "$root/usr/share/applications/korvel2.desktop" 2>&1) && [ -z "$out" ]; then
  pass "desktop-file-validate"
else
  fail "desktop-file-validate: $out"
fi

# 8. lintian: no error and no warning.
if command -v lintian > /dev/null; then
  if verdict=$(lintian --fail-on error,warning "$deb" 2>&1); then
    pass "lintian"
  else
    fail "lintian: $(grep -v 'running with root privileges' <<< "$verdict")"
  fi
else
  fail "lintian is not installed"
fi

echo "package: $passes passed, $failures failed"
exit $((failures > 0))
