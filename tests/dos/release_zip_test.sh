#!/usr/bin/env bash
# The DOS .zip as a DOS user unpacks it: NEWGAME.COM as built, README.TXT and LICENSE.TXT,
# all at the top with 8.3 names, the texts in CR LF only, README naming the version.
#   release_zip_test.sh CPACK BUILD_DIR VERSION NEWGAME.COM
set -euo pipefail
cpack=$1 build=$2 version=$3 newgame_com=$4
. "$(dirname "$0")/test_common.sh"

SOURCE_DATE_EPOCH=1234567890 "$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/out" \
    >"$scratch/cpack.log" || { cat "$scratch/cpack.log" >&2; exit 1; }
zip=$scratch/out/newgame-$version-dos.zip
[ -f "$zip" ] || { fail "no $zip"; exit 1; }
mkdir "$scratch/unpacked"
(cd "$scratch/unpacked" && cmake -E tar xf "$zip")

names=$(cd "$scratch/unpacked" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$names" = "./LICENSE.TXT ./NEWGAME.COM ./README.TXT " ] || fail "the entries: $names"
cmp "$newgame_com" "$scratch/unpacked/NEWGAME.COM" >&2 || fail "NEWGAME.COM is not the one built"
for text in README.TXT LICENSE.TXT; do
    file=$scratch/unpacked/$text
    # Every LF after a CR, and no CR without its LF.
    if [ "$(tr -cd '\n' <"$file" | wc -c)" != "$(grep -c $'\r$' "$file")" ] ||
        [ "$(tr -cd '\r' <"$file" | wc -c)" != "$(tr -cd '\n' <"$file" | wc -c)" ]; then
        fail "$text is not in CR LF"
    fi
    LC_ALL=C grep -q '[^ -~'$'\r\t'']' "$file" && fail "$text holds bytes that are not ASCII"
done
head -n 1 "$scratch/unpacked/README.TXT" | grep -q "NEWGAME $version for MS-DOS" ||
    fail "README.TXT names no version"
grep -q "2.10 or later" "$scratch/unpacked/README.TXT" || fail "README.TXT names no DOS"
# Every entry carries the fixed time: 2009-02-13 23:31:30 UTC, to DOS's two seconds.
stamped=$(unzip -Z -T "$zip" | grep -cE '^-.* 20090213\.23313[01] ') || true
[ "$stamped" = 3 ] || fail "$((3 - stamped)) entries carry another time"

finish
