# What the MS-DOS build (toolchain cmake/dos-i386.cmake) adds to the others: its flags, the
# start-up stub with the C functions the compiler calls, and the linker script that makes a
# .COM program. The sources are src/CMakeLists.txt's, as for every build.
enable_language(ASM)
set(NEWGAME_DOS_LINKER_SCRIPT ${PROJECT_SOURCE_DIR}/src/platform/dos/com_program_dos.ld)

# Unused code is left out of a program: every byte counts against the 64 KB. No path of the
# build machine in a program (std::source_location names the source files), so that two
# builds in two folders give the same bytes.
add_compile_options(-ffunction-sections -fdata-sections
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)

# What every C++ program on DOS starts with and links against.
add_library(newgame_dos_runtime OBJECT
    src/platform/dos/start_dos.S
    src/platform/dos/c_functions_dos.cpp)
target_link_libraries(newgame_dos_runtime PRIVATE newgame_warnings)

# Links `name` as NAME.COM in bin/ (a flat binary, code at 100h); the linked ELF stays
# beside it as NAME.elf for its map and sizes.
function(newgame_add_com_program name)
    add_executable(${name} ${ARGN})
    string(TOUPPER ${name} com_name)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${com_name} SUFFIX .COM
        LINK_DEPENDS ${NEWGAME_DOS_LINKER_SCRIPT})
    target_link_options(${name} PRIVATE -T ${NEWGAME_DOS_LINKER_SCRIPT} --gc-sections
        -Map=$<TARGET_FILE_DIR:${name}>/${com_name}.map)
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${name}>
                $<TARGET_FILE_DIR:${name}>/${com_name}.elf
        COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${name}>
        VERBATIM)
endfunction()

# A library linked on its own with those it may use (src/CMakeLists.txt): lld alone, with
# the program's script, every object of the library kept and no section dropped.
set(NEWGAME_DOS_ALONE_LINK_OPTIONS -T ${NEWGAME_DOS_LINKER_SCRIPT})
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "--whole-archive" "<LINK_ITEM>" "--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
