# What the NEWGAME.COM tests share: an old game to start from, and runs of the DOS build in
# DOSBox and of the Linux build on the host, each in a folder of its own.
#   Set before sourcing: runner, newgame_com, host_newgame, faketime.
#   run_as: a prefix for both builds' runs (another user), none by default.
#   dos_arguments: NEWGAME.COM's command tail, none by default.

. "$(dirname "${BASH_SOURCE[0]}")/test_common.sh"

host_newgame=$(realpath "$host_newgame")

GAME_FILES=(BULLETIN.WAL PLAYER.IDX LOCATION.DAT ASCI-MAP)
# Bytes past the last room of an old world, which a new world must keep.
OLD_TAIL=$'tail of an old world: the game\'s own notes\r\n'

run_as=()
dos_arguments=()
# Root's Linux runs take turns through /run/newgame.lock, which any other run on this machine
# may hold for longer than a run waits: as root, each reference run has a /run of its own.
own_run_folder=()
if [ "$(id -u)" = 0 ]; then
    own_run_folder=(unshare -m sh -c 'mount -t tmpfs newgame-run /run && exec "$@"' _)
fi

# The Linux build in FOLDER at READING, with its own interpreter; its report to FOLDER.out,
# its exit status to FOLDER.status.
run_linux() {
    local folder=$1 reading=$2
    shift 2
    local status=0
    (cd "$folder" && "${own_run_folder[@]}" "${run_as[@]}" env -u COMSPEC "$@" \
        LD_PRELOAD="$faketime" FAKETIME="$reading" TZ=UTC \
        "$host_newgame" >"$folder.out" 2>"$folder.err") || status=$?
    echo "$status" >"$folder.status"
}

# NEWGAME.COM with FOLDER as C:, after the runner's options; report and errorlevel as above.
run_dos() {
    local folder=$1
    shift
    local status=0
    "${run_as[@]}" "$runner" --drive "$folder" "$@" "$newgame_com" "${dos_arguments[@]}" \
        >"$folder.out" 2>"$folder.err" || status=$?
    echo "$status" >"$folder.status"
    show_errors "$folder.err"
}

# An old game in FOLDER: the four files of a run at another moment, the world with a tail,
# and two WISP files for the interpreter to delete.
make_old_game() {
    local folder=$1
    mkdir -p "$folder"
    run_linux "$folder" "2001-02-03 04:05:06"
    if [ "$(cat "$folder.status")" != 0 ]; then
        echo "the Linux build could not make the old game:" >&2
        cat "$folder.out" "$folder.err" >&2
        exit 1
    fi
    rm -f "$folder.out" "$folder.err" "$folder.status"
    printf '%s' "$OLD_TAIL" >>"$folder/LOCATION.DAT"
    printf 'old player 1\r\n' >"$folder/WISP1.DAT"
    printf 'old player 22\r\n' >"$folder/WISP22.DAT"
}

# Every file of FOLDER as it was in OLD: nothing touched.
expect_untouched() {
    local folder=$1 old=$2 what=$3
    if ! diff -r "$old" "$folder" >/dev/null; then
        fail "$what: the game was touched"
        diff -r "$old" "$folder" >&2 || true
    fi
}

# The report and the errorlevel of a DOS run.
expect_report() {
    local folder=$1 report=$2 status=$3 what=$4
    if [ "$(cat "$folder.out")" != "$report" ]; then
        fail "$what: the report"
        od -c "$folder.out" >&2
    fi
    if [ "$(cat "$folder.status")" != "$status" ]; then
        fail "$what: errorlevel $(cat "$folder.status"), not $status"
    fi
}
