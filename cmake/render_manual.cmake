# Renders the manual page, tables included, with only one system's parts (-rwindows=1 or
# -rdos=1), to plain text for a user of that system, lines ended by CR LF: no overstriking
# for bold or underline, which no Windows or DOS viewer shows, and no hyphenation, so that
# a name such as AUTOEXEC.BAT stays whole.
#   cmake -DGROFF=<groff> -DSYSTEM=windows|dos -DINPUT=<page> -DOUTPUT=<file>
#         -P render_manual.cmake
execute_process(
    COMMAND "${GROFF}" -t -man -r${SYSTEM}=1 -rHY=0 -Tascii -P-c -P-b -P-o -P-u "${INPUT}"
    OUTPUT_VARIABLE text
    RESULT_VARIABLE result
    ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "groff could not render ${INPUT}: ${errors}")
endif()
string(STRIP "${text}" text)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}\r\n")
