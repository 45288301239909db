# FROZEN.COM: a resident program that freezes DOS's clock for the tests.
#   FROZEN YYYY-MM-DD HH:MM:SS.CC
# From then on int 21h AH=2Ah (get date) and AH=2Ch (get time) answer that one reading, to
# the hundredth; every other call goes on to DOS. DOSBox's DATE and TIME set a clock that
# keeps running, which cannot give one world twice. 8086 code throughout (its tables and
# texts follow its code, from days_table on).
    .code16
    .section .startup, "ax", @progbits
    .globl _start
_start:
    jmp install

# The resident part: the handler and the reading it gives.
handler:
    cmpb $0x2A, %ah
    je .Lanswer_date
    cmpb $0x2C, %ah
    je .Lanswer_time
    ljmp *%cs:old_vector
.Lanswer_date:
    movw %cs:year, %cx
    movw %cs:month_day, %dx
    movb %cs:weekday, %al
    iret
.Lanswer_time:
    movw %cs:hours_minutes, %cx
    movw %cs:seconds_hundredths, %dx
    iret

    .balign 2
old_vector:
    .word 0, 0
year:
    .word 0
month_day:                  # DH month, DL day
    .word 0
hours_minutes:              # CH hours, CL minutes
    .word 0
seconds_hundredths:         # DH seconds, DL hundredths
    .word 0
weekday:                    # 0 Sunday .. 6 Saturday
    .byte 0
resident_end:

# The transient part: reads the command line, hooks int 21h and stays resident.
# An 8086 has only short conditional jumps: the usage is reached by a near jump, around
# which the inverse condition jumps.
.macro usage_unless condition
    j\condition 1f
    jmp usage
1:
.endm

install:
    cld
    movw $0x81, %si
    movb 0x80, %cl
    xorb %ch, %ch
    movw %si, %bx
    addw %cx, %bx           # BX: the end of the command line
.Lskip_blanks:
    cmpw %bx, %si
    usage_unless b
    lodsb
    cmpb $' ', %al
    je .Lskip_blanks
    cmpb $'\t', %al
    je .Lskip_blanks
    decw %si
    movw %bx, %ax
    subw %si, %ax
    cmpw $22, %ax           # "YYYY-MM-DD HH:MM:SS.CC"
    usage_unless ae

    call two_digits         # century
    movb $100, %dl
    mulb %dl
    movw %ax, %di
    call two_digits
    addw %ax, %di
    cmpw $1980, %di
    usage_unless ae
    cmpw $2099, %di
    usage_unless be
    movw %di, year
    movb $'-', %dl
    call separator
    call two_digits
    cmpb $1, %al
    usage_unless ae
    cmpb $12, %al
    usage_unless be
    movb %al, month_day + 1
    call separator
    call two_digits
    cmpb $1, %al
    usage_unless ae
    call days_in_month      # DL: the month's last day
    cmpb %dl, %al
    usage_unless be
    movb %al, month_day
    movb $' ', %dl
    call separator
    call two_digits
    cmpb $23, %al
    usage_unless be
    movb %al, hours_minutes + 1
    movb $':', %dl
    call separator
    call two_digits
    cmpb $59, %al
    usage_unless be
    movb %al, hours_minutes
    movb $':', %dl
    call separator
    call two_digits
    cmpb $59, %al
    usage_unless be
    movb %al, seconds_hundredths + 1
    movb $'.', %dl
    call separator
    call two_digits
    movb %al, seconds_hundredths
    # Nothing but blanks may follow.
.Lrest:
    cmpw %bx, %si
    jae .Lparsed
    lodsb
    cmpb $' ', %al
    je .Lrest
    cmpb $'\r', %al
    usage_unless e
.Lparsed:
    call day_of_week
    movb %al, weekday

    movw $0x3521, %ax
    int $0x21
    movw %bx, old_vector
    movw %es, old_vector + 2
    movw $handler, %dx
    movw $0x2521, %ax
    int $0x21
    # The environment is not needed while resident.
    movw 0x2C, %ax
    movw %ax, %es
    movb $0x49, %ah
    int $0x21
    movw $resident_end, %dx
    addw $15, %dx
    movb $4, %cl
    shrw %cl, %dx
    movw $0x3100, %ax
    int $0x21

usage:
    movw $usage_text, %dx
    movw $(usage_end - usage_text), %cx
    movw $2, %bx
    movb $0x40, %ah
    int $0x21
    movw $0x4C01, %ax
    int $0x21

# Two decimal digits at SI into AX (AH 0); a non-digit is the usage.
two_digits:
    lodsb
    subb $'0', %al
    cmpb $9, %al
    ja .Lnot_digit
    movb $10, %ah
    mulb %ah
    movb %al, %ah
    lodsb
    subb $'0', %al
    cmpb $9, %al
    ja .Lnot_digit
    addb %ah, %al
    xorb %ah, %ah
    ret
.Lnot_digit:
    popw %ax                # the caller's return, never taken
    jmp usage

# The character at SI must be DL.
separator:
    lodsb
    cmpb %dl, %al
    je .Lseparator_ok
    popw %ax
    jmp usage
.Lseparator_ok:
    ret

# DL: the number of days of the month in month_day + 1, for the year in year.
days_in_month:
    pushw %bx
    movb month_day + 1, %bl
    xorb %bh, %bh
    movb days_table - 1(%bx), %dl
    cmpb $2, %bl
    jne .Ldays_done
    call is_leap_year
    jnz .Ldays_done
    incb %dl
.Ldays_done:
    popw %bx
    ret

# ZF set when year is a leap year (1980..2099: every fourth year, 2000 included).
is_leap_year:
    testb $3, year
    ret

# AL: the day of the week, 0 Sunday, by Sakamoto's method.
day_of_week:
    pushw %bx
    movw year, %ax
    movb month_day + 1, %bl
    xorb %bh, %bh
    cmpb $3, %bl
    jae .Lmarch_on
    decw %ax
.Lmarch_on:
    movw %ax, %cx           # y
    movw %ax, %di
    shrw $1, %di
    shrw $1, %di            # y / 4
    addw %di, %cx
    xorw %dx, %dx
    movw $100, %di
    divw %di                # AX: y / 100
    subw %ax, %cx
    shrw $1, %ax
    shrw $1, %ax            # y / 400
    addw %ax, %cx
    movb weekday_table - 1(%bx), %al
    xorb %ah, %ah
    addw %ax, %cx
    movb month_day, %al
    addw %ax, %cx
    movw %cx, %ax
    xorw %dx, %dx
    movw $7, %di
    divw %di
    movb %dl, %al
    popw %bx
    ret

days_table:
    .byte 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31
weekday_table:
    .byte 0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4
usage_text:
    .ascii "Usage: FROZEN YYYY-MM-DD HH:MM:SS.CC (years 1980 to 2099)\r\n"
usage_end:
