#!/bin/sh
# One shard of a league as one task of a Slurm job array. The shard count N is the script's
# first argument, and task K plays shard K/N: submit the array as --array=1-N (or any part of
# it, with steps), and resubmit any task with --array=K to play what it has left.
#
#   sbatch --array=1-16 --cpus-per-task=4 tools/league/slurm_league.sh 16 --matches 100 bots @:all
#   sbatch --array=7 --cpus-per-task=4 tools/league/slurm_league.sh 16 --matches 100 bots @:all
#
# Task K plays into $LEAGUE_JOURNALS/shard-K.jnl (default ./journals) and resumes what that
# journal holds, with as many workers as the task has processors. The program is
# $KORVEL2_LEAGUE, else build/korvel2_league below the folder the job runs in (sbatch's submit
# folder), else korvel2_league on the PATH. When every task is done:
#   build/korvel2_league merge --complete journals/shard-*.jnl
#SBATCH --job-name=korvel2-league
set -eu
usage="usage: slurm_league.sh N [korvel2_league run options] ENTRY... (as task K of a Slurm array, K from 1 to N)"
[ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
n=$1
shift
k=${SLURM_ARRAY_TASK_ID:?run as a task of a Slurm job array (or set SLURM_ARRAY_TASK_ID)}
case "$n$k" in *[!0-9]*) echo "slurm_league.sh: N ($n) and the task id ($k) must be whole numbers" >&2; exit 2;; esac
[ "$k" -ge 1 ] && [ "$k" -le "$n" ] || { echo "slurm_league.sh: task $k is no shard of $n: submit --array within 1-$n" >&2; exit 2; }
league=${KORVEL2_LEAGUE:-}
if [ -z "$league" ]; then
  if [ -x build/korvel2_league ]; then league=build/korvel2_league; else league=korvel2_league; fi
fi
command -v "$league" > /dev/null 2>&1 || { echo "slurm_league.sh: no program $league: set KORVEL2_LEAGUE to korvel2_league's path" >&2; exit 2; }
journals=${LEAGUE_JOURNALS:-journals}
mkdir -p "$journals"
exec "$league" run --shard "$k/$n" --jobs "${SLURM_CPUS_PER_TASK:-1}" --journal "$journals/shard-$k.jnl" "$@"
