# The date of the release: the time of debian/changelog's top entry, as dpkg-buildpackage
# hands it on in SOURCE_DATE_EPOCH, so that a tree without .git (the source tarball) dates
# its manual page and its .zip entries as a clone does.
#   NEWGAME_CHANGELOG_EPOCH  the top entry's time, in seconds since 1970
#   NEWGAME_MANUAL_DATE      SOURCE_DATE_EPOCH, else that time, as YYYY-MM-DD
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog newgame_trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- [^<]*<[^>]*>  " "" newgame_changelog_time "${newgame_trailer}")
execute_process(COMMAND date -u -d "${newgame_changelog_time}" +%s
    OUTPUT_VARIABLE NEWGAME_CHANGELOG_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE newgame_date_result)
if(NOT newgame_date_result EQUAL 0 OR NOT NEWGAME_CHANGELOG_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "debian/changelog's top entry has no readable date: ${newgame_trailer}")
endif()
set(newgame_manual_epoch ${NEWGAME_CHANGELOG_EPOCH})
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(newgame_manual_epoch $ENV{SOURCE_DATE_EPOCH})
endif()
execute_process(COMMAND date -u -d "@${newgame_manual_epoch}" +%Y-%m-%d
    OUTPUT_VARIABLE NEWGAME_MANUAL_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)
