#!/usr/bin/env bash
# Times a run as an operator starts one: after a quiet moment (cron, a timer, a person at the
# keyboard), not right after another run. One interleaved series of newgame, its floor with
# the checks (benchmarks/floor_run.c) and the floor without them (floor_run --no-checks),
# each run after QUIET milliseconds in which the machine did nothing for it
# (benchmarks/run_timer.c --quiet). Prints the median and the quartiles of each, and the
# ratios of the medians; the aim is at most 1.15 times the floor after the same quiet.
#
#   scripts/measure-quiet-run.sh [build-directory] [runs] [quiet-milliseconds]
#   (default: build/release 300 100)
#
# The runs take place under $TMPDIR (default /tmp).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-300}
quiet=${3:-100}
newgame=$build/bin/newgame
interpreter=$build/bin/newgame-command
for program in "$newgame" "$interpreter"; do
    [ -x "$program" ] || { echo "no $program: build it first (cmake --preset release && cmake --build --preset release)" >&2; exit 2; }
done
command -v cc >/dev/null || { echo "cc is needed" >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/programs" "$scratch/newgame" "$scratch/floor" "$scratch/plain"
for name in floor_run run_timer; do
    cc -O2 -o "$scratch/programs/$name" "$root/benchmarks/$name.c"
done
floor=$scratch/programs/floor_run

# Each directory holds a game from here on, as it does in use.
(cd "$scratch/newgame" && "$newgame" >/dev/null 2>&1 || true)
(cd "$scratch/floor" && "$floor" "$interpreter" >/dev/null 2>&1 || true)
(cd "$scratch/plain" && "$floor" --no-checks "$interpreter" >/dev/null 2>&1 || true)
for what in newgame floor plain; do
    [ "$(stat -c %s "$scratch/$what/LOCATION.DAT" 2>/dev/null)" = 4752 ] ||
        { echo "$what did not complete a run" >&2; exit 1; }
done

read -r ng ng_q1 ng_q3 fl fl_q1 fl_q3 pl pl_q1 pl_q3 < <("$scratch/programs/run_timer" \
    --quiet "$quiet" --spread --whole "$runs" \
    "$scratch/newgame" "$newgame" -- "$scratch/floor" "$floor" "$interpreter" \
    -- "$scratch/plain" "$floor" --no-checks "$interpreter")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "date:     $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine:  $(nproc) CPUs, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), $(uname -sr), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "runs:     $runs of each, interleaved, each after $quiet ms of quiet, in $(df -T "$scratch" | awk 'NR == 2 { print $2 }')"
echo
printf '%-26s %10s %10s %10s\n' "wall time per run, us" median "1st quart." "3rd quart."
printf '%-26s %10s %10s %10s\n' "newgame" "$ng" "$ng_q1" "$ng_q3"
printf '%-26s %10s %10s %10s\n' "floor with the checks" "$fl" "$fl_q1" "$fl_q3"
printf '%-26s %10s %10s %10s\n' "floor without the checks" "$pl" "$pl_q1" "$pl_q3"
echo
printf '%-34s %6s\n' "newgame / floor with the checks" "$(ratio "$ng" "$fl")"
printf '%-34s %6s\n' "newgame / floor without the checks" "$(ratio "$ng" "$pl")"
