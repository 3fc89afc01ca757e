# objdump_text: runs objdump on an image for the PE and CPU checks.
#
#   include(${CMAKE_CURRENT_LIST_DIR}/objdump_text.cmake)
#   objdump_text(CHECK "-d;--no-show-raw-insn" out)
#
# Uses the caller's OBJDUMP and IMAGE; a failed run stops the check, named
# CHECK.

# Leaves in OUT the output of OBJDUMP with the list of FLAGS on IMAGE, its
# square brackets made <> and its semicolons commas, so that neither
# splits the list elements a caller makes of its lines.
function(objdump_text check flags out)
  execute_process(COMMAND "${OBJDUMP}" ${flags} "${IMAGE}"
                  OUTPUT_VARIABLE dump RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${check}: ${OBJDUMP} ${flags} failed (${rc}): ${err}")
  endif()
  string(REPLACE "[" "<" dump "${dump}")
  string(REPLACE "]" ">" dump "${dump}")
  string(REPLACE ";" "," dump "${dump}")
  set(${out} "${dump}" PARENT_SCOPE)
endfunction()
