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

# One Wine prefix for the whole run: made by the build, which asks the unit tests' .exe
# for its tests under Wine, and made sure of again before any test needs it.
set(prepare_wineprefix ${CMAKE_COMMAND} -DWINE=${NEWGAME_WINE}
    -DWINEPREFIX=${NEWGAME_WINEPREFIX} -P ${CMAKE_CURRENT_SOURCE_DIR}/support/prepare_wineprefix.cmake)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/wineprefix.made
    COMMAND ${prepare_wineprefix}
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_CURRENT_BINARY_DIR}/wineprefix.made
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/prepare_wineprefix.cmake
    VERBATIM)
add_custom_target(newgame_wine_prefix DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/wineprefix.made)
add_test(NAME wine_prefix COMMAND ${prepare_wineprefix})
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 240)

# Each test program's tests, as the program itself lists them once it is built
# (list_gtest_tests.cmake); ctest registers them from these lists when it starts
# (windows_suite.cmake below).
set(unit_test_list ${CMAKE_CURRENT_BINARY_DIR}/newgame_unit_tests.list.cmake)
set(e2e_test_list ${CMAKE_CURRENT_BINARY_DIR}/newgame_windows_e2e_tests.list.cmake)

add_executable(newgame_unit_tests ${NEWGAME_UNIT_TEST_SOURCES} unit/native_file_error_windows_test.cpp
    unit/file_opening_windows_test.cpp
    unit/file_look_windows_test.cpp
    unit/folder_rights_windows_test.cpp
    unit/windows_seam_test.cpp)
target_link_libraries(newgame_unit_tests PRIVATE newgame_reports newgame_world newgame_platform
    newgame_command_core gtest_main)
# The documented failure texts, shared with the end-to-end checks.
target_include_directories(newgame_unit_tests PRIVATE support)
target_link_libraries(newgame_unit_tests PRIVATE newgame_warnings)
add_dependencies(newgame_unit_tests newgame_wine_prefix)
add_custom_command(TARGET newgame_unit_tests POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DWINE=${NEWGAME_WINE} -DWINEPREFIX=${NEWGAME_WINEPREFIX}
            -DPROGRAM=$<TARGET_FILE:newgame_unit_tests> -DVARIABLE=newgame_unit_tests
            -DOUTPUT=${unit_test_list} -P ${CMAKE_CURRENT_SOURCE_DIR}/list_gtest_tests.cmake
    BYPRODUCTS ${unit_test_list}
    VERBATIM)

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
    CMAKE_GENERATOR ${NEWGAME_HOST_GENERATOR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Debug -DNEWGAME_WARNINGS_AS_ERRORS=${NEWGAME_WARNINGS_AS_ERRORS}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target newgame newgame_windows_e2e_tests
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)
# The host build is made at every build, and so its test program is asked again each time.
add_custom_target(newgame_windows_e2e ALL
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=${NEWGAME_HOST_DIR}/bin/newgame_windows_e2e_tests
            -DVARIABLE=newgame_windows_e2e_tests -DOUTPUT=${e2e_test_list}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/list_gtest_tests.cmake
    BYPRODUCTS ${e2e_test_list}
    VERBATIM)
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

# What every end-to-end test runs with against newgame.exe.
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
    # Scratch folders on the prefix's drive C:, below folders of the builder's own, wherever the
    # build tree lies: Wine shows the sticky /tmp as a folder everyone may write.
    "TMPDIR=${NEWGAME_WINEPREFIX}/drive_c/tests"
    "NEWGAME_TEST_TEMPORARY_DIR=${NEWGAME_WINEPREFIX}/drive_c/tests"
    [[COMSPEC=C:\windows\system32\cmd.exe]]
    # The frozen clock is for the programs; Wine's server keeps real time for its timeouts.
    "FAKETIME_SKIP_CMDS=wineserver,wineserver64"
    "FAKETIME_DONT_FAKE_MONOTONIC=1"
    "NO_FAKE_STAT=1")

# Read by ctest when it starts: every test that the programs listed, one ctest test each,
# the unit tests under Wine and the end-to-end tests against newgame.exe. Without the lists
# (nothing built yet) one test fails and says so, so that no test stays out unnoticed.
string(CONFIGURE [=[
foreach(list IN ITEMS [==[@unit_test_list@]==] [==[@e2e_test_list@]==])
    if(NOT EXISTS "${list}")
        add_test(windows_tests_not_listed [==[@CMAKE_COMMAND@]==] -E cat "${list}")
        return()
    endif()
    include("${list}")
endforeach()
# A test that GoogleTest would skip as disabled is listed too; ctest shows it as disabled
# instead of passing a run of no test.
macro(disable_if_disabled test name)
    if("${name}" MATCHES "(^|[./])DISABLED_")
        set_tests_properties("${test}" PROPERTIES DISABLED TRUE)
    endif()
endmacro()
set(emulator [==[@CMAKE_CROSSCOMPILING_EMULATOR@]==])
foreach(name IN LISTS newgame_unit_tests)
    add_test("${name}" ${emulator} [==[$<TARGET_FILE:newgame_unit_tests>]==] "--gtest_filter=${name}")
    set_tests_properties("${name}" PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 600)
    disable_if_disabled("${name}" "${name}")
endforeach()
set(environment [==[@windows_environment@]==])
foreach(name IN LISTS newgame_windows_e2e_tests)
    add_test("windows.${name}" [==[@NEWGAME_HOST_DIR@/bin/newgame_windows_e2e_tests]==]
        "--gtest_filter=${name}")
    set_tests_properties("windows.${name}" PROPERTIES
        ENVIRONMENT "${environment}"
        FIXTURES_REQUIRED "wine_prefix;windows_release"
        SKIP_REGULAR_EXPRESSION [==[\[  SKIPPED \]]==]
        TIMEOUT 900)
    disable_if_disabled("windows.${name}" "${name}")
endforeach()
]=] windows_suite @ONLY)
newgame_generate_script(${CMAKE_CURRENT_BINARY_DIR}/windows_suite.cmake
    CTEST_CONFIGURATION_TYPE CONTENT "${windows_suite}")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/windows_suite.cmake)
