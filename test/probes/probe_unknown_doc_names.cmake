# probe_unknown_doc_names.cmake - shows that check_doc_names.cmake refuses
# names the code does not have: copies docs/*.md, CONTRIBUTING.md and
# README.md into WORK, plants in the copy of docs/testing.md a function no
# source defines, a GoogleTest case no TEST defines and a make target the
# Makefile lacks, and in the copy of README.md another such function and
# a build output of a preset CMakePresets.json lacks, runs the check on
# the copy against the real tree, and passes only when the check fails
# naming those five, each in its document, and nothing else. The planted names are put together here at run time,
# so that this file, part of the tree the check reads, holds none of them.
# Run with cmake -P:
#   cmake -DDOCS=<repo> -DSOURCE=<repo> -DWORK=<scratch>
#         -DCHECK=check_doc_names.cmake -P probe_unknown_doc_names.cmake
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/../scripts/require_vars.cmake)
brivanto_require(probe_unknown_doc_names DOCS SOURCE WORK CHECK)

string(CONCAT function "PlanGet" "EveryItem")
string(CONCAT gtest_case "PlanWriter." "WritesNo" "Line")
string(CONCAT target "test-" "every" "where")
string(CONCAT readme_function "PlanWrite" "Every" "Thing")
string(CONCAT readme_output "build/" "no" "where" "/bin/brivanto.so")

set(copy "${WORK}/documents")
file(REMOVE_RECURSE "${WORK}")
file(GLOB documents "${DOCS}/docs/*.md")
file(COPY ${documents} DESTINATION "${copy}/docs")
file(COPY "${DOCS}/CONTRIBUTING.md" "${DOCS}/README.md" DESTINATION "${copy}")
file(APPEND "${copy}/docs/testing.md"
  "\nPlanted: `${function}`, `${gtest_case}`, `make ${target}`.\n")
file(APPEND "${copy}/README.md"
  "\nPlanted: `${readme_function}`, `${readme_output}`.\n")

execute_process(COMMAND ${CMAKE_COMMAND} -DDOCS=${copy} -DSOURCE=${SOURCE}
  -P ${CHECK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "${out}${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "probe_unknown_doc_names: the check accepted the planted names:\n${report}")
endif()
set(want "docs/testing.md: ${function}" "docs/testing.md: ${gtest_case}"
  "docs/testing.md: make ${target} (no such target)"
  "README.md: ${readme_function}" "README.md: ${readme_output}")
foreach(line IN LISTS want)
  string(FIND "${report}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "probe_unknown_doc_names: the check did not name '${line}':\n${report}")
  endif()
endforeach()
if(NOT report MATCHES "failed: 5 of [0-9]+ names found nowhere")
  message(FATAL_ERROR "probe_unknown_doc_names: the check refused more than the planted names:\n${report}")
endif()
message(STATUS "the check refused the five planted names, those alone")
