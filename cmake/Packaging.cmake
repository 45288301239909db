# Installation in the layout the system expects, and the packages built from it.

install(TARGETS newgame RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The command interpreter is a helper that only newgame starts, so it lives with the
# system's other helpers, where newgame looks for it (NEWGAME_INTERPRETER_DIR).
if(TARGET newgame-command)
    install(TARGETS newgame-command RUNTIME DESTINATION ${NEWGAME_INTERPRETER_DIR})
endif()
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(WIN32)
    install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
    install(FILES docs/newgame.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
    # Debian's conventions: the licence in the machine-readable copyright file, a Debian
    # changelog, and the manual page compressed, both with gzip -9n (no name, no time
    # stamp, so the package builds the same every time).
    find_program(NEWGAME_GZIP gzip REQUIRED)
    set(NEWGAME_COMPRESSED_DOCS)
    foreach(pair "docs/newgame.1|newgame.1.gz" "cmake/debian/changelog|changelog.Debian.gz")
        string(REPLACE "|" ";" pair "${pair}")
        list(GET pair 0 source)
        list(GET pair 1 compressed)
        add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${compressed}
            COMMAND ${NEWGAME_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/${source}
                > ${CMAKE_BINARY_DIR}/${compressed}
            DEPENDS ${PROJECT_SOURCE_DIR}/${source}
            VERBATIM)
        list(APPEND NEWGAME_COMPRESSED_DOCS ${CMAKE_BINARY_DIR}/${compressed})
    endforeach()
    add_custom_target(newgame_compressed_docs ALL DEPENDS ${NEWGAME_COMPRESSED_DOCS})
    install(FILES ${CMAKE_BINARY_DIR}/newgame.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${CMAKE_BINARY_DIR}/changelog.Debian.gz cmake/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
    install(FILES cmake/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME newgame)
endif()

set(CPACK_PACKAGE_NAME newgame)
set(CPACK_PACKAGE_VENDOR "The newgame developers")
set(CPACK_PACKAGE_CONTACT "The newgame developers <maintainers@newgame.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "resets the world of the 144-room treasure hunt")
set(CPACK_PACKAGE_DESCRIPTION
    "newgame starts a new game of the 144-room treasure hunt in the current
directory: it deletes the old game's WISP*.DAT files, writes a fresh
BULLETIN.WAL and PLAYER.IDX, generates a new LOCATION.DAT and writes the
operator's map ASCI-MAP.")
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
    # The package installs where the build was configured to (the release preset: /usr),
    # so that newgame finds its interpreter at the configured path too.
    set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    # An operator's tool that resets a game's files, not a game one plays: it stays in
    # /usr/bin, where scripts already call it, and so not in the section games, which
    # Debian keeps for programs in /usr/games.
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
    # Library dependencies (libc) as dpkg-shlibdeps finds them in the binaries.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
