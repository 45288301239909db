#!/usr/bin/env bash
# The DOS .zip as a DOS user unpacks it: NEWGAME.COM as built, MANUAL.TXT and LICENSE.TXT,
# all at the top with 8.3 names, the texts in printable ASCII and CR LF only, no line wider
# than 79 columns, the manual with its DOS parts and no other system's. And the
# FreeDOS package NEWGAME.ZIP beside it, as FreeDOS's package tools install it: the LSM
# record in APPINFO, the program in BIN, the texts in DOC\NEWGAME.
#   release_zip_test.sh CPACK BUILD_DIR VERSION NEWGAME.COM
set -euo pipefail
cpack=$1 build=$2 version=$3 newgame_com=$4
. "$(dirname "$0")/test_common.sh"

SOURCE_DATE_EPOCH=1234567890 "$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/out" \
    >"$scratch/cpack.log" || { cat "$scratch/cpack.log" >&2; exit 1; }
zip=$scratch/out/newgame-$version-dos.zip
[ -f "$zip" ] || { fail "no $zip"; exit 1; }
mkdir "$scratch/unpacked" "$scratch/freedos"
(cd "$scratch/unpacked" && cmake -E tar xf "$zip")
freedos=$scratch/out/NEWGAME.ZIP
[ -f "$freedos" ] || { fail "no NEWGAME.ZIP"; exit 1; }
(cd "$scratch/freedos" && cmake -E tar xf "$freedos")

names=$(cd "$scratch/unpacked" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$names" = "./LICENSE.TXT ./MANUAL.TXT ./NEWGAME.COM " ] || fail "the entries: $names"
cmp "$newgame_com" "$scratch/unpacked/NEWGAME.COM" >&2 || fail "NEWGAME.COM is not the one built"
names=$(cd "$scratch/freedos" && find . -type f | sort | tr '\n' ' ')
[ "$names" = "./APPINFO/NEWGAME.LSM ./BIN/NEWGAME.COM ./DOC/NEWGAME/LICENSE.TXT \
./DOC/NEWGAME/MANUAL.TXT " ] || fail "the FreeDOS package's entries: $names"
cmp "$newgame_com" "$scratch/freedos/BIN/NEWGAME.COM" >&2 ||
    fail "the FreeDOS package's NEWGAME.COM is not the one built"
for text in MANUAL.TXT LICENSE.TXT; do
    cmp "$scratch/unpacked/$text" "$scratch/freedos/DOC/NEWGAME/$text" >&2 ||
        fail "the FreeDOS package's $text differs"
done
lsm=$scratch/freedos/APPINFO/NEWGAME.LSM
# The record from Begin3 to End, with the fields FreeDOS's tools read; the entered date is
# the release's in debian/changelog.
release_day=$(date -u -d "$(sed -n 's/^ -- .*  //p' "$(dirname "$0")/../../debian/changelog" |
    head -n 1)" +%Y-%m-%d)
[ "$(head -n 1 "$lsm")" = $'Begin3\r' ] && [ "$(tail -n 1 "$lsm")" = $'End\r' ] ||
    fail "NEWGAME.LSM is no record from Begin3 to End"
for field in "Title: *NEWGAME" "Version: *$version" "Entered-date: *$release_day" \
    "Description: ." "Keywords: ." "Author: ." "Maintained-by: ." "Platforms: *DOS" \
    "Copying-policy: *MIT"; do
    grep -q "^$field" "$lsm" || fail "NEWGAME.LSM lacks \"$field\""
done

for file in "$scratch"/unpacked/MANUAL.TXT "$scratch"/unpacked/LICENSE.TXT "$lsm"; do
    text=$(basename "$file")
    # Every LF after a CR, and no CR without its LF.
    if [ "$(tr -cd '\n' <"$file" | wc -c)" != "$(grep -c $'\r$' "$file")" ] ||
        [ "$(tr -cd '\r' <"$file" | wc -c)" != "$(tr -cd '\n' <"$file" | wc -c)" ]; then
        fail "$text is not in CR LF"
    fi
    LC_ALL=C grep -q '[^ -~'$'\r\t'']' "$file" && fail "$text holds bytes that are not ASCII"
    LC_ALL=C awk 'length($0) > 80 { exit 1 }' "$file" || fail "$text has a line over 79 columns"
done
manual=$scratch/unpacked/MANUAL.TXT
for part in "newgame $version" "2.10 or later" "IF ERRORLEVEL 1 GOTO FAILED" \
    "75   Path/File access error" "COMMAND.COM"; do
    grep -qF "$part" "$manual" || fail "MANUAL.TXT lacks \"$part\""
done
for part in crontab /run/newgame.lock /usr/share/doc schtasks cmd.exe "T{"; do
    grep -qF "$part" "$manual" && fail "MANUAL.TXT holds \"$part\""
done
# Every entry carries the fixed time: 2009-02-13 23:31:30 UTC, to DOS's two seconds.
stamped=$(unzip -Z -T "$zip" | grep -cE '^-.* 20090213\.23313[01] ') || true
[ "$stamped" = 3 ] || fail "$((3 - stamped)) entries carry another time"
stamped=$(unzip -Z -T "$freedos" | grep -cE '^-.* 20090213\.23313[01] ') || true
[ "$stamped" = 4 ] || fail "$((4 - stamped)) entries of NEWGAME.ZIP carry another time"

finish
