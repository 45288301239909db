# The DOS release (cpack --preset dos): newgame-<version>-dos.zip with NEWGAME.COM, README.TXT
# and LICENSE.TXT at its top, every name 8.3 and every text in CR LF, so that it can be
# unpacked and read on DOS itself. Two builds of one commit give the same bytes: no path
# of the build machine in the program, fixed entry times, entries in order of their names.
set(NEWGAME_DOS_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
configure_file(${PROJECT_SOURCE_DIR}/cmake/dos/README.TXT ${NEWGAME_DOS_RELEASE_DIR}/README.TXT
    @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${NEWGAME_DOS_RELEASE_DIR}/LICENSE.TXT
    @ONLY NEWLINE_STYLE CRLF)

set(NEWGAME_ZIP_COMPONENT dos_release)
install(TARGETS newgame RUNTIME DESTINATION . COMPONENT ${NEWGAME_ZIP_COMPONENT})
install(FILES ${NEWGAME_DOS_RELEASE_DIR}/README.TXT ${NEWGAME_DOS_RELEASE_DIR}/LICENSE.TXT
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
include(CPack)
