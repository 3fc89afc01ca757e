# Runs the state host (test/state_host.cpp): CMD (export or dump) of PLAN
# into OUT with the process in STATES, and compares OUT byte for byte with
# REF when given (an expected file with LF line ends, compared as CR LF
# when CRLF is on), else with the same run in the plain state (OUT.plain);
# REF=NONE runs the host's own checks only.
# The plain run is the reference only: its own checks are the plain case's.
# A state the machine cannot set up (the host exits 77 saying
# "BRIVANTO-SKIP: ...") passes that message on, and the test is marked
# skipped by its SKIP_REGULAR_EXPRESSION.
file(REMOVE ${OUT} ${OUT}.plain)
if(NOT REF)
  set(REF ${OUT}.plain)
  execute_process(
    COMMAND ${EMULATOR} ${HOST} ${MODULE} ${CMD} plain ${PLAN} ${REF}
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT EXISTS ${REF})
    message(FATAL_ERROR "the plain run wrote no reference (exit ${rc})\n${out}${err}")
  endif()
endif()
execute_process(
  COMMAND ${EMULATOR} ${HOST} ${MODULE} ${CMD} ${STATES} ${PLAN} ${OUT}
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(rc EQUAL 77)
  message("${out}${err}")
  return()
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "state host (${STATES}) exited with ${rc}\n${out}${err}")
endif()
if(REF STREQUAL "NONE")
  return()
endif()
set(want_file ${REF})
if(CRLF)
  file(READ ${REF} want)
  string(REPLACE "\n" "\r\n" want "${want}")
  set(want_file ${OUT}.expected)
  file(WRITE ${want_file} "${want}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${want_file} ${OUT}
  RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  file(READ ${OUT} got)
  file(READ ${want_file} want)
  file(SIZE ${OUT} got_size)
  file(SIZE ${want_file} want_size)
  # Read as hex: a text read would drop the CRs.
  file(READ ${OUT} got_hex HEX)
  file(READ ${want_file} want_hex HEX)
  string(FIND "${got_hex}" "0d0a" got_crlf)
  string(FIND "${want_hex}" "0d0a" want_crlf)
  if(got_crlf EQUAL -1)
    set(got_ends "LF")
  else()
    set(got_ends "CR LF")
  endif()
  if(want_crlf EQUAL -1)
    set(want_ends "LF")
  else()
    set(want_ends "CR LF")
  endif()
  message(FATAL_ERROR "${OUT} (${STATES}; ${got_size} bytes, ${got_ends}) "
    "differs from ${want_file} (${want_size} bytes, ${want_ends})\n"
    "---- got ----\n${got}---- want ----\n${want}")
endif()
