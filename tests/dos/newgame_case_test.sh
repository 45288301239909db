#!/usr/bin/env bash
# NEWGAME.COM's ends on DOS, run in DOSBox, each beside the Linux build in the same case
# where Linux has it: the report's bytes, the errorlevel (the failure code) and the files,
# both clocks frozen at one reading so that the games can be compared byte for byte, and
# with the tests' model of the run (GAME_MODEL_FILES) where the case says what it leaves.
#   newgame_case_test.sh RUNNER NEWGAME.COM FROZEN.COM COMMAND.COM HOST_NEWGAME \
#                        FAKETIME_LIBRARY CASE GAME_MODEL_FILES
# CASE: old_dos, missing_interpreter, not_a_program, late_comspec, no_comspec,
# read_only_world, disk_full, directory, arguments.
# Ends with 77 (skipped) where the case needs root and this is not.
set -euo pipefail
runner=$1 newgame_com=$2 frozen=$3 interpreter_probe=$4 host_newgame=$5 faketime=$6 case=$7
model=$8
. "$(dirname "$0")/newgame_common.sh"

reading="2024-02-29 12:34:56.78"
frozen_clock=(--tool "$frozen" --before "D:\\FROZEN $reading")
report_pattern=$'^\r\n[A-Za-z/ -]+ in module TORVALE  at address [0-9A-F]{4}:[0-9A-F]{4}\r$'

# Both builds over the same old game (after any change PREPARE makes to it), with the
# Linux environment entries and the DOS commands given.
#   run_both "LINUX ENTRY..." DOS_OPTION...
run_both() {
    local -a linux_entries
    read -r -a linux_entries <<<"$1"
    shift
    cp -a "$scratch/old" "$scratch/linux"
    cp -a "$scratch/old" "$scratch/dos"
    run_linux "$scratch/linux" "$reading" "${linux_entries[@]}"
    run_dos "$scratch/dos" "${frozen_clock[@]}" "$@"
}

# The same report, errorlevel and files from both builds, and the report a failure's.
expect_same_failure() {
    local status=$1 what=$2
    if ! cmp -s "$scratch/linux.out" "$scratch/dos.out"; then
        fail "$what: the reports differ"
        od -c "$scratch/linux.out" >&2
        od -c "$scratch/dos.out" >&2
    fi
    [[ "$(cat "$scratch/dos.out")" =~ $report_pattern ]] || fail "$what: no failure report"
    for build in linux dos; do
        [ "$(cat "$scratch/$build.status")" = "$status" ] ||
            fail "$what: $build ended with $(cat "$scratch/$build.status"), not $status"
    done
    if ! diff -r "$scratch/linux" "$scratch/dos" >&2; then
        fail "$what: the games differ"
    fi
}

# The game files of FOLDER are the model's over the old game: a whole run's, or one's that
# stopped at the first step on STOPPED_AT.
expect_model_game() {
    local folder=$1 what=$2 stopped_at=${3:-}
    local expected=$scratch/model.$RANDOM
    "$model" "$reading" "$scratch/old" "$expected" ${stopped_at:+"$stopped_at"} ||
        { fail "$what: the model gave no files"; return; }
    for name in "${GAME_FILES[@]}"; do
        if [ -e "$expected/$name" ]; then
            cmp "$expected/$name" "$folder/$name" >&2 || fail "$what: $name is not the model's"
        fi
    done
}

needs_root() {
    if [ "$(id -u)" != 0 ]; then
        echo "needs root: $1" >&2
        exit 77
    fi
}

make_old_game "$scratch/old"

case $case in
old_dos)
    # DOS 2.00: the short report alone, errorlevel 1, nothing touched.
    cp -a "$scratch/old" "$scratch/dos"
    run_dos "$scratch/dos" --before "VER SET 2 0"
    expect_report "$scratch/dos" $'\r\nRequires DOS 2.10 or later\r' 1 "DOS 2.00"
    expect_untouched "$scratch/dos" "$scratch/old" "DOS 2.00"
    ;;
missing_interpreter)
    # "Illegal function call" before BULLETIN.WAL: the whole old game kept, WISP files too.
    run_both "COMSPEC=/nonexistent/COMMAND.COM" --before "SET COMSPEC=C:\\NOSUCH\\COMMAND.COM"
    expect_same_failure 5 "a missing interpreter"
    [[ "$(cat "$scratch/dos.out")" == $'\r\nIllegal function call '* ]] ||
        fail "a missing interpreter: not Illegal function call"
    expect_untouched "$scratch/dos" "$scratch/old" "a missing interpreter"
    ;;
not_a_program)
    # EXEC runs any file without an "MZ" header as a .COM image: a batch file would run as
    # machine code, and one whose first bytes are CD 20 (int 20h) would end at once as if all
    # went well. Only a .COM or .EXE is started; anything else is "Illegal function call"
    # before BULLETIN.WAL, the old game and its WISP files kept, as the Linux build refuses
    # the same file.
    mkdir "$scratch/bin"
    printf 'DEL WISP*.DAT\r\n' >"$scratch/bin/DELW.BAT"
    printf 'Notes of the game\r\n' >"$scratch/bin/NOTES.TXT"
    printf '\xcd\x20DEL WISP*.DAT\r\n' >"$scratch/bin/END.BAT"
    for name in DELW.BAT NOTES.TXT END.BAT; do
        rm -rf "$scratch/linux" "$scratch/dos"
        run_both "COMSPEC=$scratch/bin/$name" --tool "$scratch/bin/$name" \
            --before "SET COMSPEC=D:\\$name"
        expect_same_failure 5 "COMSPEC $name"
        [[ "$(cat "$scratch/dos.out")" == $'\r\nIllegal function call '* ]] ||
            fail "COMSPEC $name: not Illegal function call"
        expect_untouched "$scratch/dos" "$scratch/old" "COMSPEC $name"
    done
    ;;
late_comspec)
    # COMSPEC after 70 other entries (DOS's SET puts a new entry at the end of the block): the
    # program it names is started, here the probe, which deletes nothing.
    late=(--tool "$interpreter_probe" --before "SET COMSPEC=")
    for entry in $(seq 1 70); do
        late+=(--before "SET E$entry=$entry")
    done
    late+=(--before "SET COMSPEC=D:\\COMMAND.COM")
    cp -a "$scratch/old" "$scratch/dos"
    run_dos "$scratch/dos" "${frozen_clock[@]}" "${late[@]}"
    expect_report "$scratch/dos" "" 0 "COMSPEC as entry 71"
    if ! printf '/C DEL WISP*.DAT' | cmp -s - "$scratch/dos/TAIL.TXT"; then
        fail "COMSPEC as entry 71: D:\\COMMAND.COM was not started with the command"
        od -c "$scratch/dos/TAIL.TXT" >&2 || true
    fi
    for wisp in WISP1.DAT WISP22.DAT; do
        cmp -s "$scratch/old/$wisp" "$scratch/dos/$wisp" || fail "late COMSPEC: $wisp changed"
    done
    ;;
no_comspec)
    # Without COMSPEC, \COMMAND.COM of the current drive runs the command: here the probe,
    # which deletes nothing.
    cp -a "$scratch/old" "$scratch/dos"
    cp "$interpreter_probe" "$scratch/dos/COMMAND.COM"
    run_dos "$scratch/dos" "${frozen_clock[@]}" --before "SET COMSPEC="
    expect_report "$scratch/dos" "" 0 "no COMSPEC"
    if ! printf '/C DEL WISP*.DAT' | cmp -s - "$scratch/dos/TAIL.TXT"; then
        fail "no COMSPEC: C:\\COMMAND.COM was not started with the command"
        od -c "$scratch/dos/TAIL.TXT" >&2 || true
    fi
    for wisp in WISP1.DAT WISP22.DAT; do
        cmp -s "$scratch/old/$wisp" "$scratch/dos/$wisp" || fail "no COMSPEC: $wisp changed"
    done
    # The rest of the run as ever: the Linux build's game at the same reading.
    mkdir "$scratch/linux"
    cp -a "$scratch/old/." "$scratch/linux/"
    run_linux "$scratch/linux" "$reading"
    for name in "${GAME_FILES[@]}"; do
        cmp "$scratch/linux/$name" "$scratch/dos/$name" >&2 || fail "no COMSPEC: $name differs"
    done
    expect_model_game "$scratch/dos" "no COMSPEC"
    ;;
read_only_world)
    # DOSBox run as root opens a 0444 file for writing: both builds run as another user.
    needs_root "another user for a read-only file"
    chmod 0755 "$scratch"
    chmod 0444 "$scratch/old/LOCATION.DAT"
    chown -R nobody:nogroup "$scratch/old"
    run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    run_both ""
    expect_same_failure "$(cat "$scratch/linux.status")" "a read-only world"
    [ "$(cat "$scratch/dos.status")" != 0 ] || fail "a read-only world: the run went on"
    cmp -s "$scratch/old/LOCATION.DAT" "$scratch/dos/LOCATION.DAT" ||
        fail "a read-only world: LOCATION.DAT changed"
    expect_model_game "$scratch/dos" "a read-only world" LOCATION.DAT
    ;;
disk_full)
    # C: on a file system of 12 KiB, which the old game does not fit: a new game in an empty
    # folder. DOSBox buffers writes and reports full counts and 0 in turn, so only the report
    # and the errorlevel can be shown, not the bytes written.
    needs_root "a mount of a small file system"
    for build in linux dos; do
        mkdir "$scratch/$build"
    done
    unshare -m bash -c '
        set -e
        mount -t tmpfs -o size=12k newgame-small "$1/linux"
        mount -t tmpfs -o size=12k newgame-small "$1/dos"
        shift
        "$@"' _ "$scratch" bash -c '
        runner=$2 newgame_com=$3 host_newgame=$4 faketime=$5 scratch=$6 reading=$7
        . "$1"
        shift 7
        run_linux "$scratch/linux" "$reading"
        run_dos "$scratch/dos" "$@"' _ "$(dirname "$0")/newgame_common.sh" "$runner" \
        "$newgame_com" "$host_newgame" "$faketime" "$scratch" "$reading" "${frozen_clock[@]}"
    # The interpreter's own word on a folder without WISP files comes first.
    disk_full_pattern=$'\r\nDisk full in module TORVALE  at address [0-9A-F]{4}:[0-9A-F]{4}\r$'
    for build in linux dos; do
        [[ "$(cat "$scratch/$build.out")" =~ $disk_full_pattern ]] ||
            { fail "$build: no Disk full report"; od -c "$scratch/$build.out" >&2; }
        [ "$(cat "$scratch/$build.status")" = 61 ] ||
            fail "$build: ended with $(cat "$scratch/$build.status"), not 61"
    done
    ;;
directory)
    # A directory in place of the map: "Path/File access error", the files before it new.
    rm "$scratch/old/ASCI-MAP"
    mkdir "$scratch/old/ASCI-MAP"
    run_both ""
    expect_same_failure 75 "a directory for ASCI-MAP"
    [[ "$(cat "$scratch/dos.out")" == $'\r\nPath/File access error '* ]] ||
        fail "a directory for ASCI-MAP: not Path/File access error"
    expect_model_game "$scratch/dos" "a directory for ASCI-MAP" ASCI-MAP
    ;;
arguments)
    # DOS's newgame takes no arguments and answers no questions: the tail is ignored, and the
    # run is the Linux build's run without arguments.
    dos_arguments=(--help /?)
    run_both ""
    expect_report "$scratch/dos" "" 0 "a command tail"
    if ! diff -r "$scratch/linux" "$scratch/dos" >&2; then
        fail "a command tail: the games differ"
    fi
    expect_model_game "$scratch/dos" "a command tail"
    ;;
*)
    echo "unknown case $case" >&2
    exit 2
    ;;
esac
finish
