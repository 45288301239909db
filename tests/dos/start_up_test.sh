#!/usr/bin/env bash
# The start-up stub, as far as DOSBox can show it: the DOS version rule and the stack in
# the memory that DOS gave. (DOSBox always emulates a 386 or later with an FPU.)
#   start_up_test.sh RUNNER PROBE.COM
set -euo pipefail
runner=$1 probe=$2

. "$(dirname "$0")/test_common.sh"

# DOS versions: 2.00 and later reach the program (the 2.10 rule is the program's own);
# below 2.00 the stub ends at once, writing nothing, whatever the program would have done.
for version in "2 0" "2 10" "3 30" "6 22"; do
    run_runner --before "VER SET $version" "$probe" /V
    major=${version% *} minor=$(printf '%02d' "${version#* }")
    [ "$status" -eq 0 ] && [ "$(cat "$scratch/output")" = "DOS $major.$minor"$'\r' ] ||
        fail "VER SET $version: status $status, output$output"
done
for version in "1 10" "1 0"; do
    run_runner --before "VER SET $version" "$probe" /E 9
    [ "$status" -eq 0 ] && [ ! -s "$scratch/output" ] ||
        fail "below DOS 2.00 ($version): status $status, output$output"
done

# Less than 64 KB for the program: with room for its stack it runs (the stack below what
# DOS gave), without it the stub says so. LOADFIX takes the given KB of the 632 KB that
# the runner's DOSBox has free.
run_runner --through "LOADFIX -600" "$probe"
grep -a -E '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]{11} [0-9A-F]{8} [0-9A-F]{4}'$'\r''$' \
    "$scratch/output" >/dev/null && ! grep -a -q "memory" "$scratch/output" ||
    fail "32 KB: the probe did not run: output$output"
run_runner --through "LOADFIX -625" "$probe"
grep -a -q $'^\r$' "$scratch/output" && grep -a -q $'^Out of memory\r$' "$scratch/output" &&
    ! grep -a -E -q '^[0-9]{4}-' "$scratch/output" ||
    fail "7 KB: no short report: output$output"

finish
