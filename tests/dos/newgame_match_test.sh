#!/usr/bin/env bash
# One clock reading, frozen on both systems: NEWGAME.COM under FROZEN.COM in DOSBox and the
# Linux build under libfaketime start a new game over the same old one. The four files of
# each must be byte for byte those of the tests' model of a good run (GAME_MODEL_FILES), the
# old world's tail kept, and the WISP files deleted by DOSBox's own COMMAND.COM.
#   newgame_match_test.sh RUNNER NEWGAME.COM FROZEN.COM HOST_NEWGAME FAKETIME_LIBRARY \
#                         "YYYY-MM-DD HH:MM:SS.CC" GAME_MODEL_FILES
set -euo pipefail
runner=$1 newgame_com=$2 frozen=$3 host_newgame=$4 faketime=$5 reading=$6 model=$7
. "$(dirname "$0")/newgame_common.sh"

make_old_game "$scratch/old"
cp -r "$scratch/old" "$scratch/linux"
cp -r "$scratch/old" "$scratch/dos"
run_linux "$scratch/linux" "$reading"
run_dos "$scratch/dos" --tool "$frozen" --before "D:\\FROZEN $reading"

for build in linux dos; do
    if [ "$(cat "$scratch/$build.status")" != 0 ] || [ -s "$scratch/$build.out" ]; then
        fail "$build: status $(cat "$scratch/$build.status"), output:"
        od -c "$scratch/$build.out" >&2
    fi
    for wisp in WISP1.DAT WISP22.DAT; do
        [ ! -e "$scratch/$build/$wisp" ] || fail "$build: $wisp was not deleted"
    done
done
# The Linux files must show the reading, or the comparison would prove nothing.
IFS='- ' read -r year month day _ <<<"$reading"
expected_wall="New Game Started On $month-$day-$year"$'\r'
[ "$(cat "$scratch/linux/BULLETIN.WAL")" = "$expected_wall" ] ||
    fail "the Linux build did not read the frozen clock: $(od -c "$scratch/linux/BULLETIN.WAL")"
"$model" "$reading" "$scratch/old" "$scratch/model" || fail "the model gave no files"
for build in linux dos; do
    for name in "${GAME_FILES[@]}"; do
        cmp "$scratch/model/$name" "$scratch/$build/$name" >&2 ||
            fail "$build: $name is not the model's for $reading"
    done
done
# The tail after the last room, as the old world had it.
for build in linux dos; do
    world=$scratch/$build/LOCATION.DAT
    [ "$(stat -c %s "$world")" = "$(stat -c %s "$scratch/old/LOCATION.DAT")" ] &&
        tail -c ${#OLD_TAIL} "$world" | cmp -s - <(printf '%s' "$OLD_TAIL") ||
        fail "$build: the tail was lost"
done
cmp -s "$scratch/old/LOCATION.DAT" "$scratch/dos/LOCATION.DAT" && fail "the world was not renewed"
finish
