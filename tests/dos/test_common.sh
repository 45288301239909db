# What the DOS test scripts share: a scratch folder, removed however the script ends, the
# failures counted as they are found, and the verdict at the end.
#   . "$(dirname "$0")/test_common.sh"   after `set -euo pipefail` and the arguments.

# A script's own scratch folder; a shell that a script starts inside itself (in a mount
# namespace of its own, say) is handed the script's as a shell variable set before sourcing.
if [[ "$(declare -p scratch 2>/dev/null)" != "declare -- scratch="* ]]; then
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
fi

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# What a run wrote to its error file FILE, shown with the script's own errors.
show_errors() {
    if [ -s "$1" ]; then
        cat "$1" >&2
    fi
}

# Runs the runner with the given arguments; sets `output` (as bytes, via od) and `status`.
run_runner() {
    status=0
    "$runner" "$@" >"$scratch/output" 2>"$scratch/errors" || status=$?
    output=$(od -An -c "$scratch/output" | tr -s ' \n' ' ')
}

# The script's verdict: it fails if any check failed.
finish() {
    exit $((failures > 0))
}
