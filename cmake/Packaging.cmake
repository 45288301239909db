# Installation in the layout the system expects. The Debian package is made by debhelper
# from debian/ over these same rules; CPack packs the Windows .zip.

# Folders the install makes are 0755 whatever the umask: newgame refuses an interpreter
# below a folder that anyone but its owner may write.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS newgame RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The command interpreter is a helper that only newgame starts, so it lives with the
# system's other helpers, where newgame looks for it (NEWGAME_INTERPRETER_DIR).
if(TARGET newgame-command)
    install(TARGETS newgame-command RUNTIME DESTINATION ${NEWGAME_INTERPRETER_DIR})
endif()
install(FILES ${NEWGAME_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(NOT WIN32)
    # The operator's documents: the manual page above and a short README. Debian's tools
    # compress them as Debian does and keep the licence in the package's copyright file.
    install(FILES docs/README DESTINATION ${CMAKE_INSTALL_DOCDIR})
    install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
    # The nightly resets: a cron.d line and a systemd timer with its service.
    install(FILES docs/examples/newgame.cron docs/examples/newgame@.service
        docs/examples/newgame@.timer DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
    return()
endif()

set(CPACK_PACKAGE_NAME newgame)
set(CPACK_PACKAGE_VENDOR "The newgame developers")
set(CPACK_PACKAGE_CONTACT "The newgame developers <maintainers@newgame.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "resets the world of the 144-room treasure hunt")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
include(${CMAKE_CURRENT_LIST_DIR}/PackagingWindows.cmake)
include(CPack)
