# FAULT.COM: a resident program that makes one DOS call of a run fail, for the injection
# sweep; INJECT.COM arms it and reads what it saw. Installed once, it hooks int 21h.
#
# The run is the first program that, once armed, starts as the start-up stub does (AX=3000h
# from offset 105h); only that program's calls count, never the interpreter's or the
# shell's. Counted are the calls on files by name (3Ch, 5Bh, 3Dh, 4Eh), those on a file's
# handle (3Eh, 3Fh, 40h, 42h, 44h; handles 0 to 4, the standard devices, left out), the
# memory calls (48h, 49h, 4Ah) and EXEC (4Bh). Modes:
#   0 trace: every counted call is logged (its registers in, DOS's AX and carry out, the
#     name it names or the bytes it writes) into a block of its own;
#   1 error: the counted call number fail_at returns carry and the DOS error, without
#     reaching DOS, and the extended-error call (59h) straight after it gives that error;
#   2 device: that call raises int 24h first, as DOS does for a failing device (the kind in
#     DI, the allowed answers in AH, the call's registers on the stack); "fail", or anything
#     but "ignore", refuses the call with 83, "ignore" lets it go on to DOS; a handler that
#     returns straight to the call never comes back here.
# The run's exit status (4Ch) is kept. AX=FA17h gives ES:BX, the state, and AX=17FAh.
    .code16
    .section .startup, "ax", @progbits
    .globl _start
_start:
    jmp install

    .balign 2
old_vector:
    .word 0, 0
    .globl fault_state
fault_state:
armed:          .byte 0         # +0
mode:           .byte 0         # +1
target_cs:      .word 0         # +2
fail_at:        .word 0         # +4
counted:        .word 0         # +6
error:          .word 0         # +8
kind:           .word 0         # +10
allowed:        .byte 0         # +12
ext_pending:    .byte 0         # +13
ext_code:       .word 0         # +14
exit_code:      .byte 0         # +16
exited:         .byte 0         # +17
failed_ah:      .byte 0         # +18
answer:         .byte 0         # +19
log_segment:    .word 0         # +20
log_used:       .word 0         # +22
log_full:       .byte 0         # +24
                .byte 0
record_at:      .word 0         # +26
LOG_SIZE = 0xC000

handler:
    cmpw $0xFA17, %ax
    je .Lprivate
    cmpb $0, %cs:armed
    jne .Larmed
.Lchain:
    ljmp *%cs:old_vector
.Lprivate:
    pushw %cs
    popw %es
    movw $fault_state, %bx
    movw $0x17FA, %ax
    iret

.Larmed:
    pushw %bp
    movw %sp, %bp               # 2(%bp) IP, 4(%bp) CS of the caller
    pushw %bx
    movw 4(%bp), %bx
    cmpw %cs:target_cs, %bx
    je .Ltarget
    cmpw $0, %cs:target_cs
    jne .Lnot_target
    cmpw $0x3000, %ax
    jne .Lnot_target
    cmpw $0x105, 2(%bp)
    jne .Lnot_target
    movw %bx, %cs:target_cs
.Lnot_target:
    popw %bx
    popw %bp
    jmp .Lchain
.Ltarget:
    popw %bx
    popw %bp
    cmpb $0x4C, %ah
    jne 1f
    movb %al, %cs:exit_code
    movb $1, %cs:exited
    movb $0, %cs:armed
    jmp .Lchain
1:
    cmpb $0x59, %ah
    jne 2f
    cmpb $0, %cs:ext_pending
    je .Lchain
    movb $0, %cs:ext_pending
    movw %cs:ext_code, %ax
    xorw %bx, %bx
    xorw %cx, %cx
    iret
2:
    movb $0, %cs:ext_pending
    cmpb $0x3C, %ah
    je .Lcounted
    cmpb $0x5B, %ah
    je .Lcounted
    cmpb $0x3D, %ah
    je .Lcounted
    cmpb $0x4E, %ah
    je .Lcounted
    cmpb $0x48, %ah
    je .Lcounted
    cmpb $0x49, %ah
    je .Lcounted
    cmpb $0x4A, %ah
    je .Lcounted
    cmpb $0x4B, %ah
    je .Lcounted
    cmpb $0x3E, %ah
    je .Lhandle
    cmpb $0x3F, %ah
    je .Lhandle
    cmpb $0x40, %ah
    je .Lhandle
    cmpb $0x42, %ah
    je .Lhandle
    cmpb $0x44, %ah
    je .Lhandle
    jmp .Lchain
.Lhandle:
    cmpw $5, %bx
    jb .Lchain
.Lcounted:
    incw %cs:counted
    pushw %ax
    movw %cs:counted, %ax
    cmpw %cs:fail_at, %ax
    popw %ax
    je .Lfail
    cmpb $0, %cs:mode
    je .Ltrace
    jmp .Lchain

.Lfail:
    movb %ah, %cs:failed_ah
    cmpb $2, %cs:mode
    je .Lraise
    movw %cs:error, %ax
    movw %ax, %cs:ext_code
    movb $1, %cs:ext_pending
    stc
    sti
    lret $2
.Lraise:
    movw $83, %cs:ext_code
    movb $1, %cs:ext_pending
    pushw %es
    pushw %ds
    pushw %bp
    pushw %di
    pushw %si
    pushw %dx
    pushw %cx
    pushw %bx
    pushw %ax
    movw %cs:kind, %di
    movb %cs:allowed, %ah
    movb $2, %al
    int $0x24
    movb %al, %cs:answer
    popw %ax
    popw %bx
    popw %cx
    popw %dx
    popw %si
    popw %di
    popw %bp
    popw %ds
    popw %es
    cmpb $0, %cs:answer
    jne .Lrefused
    movb $0, %cs:ext_pending
    jmp .Lchain
.Lrefused:
    movw $83, %ax
    stc
    sti
    lret $2

# The record: AH, AL, BX, CX, DX, then DOS's AX and carry, a byte free, the length of the
# data and the data (the name with its NUL, the program's for EXEC, or the bytes written).
.Ltrace:
    cmpb $0, %cs:log_full
    jne .Lchain
    pushw %es
    pushw %di
    pushw %si
    pushw %cx
    pushw %ax
    xorw %si, %si               # SI: the length of the data
    cmpb $0x40, %ah
    jne 3f
    movw %cx, %si
    jmp 5f
3:
    cmpb $0x3C, %ah
    je 4f
    cmpb $0x5B, %ah
    je 4f
    cmpb $0x3D, %ah
    je 4f
    cmpb $0x4E, %ah
    je 4f
    cmpb $0x4B, %ah
    jne 5f
4:                              # a name: up to its NUL, at most 64 bytes
    pushw %bx
    movw %dx, %bx
6:
    incw %si
    cmpb $0, (%bx)
    je 7f
    incw %bx
    cmpw $64, %si
    jb 6b
7:
    popw %bx
5:
    movw %cs:log_used, %di
    movw $LOG_SIZE - 14, %cx
    subw %di, %cx
    cmpw %si, %cx
    jae 8f
    movb $1, %cs:log_full
    popw %ax
    popw %cx
    popw %si
    popw %di
    popw %es
    jmp .Lchain
8:
    movw %cs:log_segment, %es
    movw %di, %cs:record_at
    movb %ah, %es:(%di)
    movb %al, %es:1(%di)
    movw %bx, %es:2(%di)
    popw %ax                    # the caller's AX and CX again, kept on the stack
    popw %cx
    pushw %cx
    pushw %ax
    movw %cx, %es:4(%di)
    movw %dx, %es:6(%di)
    movw $0, %es:8(%di)
    movw $0, %es:10(%di)
    movw %si, %es:12(%di)
    movw %si, %cx
    movw %dx, %si
    addw $14, %di
    cld
    rep movsb
    movw %di, %cs:log_used
    popw %ax
    popw %cx
    popw %si
    popw %di
    popw %es
    cmpb $0x4B, %ah             # EXEC may not keep this code's stack: not waited for
    je .Lchain
    pushf
    lcall *%cs:old_vector
    pushf
    pushw %es
    pushw %di
    pushw %bp
    movw %sp, %bp
    movw %cs:log_segment, %es
    movw %cs:record_at, %di
    movw %ax, %es:8(%di)
    pushw %ax
    movw 6(%bp), %ax            # the flags DOS returned
    andb $1, %al
    movb %al, %es:10(%di)
    popw %ax
    popw %bp
    popw %di
    popw %es
    popf
    sti
    lret $2
resident_end:

# The transient part: goes resident once, with a log block of its own.
install:
    movw $0xFA17, %ax
    int $0x21
    cmpw $0x17FA, %ax
    je .Lalready
    pushw %cs
    popw %es
    movw $resident_end + 15, %bx
    shrw $4, %bx
    movw %bx, %si
    movb $0x4A, %ah
    int $0x21
    jc .Lrefused_memory
    movw $LOG_SIZE / 16, %bx
    movb $0x48, %ah
    int $0x21
    jc .Lrefused_memory
    movw %ax, log_segment
    movw $0x3521, %ax
    int $0x21
    movw %bx, old_vector
    movw %es, old_vector + 2
    movw $handler, %dx
    movw $0x2521, %ax
    int $0x21
    movw 0x2C, %ax
    movw %ax, %es
    movb $0x49, %ah
    int $0x21
    movw %si, %dx
    movw $0x3100, %ax
    int $0x21
.Lalready:
    movw $0x4C00, %ax
    int $0x21
.Lrefused_memory:
    movw $0x4C01, %ax
    int $0x21
