#!/usr/bin/env bash
# Code that must run on an 8086: the start-up stub up to its processor check (from _start
# to dos_start_386), so that an older PC learns why the program cannot run there, and the
# frozen clock's code. DOSBox always emulates a 386, so the linked program's bytes are
# checked instead: no instruction from symbol FROM up to symbol TO may begin
# with an opcode that an 8086 lacks (0F: the 286/386 two-byte opcodes, among them the near
# conditional jumps; 60-6F: the 186's and 386's, the operand- and address-size prefixes;
# C0, C1, C8, C9: the 186's shifts by a count, ENTER and LEAVE).
#   code_8086_test.sh PROGRAM.elf FROM TO
set -euo pipefail
program=$1 from=$2 to=$3

address_of() {
    nm "$program" | awk -v name="$1" '$3 == name { print "0x" $1 }'
}
start=$(address_of "$from")
end=$(address_of "$to")
if [ -z "$start" ] || [ -z "$end" ]; then
    echo "FAIL: $from or $to missing from $program" >&2
    exit 1
fi

listing=$(objdump -d -m i8086 --start-address="$start" --stop-address="$end" "$program" |
    grep -E '^ +[0-9a-f]+:')
count=$(grep -c . <<<"$listing")
if [ "$count" -lt 20 ]; then
    echo "FAIL: only $count instructions from $from to $to" >&2
    exit 1
fi
# The first byte of each instruction, in the second field of objdump's listing.
not_8086=$(awk -F'\t' '{ split($2, bytes, " ") }
    bytes[1] ~ /^(0f|6[0-9a-f]|c[0189])$/ { print }' <<<"$listing")
if [ -n "$not_8086" ]; then
    echo "FAIL: instructions an 8086 lacks from $from to $to:" >&2
    echo "$not_8086" >&2
    exit 1
fi
