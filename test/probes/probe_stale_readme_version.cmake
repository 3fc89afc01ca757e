# probe_stale_readme_version.cmake - a copy of README.md with one stale
# version planted, which check_version_agrees.cmake must refuse: plants
# the stale version in the first copy of the project's version in the
# form FORM (text 1.2b3, numbers 1.2.0.3, or name v1.2b3, made one
# beta older), runs the check on the copy and passes only when the check
# fails naming README.md and the planted line, and nothing else.
# Run with cmake -P, with check_version_agrees.cmake's arguments and:
#   -DFORM=text|numbers|name -DCHECK=check_version_agrees.cmake
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/../scripts/require_vars.cmake)
brivanto_require(check_version_stale VERSION VERSION_TEXT HOST MODULE PLAN
  WORK README USER_TEXT FORM CHECK)
if(NOT DEFINED EMULATOR)
  set(EMULATOR "")
endif()
set(FILE README.md)

# ---- the stale version: one beta before (or after, at beta 0) ----
if(NOT VERSION_TEXT MATCHES "^(.*[^0-9])([0-9]+)$")
  message(FATAL_ERROR "check_version_stale: no beta number in ${VERSION_TEXT}")
endif()
set(text_head "${CMAKE_MATCH_1}")
set(beta "${CMAKE_MATCH_2}")
if(beta GREATER 0)
  math(EXPR stale_beta "${beta} - 1")
else()
  math(EXPR stale_beta "${beta} + 1")
endif()
string(REGEX REPLACE "[0-9]+$" "${stale_beta}" stale_numbers "${VERSION}")
if(FORM STREQUAL "text")
  set(current "${VERSION_TEXT}")
  set(stale "${text_head}${stale_beta}")
elseif(FORM STREQUAL "numbers")
  set(current "${VERSION}")
  set(stale "${stale_numbers}")
elseif(FORM STREQUAL "name")
  set(current "v${VERSION_TEXT}")
  set(stale "v${text_head}${stale_beta}")
else()
  message(FATAL_ERROR "check_version_stale: FORM is text, numbers or name, not ${FORM}")
endif()

# ---- a copy of README.md, one version made stale ----
set(copy "${WORK}/documents")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${copy}")
file(COPY_FILE "${README}" "${copy}/${FILE}")

file(READ "${copy}/${FILE}" text)
# The first copy of the current version, as a text not led by "v" when the
# form is text, so that it is not the name form's copy.
set(at -1)
set(from 0)
string(LENGTH "${current}" current_len)
while(at EQUAL -1)
  string(SUBSTRING "${text}" ${from} -1 rest)
  string(FIND "${rest}" "${current}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "check_version_stale: ${FILE} names no ${current}")
  endif()
  math(EXPR found "${from} + ${found}")
  set(at ${found})
  if(FORM STREQUAL "text" AND found GREATER 0)
    math(EXPR before "${found} - 1")
    string(SUBSTRING "${text}" ${before} 1 lead)
    if(lead STREQUAL "v")
      set(at -1)
    endif()
  endif()
  math(EXPR from "${found} + ${current_len}")
endwhile()
string(SUBSTRING "${text}" 0 ${at} head)
string(SUBSTRING "${text}" ${from} -1 tail)
file(WRITE "${copy}/${FILE}" "${head}${stale}${tail}")
# Its line: one more than the line ends before it.
string(REGEX MATCHALL "\n" ends "${head}")
list(LENGTH ends line)
math(EXPR line "${line} + 1")

# ---- the check, on the copy ----
execute_process(COMMAND ${CMAKE_COMMAND}
    -DVERSION=${VERSION} -DVERSION_TEXT=${VERSION_TEXT}
    -DHOST=${HOST} -DMODULE=${MODULE} -DPLAN=${PLAN}
    -DWORK=${WORK}/check -DREADME=${copy}/${FILE} -DUSER_TEXT=${USER_TEXT}
    "-DEMULATOR=${EMULATOR}"
    -P ${CHECK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(said "${out}${err}")
string(REGEX MATCHALL "[^\n]*: names [^\n]*" reported "${said}")
set(want "${FILE}:${line}: names ${stale}, want ${VERSION_TEXT} or ${VERSION}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed the copy with ${stale} planted at ${FILE}:${line}:\n${said}")
endif()
list(LENGTH reported reported_count)
string(STRIP "${reported}" reported)
if(NOT reported_count EQUAL 1 OR NOT reported STREQUAL want OR
   said MATCHES "ModuleSpec description|closing line|does not name")
  message(FATAL_ERROR "planted ${stale} at ${FILE}:${line}; want the check to say\n"
    "  ${want}\nand nothing else; it said:\n${said}")
endif()
message(STATUS "stale ${stale} at ${FILE}:${line} refused, there alone:\n${said}")
file(REMOVE_RECURSE "${WORK}")
