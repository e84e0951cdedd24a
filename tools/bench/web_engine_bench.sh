#!/bin/sh
# The browser edition's engine against the native one, side by side in one run: the same seeded
# match table (every pair of examples/ in both seats, -m30 -l200, fast mode, headless) played by
# BUILD/korvel2 and by BUILD/web-node/korvel2 (the WebAssembly build under Node) in turn, ROUNDS
# times, each round also a one-match run of each (-m1 -l1: the start-up, a handful of ticks).
# Both play the same ticks (the results are byte-identical), so native time / web time is the
# WebAssembly build's ticks a second as a share of the native build's: over the whole run, and
# with each build's start-up taken out (Node's own start is most of the edition's). Prints
# min / median / max of each time and share over the rounds, and the ticks played (summed over
# the round starts of the console output, the same for both builds).
#   tools/bench/web_engine_bench.sh [BUILD [ROUNDS]]     (make web first)
set -e
build=$(cd "${1:-build}" && pwd)
rounds=${2:-5}
top=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
: > empty.cfg
for a in "$top"/examples/*.kdl; do for b in "$top"/examples/*.kdl; do echo "$a $b"; done; done > table.txt

# Milliseconds of wall time of one run; its console output goes to out.txt.
timed() {
  start=$(date +%s%N)
  KORVEL2_VIDEO=none KORVEL2_SEED=1 "$@" > out.txt 2>&1
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 ))"
}

: > native.ms; : > web.ms; : > share; : > native1.ms; : > web1.ms; : > share_running
for i in $(seq "$rounds"); do
  n=$(timed "$build/korvel2" -@table.txt -cempty.cfg -s+ -f+ -m30 -l200)
  w=$(timed "$build/web-node/korvel2" -@table.txt -cempty.cfg -s+ -f+ -m30 -l200)
  n1=$(timed "$build/korvel2" "$top/examples/chaser.kdl" "$top/examples/striker.kdl" -cempty.cfg -s+ -f+ -m1 -l1)
  w1=$(timed "$build/web-node/korvel2" "$top/examples/chaser.kdl" "$top/examples/striker.kdl" -cempty.cfg -s+ -f+ -m1 -l1)
  echo "$n" >> native.ms; echo "$w" >> web.ms; echo "$n1" >> native1.ms; echo "$w1" >> web1.ms
  echo "$n $w" | awk '{ printf "%.3f\n", $1 / $2 }' >> share
  echo "$n $w $n1 $w1" | awk '{ printf "%.3f\n", ($1 - $3) / ($2 - $4) }' >> share_running
done
KORVEL2_VIDEO=none KORVEL2_SEED=1 "$build/korvel2" -@table.txt -cempty.cfg -s+ -f+ -m30 -l200 > out.txt 2>&1
ticks=$(awk '/^round .* after .* ticks$/ { if ($2 == 1) total += last; last = $4 } END { print total + last }' out.txt)

stats() { sort -n "$1" | awk '{ v[NR] = $1 } END { printf "%10s %10s %10s", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
echo "49 matches, seed 1 (examples x examples, -m30 -l200, fast, headless): $ticks ticks to the last round starts; $rounds rounds, in turn"
printf "%-34s %10s %10s %10s\n" "" min median max
printf "%-34s %s\n" "native, ms" "$(stats native.ms)"
printf "%-34s %s\n" "WebAssembly under Node, ms" "$(stats web.ms)"
printf "%-34s %s\n" "one-match run, native, ms" "$(stats native1.ms)"
printf "%-34s %s\n" "one-match run, Node, ms" "$(stats web1.ms)"
printf "%-34s %s\n" "ticks a second, share of native" "$(stats share)"
printf "%-34s %s\n" "  the same, start-ups taken out" "$(stats share_running)"
