# Start-up of a DOS .COM program. DOS loads it at offset 100h of one segment, with CS, DS,
# ES and SS all at its program segment prefix (PSP). Up to the processor check this code
# runs on an 8086, so that any PC can be told why the program does not run there.
    .code16
    .section .startup, "ax", @progbits
    .globl _start
_start:
    # DOS 1 knows no function 30h and leaves AL at 0; it has no function 4Ch either, so
    # below 2.00 the program ends at once through int 20h, writing nothing.
    movw $0x3000, %ax
    int $0x21
    cmpb $2, %al
    jae .Lcheck_cpu
    int $0x20

.Lcheck_cpu:
    # The compiler's code uses 32-bit registers. An 8086 or 80186 keeps flags bits 12..15
    # set; a 286 in real mode keeps them clear; a 386 lets the program change them.
    cld
    pushf
    popw %cx
    movw %cx, %ax
    andw $0x0FFF, %ax
    pushw %ax
    popf
    pushf
    popw %ax
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je .Lno_386
    movw %cx, %ax
    orw $0xF000, %ax
    pushw %ax
    popf
    pushf
    popw %ax
    pushw %cx
    popf
    testw $0xF000, %ax
    jz .Lno_386
    jmp dos_start_386

    # Still 8086 code, and near enough for the short jumps that an 8086 has (the assembler
    # would reach further ones with the 386's near conditional jumps).
.Lno_386:
    movw $.Lno_386_text, %dx
    movw $(.Lno_386_end - .Lno_386_text), %cx
    movb $1, %al
.Lrefuse:
    # The short report, on standard output, and the end with its status.
    pushw %ax
    movw $1, %bx
    movb $0x40, %ah
    int $0x21
    popw %ax
    movb $0x4C, %ah
    int $0x21

    # The first instruction that may be a 386's alone.
    .globl dos_start_386
dos_start_386:

    # From here on a 386. Its floating point is x87 code that needs a 387 or a 486DX: an
    # FPU answers the status and control words after FNINIT, and a 287 (projective
    # infinity) sees -inf equal to +inf, where a 387 does not.
    fninit
    movw $0x5A5A, .Lfpu_word
    fnstsw .Lfpu_word
    cmpb $0, .Lfpu_word
    jne .Lno_fpu
    fnstcw .Lfpu_word
    movw .Lfpu_word, %ax
    andw $0x103F, %ax
    cmpw $0x003F, %ax
    jne .Lno_fpu
    flds .Linfinity
    fld %st(0)
    fchs
    fcompp
    fnstsw %ax
    sahf
    je .Lno_fpu
    fninit

    # The stack at the top of the segment, or of the memory DOS gave if that is less than
    # 64 KB (the PSP's word at 2 is the first paragraph past it). The compiler's code
    # addresses the stack through ESP, so its upper half must be 0 and SP must never wrap.
    movw 0x02, %ax
    movw %cs, %bx
    subw %bx, %ax
    movl $0x10000, %ebx
    cmpw $0x1000, %ax
    jae .Lhave_top
    movzwl %ax, %ebx
    shll $4, %ebx
.Lhave_top:
    subl $4, %ebx
    cmpl $__stack_floor, %ebx
    jb .Lno_memory
    movl %ebx, %esp
    xorl %ebp, %ebp

    # Uninitialised data starts as zeros.
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorw %ax, %ax
    rep stosb

    # Constructors of static objects, should any be left.
    movw $__init_array_start, %si
.Lnext_constructor:
    cmpw $__init_array_end, %si
    jae .Lrun
    movl (%si), %eax
    calll *%eax
    addw $4, %si
    jmp .Lnext_constructor

.Lrun:
    calll dos_main
    movb $0x4C, %ah
    int $0x21

.Lno_fpu:
    fninit
    movw $.Lno_fpu_text, %dx
    movw $(.Lno_fpu_end - .Lno_fpu_text), %cx
    movb $1, %al
    jmp .Lrefuse
.Lno_memory:
    movw $.Lno_memory_text, %dx
    movw $(.Lno_memory_end - .Lno_memory_text), %cx
    movb $7, %al
    jmp .Lrefuse

.Lno_386_text:
    .ascii "\r\nRequires a 386 or later\r\n"
.Lno_386_end:
.Lno_fpu_text:
    .ascii "\r\nRequires a 387 or a 486DX (x87 floating point)\r\n"
.Lno_fpu_end:
.Lno_memory_text:
    .ascii "\r\nOut of memory\r\n"
.Lno_memory_end:
    .balign 4
.Linfinity:
    .long 0x7F800000
.Lfpu_word:
    .word 0
