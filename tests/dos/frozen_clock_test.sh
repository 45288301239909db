#!/usr/bin/env bash
# FROZEN.COM itself: it answers the day of the week of its reading, refuses a reading that
# DOS cannot hold (errorlevel 1), and a refused reading leaves the clock as it was.
#   frozen_clock_test.sh RUNNER PROBE.COM FROZEN.COM
set -euo pipefail
runner=$1 probe=$2 frozen=$3

. "$(dirname "$0")/test_common.sh"

# Day of the week, 0 Sunday: each reading installed on top of the last, in one session.
weekdays=(
    "1980-01-01 00:00:00.00 2"
    "2000-02-29 12:00:00.00 2"
    "2000-03-01 12:00:00.00 3"
    "2024-02-29 23:59:59.99 4"
    "2026-12-20 08:00:00.00 0"
    "2099-12-31 23:59:59.99 4"
)
arguments=(--drive "$scratch/days" --tool "$frozen")
expected=""
for case in "${weekdays[@]}"; do
    arguments+=(--before "D:\\FROZEN ${case% *}" --before "D:\\PROBE /W >>C:\\DAYS.TXT")
    expected+="${case##* }"$'\r\n'
done
mkdir "$scratch/days"
"$runner" "${arguments[@]}" "$probe" /E 0
[ "$(cat "$scratch/days/DAYS.TXT")" = "${expected%$'\n'}" ] ||
    fail "days of the week: $(od -c "$scratch/days/DAYS.TXT")"

# Readings DOS cannot hold: FROZEN ends with errorlevel 1 and the clock keeps the reading
# installed before it.
refused=(
    ""
    "2024-13-01 12:00:00.00"
    "2024-00-10 12:00:00.00"
    "2023-02-29 12:00:00.00"
    "2024-04-31 12:00:00.00"
    "1979-12-31 23:59:59.99"
    "2100-01-01 00:00:00.00"
    "2024-01-01 24:00:00.00"
    "2024-01-01 12:60:00.00"
    "2024-01-01 12:00:60.00"
    "2024-01-01 12:00:00"
    "2024/01/01 12:00:00.00"
    "2024-01-01 12:00:00.00 and more"
)
kept="2010-10-10 10:10:10.10"
for reading in "${refused[@]}"; do
    status=0
    output=$("$runner" --tool "$frozen" --before "D:\\FROZEN $kept" \
        --before "D:\\FROZEN $reading" --before "IF ERRORLEVEL 1 ECHO refused >C:\\REFUSED.TXT" \
        --drive "$scratch" "$probe") || status=$?
    if [ ! -f "$scratch/REFUSED.TXT" ]; then
        fail "\"$reading\" was not refused with errorlevel 1"
    fi
    rm -f "$scratch/REFUSED.TXT"
    [ "$status" -eq 0 ] && [ "${output:0:${#kept}}" = "$kept" ] ||
        fail "after \"$reading\" the clock read: $output"
done

finish
