# The manual page as configured (NEWGAME_MANUAL_PAGE) with one system's parts, as plain text
# rendered by groff (Debian package groff-base): the one document of the Windows and DOS
# packages. Built with the default target as newgame_manual_text.
function(newgame_manual_text system output)
    find_program(NEWGAME_GROFF groff REQUIRED)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DGROFF=${NEWGAME_GROFF} -DSYSTEM=${system}
                -DINPUT=${NEWGAME_MANUAL_PAGE} -DOUTPUT=${output}
                -P ${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake
        DEPENDS ${NEWGAME_MANUAL_PAGE} ${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake
        VERBATIM)
    add_custom_target(newgame_manual_text ALL DEPENDS ${output})
endfunction()
