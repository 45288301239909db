#!/usr/bin/env bash
# One clock reading, frozen on both systems: the DOS probe under FROZEN.COM in DOSBox and
# the Linux probe under libfaketime must write the same line (date, time of day, clock
# value, seed word).
#   clock_match_test.sh RUNNER PROBE.COM FROZEN.COM HOST_PROBE FAKETIME_LIBRARY \
#                       "YYYY-MM-DD HH:MM:SS.CC"
set -euo pipefail
runner=$1 probe=$2 frozen=$3 host_probe=$4 faketime=$5 reading=$6

. "$(dirname "$0")/test_common.sh"
LD_PRELOAD=$faketime FAKETIME=$reading TZ=UTC "$host_probe" >"$scratch/linux"
"$runner" --tool "$frozen" --before "D:\\FROZEN $reading" "$probe" >"$scratch/dos"

# The Linux line must show the reading itself, or the comparison would prove nothing.
if [ "$(head -c ${#reading} "$scratch/linux")" != "$reading" ]; then
    echo "the Linux probe did not read the frozen clock:" >&2
    od -c "$scratch/linux" >&2
    exit 1
fi
if ! cmp -s "$scratch/linux" "$scratch/dos"; then
    echo "readings differ for $reading" >&2
    echo "Linux:" >&2
    od -c "$scratch/linux" >&2
    echo "DOS:" >&2
    od -c "$scratch/dos" >&2
    exit 1
fi
