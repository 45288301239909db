#!/usr/bin/env bash
# Measures newgame against the floor of its work, on this machine, in one go:
#  - a whole run of newgame against benchmarks/floor_run.c, a plain C program that does the
#    job and no more: it clears the display, starts the same interpreter with the same
#    command, reads the clock at every reseed, and does the same file work with the same
#    discipline, the checks that a game directory shared with the players asks for
#    included; and against the same floor without those checks (floor_run --no-checks);
#  - starting newgame-command /C "DEL WISP*.DAT" alone against benchmarks/empty.c, a C
#    program that does nothing.
# Runs are interleaved (benchmarks/run_timer.c: one of each in turn, median per run). Prints
# wall time, system calls (strace -f -c, children included) and peak memory (maximum
# resident set, GNU time) of each, and the ratios.
#
# Given another build directory (the same sources built otherwise, for instance without the
# hardening flags), it also times that build's two programs against this one's.
#
#   scripts/measure-run.sh [build-directory] [runs] [other-build-directory]
#   (default: build/release 1000)
#
# The runs take place under $TMPDIR (default /tmp); TMPDIR=/dev/shm measures on tmpfs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-1000}
other=${3:+$(cd "$3" && pwd)}
newgame=$build/bin/newgame
interpreter=$build/bin/newgame-command
for program in "$newgame" "$interpreter"; do
    [ -x "$program" ] || { echo "no $program: build it first (cmake --preset release && cmake --build --preset release)" >&2; exit 2; }
done
for tool in cc strace /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 2; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/programs"
for name in floor_run empty run_timer; do
    cc -O2 -o "$scratch/programs/$name" "$root/benchmarks/$name.c"
done
floor=$scratch/programs/floor_run
empty=$scratch/programs/empty
mkdir "$scratch/newgame" "$scratch/floor" "$scratch/plain" "$scratch/interpreter" "$scratch/empty"

# Each directory holds a game from here on, as it does in use. Neither program's status
# matters: the interpreter's delete finds nothing and says so with a failing status.
(cd "$scratch/newgame" && "$newgame" >/dev/null 2>&1 || true)
(cd "$scratch/floor" && "$floor" "$interpreter" >/dev/null 2>&1 || true)
(cd "$scratch/plain" && "$floor" --no-checks "$interpreter" >/dev/null 2>&1 || true)
for what in newgame floor plain; do
    [ "$(stat -c %s "$scratch/$what/LOCATION.DAT" 2>/dev/null)" = 4752 ] ||
        { echo "$what did not complete a run" >&2; exit 1; }
done

read -r wall_newgame wall_floor wall_plain < <("$scratch/programs/run_timer" "$runs" \
    "$scratch/newgame" "$newgame" -- "$scratch/floor" "$floor" "$interpreter" \
    -- "$scratch/plain" "$floor" --no-checks "$interpreter")
read -r wall_interpreter wall_empty < <("$scratch/programs/run_timer" "$runs" \
    "$scratch/interpreter" "$interpreter" /C "DEL WISP*.DAT" -- "$scratch/empty" "$empty")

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

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
row() { printf '%-24s %10s %10s %8s\n' "$1" "$2" "$3" "$(ratio "$2" "$3")"; }

echo "date:     $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine:  $(nproc) CPUs, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), $(uname -sr)"
echo "runs:     $runs of each, interleaved, median, in $(df -T "$scratch" | awk 'NR == 2 { print $2 }')"
echo
printf '%-24s %10s %10s %8s\n' "whole run" newgame floor ratio
row "wall time per run, us" "$wall_newgame" "$wall_floor"
calls_newgame=$(syscalls newgame "$newgame")
row "system calls" "$calls_newgame" "$(syscalls floor "$floor" "$interpreter")"
peak_newgame=$(peak_kib newgame "$newgame")
row "peak memory, KiB" "$peak_newgame" "$(peak_kib floor "$floor" "$interpreter")"
echo
printf '%-24s %10s %10s %8s\n' "floor without checks" newgame floor ratio
row "wall time per run, us" "$wall_newgame" "$wall_plain"
row "system calls" "$calls_newgame" "$(syscalls plain "$floor" --no-checks "$interpreter")"
row "peak memory, KiB" "$peak_newgame" "$(peak_kib plain "$floor" --no-checks "$interpreter")"
echo
printf '%-24s %10s %10s %8s\n' "interpreter start" command "empty C" ratio
row "wall time per run, us" "$wall_interpreter" "$wall_empty"
row "system calls" "$(syscalls interpreter "$interpreter" /C "DEL WISP*.DAT")" "$(syscalls empty "$empty")"
row "peak memory, KiB" "$(peak_kib interpreter "$interpreter" /C "DEL WISP*.DAT")" "$(peak_kib empty "$empty")"

if [ -n "$other" ]; then
    mkdir "$scratch/other" "$scratch/other-interpreter"
    (cd "$scratch/other" && "$other/bin/newgame" >/dev/null 2>&1 || true)
    read -r wall_this wall_other < <("$scratch/programs/run_timer" "$runs" \
        "$scratch/newgame" "$newgame" -- "$scratch/other" "$other/bin/newgame")
    read -r command_this command_other < <("$scratch/programs/run_timer" "$runs" \
        "$scratch/interpreter" "$interpreter" /C "DEL WISP*.DAT" \
        -- "$scratch/other-interpreter" "$other/bin/newgame-command" /C "DEL WISP*.DAT")
    echo
    echo "other:    $other"
    printf '%-24s %10s %10s %8s\n' "against the other build" this other ratio
    row "whole run, us" "$wall_this" "$wall_other"
    row "interpreter start, us" "$command_this" "$command_other"
fi
