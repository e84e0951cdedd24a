#!/bin/sh
# Plays the same seeded headless matches with two builds of the game and compares, match by
# match, the result line and the whole replay log (k2replay.txt) byte for byte.
#
#   tools/compare_matches.sh [-n MATCHES] [-j JOBS] [-r REFERENCE] [BUILD]
#
# BUILD is the build tree under test (default: build), REFERENCE the binary to compare with: the
# previous build's korvel2 (-r, or $KORVEL2_REFERENCE; one of them is needed). Match i pairs two of the
# examples and built-in opponents in turn, with seed i, a points limit of 3 to 10 and a rounds
# limit that sometimes ends the match before it; every match runs in a directory of its own with
# an empty configuration file. Prints one line per differing match and a summary; exits 1 when
# any match differs, 2 on a usage error.
set -eu

matches=500
jobs=4
reference=${KORVEL2_REFERENCE:-}
usage() { echo "usage: $0 [-n MATCHES] [-j JOBS] [-r REFERENCE] [BUILD]" >&2; exit 2; }
while getopts n:j:r: option; do
    case $option in
        n) matches=$OPTARG ;;
        j) jobs=$OPTARG ;;
        r) reference=$OPTARG ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ $# -le 1 ] || usage
[ -n "$reference" ] || { echo "$0: name the binary to compare with: -r REFERENCE or \$KORVEL2_REFERENCE" >&2; exit 2; }
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
candidate=$build/korvel2
case $reference in /*) ;; *) reference=$(pwd)/$reference ;; esac   # the matches run elsewhere
for binary in "$candidate" "$reference"; do
    [ -x "$binary" ] || { echo "$0: $binary is not an executable" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/k2cmpXXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# The players: every example and a spread of the built-in opponents.
players=$(cd "$top" && ls examples/*.kdl | sed "s|^|$top/|")
players="$players @:easy_1 @:easy_5 @:normal_3 @:normal_8 @:hard_2 @:hard_a"
count=$(echo $players | wc -w)

i=1
while [ "$i" -le "$matches" ]; do
    a=$(( (i - 1) % count + 1 ))
    b=$(( (i - 1) / count % count + 1 ))
    [ "$a" != "$b" ] || b=$(( b % count + 1 ))
    right=$(echo $players | cut -d' ' -f"$a")
    left=$(echo $players | cut -d' ' -f"$b")
    points=$(( 3 + i % 8 ))
    rounds=$(( i % 5 == 0 ? 6 : 60 ))
    echo "$i $right $left $points $rounds"
    i=$((i + 1))
done > "$work/plan.txt"

export work candidate reference
# Each line of the plan is one match, played with both binaries; $jobs matches at a time.
xargs -P "$jobs" -L 1 sh -c '
    i=$0 right=$1 left=$2 points=$3 rounds=$4
    for side in candidate reference; do
        eval binary=\$$side
        dir=$work/$side/$i
        mkdir -p "$dir"
        : > "$dir/empty.cfg"
        (cd "$dir" && KORVEL2_VIDEO=none KORVEL2_SEED=$i timeout 120 "$binary" "$right" "$left" \
            -c"$dir/empty.cfg" -s+ -f+ -m"$points" -l"$rounds" -*+ -o"$dir/result.txt" \
            > "$dir/out.txt" 2>&1; echo $? > "$dir/code.txt")
    done' < "$work/plan.txt"

differ=0
while read -r i right left points rounds; do
    for file in code.txt result.txt k2replay.txt out.txt; do
        if ! cmp -s "$work/candidate/$i/$file" "$work/reference/$i/$file"; then
            echo "match $i (${right#$top/} against ${left#$top/}, seed $i, -m$points -l$rounds): $file differs"
            differ=$((differ + 1))
            break
        fi
    done
done < "$work/plan.txt"

logs=$(cat "$work"/candidate/*/k2replay.txt 2>/dev/null | wc -l)
echo "$matches matches, $logs log lines: $differ differ"
[ "$differ" -eq 0 ]
