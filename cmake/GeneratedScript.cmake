# Scripts written at generation that name a configuration's files ($<TARGET_FILE:...>),
# and the generator the host tools of a cross build are built with.

get_property(NEWGAME_MULTI_CONFIG GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)

# file(GENERATE) of the script `output`, from CONTENT or INPUT (`mode`) `value`. Where the
# generator makes several configurations, each gets a script of its own beside it, and
# `output` only includes the one that `config_variable` names when it is read (ctest's
# CTEST_CONFIGURATION_TYPE, cpack's CPACK_BUILD_CONFIG).
function(newgame_generate_script output config_variable mode value)
    if(NOT NEWGAME_MULTI_CONFIG)
        file(GENERATE OUTPUT ${output} ${mode} "${value}")
        return()
    endif()
    cmake_path(REMOVE_EXTENSION output LAST_ONLY OUTPUT_VARIABLE base)
    file(GENERATE OUTPUT ${base}-$<CONFIG>.cmake ${mode} "${value}")
    file(WRITE ${output} "include(\"${base}-\${${config_variable}}.cmake\")\n")
endfunction()

# The host tools are one configuration's, in the folders their callers name: a generator
# of several configurations builds them with its one-configuration form.
string(REPLACE " Multi-Config" "" NEWGAME_HOST_GENERATOR "${CMAKE_GENERATOR}")
