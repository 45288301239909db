# Asks a GoogleTest program for its tests (--gtest_list_tests) and writes their full names
# into a file that ctest reads: set(<VARIABLE> [==[Suite.Case;Prefix/Suite.Case/0;...]==]).
# The program is the judge of what it holds, so no test can stay out of the list.
# Run with -DPROGRAM= -DVARIABLE= -DOUTPUT=, and -DWINE= -DWINEPREFIX= for a Windows program.
set(launcher "")
if(WINE)
    set(ENV{WINEPREFIX} ${WINEPREFIX})
    set(ENV{WINEDEBUG} -all)
    set(launcher ${WINE})
endif()
# No preloaded library of the caller's (a frozen clock) reaches the program.
unset(ENV{LD_PRELOAD})
execute_process(COMMAND ${launcher} ${PROGRAM} --gtest_list_tests
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}): ${errors}")
endif()

# A suite's line ("Suite." or "Prefix/Suite.", perhaps with "  # TypeParam = ...") is
# followed by its tests' lines ("  Case" or "  Case/0  # GetParam() = ..."). A Windows
# program's lines end with CR LF.
string(REPLACE "\r" "" listing "${listing}")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(names "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #]+)\\.( +#.*)?$")
        set(suite ${CMAKE_MATCH_1})
    elseif(line MATCHES "^  ([^ #]+)( +#.*)?$" AND NOT suite STREQUAL "")
        list(APPEND names "${suite}.${CMAKE_MATCH_1}")
    elseif(line MATCHES "^Running main\\(\\) from " OR line STREQUAL "")
        # gtest_main's greeting, and the end of the listing.
    else()
        message(FATAL_ERROR "${PROGRAM} --gtest_list_tests gave a line of no test: '${line}'")
    endif()
endforeach()
if(names STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} --gtest_list_tests listed no test")
endif()
file(WRITE ${OUTPUT} "set(${VARIABLE} [==[${names}]==])\n")
