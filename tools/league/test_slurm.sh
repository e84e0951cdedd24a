#!/bin/sh
# The Slurm recipe on a real cluster: starts munged, slurmctld and slurmd on this machine with
# a configuration of its own (free ports, every file in one temporary folder), submits a
# league as a 4-task job array of tools/league/slurm_league.sh, cancels task 2 while it plays,
# checks that merge says what is missing, resubmits task 2 alone, checks that it played only
# what was missing, and compares the merged table with the one-process table byte for byte.
# Every daemon it started is stopped at the end, whatever happened. Run by `make test-slurm`
# (which installs slurm-wlm and munge) as root.
#
#   tools/league/test_slurm.sh KORVEL2_LEAGUE
set -eu
[ $# -eq 1 ] || { echo "usage: test_slurm.sh KORVEL2_LEAGUE" >&2; exit 2; }
league=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
for p in munged mungekey slurmctld slurmd sbatch squeue scancel sinfo; do
  command -v "$p" > /dev/null || { echo "test_slurm: $p is missing (make test-slurm installs slurm-wlm and munge)" >&2; exit 2; }
done
tmp=$(mktemp -d /tmp/k2slurm.XXXXXX)
chmod 755 "$tmp"
pids=""
say() { echo "test_slurm: $*"; }
fail() { echo "test_slurm: FAIL: $*" >&2; for f in "$tmp"/*.log; do [ -f "$f" ] && { echo "== $f" >&2; tail -20 "$f" >&2; }; done; exit 1; }
cleanup() {
  status=$?
  [ -n "${SLURM_CONF:-}" ] && scancel --quiet --user=root > /dev/null 2>&1 || true
  for p in $pids; do kill "$p" 2> /dev/null || true; done
  for p in $pids; do
    for _ in $(seq 50); do kill -0 "$p" 2> /dev/null || break; sleep 0.1; done
    kill -9 "$p" 2> /dev/null || true
  done
  rm -rf "$tmp"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Two free TCP ports for the daemons, by asking the kernel for them.
ports=$(python3 -c 'import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(" ".join(str(x.getsockname()[1]) for x in s))')
ctld_port=${ports% *}
slurmd_port=${ports#* }
host=$(hostname -s)

say "munged on $tmp/munge/socket"
mkdir -m 700 "$tmp/munge"
mungekey --create --keyfile="$tmp/munge/munge.key" > /dev/null
munged --force --foreground --key-file="$tmp/munge/munge.key" --socket="$tmp/munge/socket" --pid-file="$tmp/munge/pid" \
  --log-file="$tmp/munged.log" --seed-file="$tmp/munge/seed" > "$tmp/munged.out" 2>&1 &
pids="$pids $!"
for _ in $(seq 50); do [ -S "$tmp/munge/socket" ] && break; sleep 0.1; done
[ -S "$tmp/munge/socket" ] || fail "munged did not start"

mkdir -p "$tmp/state" "$tmp/spool" "$tmp/work"
: > "$tmp/plugstack.conf"
cat > "$tmp/slurm.conf" <<CONF
ClusterName=k2league
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
AuthInfo=socket=$tmp/munge/socket
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/slurmctld.log
SlurmdLogFile=$tmp/slurmd.log
PlugStackConfig=$tmp/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
MpiDefault=none
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN
PartitionName=k2 Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
SLURM_CONF=$tmp/slurm.conf
export SLURM_CONF

say "slurmctld on port $ctld_port, slurmd on port $slurmd_port"
slurmctld -D -c -f "$SLURM_CONF" > "$tmp/slurmctld.out" 2>&1 &
pids="$pids $!"
slurmd -D -f "$SLURM_CONF" > "$tmp/slurmd.out" 2>&1 &
pids="$pids $!"
up=""
for _ in $(seq 300); do
  state=$(sinfo -h -n "$host" -o %t 2> /dev/null || true)
  case "$state" in idle*|mix*|alloc*) up=yes; break;; esac
  sleep 0.2
done
[ -n "$up" ] || fail "the node did not come up (state: ${state:-none})"
say "the node is up"

cd "$tmp/work"
# The league: 600 matches, 150 a shard, long enough to cancel a task in the middle.
set -- --matches 30 @:easy_1 @:easy_4 @:normal_2 @:hard_1 @
"$league" run --jobs 4 "$@" > whole.txt 2> whole.err || fail "the one-process run failed: $(cat whole.err)"
# As docs/league.md submits it: from a folder with build/korvel2_league, KORVEL2_LEAGUE unset.
ln -s "$(dirname "$league")" build
unset KORVEL2_LEAGUE
done_waiting() { [ -z "$(squeue -h -j "$1" 2> /dev/null)" ]; }
wait_job() { for _ in $(seq 1500); do done_waiting "$1" && return 0; sleep 0.2; done; fail "job $1 did not end"; }

job=$(sbatch --parsable --array=1-4 --cpus-per-task=1 --output="task-%a.out" --error="task-%a.err" "$here/slurm_league.sh" 4 "$@")
say "submitted the 4-task array as job $job"
# Task 2 is cancelled once it has played a few matches and before it has played them all.
cancelled=""
for _ in $(seq 1500); do
  lines=$( [ -f journals/shard-2.jnl ] && wc -l < journals/shard-2.jnl || echo 0)
  if [ "$lines" -ge 6 ]; then scancel "${job}_2"; cancelled=yes; break; fi
  sleep 0.05
done
[ -n "$cancelled" ] || fail "task 2 never started playing"
wait_job "$job"
played=$(($(wc -l < journals/shard-2.jnl) - 1))
[ "$played" -lt 150 ] || fail "task 2 played all of its shard before it was cancelled"
say "cancelled task 2 after $played of its 150 matches"

status=0
"$league" merge --complete journals/shard-1.jnl journals/shard-2.jnl journals/shard-3.jnl journals/shard-4.jnl > part.txt 2> part.err || status=$?
[ "$status" -eq 1 ] || fail "merge --complete of the cut league ended with $status, not 1"
grep -q "matches are missing: shard 2/4: " part.err || fail "merge did not say what is missing: $(cat part.err)"
say "merge says: $(cat part.err)"

job2=$(sbatch --parsable --array=2 --cpus-per-task=1 --output="again-%a.out" --error="again-%a.err" "$here/slurm_league.sh" 4 "$@")
say "resubmitted task 2 as job $job2"
wait_job "$job2"
grep -q "matches played in .* from the journal" again-2.err || fail "the resubmitted task did not run: $(cat again-2.err)"
grep -q " $((150 - played)) matches played in .*, $played from the journal" again-2.err ||
  fail "the resubmitted task did not play only what was missing: $(cat again-2.err)"
[ "$(wc -l < journals/shard-2.jnl)" -eq 151 ] || fail "shard 2's journal holds $(wc -l < journals/shard-2.jnl) lines, not 151"
say "task 2 played the $((150 - played)) matches it had left"

"$league" merge --complete journals/shard-*.jnl > merged.txt 2> merged.err || fail "merge --complete failed: $(cat merged.err)"
cmp merged.txt whole.txt || fail "the merged table differs from the one-process table"
say "the merged table is the one-process table, byte for byte"
