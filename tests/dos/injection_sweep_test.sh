#!/usr/bin/env bash
# NEWGAME.COM with each of its DOS calls failed in turn, in DOSBox: the DOS counterpart of
# the Linux injection test. A good run is traced once by the resident FAULT.COM; then, in one
# DOSBox start, a batch file runs the shard's share of the runs that the replay model plans
# (injection_model), each from the same game directory at the same frozen reading, and
# INJECT.COM notes each run's errorlevel, report and files. The model checks every run.
#   injection_sweep_test.sh RUNNER NEWGAME.COM FROZEN.COM FAULT.COM INJECT.COM HOST_NEWGAME \
#                           FAKETIME_LIBRARY INJECTION_MODEL SHARD SHARDS MAJOR MINOR GAME
# MAJOR MINOR: the DOS version DOSBox reports (VER SET). Before 3.10 int 24h allows no answer
# to be told, the run's handler answers ignore, and the call goes on to DOS.
# GAME: "old", an old game with two WISP files, whose four files are opened; or "empty", an
# empty directory, where they are created.
set -euo pipefail
runner=$1 newgame_com=$2 frozen=$3 fault=$4 inject=$5 host_newgame=$6 faketime=$7 model=$8
shard=$9 shards=${10} major=${11} minor=${12} game=${13}
. "$(dirname "$0")/newgame_common.sh"

reading="2024-02-29 12:34:56.78"
# Many runs in one start: DOSBox is given as long as the runs may take on a loaded machine.
export NEWGAME_DOSBOX_TIMEOUT=${NEWGAME_DOSBOX_TIMEOUT:-600}
resident=(--tool "$frozen" --tool "$fault" --tool "$newgame_com" --before "VER SET $major $minor"
    --before "D:\\FROZEN $reading" --before "D:\\FAULT")
version=()
if [ "$major" -lt 3 ] || { [ "$major" -eq 3 ] && [ "$minor" -lt 10 ]; }; then
    version=(before-3.1)
fi

case "$game" in
old) make_old_game "$scratch/old" ;;
empty) mkdir "$scratch/old" ;;
*) echo "no such game: $game" >&2; exit 2 ;;
esac

# The good run, traced; what it shows goes to C:, beside the game.
cp -a "$scratch/old" "$scratch/good"
"$runner" --drive "$scratch/good" "${resident[@]}" --before "D:\\INJECT A 0 0 0 0" \
    --before "D:\\NEWGAME >C:\\SHOWN.TXT" "$inject" L >"$scratch/trace.txt"
mv "$scratch/good/SHOWN.TXT" "$scratch/shown.txt"

# The game directory as it was, put back before each run: the old game's files from D:,
# under 8.3 names; or none of the files a run may leave.
mkdir "$scratch/tools"
restore=()
index=0
for name in "${GAME_FILES[@]}" WISP1.DAT WISP22.DAT; do
    index=$((index + 1))
    if [ -e "$scratch/old/$name" ]; then
        cp "$scratch/old/$name" "$scratch/tools/OLD$index.DAT"
        resident+=(--tool "$scratch/tools/OLD$index.DAT")
        restore+=(--before "COPY D:\\OLD$index.DAT C:\\$name >NUL")
    else
        restore+=(--before "IF EXIST C:\\$name DEL C:\\$name")
    fi
done

runs=()
planned=0
while read -r id n mode code allowed; do
    planned=$((planned + 1))
    runs+=("${restore[@]}" --before "D:\\INJECT A $mode $n $code $allowed"
        --before "D:\\NEWGAME >D:\\REPORT.TXT" --before "D:\\INJECT S $id")
done < <("$model" plan "$scratch/trace.txt" "$shard" "$shards" "${version[@]}")
if [ "${#runs[@]}" -eq 0 ]; then
    fail "no runs planned"
    finish
fi

cp -a "$scratch/old" "$scratch/sweep"
"$runner" --drive "$scratch/sweep" "${resident[@]}" "${runs[@]}" "$inject" D \
    >"$scratch/results.txt"
"$model" check "$scratch/trace.txt" "$scratch/old" "$scratch/good" "$scratch/shown.txt" \
    "$scratch/results.txt" "${version[@]}" ||
    fail "the runs and the model differ"
# Every planned run came to its end and was noted.
noted=$(grep -c . "$scratch/results.txt" || true)
[ "$noted" = "$planned" ] || fail "$noted of $planned runs noted"
finish
