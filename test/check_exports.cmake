# Lists the dynamic symbols MODULE defines (with NM) and fails unless they
# are exactly ExportPlan and ModuleSpec.
execute_process(COMMAND ${NM} -D --defined-only ${MODULE}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed: ${err}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(names)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* ([^ ]+)$" "\\1" name "${line}")
  list(APPEND names ${name})
endforeach()
list(SORT names)
if(NOT "${names}" STREQUAL "ExportPlan;ModuleSpec")
  message(FATAL_ERROR "the module defines: ${names}; want ExportPlan;ModuleSpec")
endif()
