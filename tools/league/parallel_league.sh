#!/bin/sh
# A league in N shards run by GNU parallel, on this machine or over ssh, then merged: the
# merged table goes to the standard output, and the exit code is merge's (1 when a shard left
# matches missing, with --complete).
#
#   tools/league/parallel_league.sh N JOURNALS [korvel2_league run options] ENTRY...
#
# Shard K plays into JOURNALS/shard-K.jnl (what it says on the standard error goes to
# JOURNALS/shard-K.log) and resumes what it holds, so the same command again plays only what is
# missing. PARALLEL_JOBS shards run at once (default 4). With SSHLOGIN set
# (GNU parallel's --sshlogin list, such as "4/alpha,4/beta"), the shards run on those hosts in
# WORKDIR (a folder there, default korvel2, holding the project and the entries at the same
# relative paths) and --return brings each journal back; PARALLEL_SSH is the ssh command
# (default ssh). The program is $KORVEL2_LEAGUE, else build/korvel2_league.
set -eu
usage="usage: parallel_league.sh N JOURNALS [korvel2_league run options] ENTRY..."
[ $# -ge 3 ] || { echo "$usage" >&2; exit 2; }
n=$1
journals=$2
shift 2
case "$n" in ''|*[!0-9]*) echo "parallel_league.sh: N ($n) must be a whole number" >&2; exit 2;; esac
league=${KORVEL2_LEAGUE:-build/korvel2_league}
command -v "$league" > /dev/null 2>&1 || { echo "parallel_league.sh: no program $league: set KORVEL2_LEAGUE" >&2; exit 2; }
command -v parallel > /dev/null 2>&1 || { echo "parallel_league.sh: GNU parallel is not installed" >&2; exit 2; }
mkdir -p "$journals"
# The run's arguments, each quoted for the shell parallel starts.
args=""
for a in "$@"; do args="$args '$(printf '%s' "$a" | sed "s/'/'\\\\''/g")'"; done
run="'$league' run --jobs 1 --shard {}/$n --journal '$journals'/shard-{}.jnl $args > /dev/null 2> '$journals'/shard-{}.log"
status=0
if [ -n "${SSHLOGIN:-}" ]; then
  parallel --halt never -j "${PARALLEL_JOBS:-4}" --ssh "${PARALLEL_SSH:-ssh}" --sshlogin "$SSHLOGIN" --workdir "${WORKDIR:-korvel2}" \
    --return "$journals/shard-{}.jnl" --return "$journals/shard-{}.log" "mkdir -p '$journals' && $run" ::: $(seq "$n") || status=$?
else
  parallel --halt never -j "${PARALLEL_JOBS:-4}" "$run" ::: $(seq "$n") || status=$?
fi
[ "$status" -eq 0 ] || echo "parallel_league.sh: $status shard(s) did not finish (see $journals/shard-K.log); the same command again resumes them" >&2
journal_list=""
for k in $(seq "$n"); do [ -f "$journals/shard-$k.jnl" ] && journal_list="$journal_list $journals/shard-$k.jnl"; done
[ -n "$journal_list" ] || { echo "parallel_league.sh: no shard wrote its journal" >&2; exit 2; }
# shellcheck disable=SC2086
exec "$league" merge --complete $journal_list
