#!/usr/bin/env bash
# Times root's run while a player holds many locks, beside the same run without them: the
# run reads /proc/locks once and only its first part, so the flood must cost it next to
# nothing (the aim: within twice a normal run). The player is the user nobody (setpriv) and
# holds COUNT record locks on a file of its own, and a flock lock (benchmarks/lock_flood.c).
# Runs are timed with benchmarks/run_timer.c, median per run, first without the flood, then
# with it, then without it again.
#
#   sudo scripts/measure-lock-flood.sh [build-directory] [runs] [count]
#   (default: build/release 300 200000)
#
# The runs take place under $TMPDIR (default /tmp).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-300}
count=${3:-200000}
newgame=$build/bin/newgame
[ -x "$newgame" ] || { echo "no $newgame: build it first (cmake --preset release && cmake --build --preset release)" >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "run it as root: the run measured is root's, the player another user" >&2; exit 2; }
for tool in cc setpriv; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 2; }
done

scratch=$(mktemp -d)
holder=
cleanup() {
    if [ -n "$holder" ]; then
        exec 3>&-
        wait "$holder" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
chmod 0755 "$scratch"
mkdir "$scratch/programs" "$scratch/game" "$scratch/other-game" "$scratch/player"
chown nobody: "$scratch/player"
for name in lock_flood run_timer; do
    cc -O2 -o "$scratch/programs/$name" "$root/benchmarks/$name.c"
done
for game in game other-game; do
    (cd "$scratch/$game" && "$newgame" >/dev/null 2>&1 || true)
    [ "$(stat -c %s "$scratch/$game/LOCATION.DAT")" = 4752 ] || { echo "newgame did not complete a run" >&2; exit 1; }
done

# The run in two game directories in turn (run_timer compares programs); the mean of the two
# medians.
# Never read all of /proc/locks while the flood is held: that read alone takes minutes, and
# holds up every lock of the machine meanwhile.
timed() {
    "$scratch/programs/run_timer" "$runs" "$scratch/game" "$newgame" \
        -- "$scratch/other-game" "$newgame" | awk '{ printf "%d\n", ($1 + $2) / 2 }'
}
lines() { wc -l < /proc/locks; }

read -r before < <(timed)
lines_before=$(lines)
# The player's flood, held while its standard input (our descriptor 3) stays open.
exec 3> >(setpriv --reuid=nobody --regid=nogroup --clear-groups \
    "$scratch/programs/lock_flood" "$count" "$scratch/player" > "$scratch/held")
holder=$!
for _ in $(seq 300); do
    [ -s "$scratch/held" ] && break
    sleep 0.1
done
[ -s "$scratch/held" ] || { echo "the player's locks were not taken" >&2; exit 1; }
read -r flooded < <(timed)
exec 3>&-
wait "$holder" || true
holder=
read -r after < <(timed)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
normal=$(( (before + after) / 2 ))
echo "date:     $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine:  $(nproc) CPUs, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), $(uname -sr)"
echo "runs:     $runs of each, median, root's run in $(df -T "$scratch" | awk 'NR == 2 { print $2 }')"
echo "player:   $count record locks and a flock lock held by nobody"
echo
printf '%-34s %12s\n' "/proc/locks lines, without" "$lines_before"
printf '%-34s %12s\n' "run without the flood, before, us" "$before"
printf '%-34s %12s\n' "run with the flood, us" "$flooded"
printf '%-34s %12s\n' "run without the flood, after, us" "$after"
printf '%-34s %12s\n' "with / without" "$(ratio "$flooded" "$normal")"
