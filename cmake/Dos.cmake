# The MS-DOS build (toolchain cmake/dos-i386.cmake): .COM programs from the start-up stub,
# the C functions the compiler calls, the DOS platform files and the portable code.
enable_language(ASM)
set(NEWGAME_PLATFORM dos)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(NEWGAME_DOS_LINKER_SCRIPT ${PROJECT_SOURCE_DIR}/src/platform/com_program_dos.ld)

# Unused code is left out of a program: every byte counts against the 64 KB. No path of the
# build machine in a program (std::source_location names the source files), so that two
# builds in two folders give the same bytes.
add_compile_options(-ffunction-sections -fdata-sections
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)

# What every C++ program on DOS starts with and links against.
add_library(newgame_dos_runtime OBJECT
    src/platform/start_dos.S
    src/platform/c_functions_dos.cpp)
target_link_libraries(newgame_dos_runtime PRIVATE newgame_warnings)

# A static library of the DOS build: sources named from src/, the project's warnings and frame
# limit, and the DOS path limits for the files that size paths by them.
function(newgame_dos_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_definitions(${name} PUBLIC
        NEWGAME_PATH_LIMITS_HEADER="platform/path_limits_dos.hpp")
    target_link_libraries(${name} PRIVATE newgame_warnings)
    target_compile_options(${name} PRIVATE ${NEWGAME_FRAME_LIMIT})
endfunction()

# The portable world and reports as they are, for DOS.
newgame_dos_library(newgame_dos_portable
    src/world/location_file.cpp
    src/world/random_source.cpp
    src/world/furnish_rooms.cpp
    src/world/place_items.cpp
    src/reports/text_output.cpp
    src/reports/bulletin_wall.cpp
    src/reports/map_report.cpp)

# The DOS platform files, with the portable walk along a name that the files use.
newgame_dos_library(newgame_dos_platform
    src/platform/file_io_dos.cpp
    src/platform/whole_name_folders.cpp
    src/platform/file_error_dos.cpp
    src/platform/file_walk.cpp
    src/platform/file_opening.cpp
    src/platform/console_dos.cpp
    src/platform/key_wait.cpp
    src/platform/shell_dos.cpp
    src/platform/startup_dos.cpp
    src/platform/device_failure_dos.S)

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

# The rest of the run: its order, the failure stop, the channels and the files' writing, the
# interpreter's command and start-up, all portable, with the DOS clock.
newgame_dos_library(newgame_dos_run
    src/newgame/run_new_game.cpp
    src/platform/failure.cpp
    src/platform/file_failure.cpp
    src/platform/channels.cpp
    src/platform/file_writing.cpp
    src/platform/distinct_files.cpp
    src/platform/shell.cpp
    src/platform/startup.cpp
    src/platform/clock_dos.cpp)

# NEWGAME.COM itself, from the four subsystems.
newgame_add_com_program(newgame src/newgame/main_dos.cpp)
target_link_libraries(newgame PRIVATE newgame_dos_runtime newgame_dos_run newgame_dos_portable
    newgame_dos_platform newgame_warnings)

include(cmake/PackagingDos.cmake)

if(NEWGAME_BUILD_TESTS)
    enable_testing()
    add_subdirectory(tests/dos)
endif()
