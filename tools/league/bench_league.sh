#!/bin/sh
# The league's timed benchmarks, printed:
#   1. the worker pool's speed-up: one ladder job list played at 1, 2 and 4 workers, the three
#      side by side in each of ROUNDS rounds; per worker count the wall time's min/median/max,
#      and the speed-up (the round's 1-worker time over its J-worker time) min/median/max;
#   2. the full ladder of the 30 opponents and "@", 100 matches per pair and seat, on 2 workers.
# The load average before and after says how busy the machine was.
#
#   tools/league/bench_league.sh [BUILD_DIR [ROUNDS [MATCHES]]]   (default build, 5, 4)
set -eu
build=${1:-build}
rounds=${2:-5}
matches=${3:-4}
league="$build/korvel2_league"
[ -x "$league" ] || { echo "bench_league: no $league (make build)" >&2; exit 2; }
only=easy_5,easy_a,normal_2,normal_5,normal_8,hard_1,hard_4,hard_7,hard_a
now() { date +%s.%N; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
stats() { sort -g | awk '{ v[NR] = $1 } END { printf "min %.3f  median %.3f  max %.3f", v[1], v[int((NR + 1) / 2)], v[NR] }'; }

echo "== worker pool: ladder of $only and @, $matches matches per pair and seat, seed 1, $rounds rounds"
echo "load average before: $(load)  ($(nproc) processors)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for r in $(seq "$rounds"); do
  for j in 1 2 4; do
    t0=$(now)
    "$league" ladder --matches "$matches" --only "$only" --jobs "$j" > "$tmp/out.$j" 2>/dev/null || [ $? -eq 1 ]
    t1=$(now)
    awk "BEGIN { print $t1 - $t0 }" > "$tmp/t.$r.$j"
  done
  cmp -s "$tmp/out.1" "$tmp/out.2" && cmp -s "$tmp/out.1" "$tmp/out.4" || { echo "bench_league: the tables differ by worker count" >&2; exit 1; }
done
for j in 1 2 4; do
  printf "%d worker(s): wall s  %s\n" "$j" "$(cat "$tmp"/t.*."$j" | stats)"
done
for j in 2 4; do
  for r in $(seq "$rounds"); do awk "BEGIN { print $(cat "$tmp/t.$r.1") / $(cat "$tmp/t.$r.$j") }"; done > "$tmp/s.$j"
  printf "speed-up at %d workers: %s\n" "$j" "$(stats < "$tmp/s.$j")"
done
echo "the three tables are identical; load average after: $(load)"

echo "== full ladder: 30 opponents and @, 100 matches per pair and seat, 2 workers"
echo "load average before: $(load)"
t0=$(now)
"$league" ladder --matches 100 --jobs 2 > "$tmp/ladder" 2> "$tmp/ladder.err" || [ $? -eq 1 ]
t1=$(now)
head -1 "$tmp/ladder"
printf "wall time %.1f s (goal: under 180 s); load average after: %s\n" "$(awk "BEGIN { print $t1 - $t0 }")" "$(load)"
