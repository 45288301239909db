# The DOS release (cpack --preset dos): newgame-<version>-dos.zip with NEWGAME.COM, MANUAL.TXT
# and LICENSE.TXT at its top, and the FreeDOS package NEWGAME.ZIP beside it; every name 8.3
# and every text in CR LF, so that it can be unpacked and read on DOS itself. Two builds of
# one commit give the same bytes: no path of the build machine in the program, fixed entry
# times, entries in order of their names.
set(NEWGAME_DOS_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
# The manual page with its DOS parts: the DOS user's one document.
include(${CMAKE_CURRENT_LIST_DIR}/ManualText.cmake)
newgame_manual_text(dos ${NEWGAME_DOS_RELEASE_DIR}/MANUAL.TXT)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${NEWGAME_DOS_RELEASE_DIR}/LICENSE.TXT
    @ONLY NEWLINE_STYLE CRLF)

# The FreeDOS package's record: its entered date is the release's, from debian/changelog.
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog newgame_release_line
    REGEX "^ -- .*  [A-Z][a-z][a-z], [0-9]+ [A-Z][a-z][a-z] [0-9]+ " LIMIT_COUNT 1)
if(NOT newgame_release_line MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    message(FATAL_ERROR "debian/changelog names no release date")
endif()
set(newgame_day ${CMAKE_MATCH_1})
set(newgame_year ${CMAKE_MATCH_3})
set(newgame_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND newgame_months ${CMAKE_MATCH_2} newgame_month)
math(EXPR newgame_month "${newgame_month} + 1")
string(LENGTH "${newgame_day}" newgame_day_digits)
if(newgame_day_digits EQUAL 1)
    set(newgame_day 0${newgame_day})
endif()
if(newgame_month LESS 10)
    set(newgame_month 0${newgame_month})
endif()
set(NEWGAME_ENTERED_DATE ${newgame_year}-${newgame_month}-${newgame_day})
configure_file(${PROJECT_SOURCE_DIR}/cmake/dos/NEWGAME.LSM ${NEWGAME_DOS_RELEASE_DIR}/NEWGAME.LSM
    @ONLY NEWLINE_STYLE CRLF)

set(NEWGAME_ZIP_COMPONENT dos_release)
install(TARGETS newgame RUNTIME DESTINATION . COMPONENT ${NEWGAME_ZIP_COMPONENT})
install(FILES ${NEWGAME_DOS_RELEASE_DIR}/MANUAL.TXT ${NEWGAME_DOS_RELEASE_DIR}/LICENSE.TXT
    DESTINATION . COMPONENT ${NEWGAME_ZIP_COMPONENT})

set(CPACK_PACKAGE_NAME newgame)
set(CPACK_PACKAGE_VENDOR "The newgame developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "resets the world of the 144-room treasure hunt")
set(CPACK_GENERATOR ZIP)
set(CPACK_SYSTEM_NAME dos)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# newgame-<version>-dos.zip.sha256 beside it, as the Windows .zip has.
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${NEWGAME_ZIP_COMPONENT})
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
# No folder around the files: its name, newgame-<version>-dos, would be no DOS name.
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(NEWGAME_ZIP_SETTINGS ${CMAKE_BINARY_DIR}/CPackDosZip.cmake)
configure_file(${PROJECT_SOURCE_DIR}/cmake/dos/zip_settings.cmake.in ${NEWGAME_ZIP_SETTINGS}
    @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${NEWGAME_ZIP_SETTINGS})
# The FreeDOS package, NEWGAME.ZIP, made beside the .zip by every cpack of it.
set(NEWGAME_DOS_COM $<TARGET_FILE:newgame>)
configure_file(${PROJECT_SOURCE_DIR}/cmake/dos/freedos_package.cmake.in
    ${CMAKE_BINARY_DIR}/freedos_package.cmake.in @ONLY)
newgame_generate_script(${CMAKE_BINARY_DIR}/FreeDosPackage.cmake CPACK_BUILD_CONFIG
    INPUT ${CMAKE_BINARY_DIR}/freedos_package.cmake.in)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/FreeDosPackage.cmake)
include(CPack)
