#!/bin/sh
# One shard of a league as one task of a Slurm job array. Submit with as many tasks as shards:
#
#   sbatch --array=1-16 --cpus-per-task=4 tools/league/slurm_league.sh --matches 100 bots/ @:all
#
# Task K of N (N = SLURM_ARRAY_TASK_COUNT, K counted from 1 whatever the array's first index)
# plays shard K/N into $LEAGUE_JOURNALS/shard-K.jnl (default ./journals), resuming what that
# journal holds. When every task is done: korvel2_league merge journals/shard-*.jnl
#SBATCH --job-name=korvel2-league
set -eu
: "${SLURM_ARRAY_TASK_ID:?run as a Slurm array task (or set SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT)}"
: "${SLURM_ARRAY_TASK_COUNT:?run as a Slurm array task}"
first=${SLURM_ARRAY_TASK_MIN:-1}
k=$((SLURM_ARRAY_TASK_ID - first + 1))
n=$SLURM_ARRAY_TASK_COUNT
league=${KORVEL2_LEAGUE:-korvel2_league}
journals=${LEAGUE_JOURNALS:-journals}
mkdir -p "$journals"
exec "$league" run --shard "$k/$n" --jobs "${SLURM_CPUS_PER_TASK:-1}" --journal "$journals/shard-$k.jnl" "$@"
