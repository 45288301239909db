#!/usr/bin/env bash
# A program that needs no FPU: none of its linked code is an x87 instruction, so that it runs
# on a 386SX or 486SX without a coprocessor. DOSBox always emulates one, so the bytes are read
# instead: every instruction of the program's code, decoded as the 16-bit code it is, and
# none of them an x87 one (the escape opcodes D8h to DFh, whose mnemonics all begin with f,
# and WAIT, 9Bh).
#   no_x87_test.sh PROGRAM.elf
set -euo pipefail
program=$1

listing=$(objdump -d -m i8086 -j .text "$program" | grep -E '^ +[0-9a-f]+:' || true)
count=$(grep -c . <<<"$listing" || true)
if [ "$count" -lt 1000 ]; then
    echo "FAIL: only $count instructions in $program" >&2
    exit 1
fi
# The mnemonic is the first word of the third field; a lone FS prefix is no x87 instruction.
x87=$(awk -F'\t' 'NF >= 3 { split($3, words, " ") }
    NF >= 3 && words[1] != "fs" && (words[1] ~ /^f/ || words[1] == "wait" || words[1] == "fwait") {
        print }' <<<"$listing")
if [ -n "$x87" ]; then
    echo "FAIL: x87 instructions in $program:" >&2
    echo "$x87" >&2
    exit 1
fi
