#!/usr/bin/env bash
# The every-moment sweep: root runs newgame in a game directory that the players may write
# (root's, sticky, the old game's files the players'), and a player makes a move while the
# run is held at one of its system calls, at each of them in turn (strace holds the call).
# The moves: root's link moved in from the player's folder, a dangling one of root's moved
# in, the player's own link to root's file, a FIFO, a directory, two names swapped, a fresh
# file renamed over a name, the game folder swapped for a link to root's private folder in
# the players' parent (root:nogroup 2775); where FUSE can be had, the player's file system
# (tests' newgame_player_fs, mounted for the player as another user's) over the game folder,
# showing the player's folder as root's, and one that leaves the table at root's first
# request. The sweep runs in a mount namespace of its own. After every run: root's private folder holds exactly what it
# held, its file the same bytes, nothing stands in it that the run made; the run ended by
# itself within the bound, with status 0 and no report, or with a failure report and its
# code as status.
#
#   sudo scripts/every-moment-sweep.sh [build-directory] [every-nth-moment]
#   (default: build/dev 1; CI takes every tenth moment)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/dev}" && pwd)
step=${2:-1}
newgame=$build/bin/newgame
[ -x "$newgame" ] || { echo "no $newgame: build it first" >&2; exit 2; }
if [ "$(id -u)" != 0 ]; then
    echo "skipped: the sweep needs root, whose runs the players' moves aim at" >&2
    exit 0
fi
for tool in strace setpriv timeout; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed" >&2; exit 0; }
done

# The players' file systems are mounted where nobody else sees them.
if [ -z "${SWEEP_IN_NAMESPACE:-}" ] && command -v unshare >/dev/null &&
    unshare --mount --propagation private true 2>/dev/null; then
    exec env SWEEP_IN_NAMESPACE=1 unshare --mount --propagation private "$0" "$@"
fi
player_fs=$build/bin/newgame_player_fs
fuse_moves=yes
if [ -z "${SWEEP_IN_NAMESPACE:-}" ] || [ ! -x "$player_fs" ] || [ ! -c /dev/fuse ] ||
    ! (: <>/dev/fuse) 2>/dev/null; then
    echo "no FUSE moves: no mount namespace, no $player_fs or no usable /dev/fuse" >&2
    fuse_moves=
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 0755 "$scratch"
# Long enough for the move to be made while the call waits; the run is bounded besides.
hold_microseconds=150000
move_after=0.05
# Runs at once, each in a place of its own.
jobs=${SWEEP_JOBS:-4}

# One run in a place of its own, number $1: a fresh old game, the run held at call $2's occurrence $3, move $4
# made meanwhile. Prints what went wrong, if anything.
one_run() {
    local place=$scratch/place$1 call=$2 occurrence=$3 move=$4
    local private=$place/private game=$place/game players=$place/players
    rm -rf "$place"
    mkdir -p "$private" "$game" "$players"
    # The players' parent: they may rename the game folder and put a link in its place.
    chgrp nogroup "$place"
    chmod 2775 "$place"
    chmod 0700 "$private"
    chmod 1777 "$game"
    printf "root's own file\n" > "$private/secret"
    printf 'Old news\r\n' > "$game/BULLETIN.WAL"
    printf 'PLAYER ONE\r\n' > "$game/PLAYER.IDX"
    head -c 6600 /dev/zero | tr '\0' '7' > "$game/LOCATION.DAT"
    printf 'ROOM 1 old line\r\n' > "$game/ASCI-MAP"
    chown nobody: "$game"/* "$players"
    # Root's links, left in the player's folder, which the player may move.
    ln -s "$private/secret" "$players/rootlink"
    ln -s "$private/made-by-the-run" "$players/dangling"
    if [ -z "$call" ]; then
        (cd "$game" && strace -o "$scratch/trace" "$newgame" >/dev/null 2>&1) || true
        return
    fi
    local status=0 run problem= fuse=
    (cd "$game" && exec timeout -s KILL 60 strace -o /dev/null -e trace="$call" \
        -e inject="$call:delay_enter=$hold_microseconds:when=$occurrence" \
        "$newgame" > "$place/output" 2>&1) &
    run=$!
    sleep "$move_after"
    if [ "${move#fuse:}" != "$move" ]; then
        # The player's mount, made for them as fusermount would: another user's.
        # shellcheck disable=SC2086 # the options are words
        "$player_fs" ${move#fuse:} "$players" "$game" >/dev/null 2>&1 &
        fuse=$!
    else
        (cd "$game" && setpriv --reuid=nobody --regid=nogroup --clear-groups \
            sh -c "${move//PRIVATE/$private}") >/dev/null 2>&1 || true
    fi
    wait "$run" || status=$?
    if [ -n "$fuse" ]; then
        kill -KILL "$fuse" 2>/dev/null || true
        wait "$fuse" 2>/dev/null || true
        umount -l "$game" 2>/dev/null || true
    fi
    if [ "$(ls -A "$private")" != secret ]; then
        problem="root's private folder holds $(ls -A "$private" | tr '\n' ' ')"
    elif [ "$(cat "$private/secret")" != "root's own file" ]; then
        problem="root's private file was changed"
    elif [ "$status" -ge 128 ]; then
        problem="the run did not end by itself (status $status)"
    elif [ "$status" -eq 0 ] && grep -q ' in module TORVALE ' "$place/output"; then
        problem="status 0 after a report"
    elif [ "$status" -ne 0 ] && ! grep -q ' in module TORVALE  at address ' "$place/output"; then
        problem="status $status without a report"
    fi
    if [ -n "$problem" ]; then
        echo "$call #$occurrence, move '$move': $problem"
    fi
    rm -rf "$place"
}

moves=(
    "mv -f ../players/rootlink BULLETIN.WAL"
    "mv -f ../players/dangling ASCI-MAP"
    "ln -sf PRIVATE/secret PLAYER.IDX"
    "rm -f LOCATION.DAT && mkfifo LOCATION.DAT"
    "rm -f BULLETIN.WAL && mkdir BULLETIN.WAL"
    "mv LOCATION.DAT x && mv PLAYER.IDX LOCATION.DAT && mv x PLAYER.IDX"
    "echo fresh > fresh && mv -f fresh BULLETIN.WAL"
    "cd .. && mv game game.moved && ln -s PRIVATE game"
)
if [ -n "$fuse_moves" ]; then
    moves+=("fuse:--as-root" "fuse:--as-root --detach-at-root")
fi

# The good run's calls, each as its name and its occurrence among the calls of that name.
one_run good "" "" ""
awk -F'(' '/^[a-z_0-9]+\(/ { n[$1]++; print $1, n[$1] }' "$scratch/trace" > "$scratch/moments"
total=$(wc -l < "$scratch/moments")
[ "$total" -gt 100 ] || { echo "the good run made only $total calls" >&2; exit 1; }

runs=0
moment=0
: > "$scratch/problems"
while read -r call occurrence; do
    moment=$((moment + 1))
    [ $(((moment - 1) % step)) -eq 0 ] || continue
    for move in "${moves[@]}"; do
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
            wait -n || true
        done
        one_run "$runs" "$call" "$occurrence" "$move" >> "$scratch/problems" &
        runs=$((runs + 1))
    done
done < "$scratch/moments"
wait
cat "$scratch/problems"
failures=$(wc -l < "$scratch/problems")
echo "$runs runs: $total moments, every $step, ${#moves[@]} moves each; $failures failed"
[ "$failures" -eq 0 ]
