#!/usr/bin/env bash
# The DOS platform files on DOS, through LAYER.COM in DOSBox.
#   layer_test.sh RUNNER LAYER.COM files|console|shell
set -euo pipefail
runner=$1 layer=$2 part=$3

. "$(dirname "$0")/test_common.sh"
# Runs the runner with the given arguments; sets `output` (CR LF as \r\n) and `status`.
run() {
    status=0
    "$@" >"$scratch/output" 2>"$scratch/errors" || status=$?
    output=$(sed 's/\r$/\\r/' "$scratch/output" | tr '\n' ' ')
    show_errors "$scratch/errors"
}
expect() { # what the last run wrote, and its errorlevel
    [ "$output" = "$1" ] && [ "$status" -eq "${2:-0}" ] ||
        fail "$3: status $status, output '$output', expected '$1'"
}
fresh_drive() {
    rm -rf "$scratch/c"
    mkdir "$scratch/c"
}

# "look K rw E wo E ro E write E": K 0 missing, 1 file, 2 folder, 4 other; E 0 none,
# 1 file missing, 3 access denied, 4 a directory, 16 no regular file.
# DOS 2 has no extended error and no "create new file": the same outcomes without them.
files() {
    local version
    for version in "VER SET 5 0" "VER SET 2 10"; do
        files_on "$version"
    done
    read_only_file
}

files_on() {
    fresh_drive
    run "$runner" --drive "$scratch/c" --before "$1" "$layer" /S
    expect 'files ok\r ' 0 "$1: create, write, read back, grow, keep a tail, empty"

    fresh_drive
    printf 'kept bytes' >"$scratch/c/OLD.DAT"
    mkdir "$scratch/c/FOLDER.DAT"
    for name_and_line in "OLD.DAT=look 1 rw 0 wo 0 ro 0 write 0" \
        "MISSING.DAT=look 0 rw 1 wo 1 ro 1 write 0" \
        "FOLDER.DAT=look 2 rw 4 wo 4 ro 4 write 4" \
        "NUL=look 4 rw 16 wo 16 ro 16 write 16" \
        "CON=look 4 rw 16 wo 16 ro 16 write 16"; do
        run "$runner" --drive "$scratch/c" --before "$1" "$layer" /O "${name_and_line%%=*}"
        expect "${name_and_line#*=}\\r " 0 "$1: the openings of ${name_and_line%%=*}"
    done
    [ "$(cat "$scratch/c/OLD.DAT")" = "kept bytes" ] || fail "an opening changed OLD.DAT"
    [ -f "$scratch/c/MISSING.DAT" ] && [ ! -s "$scratch/c/MISSING.DAT" ] ||
        fail "opening for writing did not create MISSING.DAT, empty"
    [ -d "$scratch/c/FOLDER.DAT" ] || fail "the folder FOLDER.DAT was replaced"
}

read_only_file() {
    # A read-only file: DOSBox run as root opens a 0444 file for writing, so the run drops to
    # an unprivileged user, who may read the program and the drive.
    fresh_drive
    printf 'read only' >"$scratch/c/RO.DAT"
    chmod 0444 "$scratch/c/RO.DAT"
    cp "$layer" "$scratch/LAYER.COM"
    chmod 0755 "$scratch" "$scratch/c" "$scratch/LAYER.COM"
    local as_user=()
    if [ "$(id -u)" -eq 0 ]; then
        as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/tmp)
    fi
    run "${as_user[@]}" "$runner" --drive "$scratch/c" "$scratch/LAYER.COM" /O RO.DAT
    expect 'look 1 rw 3 wo 3 ro 0 write 3\r ' 0 "a read-only file: read-only opening only"
    [ "$(cat "$scratch/c/RO.DAT")" = "read only" ] || fail "RO.DAT changed"
}

# "out B in B", written to a file by the probe, so that standard output may be the console.
console() {
    fresh_drive
    run "$runner" --drive "$scratch/c" --tool "$layer" \
        --before "D:\\LAYER /F C:\\CONSOLE.TXT" \
        --before "D:\\LAYER /F C:\\NUL_IN.TXT <NUL" \
        --before "ECHO x >C:\\IN.TXT" \
        --before "D:\\LAYER /F C:\\FILE_IN.TXT <C:\\IN.TXT" \
        "$layer" /F C:\\FILE_OUT.TXT
    expect '' 0 "the flags written to files"
    for file_and_flags in "CONSOLE.TXT=out 1 in 1" "NUL_IN.TXT=out 1 in 0" \
        "FILE_IN.TXT=out 1 in 0" "FILE_OUT.TXT=out 0 in 1"; do
        local file=${file_and_flags%%=*}
        [ "$(tr -d '\r' <"$scratch/c/$file" 2>/dev/null)" = "${file_and_flags#*=}" ] ||
            fail "$file: '$(cat "$scratch/c/$file" 2>/dev/null)', expected '${file_and_flags#*=}'"
    done

    # Cleared through the BIOS while standard output is a file: only the verdict reaches it.
    run "$runner" "$layer" /C
    expect 'cleared\r ' 0 "the screen cleared, standard output redirected"

    run "$runner" "$layer" /K
    expect 'keys ok\r ' 0 "the key wait's steps"
}

# DOSBox's own interpreter deletes the WISP files; a missing one cannot start.
shell() {
    fresh_drive
    for name in WISP.DAT WISP1234.DAT WISPX.TXT OLDWISP.DAT; do
        echo old >"$scratch/c/$name"
    done
    run "$runner" --drive "$scratch/c" "$layer" /X
    expect 'ran\r ' 0 "DEL WISP*.DAT through Z:\\COMMAND.COM"
    [ "$(cd "$scratch/c" && ls | tr '\n' ' ')" = "OLDWISP.DAT WISPX.TXT " ] ||
        fail "after DEL WISP*.DAT: $(ls "$scratch/c" | tr '\n' ' ')"

    fresh_drive
    echo old >"$scratch/c/WISP1.DAT"
    run "$runner" --drive "$scratch/c" --before "SET COMSPEC=C:\\MISSING.COM" "$layer" /X
    expect 'fail 05\r ' 0 "a COMSPEC naming a missing program: Illegal function call"
    [ -f "$scratch/c/WISP1.DAT" ] || fail "WISP1.DAT deleted without an interpreter"

    # Without COMSPEC, \COMMAND.COM of the current drive: here the probe under that name,
    # which takes "/C ..." for its own /C and clears the screen.
    cp "$layer" "$scratch/c/COMMAND.COM"
    run "$runner" --drive "$scratch/c" --before "SET COMSPEC=" "$layer" /X
    expect 'cleared\r ran\r ' 0 "no COMSPEC: C:\\COMMAND.COM started with /C"
    [ -f "$scratch/c/WISP1.DAT" ] || fail "WISP1.DAT deleted by the stand-in interpreter"

    # DOS takes / for \ in a name, in the search that checks the interpreter and in EXEC that
    # starts it alike: C:/COMMAND.COM and /COMMAND.COM name C:\COMMAND.COM, and are started by
    # the name as written, the one that was looked at.
    for comspec in C:/COMMAND.COM /COMMAND.COM; do
        run "$runner" --drive "$scratch/c" --before "SET COMSPEC=$comspec" "$layer" /X
        expect 'cleared\r ran\r ' 0 "COMSPEC=$comspec: C:\\COMMAND.COM started with /C"
    done

    # A relative COMSPEC would be found among the players' files: refused, nothing started.
    run "$runner" --drive "$scratch/c" --before "SET COMSPEC=COMMAND.COM" "$layer" /X
    expect 'fail 05\r ' 0 "a relative COMSPEC"
}

"$part"
finish
