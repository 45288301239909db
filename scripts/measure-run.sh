#!/usr/bin/env bash
# Measures one whole newgame run against its floor, on this machine in one go. The floor
# is what a run cannot do without: starting the command interpreter for its delete,
#   newgame-command /C "DEL WISP*.DAT"
# alone. Prints wall time per run, system calls (strace -f -c, children included) and
# peak memory (maximum resident set, GNU time) of both, and the ratios.
#
#   scripts/measure-run.sh [build-directory] [runs-per-round]   (default: build/release 500)
#
# The runs take place under $TMPDIR (default /tmp); TMPDIR=/dev/shm measures on tmpfs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-500}
rounds=5
newgame=$build/bin/newgame
interpreter=$build/bin/newgame-command
for program in "$newgame" "$interpreter"; do
    [ -x "$program" ] || { echo "no $program: build it first (cmake --preset release && cmake --build --preset release)" >&2; exit 2; }
done
for tool in strace /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 2; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/newgame" "$scratch/floor"

run_newgame() { (cd "$scratch/newgame" && "$newgame" >/dev/null 2>&1 || true); }
run_floor() { (cd "$scratch/floor" && "$interpreter" /C "DEL WISP*.DAT" >/dev/null 2>&1 || true); }

# The floor's delete finds nothing and says so with a failing status; neither program's
# status matters to the measurement.

# Microseconds per run for a loop of $runs runs. Both loops pay the same shell overhead,
# which belongs to starting a program anyway.
time_loop() {
    local what=$1 start end
    cd "$scratch/$what"
    start=${EPOCHREALTIME/./}
    if [ "$what" = newgame ]; then
        for ((i = 0; i < runs; i++)); do "$newgame" >/dev/null 2>&1 || true; done
    else
        for ((i = 0; i < runs; i++)); do "$interpreter" /C "DEL WISP*.DAT" >/dev/null 2>&1 || true; done
    fi
    end=${EPOCHREALTIME/./}
    cd "$root"
    echo $(((end - start) / runs))
}

run_newgame # the game directory holds a game from here on, as it does in use
run_floor
[ -f "$scratch/newgame/ASCI-MAP" ] || { echo "newgame did not complete a run" >&2; exit 1; }

# Rounds alternate, so that drift of the machine meets both alike; the best round counts.
best_newgame=
best_floor=
for ((round = 1; round <= rounds; round++)); do
    t_newgame=$(time_loop newgame)
    t_floor=$(time_loop floor)
    echo "round $round: newgame ${t_newgame} us, floor ${t_floor} us"
    if [ -z "$best_newgame" ] || [ "$t_newgame" -lt "$best_newgame" ]; then best_newgame=$t_newgame; fi
    if [ -z "$best_floor" ] || [ "$t_floor" -lt "$best_floor" ]; then best_floor=$t_floor; fi
done

syscalls() {
    local what=$1
    shift
    (cd "$scratch/$what" && strace -f -c -o "$scratch/$what.strace" "$@" >/dev/null 2>&1 || true)
    awk '$NF == "total" { print $4 }' "$scratch/$what.strace"
}
peak_kib() {
    local what=$1
    shift
    (cd "$scratch/$what" && /usr/bin/time -f %M -o "$scratch/$what.time" "$@" >/dev/null 2>&1 || true)
    tail -1 "$scratch/$what.time"
}

calls_newgame=$(syscalls newgame "$newgame")
calls_floor=$(syscalls floor "$interpreter" /C "DEL WISP*.DAT")
peak_newgame=$(peak_kib newgame "$newgame")
peak_floor=$(peak_kib floor "$interpreter" /C "DEL WISP*.DAT")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo
echo "date:     $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine:  $(nproc) CPUs, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), $(uname -sr)"
echo "runs:     $rounds rounds of $runs, best round, in $(df -T "$scratch" | awk 'NR == 2 { print $2 }')"
printf '%-22s %12s %12s %8s\n' "" newgame floor ratio
printf '%-22s %12s %12s %8s\n' "wall time per run, us" "$best_newgame" "$best_floor" "$(ratio "$best_newgame" "$best_floor")"
printf '%-22s %12s %12s %8s\n' "system calls" "$calls_newgame" "$calls_floor" "$(ratio "$calls_newgame" "$calls_floor")"
printf '%-22s %12s %12s %8s\n' "peak memory, KiB" "$peak_newgame" "$peak_floor" "$(ratio "$peak_newgame" "$peak_floor")"
