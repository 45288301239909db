# Installation in the layout the system expects, and the packages built from it.

set(NEWGAME_PROGRAMS newgame)
# The command interpreter that newgame starts lives beside it, in bin/, once it is built.
if(TARGET newgame-command)
    list(APPEND NEWGAME_PROGRAMS newgame-command)
endif()
install(TARGETS ${NEWGAME_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/newgame.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME newgame)
set(CPACK_PACKAGE_VENDOR "The newgame developers")
set(CPACK_PACKAGE_CONTACT "The newgame developers <maintainers@newgame.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "newgame resets the world of the 144-room treasure hunt in the current directory: it \
deletes the old game's WISP*.DAT files, writes a fresh BULLETIN.WAL and PLAYER.IDX, \
generates a new LOCATION.DAT and writes the operator's map ASCI-MAP.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME windows-x86_64)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION games)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
    # Library dependencies (libc, libstdc++) as dpkg-shlibdeps finds them in the binaries.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
