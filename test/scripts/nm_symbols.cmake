# nm_symbols(<var> <nm option>): runs ${NM} -D <nm option> on ${MODULE} and
# sets <var> to the list of symbol names it prints, version suffixes
# (@GLIBC_...) removed. Stops the script if nm fails. Included by the
# symbol-table checks.
function(nm_symbols var option)
  execute_process(COMMAND ${NM} -D ${option} ${MODULE}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed: ${err}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${out}")
  set(names)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* ([^ ]+)$" "\\1" name "${line}")
    string(REGEX REPLACE "@.*$" "" name "${name}")
    list(APPEND names ${name})
  endforeach()
  set(${var} "${names}" PARENT_SCOPE)
endfunction()
