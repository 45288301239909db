# The end of STACKUSE.COM's run, hooked into int 21h: at function 4Ch (the program's end,
# whichever way the run ends) it has stack_use_report measure the stack before DOS ends the
# program; every other call, and the end of any other program, goes on to DOS.
    .code16
    .section .text.stack_use, "ax", @progbits
    .globl stack_use_int21
stack_use_int21:
    cmpb $0x4C, %ah
    jne .Lchain
    # Only the program's own end: the interpreter it starts ends through 4Ch too.
    pushw %bp
    movw %sp, %bp
    pushw %ax
    pushw %bx
    movw 4(%bp), %ax
    movw %cs, %bx
    cmpw %bx, %ax
    popw %bx
    popw %ax
    popw %bp
    je .Lend
.Lchain:
    ljmp *%cs:stack_use_next
.Lend:
    pushal
    cld
    calll stack_use_report
    popal
    ljmp *%cs:stack_use_next

    .section .data.stack_use, "aw", @progbits
    .globl stack_use_next
    .balign 2
stack_use_next:
    .word 0, 0
