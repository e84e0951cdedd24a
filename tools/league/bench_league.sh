#!/bin/sh
# The league's timed benchmarks, printed:
#   1. the worker pool's speed-up: one ladder job list played at 1, 2 and 4 workers, the three
#      side by side in each of ROUNDS rounds; per worker count the wall time's min/median/max,
#      the workers' busy share (their CPU time over workers x wall time; the rest is time no
#      worker ran: waiting for a core or for the last matches) and the CPU time per match; the
#      speed-up (the round's 1-worker time over its J-worker time) min/median/max;
#   2. in the same rounds, the machine's own ceiling: four independent one-worker runs of the
#      same list started at once, against the round's one run alone. Their slow-down is the
#      contention of the hardware (shared caches, memory, clock), which no pool can avoid; the
#      speed-up at 4 workers over 4 / that slow-down says how near the pool comes to it, a
#      figure that holds on a shared machine too;
#   3. the league's memory flat in its size: the largest resident set (of the league and its
#      workers, from GNU time) of a round robin of 5 entries at 900 and at 90,000 matches (rules
#      -m1, 4 workers, with a journal), and of merging each journal; the ratio 90,000 / 900;
#   4. the pool on small and large leagues: 4 workers against 1 on the same round robin of 5
#      entries at 360 and at 36,000 matches (default rules), the speed-up per round;
#   5. the full ladder of the 30 opponents and "@", 100 matches per pair and seat, on 2 workers.
# The load average before and after says how busy the machine was. PARTS chooses the parts
# (default "pool memory speed ladder"); every league's seed is 1.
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
median() { sort -g | awk -v f="$1" '{ v[NR] = $1 } END { printf f, v[int((NR + 1) / 2)] }'; }
# One ladder on $1 workers; its wall time goes to $2, its busy share (percent) and CPU seconds
# per match (from --timing) to $2.busy and $2.cpu.
play() {
  t0=$(now)
  "$league" ladder --matches "$matches" --only "$only" --jobs "$1" --timing > "$2.out" 2> "$2.err" || [ $? -eq 1 ]
  t1=$(now)
  awk "BEGIN { print $t1 - $t0 }" > "$2"
  sed -n 's/.*workers busy \([0-9.]*\)%.* \([0-9.]*\) ms a match.*/\1 \2/p' "$2.err" > "$2.timing"
  cut -d' ' -f1 "$2.timing" > "$2.busy"
  cut -d' ' -f2 "$2.timing" > "$2.cpu"
}

parts=${PARTS:-pool memory speed ladder}
has() { case " $parts " in *" $1 "*) return 0;; esac; return 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
five="@:easy_1 @:easy_4 @:normal_2 @:hard_1 @"

if has pool; then
echo "== worker pool: ladder of $only and @, $matches matches per pair and seat, seed 1, $rounds rounds"
echo "load average before: $(load)  ($(nproc) processors)"
for r in $(seq "$rounds"); do
  for j in 1 2 4; do play "$j" "$tmp/t.$r.$j"; done
  cmp -s "$tmp/t.$r.1.out" "$tmp/t.$r.2.out" && cmp -s "$tmp/t.$r.1.out" "$tmp/t.$r.4.out" ||
    { echo "bench_league: the tables differ by worker count" >&2; exit 1; }
  # The contention baseline: four independent one-worker runs at once.
  for k in 1 2 3 4; do play 1 "$tmp/c.$r.$k" & done
  wait
  for k in 1 2 3 4; do cmp -s "$tmp/t.$r.1.out" "$tmp/c.$r.$k.out" || { echo "bench_league: an independent run's table differs" >&2; exit 1; }; done
  awk "BEGIN { print ($(cat "$tmp/c.$r.1") + $(cat "$tmp/c.$r.2") + $(cat "$tmp/c.$r.3") + $(cat "$tmp/c.$r.4")) / 4 / $(cat "$tmp/t.$r.1") }" > "$tmp/slow.$r"
done
for j in 1 2 4; do
  printf "%d worker(s): wall s  %s;  busy %s%%, %s ms CPU a match (medians)\n" "$j" "$(cat "$tmp"/t.*."$j" | stats)" \
    "$(cat "$tmp"/t.*."$j".busy | median %.1f)" "$(cat "$tmp"/t.*."$j".cpu | median %.3f)"
done
for j in 2 4; do
  for r in $(seq "$rounds"); do awk "BEGIN { print $(cat "$tmp/t.$r.1") / $(cat "$tmp/t.$r.$j") }"; done > "$tmp/s.$j"
  printf "speed-up at %d workers: %s\n" "$j" "$(stats < "$tmp/s.$j")"
done
printf "4 independent one-worker runs at once, wall over one alone: %s\n" "$(cat "$tmp"/slow.* | stats)"
for r in $(seq "$rounds"); do awk "BEGIN { print $(cat "$tmp/s.4" | sed -n "${r}p") / (4 / $(cat "$tmp/slow.$r")) }"; done > "$tmp/ceil"
printf "speed-up at 4 workers over the round's ceiling (4 / that slow-down): %s\n" "$(stats < "$tmp/ceil")"
echo "the tables are identical; load average after: $(load)"
fi

if has memory; then
echo "== memory: round robin of 5 entries, rules -m1, 4 workers, with a journal, $rounds rounds"
echo "load average before: $(load)"
# The largest resident set in KB of a command (GNU time: the process or any of its workers).
rss() { /usr/bin/time -f %M -o "$tmp/rss" "$@" > /dev/null 2>&1 || true; cat "$tmp/rss"; }
for r in $(seq "$rounds"); do
  for m in 45 4500; do
    rm -f "$tmp/m.jnl"
    rss "$league" run --matches "$m" -m1 --jobs 4 --journal "$tmp/m.jnl" $five > "$tmp/run.$m.$r"
    rss "$league" merge "$tmp/m.jnl" > "$tmp/merge.$m.$r"
  done
  awk "BEGIN { print $(cat "$tmp/run.4500.$r") / $(cat "$tmp/run.45.$r") }" > "$tmp/ratio.run.$r"
  awk "BEGIN { print $(cat "$tmp/merge.4500.$r") / $(cat "$tmp/merge.45.$r") }" > "$tmp/ratio.merge.$r"
done
for what in run merge; do
  printf "%-5s   900 matches: KB %s\n" "$what" "$(cat "$tmp"/$what.45.* | stats)"
  printf "%-5s 90000 matches: KB %s\n" "$what" "$(cat "$tmp"/$what.4500.* | stats)"
  printf "%-5s 90000 over 900 (goal: at most 1.2): %s\n" "$what" "$(cat "$tmp"/ratio.$what.* | stats)"
done
echo "load average after: $(load)"
fi

if has speed; then
echo "== speed-up of 4 workers over 1: round robin of 5 entries, default rules, $rounds rounds"
echo "load average before: $(load)"
for size in 18:360 1800:36000; do
  m=${size%%:*}
  for r in $(seq "$rounds"); do
    for j in 1 4; do
      t0=$(now)
      "$league" run --matches "$m" --jobs "$j" $five > "$tmp/sp.$m.$j.$r" 2> /dev/null
      t1=$(now)
      awk "BEGIN { print $t1 - $t0 }" > "$tmp/spt.$m.$j.$r"
    done
    cmp -s "$tmp/sp.$m.1.$r" "$tmp/sp.$m.4.$r" || { echo "bench_league: the tables differ by worker count" >&2; exit 1; }
    awk "BEGIN { print $(cat "$tmp/spt.$m.1.$r") / $(cat "$tmp/spt.$m.4.$r") }" > "$tmp/spr.$m.$r"
  done
  printf "%6s matches: 1 worker s %s;  4 workers s %s\n" "${size#*:}" "$(cat "$tmp"/spt.$m.1.* | stats)" "$(cat "$tmp"/spt.$m.4.* | stats)"
  printf "%6s matches: speed-up at 4 workers (goal: at least 3.6): %s\n" "${size#*:}" "$(cat "$tmp"/spr.$m.* | stats)"
done
echo "load average after: $(load)"
fi

if has ladder; then
echo "== full ladder: 30 opponents and @, 100 matches per pair and seat, 2 workers"
echo "load average before: $(load)"
t0=$(now)
"$league" ladder --matches 100 --jobs 2 > "$tmp/ladder" 2> "$tmp/ladder.err" || [ $? -eq 1 ]
t1=$(now)
head -1 "$tmp/ladder"
printf "wall time %.1f s (goal: under 180 s); load average after: %s\n" "$(awk "BEGIN { print $t1 - $t0 }")" "$(load)"
fi
