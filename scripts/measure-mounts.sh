#!/usr/bin/env bash
# Times root's runs beside tables of mounts of three lengths, in one interleaved series
# (benchmarks/run_timer.c, one run of each in turn): each length in a mount namespace of its
# own, padded with tmpfs mounts to 20, 1,000 and 10,000 lines, the machine's own first. Two
# games: one on the root's file system (the table is not read), one on a tmpfs mounted before
# the padding, as a file system of the machine's is at boot (the table is read once, as far as
# the game's line). Prints, for each game, the median wall time per run at each length and the
# ratio of each round's 1,000- and 10,000-mount run to its 20-mount run: median, first and
# third quartile.
#
#   scripts/measure-mounts.sh [build-directory] [runs]   (default: build/release 1000)
#
# Needs root (mounts in namespaces of its own, gone when it ends).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-1000}
newgame=$build/bin/newgame
[ -x "$newgame" ] || { echo "no $newgame: build it first" >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "needs root to mount in namespaces of its own" >&2; exit 77; }

scratch=$(mktemp -d)
holders=()
cleanup() {
    for holder in "${holders[@]}"; do
        kill "$holder" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
cc -O2 -o "$scratch/run_timer" "$root/benchmarks/run_timer.c"
mkdir "$scratch/root-fs" "$scratch/own-fs"

lengths=(20 1000 10000)
machine=$(wc -l </proc/self/mountinfo)
for length in "${lengths[@]}"; do
    mkdir -p "$scratch/padding-$length" "$scratch/game-$length/own-fs"
    # The holder makes the game's own file system, then the padding, then waits.
    unshare --mount --propagation private sh -c '
        mount -t tmpfs -o size=1M,mode=0755 game "$1/own-fs"
        mount -t tmpfs -o size=8M,nr_inodes=20000 padding "$2"
        i=$(($(wc -l </proc/self/mountinfo) + 0))
        while [ "$i" -lt "$3" ]; do
            mkdir "$2/a-mount-of-the-machine-with-a-long-name-$i"
            mount -t tmpfs -o size=4k padding "$2/a-mount-of-the-machine-with-a-long-name-$i"
            i=$((i + 1))
        done
        : >"$4"
        exec sleep 100000' sh "$scratch/game-$length" "$scratch/padding-$length" "$length" \
        "$scratch/ready-$length" &
    holders+=($!)
done
for length in "${lengths[@]}"; do
    while [ ! -e "$scratch/ready-$length" ]; do sleep 0.2; done
done
echo "the machine's own table: $machine lines" >&2
for i in "${!lengths[@]}"; do
    echo "namespace of ${lengths[$i]}: $(wc -l </proc/"${holders[$i]}"/mountinfo) lines" >&2
done

# Each game folder holds a game from here on, as it does in use; every run must be whole.
measure() {
    local where=$1
    local arguments=()
    for i in "${!lengths[@]}"; do
        local dir=$scratch/game-${lengths[$i]}/$where
        mkdir -p "$dir"
        nsenter --mount=/proc/"${holders[$i]}"/ns/mnt sh -c \
            'cd "$1" && PWD=$1 "$2" >/dev/null 2>&1 && [ "$(stat -c %s LOCATION.DAT)" = 4752 ]' \
            sh "$dir" "$newgame" || { echo "no whole game in $dir" >&2; exit 1; }
        [ "$i" = 0 ] || arguments+=(--)
        arguments+=("--mount-namespace=/proc/${holders[$i]}/ns/mnt" "$dir" "$newgame")
    done
    local medians ratio_1000 ratio_10000
    { read -r medians; read -r ratio_1000; read -r ratio_10000; } < \
        <("$scratch/run_timer" --ratios --whole "$runs" "${arguments[@]}")
    echo "game on $where: median us at 20 / 1,000 / 10,000 mounts: $medians"
    echo "  1,000 / 20 (median, quartiles):  $ratio_1000"
    echo "  10,000 / 20 (median, quartiles): $ratio_10000"
}
measure root-fs
measure own-fs
