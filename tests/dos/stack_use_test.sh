#!/usr/bin/env bash
# How deep NEWGAME.COM's stack goes, measured by STACKUSE.COM (the run with the stack
# painted) on the run's longest paths: a whole run over an old game, and runs that stop deep
# in a file's opening and at the map. The deepest must leave a quarter of the least stack the
# linker keeps for a program, for interrupts that happened to come at no deeper moment.
#   stack_use_test.sh RUNNER STACKUSE.COM FROZEN.COM LINKER_SCRIPT
set -euo pipefail
runner=$1 stack_use=$2 frozen=$3 linker_script=$4
. "$(dirname "$0")/test_common.sh"

floor=$(($(sed -n 's/^NEWGAME_DOS_STACK_BYTES = \(0x[0-9A-Fa-f]*\);$/\1/p' "$linker_script")))
[ "$floor" -gt 0 ] || { echo "no stack floor in $linker_script" >&2; exit 1; }

deepest=0
measure() {
    local what=$1
    shift
    local status=0
    "$runner" --drive "$scratch/c" --tool "$frozen" --before "D:\\FROZEN 2024-02-29 12:34:56.78" \
        "$@" "$stack_use" >"$scratch/out" || status=$?
    if [ ! -f "$scratch/c/STACK.TXT" ]; then
        echo "FAIL: $what: no measurement (status $status)" >&2
        cat "$scratch/out" >&2
        exit 1
    fi
    local used
    used=$(tr -dc '0-9' <"$scratch/c/STACK.TXT")
    echo "$what: $used bytes of stack (status $status)"
    if [ "$used" -gt "$deepest" ]; then
        deepest=$used
    fi
}

mkdir "$scratch/c"
printf 'old\r\n' >"$scratch/c/WISP1.DAT"
measure "a whole run"
measure "a whole run over its own game"
rm -rf "$scratch/c" && mkdir -p "$scratch/c/ASCI-MAP"
measure "a directory for the map"
rm -rf "$scratch/c" && mkdir -p "$scratch/c/PLAYER.IDX"
measure "a directory for the player index"
rm -rf "$scratch/c" && mkdir "$scratch/c"
measure "a missing interpreter" --before "SET COMSPEC=C:\\NOSUCH\\COMMAND.COM"

echo "deepest $deepest of $floor bytes"
if [ $((deepest * 4)) -gt $((floor * 3)) ]; then
    echo "FAIL: the run needs $deepest bytes of stack, more than three quarters of $floor" >&2
    exit 1
fi
