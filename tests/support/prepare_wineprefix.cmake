# Makes the Wine prefix of the test run, bounded in time. Run with -DWINE= -DWINEPREFIX=.
set(ENV{WINEPREFIX} ${WINEPREFIX})
set(ENV{WINEDEBUG} -all)
unset(ENV{LD_PRELOAD})
execute_process(COMMAND ${WINE} wineboot --init TIMEOUT 180 RESULT_VARIABLE booted)
if(NOT booted EQUAL 0)
    message(FATAL_ERROR "wineboot --init failed: ${booted}")
endif()
# The prefix stays as made: a run under a frozen clock must not take it for outdated and
# make it again.
file(WRITE ${WINEPREFIX}/.update-timestamp disable)
# Wine's own environment spells the interpreter's entry "ComSpec", and it would override
# the COMSPEC that a test sets; without it the test's COMSPEC reaches the program as set.
execute_process(COMMAND ${WINE} reg delete
                    "HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment"
                    /v ComSpec /f
                TIMEOUT 60 OUTPUT_QUIET ERROR_QUIET)
# Likewise for the folder of the machine's shared program data, where the runs of an
# administrator take their turns: without Wine's own entry each test process names a place of
# its own (ProgramData), so that no test holds up another's runs.
execute_process(COMMAND ${WINE} reg delete
                    "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList"
                    /v ProgramData /f
                TIMEOUT 60 OUTPUT_QUIET ERROR_QUIET)
# The tests' scratch folders, on drive C: (TMPDIR of the Windows suite).
file(MAKE_DIRECTORY ${WINEPREFIX}/drive_c/tests)
