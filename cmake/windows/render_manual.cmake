# Renders the manual page, tables included, with only its Windows parts (-rwindows=1), to
# plain text for the Windows user, lines ended by CR LF: no overstriking for bold or
# underline, which no Windows viewer shows.
#   cmake -DGROFF=<groff> -DINPUT=<page> -DOUTPUT=<file> -P render_manual.cmake
execute_process(
    COMMAND "${GROFF}" -t -man -rwindows=1 -Tascii -P-c -P-b -P-o -P-u "${INPUT}"
    OUTPUT_VARIABLE text
    RESULT_VARIABLE result
    ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "groff could not render ${INPUT}: ${errors}")
endif()
string(STRIP "${text}" text)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}\r\n")
