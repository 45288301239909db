# The test suite of the Windows build. The unit tests are cross-built and run under Wine.
# The end-to-end tests stay Linux programs: a native build of this same source tree, made
# inside this build tree, runs them against newgame.exe under Wine, with the clock frozen
# by libfaketime on the Wine process, and compares with its own Linux newgame.

if(NOT NEWGAME_WINE)
    message(FATAL_ERROR "The Windows tests need Wine (Debian package wine64)")
endif()

# GoogleTest is not packaged for mingw-w64; Debian's googletest package has its sources.
set(NEWGAME_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for the target")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${NEWGAME_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# One Wine prefix for the whole run, made before any test needs it.
add_test(NAME wine_prefix
    COMMAND ${CMAKE_COMMAND} -DWINE=${NEWGAME_WINE} -DWINEPREFIX=${NEWGAME_WINEPREFIX}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/support/prepare_wineprefix.cmake)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 240)

add_executable(newgame_unit_tests ${NEWGAME_UNIT_TEST_SOURCES} unit/native_file_error_windows_test.cpp
    unit/file_opening_windows_test.cpp
    unit/file_look_windows_test.cpp
    unit/windows_seam_test.cpp)
target_link_libraries(newgame_unit_tests PRIVATE newgame_reports newgame_world newgame_platform
    newgame_command_core gtest_main)
# The documented failure texts, shared with the end-to-end checks.
target_include_directories(newgame_unit_tests PRIVATE support)
target_link_libraries(newgame_unit_tests PRIVATE newgame_warnings)
# Found in the sources rather than by asking the .exe, so that nothing runs under Wine
# before the prefix is ready.
gtest_add_tests(TARGET newgame_unit_tests TEST_LIST NEWGAME_UNIT_TESTS)
set_tests_properties(${NEWGAME_UNIT_TESTS} PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 60)

# Holds a file open with a sharing restriction, for the tests that meet another program.
add_executable(newgame_share_holder support/share_holder_windows.cpp)
target_link_libraries(newgame_share_holder PRIVATE newgame_warnings)
# Holds the runs' turn of a directory, as a player could.
add_executable(newgame_turn_holder support/turn_holder_windows.cpp)
target_link_libraries(newgame_turn_holder PRIVATE newgame_warnings)
# Reads a program's version resource and manifest through Windows itself.
add_executable(newgame_version_probe support/version_probe_windows.cpp)
target_link_libraries(newgame_version_probe PRIVATE newgame_warnings version)
# Stands in for the interpreter and tells how it was started.
add_executable(newgame_interpreter_probe support/interpreter_probe_windows.cpp)
target_link_libraries(newgame_interpreter_probe PRIVATE newgame_warnings)

include(ExternalProject)
set(NEWGAME_HOST_DIR ${CMAKE_BINARY_DIR}/host)
ExternalProject_Add(newgame_host
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${NEWGAME_HOST_DIR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Debug -DNEWGAME_WARNINGS_AS_ERRORS=${NEWGAME_WARNINGS_AS_ERRORS}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target newgame newgame_e2e_tests
        newgame_windows_e2e_tests
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)
add_custom_target(newgame_windows_e2e ALL)
add_dependencies(newgame_windows_e2e newgame_host newgame newgame_share_holder
    newgame_turn_holder newgame_interpreter_probe newgame_version_probe)

# The release .zip, packed as a release is, at a fixed time of its own (2020-09-13 12:26:40
# UTC), for the end-to-end test that unpacks it.
set(NEWGAME_RELEASE_TEST_DIR ${CMAKE_BINARY_DIR}/release-test)
set(NEWGAME_RELEASE_TEST_TIME 1600000000)
find_program(NEWGAME_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
add_test(NAME windows_release_zip
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${NEWGAME_RELEASE_TEST_TIME}
            ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
            -B ${NEWGAME_RELEASE_TEST_DIR})
set_tests_properties(windows_release_zip PROPERTIES FIXTURES_SETUP windows_release TIMEOUT 120)

# Two builds of this source tree in two folders of their own give the same .exe and .zip.
add_test(NAME windows_release_reproducible
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DSCRATCH=${CMAKE_BINARY_DIR}/reproducible
            -DVERSION=${PROJECT_VERSION} -DCPACK=${CMAKE_CPACK_COMMAND}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/support/reproducible_release.cmake)
# Two whole builds: alone, so that their load slows no test that runs Wine.
set_tests_properties(windows_release_reproducible PROPERTIES TIMEOUT 900 RUN_SERIAL ON)

# Every TEST of the end-to-end sources, run once against newgame.exe.
set(windows_environment
    "NEWGAME_PROGRAM=$<TARGET_FILE:newgame>"
    "NEWGAME_LAUNCHER=${NEWGAME_WINE}"
    "NEWGAME_REFERENCE_PROGRAM=${NEWGAME_HOST_DIR}/bin/newgame"
    "NEWGAME_SHARE_HOLDER=$<TARGET_FILE:newgame_share_holder>"
    "NEWGAME_INTERPRETER_PROBE=$<TARGET_FILE:newgame_interpreter_probe>"
    "NEWGAME_TURN_HOLDER=$<TARGET_FILE:newgame_turn_holder>"
    "NEWGAME_VERSION_PROBE=$<TARGET_FILE:newgame_version_probe>"
    # The release .zip that the packing test makes, and what went into the .exe.
    "NEWGAME_RELEASE_ZIP=${NEWGAME_RELEASE_TEST_DIR}/newgame-${PROJECT_VERSION}-windows-x86_64.zip"
    "NEWGAME_RELEASE_ENTRY_TIME=${NEWGAME_RELEASE_TEST_TIME}"
    "NEWGAME_LINK_MAP=${CMAKE_BINARY_DIR}/newgame.map"
    "NEWGAME_OBJDUMP=${NEWGAME_OBJDUMP}"
    # UTF-8 names reach Wine's programs as the names they are.
    "LC_ALL=C.UTF-8"
    "WINEPREFIX=${NEWGAME_WINEPREFIX}"
    "WINEDEBUG=-all"
    [[COMSPEC=C:\windows\system32\cmd.exe]]
    # The frozen clock is for the programs; Wine's server keeps real time for its timeouts.
    "FAKETIME_SKIP_CMDS=wineserver,wineserver64"
    "FAKETIME_DONT_FAKE_MONOTONIC=1"
    "NO_FAKE_STAT=1")
# Adds one ctest test that runs the end-to-end tests matching `filter` against newgame.exe,
# from the host build's test program of that source.
function(newgame_add_windows_test program name filter)
    add_test(NAME windows.${name}
        COMMAND ${NEWGAME_HOST_DIR}/bin/${program} --gtest_filter=${filter})
    set_tests_properties(windows.${name} PROPERTIES
        ENVIRONMENT "${windows_environment}"
        FIXTURES_REQUIRED "wine_prefix;windows_release"
        SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
        TIMEOUT 300)
endfunction()

# Every test of the shared end-to-end sources, run against newgame.exe: TEST and TEST_F one
# by one, TEST_P once for each of its instantiations with all its values. A test macro that
# is not registered here stops the configure, so that no test silently stays out of the
# Windows suite.
set(name_pattern "[A-Za-z0-9_]+")
foreach(source IN LISTS NEWGAME_SHARED_E2E_TEST_SOURCES NEWGAME_WINDOWS_E2E_TEST_SOURCES)
    if(source IN_LIST NEWGAME_WINDOWS_E2E_TEST_SOURCES)
        set(test_program newgame_windows_e2e_tests)
    else()
        set(test_program newgame_e2e_tests)
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(READ ${source} text)
    # Every use of a test macro, wherever it stands, to compare with what is registered.
    string(REGEX MATCHALL "(^|[^A-Za-z0-9_])(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t\n]*\\("
        all_macros "${text}")
    list(LENGTH all_macros macro_count)
    set(registered 0)
    string(REGEX MATCHALL "INSTANTIATE_TEST_SUITE_P\\([ \t\n]*${name_pattern}[ \t\n]*,[ \t\n]*${name_pattern}"
        instantiations "${text}")
    string(REGEX MATCHALL "\n(TEST|TEST_F|TEST_P)\\(${name_pattern}, *${name_pattern}\\)" tests "\n${text}")
    foreach(test IN LISTS tests)
        string(REGEX REPLACE "^\n(TEST|TEST_F|TEST_P)\\((${name_pattern}), *(${name_pattern})\\)$"
            "\\1;\\2;\\3" parts "${test}")
        list(GET parts 0 kind)
        list(GET parts 1 suite)
        list(GET parts 2 case)
        if(kind STREQUAL "TEST_P")
            set(found FALSE)
            foreach(instantiation IN LISTS instantiations)
                string(REGEX REPLACE "^INSTANTIATE_TEST_SUITE_P\\([ \t\n]*(${name_pattern})[ \t\n]*,[ \t\n]*(${name_pattern})$"
                    "\\1;\\2" names "${instantiation}")
                list(GET names 0 prefix)
                list(GET names 1 instantiated)
                if(instantiated STREQUAL suite)
                    newgame_add_windows_test(${test_program} ${prefix}/${suite}.${case} "${prefix}/${suite}.${case}/*")
                    set(found TRUE)
                endif()
            endforeach()
            if(NOT found)
                message(FATAL_ERROR "${source}: TEST_P(${suite}, ${case}) has no instantiation")
            endif()
        else()
            newgame_add_windows_test(${test_program} ${suite}.${case} "${suite}.${case}")
        endif()
        math(EXPR registered "${registered} + 1")
    endforeach()
    if(NOT registered EQUAL macro_count)
        message(FATAL_ERROR "${source} holds ${macro_count} tests and ${registered} of them are "
            "registered for the Windows suite; write each as TEST, TEST_F or TEST_P(Suite, Name) "
            "on one line at the start of a line")
    endif()
endforeach()
