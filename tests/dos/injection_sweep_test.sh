#!/usr/bin/env bash
# NEWGAME.COM with each of its DOS calls failed in turn, in DOSBox: the DOS counterpart of
# the Linux injection test. A good run is traced once by the resident FAULT.COM; then, in one
# DOSBox start, a batch file runs the shard's share of the runs that the replay model plans
# (injection_model), each from the same old game at the same frozen reading, and INJECT.COM
# notes each run's errorlevel, report and files. The model checks every run.
#   injection_sweep_test.sh RUNNER NEWGAME.COM FROZEN.COM FAULT.COM INJECT.COM HOST_NEWGAME \
#                           FAKETIME_LIBRARY INJECTION_MODEL SHARD SHARDS [MAJOR MINOR]
# MAJOR MINOR: the DOS version DOSBox reports (VER SET), by default its own (5.0). Before
# 3.10 the run's int 24h handler answers ignore, and the call goes on to DOS.
set -euo pipefail
runner=$1 newgame_com=$2 frozen=$3 fault=$4 inject=$5 host_newgame=$6 faketime=$7 model=$8
shard=$9 shards=${10} major=${11:-5} minor=${12:-0}
. "$(dirname "$0")/newgame_common.sh"

reading="2024-02-29 12:34:56.78"
# Many runs in one start: DOSBox is given as long as the runs may take on a loaded machine.
export NEWGAME_DOSBOX_TIMEOUT=${NEWGAME_DOSBOX_TIMEOUT:-600}
resident=(--tool "$frozen" --tool "$fault" --tool "$newgame_com" --before "VER SET $major $minor"
    --before "D:\\FROZEN $reading" --before "D:\\FAULT")
handler_ignores=()
if [ "$major" -lt 3 ] || { [ "$major" -eq 3 ] && [ "$minor" -lt 10 ]; }; then
    handler_ignores=(ignore)
fi

make_old_game "$scratch/old"

# The good run, traced.
cp -a "$scratch/old" "$scratch/good"
"$runner" --drive "$scratch/good" "${resident[@]}" --before "D:\\INJECT A 0 0 0 0" \
    --before "D:\\NEWGAME >D:\\REPORT.TXT" "$inject" L >"$scratch/trace.txt"

# The old game's files on D:, under 8.3 names, to put back before each run.
mkdir "$scratch/tools"
restore=()
index=0
for name in "${GAME_FILES[@]}" WISP1.DAT WISP22.DAT; do
    index=$((index + 1))
    cp "$scratch/old/$name" "$scratch/tools/OLD$index.DAT"
    resident+=(--tool "$scratch/tools/OLD$index.DAT")
    restore+=(--before "COPY D:\\OLD$index.DAT C:\\$name >NUL")
done

runs=()
planned=0
while read -r id n mode code allowed; do
    planned=$((planned + 1))
    runs+=("${restore[@]}" --before "D:\\INJECT A $mode $n $code $allowed"
        --before "D:\\NEWGAME >D:\\REPORT.TXT" --before "D:\\INJECT S $id")
done < <("$model" plan "$scratch/trace.txt" "$shard" "$shards")
if [ "${#runs[@]}" -eq 0 ]; then
    fail "no runs planned"
    finish
fi

cp -a "$scratch/old" "$scratch/sweep"
"$runner" --drive "$scratch/sweep" "${resident[@]}" "${runs[@]}" "$inject" D \
    >"$scratch/results.txt"
"$model" check "$scratch/trace.txt" "$scratch/old" "$scratch/good" "$scratch/results.txt" \
    "${handler_ignores[@]}" ||
    fail "the runs and the model differ"
# Every planned run came to its end and was noted.
noted=$(grep -c . "$scratch/results.txt" || true)
[ "$noted" = "$planned" ] || fail "$noted of $planned runs noted"
finish
