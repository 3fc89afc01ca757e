# require_vars.cmake - the one check of the -D arguments a cmake -P script
# cannot run without. Each script of test/scripts/ (and cmake/,
# test/pentium/, test/fpc/) that takes some includes it and names them:
#
#   include(${CMAKE_CURRENT_LIST_DIR}/require_vars.cmake)
#   brivanto_require(check_pe_tables OBJDUMP IMAGE EXPORTS IMPORTS)

# Stops the script named SCRIPT with "SCRIPT: -DVAR=... is required" for
# the first of the variables named after it that is not defined.
function(brivanto_require script)
  foreach(var IN LISTS ARGN)
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "${script}: -D${var}=... is required")
    endif()
  endforeach()
endfunction()
