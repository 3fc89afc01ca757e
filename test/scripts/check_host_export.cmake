# Runs the stand-in host to export PLAN with MODULE into OUT and compares
# OUT byte for byte with EXPECTED (LF line ends, made CR LF when CRLF is on).
file(REMOVE ${OUT})
execute_process(
  COMMAND ${EMULATOR} ${HOST} ${MODULE} export ${PLAN} ${OUT}
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "host exited with ${rc}\n${out}${err}")
endif()
file(READ ${EXPECTED} want)
if(CRLF)
  string(REPLACE "\n" "\r\n" want "${want}")
endif()
get_filename_component(dir ${OUT} DIRECTORY)
set(want_file ${dir}/host_expected.pln)
file(WRITE ${want_file} "${want}")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${want_file} ${OUT}
  RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  file(READ ${OUT} got)
  message(FATAL_ERROR "${OUT} differs from ${EXPECTED}:\n${got}")
endif()
