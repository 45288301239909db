#!/usr/bin/env bash
# Times root's run beside a player's flood of locks and without it, in one interleaved
# series: the run looks for claims only on its own files, so others' locks must cost it
# nothing beyond a normal run's spread. The player is the user nobody (setpriv) and holds
# COUNT record locks on files of its own, a thousand a file, and a flock lock
# (benchmarks/lock_flood.c --toggle); benchmarks/flood_series.c has it take the flood and give
# it up between runs, the order alternating, every run after QUIET milliseconds of quiet.
# Prints the median and quartiles of the runs without and with the flood, and their ratio.
#
#   sudo scripts/measure-lock-flood.sh [build-directory] [runs] [count] [quiet-milliseconds]
#   (default: build/release 200 200000 100)
#
# The runs take place under $TMPDIR (default /tmp).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-200}
count=${3:-200000}
quiet=${4:-100}
newgame=$build/bin/newgame
[ -x "$newgame" ] || { echo "no $newgame: build it first (cmake --preset release && cmake --build --preset release)" >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "run it as root: the run measured is root's, the player another user" >&2; exit 2; }
for tool in cc setpriv; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 2; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 0755 "$scratch"
mkdir "$scratch/programs" "$scratch/game" "$scratch/flooded-game" "$scratch/player"
chown nobody: "$scratch/player"
for name in lock_flood flood_series; do
    cc -O2 -o "$scratch/programs/$name" "$root/benchmarks/$name.c"
done
chmod 0755 "$scratch/programs" "$scratch/programs/lock_flood"
for game in game flooded-game; do
    (cd "$scratch/$game" && "$newgame" >/dev/null 2>&1 || true)
    [ "$(stat -c %s "$scratch/$game/LOCATION.DAT")" = 4752 ] || { echo "newgame did not complete a run" >&2; exit 1; }
done

read -r normal normal_q1 normal_q3 flooded flooded_q1 flooded_q3 < <(
    "$scratch/programs/flood_series" --quiet "$quiet" "$runs" \
        "$scratch/game" "$scratch/flooded-game" "$newgame" \
        -- setpriv --reuid=nobody --regid=nogroup --clear-groups \
        "$scratch/programs/lock_flood" "$count" "$scratch/player" --toggle)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "date:     $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine:  $(nproc) CPUs, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), $(uname -sr), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "runs:     $runs of each, interleaved, each after $quiet ms of quiet, root's run in $(df -T "$scratch" | awk 'NR == 2 { print $2 }')"
echo "player:   $count record locks and a flock lock held by nobody"
echo
printf '%-26s %10s %10s %10s\n' "wall time per run, us" median "1st quart." "3rd quart."
printf '%-26s %10s %10s %10s\n' "without the flood" "$normal" "$normal_q1" "$normal_q3"
printf '%-26s %10s %10s %10s\n' "with the flood" "$flooded" "$flooded_q1" "$flooded_q3"
echo
printf '%-34s %6s\n' "with / without (medians)" "$(ratio "$flooded" "$normal")"
printf '%-34s %6s\n' "normal 3rd quartile / median" "$(ratio "$normal_q3" "$normal")"
