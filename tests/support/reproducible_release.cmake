# Builds the Windows release of the source tree twice, in two folders of different names and
# lengths, and checks that both give the same newgame.exe and the same .zip, byte for byte.
#   cmake -DSOURCE=<tree> -DSCRATCH=<folder> -DVERSION=<x.y.z> -DCPACK=<cpack>
#         [-DPRESET=dos] -P reproducible_release.cmake
# PRESET names another release of the same kind: dos, with NEWGAME.COM and the FreeDOS
# package NEWGAME.ZIP.
# The files are those git knows of, committed or not, so that a tree being worked on is
# checked as it stands.
find_program(GIT git)
if(NOT GIT)
    message(FATAL_ERROR "git is needed to list the files of the source tree")
endif()
execute_process(COMMAND ${GIT} -C ${SOURCE} ls-files --cached --others --exclude-standard
    OUTPUT_VARIABLE listed RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${SOURCE} is no git work tree: cannot list its files")
endif()
string(REPLACE "\n" ";" files "${listed}")

file(REMOVE_RECURSE ${SCRATCH})
if(PRESET STREQUAL "dos")
    set(zip newgame-${VERSION}-dos.zip)
    set(program NEWGAME.COM)
else()
    set(PRESET windows)
    set(zip newgame-${VERSION}-windows-x86_64.zip)
    set(program newgame.exe)
endif()
foreach(copy a long-folder-name-for-the-second-build)
    set(tree ${SCRATCH}/${copy}/newgame)
    foreach(name IN LISTS files)
        if(name AND EXISTS ${SOURCE}/${name} AND NOT IS_DIRECTORY ${SOURCE}/${name})
            get_filename_component(folder ${tree}/${name} DIRECTORY)
            file(COPY ${SOURCE}/${name} DESTINATION ${folder})
        endif()
    endforeach()
    foreach(step
            "${CMAKE_COMMAND};--preset;${PRESET};-DNEWGAME_BUILD_TESTS=OFF"
            "${CMAKE_COMMAND};--build;--preset;${PRESET};--parallel;8"
            "${CPACK};--preset;${PRESET}")
        execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=1234567890 ${step}
            WORKING_DIRECTORY ${tree} RESULT_VARIABLE result OUTPUT_QUIET)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "${step} failed in ${tree}")
        endif()
    endforeach()
    list(APPEND exes ${tree}/build/${PRESET}/bin/${program})
    list(APPEND zips ${tree}/build/${PRESET}/packages/${zip})
    # The DOS release's FreeDOS package beside its .zip.
    list(APPEND freedos_zips ${tree}/build/${PRESET}/packages/NEWGAME.ZIP)
endforeach()

set(compared exes zips)
if(PRESET STREQUAL "dos")
    list(APPEND compared freedos_zips)
endif()
foreach(pair IN LISTS compared)
    list(GET ${pair} 0 first)
    list(GET ${pair} 1 second)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first} ${second}
        RESULT_VARIABLE different)
    if(different)
        message(FATAL_ERROR "two builds differ: ${first} and ${second}")
    endif()
    message(STATUS "the same: ${first} and ${second}")
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
