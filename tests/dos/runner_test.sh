#!/usr/bin/env bash
# The DOSBox runner: it hands back the program's errorlevel and output, runs the commands
# before the program, runs it in the folder given as C:, and bounds a DOSBox that hangs.
#   runner_test.sh RUNNER PROBE.COM
set -euo pipefail
runner=$1 probe=$2

. "$(dirname "$0")/test_common.sh"

# The errorlevel: the probe's status, handed by the start-up stub to AH=4Ch.
for level in 0 1 7 128 255; do
    run_runner "$probe" /E "$level"
    [ "$status" -eq "$level" ] && [ ! -s "$scratch/output" ] ||
        fail "errorlevel $level: status $status, output$output"
done

# The commands before the program run first.
run_runner --before "VER SET 3 30" "$probe" /V
[ "$(cat "$scratch/output")" = "DOS 3.30"$'\r' ] || fail "VER SET 3 30: output$output"

# C: is the folder given, and the program's current drive.
mkdir "$scratch/drive"
echo "from the host" >"$scratch/drive/HOST.TXT"
run_runner --drive "$scratch/drive" --before "TYPE HOST.TXT >COPY.TXT" "$probe" /E 0
cmp -s "$scratch/drive/HOST.TXT" "$scratch/drive/COPY.TXT" ||
    fail "the folder given is not the current drive C:"

# What DOS cannot start as named is refused before DOSBox starts, so that DOS's message on
# its screen and an errorlevel left over never pass for the program's.
cp "$probe" "$scratch/LONGNAME1.COM"
cp "$probe" "$scratch/PROBE.BIN"
for program in "$scratch/LONGNAME1.COM" "$scratch/PROBE.BIN"; do
    run_runner "$program"
    [ "$status" -eq 2 ] && grep -q "$program" "$scratch/errors" ||
        fail "$program: status $status"
done

# A DOSBox that never ends (PAUSE waits for a key no one presses) is stopped.
NEWGAME_DOSBOX_TIMEOUT=5 run_runner --before PAUSE "$probe" /E 0
[ "$status" -eq 124 ] || fail "a hanging DOSBox: status $status"

finish
