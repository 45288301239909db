# Cross-builds for MS-DOS: 16-bit real-mode .COM programs (the tiny model: code, data and
# stack in one 64 KB segment) from Debian's clang and lld. The compiler's 16-bit code uses
# 32-bit registers and x87 floating point, so the programs need a 386 with a 387 (or a
# 486DX); the start-up stub checks both.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(NEWGAME_PLATFORM dos)

find_program(NEWGAME_DOS_CXX NAMES clang++-16 REQUIRED)
find_program(NEWGAME_DOS_CC NAMES clang-16 REQUIRED)
find_program(NEWGAME_DOS_LINKER NAMES ld.lld-16 REQUIRED)
find_program(NEWGAME_DOS_OBJCOPY NAMES objcopy llvm-objcopy-16 REQUIRED)
set(CMAKE_CXX_COMPILER ${NEWGAME_DOS_CXX})
set(CMAKE_ASM_COMPILER ${NEWGAME_DOS_CC})
set(CMAKE_OBJCOPY ${NEWGAME_DOS_OBJCOPY})

# No program of the compiler's own runtime can run on DOS, so the checks only compile.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# No hardening: a stack protector needs a runtime, and endbr32 is no 386 instruction. No
# unwind tables (nothing unwinds) and no guards for local statics (one thread, no runtime).
set(dos_code_flags "-m16 -march=i386 -ffreestanding -fno-pic -fno-stack-protector \
-fcf-protection=none -fno-asynchronous-unwind-tables -fno-unwind-tables")
set(CMAKE_CXX_FLAGS_INIT "${dos_code_flags} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
set(CMAKE_ASM_FLAGS_INIT "-m16 -march=i386")

# The C++ headers are the host's libstdc++ ones (only the header-only parts are used); the
# host compiler's own search list finds them. The 32-bit glibc headers they include come
# from libc6-dev-i386.
execute_process(COMMAND ${NEWGAME_DOS_CXX} -x c++ -E -v -
    INPUT_FILE /dev/null OUTPUT_QUIET ERROR_VARIABLE dos_search_report)
string(REGEX MATCH "#include <\\.\\.\\.> search starts here:\n(.*)\nEnd of search list"
    dos_search_list "${dos_search_report}")
string(REGEX REPLACE "[ \t]*\n[ \t]*" ";" dos_search_list "${CMAKE_MATCH_1}")
foreach(dir IN LISTS dos_search_list)
    string(STRIP "${dir}" dir)
    if(dir MATCHES "c\\+\\+" OR dir MATCHES "-linux-gnu$")
        string(APPEND CMAKE_CXX_FLAGS_INIT " -isystem ${dir}")
    endif()
    if(dir MATCHES "-linux-gnu$" AND EXISTS ${dir}/gnu/stubs.h AND NOT EXISTS ${dir}/gnu/stubs-32.h)
        message(FATAL_ERROR "The DOS build needs the 32-bit C library headers (Debian package "
            "libc6-dev-i386)")
    endif()
endforeach()

# Linked by lld alone, with the program's own linker script; no library of the host.
set(CMAKE_CXX_LINK_EXECUTABLE
    "${NEWGAME_DOS_LINKER} <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
set(CMAKE_EXECUTABLE_SUFFIX_CXX .elf)
