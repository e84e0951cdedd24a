#!/bin/sh
# CPU time of the game idle at the title menu in a window, per 10 seconds, for two builds side
# by side: a virtual X server (Xvfb, 1366 x 768) with a window manager (openbox), each program
# started in turn, left 8 s to reach the menu, then measured over 10 s from /proc (user and
# system time), ROUNDS times each, alternating.
#
# usage: tools/bench/idle_menu_cpu.sh BEFORE/korvel2 AFTER/korvel2 [ROUNDS]
set -e
before=$1
after=$2
rounds=${3:-3}
[ -x "$before" ] && [ -x "$after" ] || { echo "usage: $0 BEFORE/korvel2 AFTER/korvel2 [ROUNDS]" >&2; exit 2; }
for tool in Xvfb openbox; do
  command -v $tool >/dev/null || { echo "$tool is not installed (Debian packages xvfb, openbox)" >&2; exit 2; }
done

# Xvfb chooses a display no other server holds and writes its number once it takes connections.
number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 3>"$number_file" &
server=$!
trap 'kill $server 2>/dev/null; rm -f "$number_file"' EXIT
for i in $(seq 200); do [ -s "$number_file" ] && break; sleep 0.1; done
[ -s "$number_file" ] || { echo "Xvfb did not come up within 20 s" >&2; exit 2; }
display=":$(head -n 1 "$number_file")"
DISPLAY=$display openbox --sm-disable >/dev/null 2>&1 &
manager=$!
trap 'kill $manager $server 2>/dev/null; rm -f "$number_file"' EXIT
sleep 1

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# CPU per 10 s at the idle menu, in percent of one core.
measure() {
  DISPLAY=$display KORVEL2_VIDEO=sdl SDL_AUDIODRIVER=dummy "$1" >/dev/null 2>&1 &
  game=$!
  sleep 8
  start=$(cpu_ticks $game)
  sleep 10
  end=$(cpu_ticks $game)
  kill -TERM $game
  wait $game 2>/dev/null || true
  awk -v d=$((end - start)) -v t="$ticks" 'BEGIN { printf "%.2f\n", d / t / 10 * 100 }'
}

: >/tmp/idle_cpu_before.$$
: >/tmp/idle_cpu_after.$$
i=0
while [ $i -lt "$rounds" ]; do
  measure "$before" >>/tmp/idle_cpu_before.$$
  measure "$after" >>/tmp/idle_cpu_after.$$
  i=$((i + 1))
done

summary() { sort -n "$1" | awk '{v[NR] = $1} END { printf "%8.2f %8.2f %8.2f", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
echo "CPU at the idle title menu, % of one core per 10 s ($rounds runs each, Xvfb 1366x768 + openbox)"
echo "             min   median      max"
echo "before $(summary /tmp/idle_cpu_before.$$)"
echo "after  $(summary /tmp/idle_cpu_after.$$)"
awk -v b="$(sort -n /tmp/idle_cpu_before.$$ | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}')" \
    -v a="$(sort -n /tmp/idle_cpu_after.$$ | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}')" \
    'BEGIN { if (b > 0) printf "after / before (medians): %.3f\n", a / b }'
rm -f /tmp/idle_cpu_before.$$ /tmp/idle_cpu_after.$$
