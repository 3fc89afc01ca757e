# probe_readme_copy_faults.cmake - a copy of README.md with one of its
# copies of the pilots' text spoiled, which check_readme_copies.cmake must
# refuse: plants the fault FORM, runs the check on the copy and passes
# only when the check fails reporting that fault, and nothing else. The
# forms:
#   changed_word  the first word of the first copy's third line changed
#                 (reported at that README line)
#   dropped_copy  the last copy left out, marker and block
#   stray_copy    a copy of a section brivanto.txt does not have
# Run with cmake -P, with check_readme_copies.cmake's arguments and:
#   -DFORM=<form> -DCHECK=check_readme_copies.cmake -DWORK=<scratch>
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/../scripts/require_vars.cmake)
brivanto_require(probe_readme_copy_faults README TEXT FORM CHECK WORK)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(READ "${README}" readme)
set(copy "${WORK}/README.md")

string(FIND "${readme}" "<!-- brivanto.txt: " first_marker)
string(FIND "${readme}" "<!-- brivanto.txt: " last_marker REVERSE)
if(first_marker EQUAL -1)
  message(FATAL_ERROR "probe_readme_copy_faults: README.md holds no copy")
endif()
string(SUBSTRING "${readme}" 0 ${first_marker} head)
string(SUBSTRING "${readme}" ${first_marker} -1 tail)

if(FORM STREQUAL "changed_word")
  # Marker, fence, title, underline: the third line of the copy is the
  # section's first line below its underline.
  if(NOT tail MATCHES "^([^\n]*\n[^\n]*\n[^\n]*\n[^\n]*\n[^A-Za-z\n]*)([A-Za-z]+)")
    message(FATAL_ERROR "probe_readme_copy_faults: no word in the first copy's third line")
  endif()
  set(before "${CMAKE_MATCH_1}")
  string(LENGTH "${before}${CMAKE_MATCH_2}" n_skip)
  string(SUBSTRING "${tail}" ${n_skip} -1 rest)
  set(planted "${head}${before}Plainly${rest}")
  string(REGEX MATCHALL "\n" ends "${head}")
  list(LENGTH ends line)
  math(EXPR line "${line} + 5")
  set(want "README.md:${line}: the copy of \"[^\"]+\" is not brivanto.txt's line")
elseif(FORM STREQUAL "dropped_copy")
  string(SUBSTRING "${readme}" 0 ${last_marker} head)
  string(SUBSTRING "${readme}" ${last_marker} -1 tail)
  if(NOT tail MATCHES "^<!-- brivanto\\.txt: ([^\n]*) -->\n```text\n.*\n```\n")
    message(FATAL_ERROR "probe_readme_copy_faults: the last copy is no block")
  endif()
  set(title "${CMAKE_MATCH_1}")
  string(FIND "${tail}" "\n```\n" end)
  math(EXPR end "${end} + 5")
  string(SUBSTRING "${tail}" ${end} -1 rest)
  set(planted "${head}${rest}")
  set(want "README.md: holds no copy of brivanto.txt's \"${title}\"")
elseif(FORM STREQUAL "stray_copy")
  set(planted "${head}<!-- brivanto.txt: No such part -->\n```text\nNo such part\n------------\n```\n\n${tail}")
  string(REGEX MATCHALL "\n" ends "${head}")
  list(LENGTH ends line)
  math(EXPR line "${line} + 1")
  set(want "README.md:${line}: a copy of \"No such part\", which brivanto.txt has no section of")
else()
  message(FATAL_ERROR "probe_readme_copy_faults: no form ${FORM}")
endif()
if(planted STREQUAL readme)
  message(FATAL_ERROR "probe_readme_copy_faults: ${FORM} planted nothing")
endif()
file(WRITE "${copy}" "${planted}")

execute_process(COMMAND ${CMAKE_COMMAND}
    -DREADME=${copy} -DTEXT=${TEXT} -P ${CHECK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(said "${out}${err}")
string(REGEX MATCHALL "\n +README\\.md[^\n]*" reported "${said}")
list(LENGTH reported n_reported)
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed README.md with ${FORM} planted:\n${said}")
endif()
if(NOT n_reported EQUAL 1 OR NOT said MATCHES "${want}")
  message(FATAL_ERROR "planted ${FORM}; want the check to say '${want}' "
    "and nothing else; it said:\n${said}")
endif()
message(STATUS "${FORM} refused, that alone:\n${said}")
file(REMOVE_RECURSE "${WORK}")
