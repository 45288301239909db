# The Windows release: newgame.exe with a version resource and a manifest, built the same
# byte for byte wherever the sources lie, and a .zip made for a Windows user (cpack --preset
# windows): newgame.exe, MANUAL.txt, LICENSE.txt and NOTICES.txt in one folder, every text
# with CR LF line ends.

set(NEWGAME_WINDOWS_DIR ${PROJECT_SOURCE_DIR}/cmake/windows)
set(NEWGAME_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)

# The version resource carries project()'s version; the manifest asks for no more rights
# than the caller's and names the systems the program is written for.
enable_language(RC)
set(NEWGAME_MANIFEST ${CMAKE_BINARY_DIR}/newgame.exe.manifest)
configure_file(${NEWGAME_WINDOWS_DIR}/newgame.exe.manifest.in ${NEWGAME_MANIFEST} @ONLY)
configure_file(${NEWGAME_WINDOWS_DIR}/newgame.rc.in ${CMAKE_BINARY_DIR}/newgame.rc @ONLY)
target_sources(newgame PRIVATE ${CMAKE_BINARY_DIR}/newgame.rc)
set_property(SOURCE ${CMAKE_BINARY_DIR}/newgame.rc APPEND PROPERTY OBJECT_DEPENDS
    ${NEWGAME_MANIFEST})

# GetFileInformationByHandleEx and CreateMutexExW came with Vista: the PE header asks for
# Windows 6.0, so that an older system refuses the program at once instead of failing at
# an entry point. No link time in the header, and no path of the build machine in the
# program (std::source_location names the source files), so that two builds of one commit
# in two folders give the same .exe. The link map lists what the runtime libraries put in.
# The symbols are stripped at the link, so that the .zip holds the .exe as built: stripping
# it afresh would stamp a time into its header.
target_link_options(newgame PRIVATE
    -Wl,--major-subsystem-version,6 -Wl,--minor-subsystem-version,0
    -Wl,--major-os-version,6 -Wl,--minor-os-version,0
    -Wl,--no-insert-timestamp
    -Wl,-Map,${CMAKE_BINARY_DIR}/newgame.map
    -s)
foreach(target newgame newgame_run newgame_reports newgame_world newgame_platform)
    target_compile_options(${target} PRIVATE
        -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
        -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
endforeach()

# The texts of the .zip, with CR LF line ends: the licence, and the notices of the runtime
# libraries linked into the .exe.
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${NEWGAME_RELEASE_DIR}/LICENSE.txt
    @ONLY NEWLINE_STYLE CRLF)
configure_file(${NEWGAME_WINDOWS_DIR}/NOTICES.txt ${NEWGAME_RELEASE_DIR}/NOTICES.txt
    @ONLY NEWLINE_STYLE CRLF)

# The manual page with its Windows parts: the Windows user's one document.
include(${CMAKE_CURRENT_LIST_DIR}/ManualText.cmake)
newgame_manual_text(windows ${NEWGAME_RELEASE_DIR}/MANUAL.txt)

# Only these go into the .zip, at its top: the install rules of the other platforms'
# layout stay out of it (they belong to no component of this release).
set(NEWGAME_ZIP_COMPONENT windows_release)
install(TARGETS newgame RUNTIME DESTINATION . COMPONENT ${NEWGAME_ZIP_COMPONENT})
install(FILES
    ${NEWGAME_RELEASE_DIR}/MANUAL.txt
    ${NEWGAME_RELEASE_DIR}/LICENSE.txt
    ${NEWGAME_RELEASE_DIR}/NOTICES.txt
    DESTINATION . COMPONENT ${NEWGAME_ZIP_COMPONENT})

set(CPACK_GENERATOR ZIP)
set(CPACK_SYSTEM_NAME windows-x86_64)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${NEWGAME_ZIP_COMPONENT})
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
# Reproducible entries: CPack stores SOURCE_DATE_EPOCH as every entry's time and lists the
# entries in order of their names. Where it is not set, the time of the commit, or else that
# of debian/changelog's top entry (a tree without .git); the time zone is fixed for the DOS
# times.
set(NEWGAME_ZIP_SETTINGS ${CMAKE_BINARY_DIR}/CPackWindowsZip.cmake)
configure_file(${NEWGAME_WINDOWS_DIR}/zip_settings.cmake.in ${NEWGAME_ZIP_SETTINGS} @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${NEWGAME_ZIP_SETTINGS})
