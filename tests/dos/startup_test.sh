#!/usr/bin/env bash
# The DOS start-up's platform part through STARTUP.COM in DOSBox: the version rule, and what
# start-up takes over (break setting, int 24h vector, free memory) before, during, lent to the
# interpreter, taken back and after the end. DOSBox cannot raise int 24h itself: the probe
# calls the run's handler as DOS would, and hooks a disk that fails writes through it.
#   startup_test.sh RUNNER STARTUP.COM
set -euo pipefail
runner=$1 probe=$2

. "$(dirname "$0")/test_common.sh"
run() {
    status=0
    rm -rf "$scratch/c"
    mkdir "$scratch/c"
    "$runner" --drive "$scratch/c" "$@" >"$scratch/output" 2>"$scratch/errors" || status=$?
    show_errors "$scratch/errors"
}

# "VERSION=ANSWERS" for the allowed answers 38h, 18h, 30h, 10h and 00h: from DOS 3.1 on fail
# where allowed, else ignore where allowed, else straight back to the failing call; before
# it ignore (DOS knows no fail and tells nothing allowed).
for case in "6 22=3 3 0 r r" "5 0=3 3 0 r r" "3 10=3 3 0 r r" "3 0=0 0 0 0 0" "2 10=0 0 0 0 0"; do
    version=${case%=*} answer=${case#*=}
    for users in 1 0; do
        run --before "VER SET $version" "$probe" "$users"
        read -r -a seen <"$scratch/output" || true
        what="DOS $version, break $users: $(cat "$scratch/output")"
        [ "$status" -eq 0 ] && [ "${#seen[@]}" -eq 36 ] ||
            { fail "$what (status $status)"; continue; }
        [ "${seen[*]:1:5}" = "$answer" ] || fail "$what: the handler's answers"
        # The user's setting, off for the run, the user's while lent, off again, and at the end
        # the one the interpreter left (turned over while lent).
        turned=$((1 - users))
        [ "${seen[*]:7:5}" = "$users 0 $users 0 $turned" ] || fail "$what: the break setting"
        [ "${seen[*]:13:5}" = "dos run dos run dos" ] || fail "$what: the int 24h vector"
        before=${seen[19]} claimed=${seen[20]} lent=${seen[21]} back=${seen[22]} after=${seen[23]}
        # DOS gives a .COM all it has: the free memory appears when start-up cuts the block,
        # and start-up claims it.
        [ "$lent" -gt 4096 ] && [ "$lent" -gt "$before" ] && [ "$claimed" -lt "$lent" ] &&
            [ "$back" = "$claimed" ] && [ "$after" = "$lent" ] ||
            fail "$what: the memory claimed and given back"
        [ "${seen[*]:25:2}" = "12 answered" ] || fail "$what: a drive not ready"
        # Write-protected, not ready, write fault, general failure: what the file service
        # reports, whether the handler answered fail or ignore or returned straight.
        [ "${seen[*]:28:8}" = "6 12 13 10 6 12 13 10"$'\r' ] ||
            fail "$what: the failing disk's writes"
        [ -z "$(ls "$scratch/c")" ] || fail "$what: files written"
    done
done

# DOS 2.00: the short report alone, errorlevel 1, nothing touched.
run --before "VER SET 2 0" "$probe" 1
[ "$status" -eq 1 ] && [ "$(od -An -c "$scratch/output" | tr -s ' \n' ' ')" = \
    ' \r \n R e q u i r e s D O S 2 . 1 0 o r l a t e r \r \n ' ] && [ -z "$(ls "$scratch/c")" ] ||
    fail "DOS 2.00: status $status, output $(od -An -c "$scratch/output")"

# Less than 64 KB for the program: nothing past its block to claim but what DOS had free.
run --through "LOADFIX -600" --before "VER SET 5 0" "$probe" 1
read -r -a seen < <(grep -a '^answers' "$scratch/output") || true
[ "$status" -eq 0 ] && [ "${seen[*]:19:5}" = "${seen[19]} 0 ${seen[19]} 0 ${seen[19]}" ] ||
    fail "32 KB: $(cat "$scratch/output")"

finish
