# check_pilot_text.cmake - the pilots' text reads on a plain 80 by 24
# screen whatever version it names: fills in TEMPLATE
# (packaging/brivanto.txt.in) as the build does, once for each version of
# CASES, checks each result and the text the build made (TEXT), and fails
# with "pilot text check failed" and every problem as CASE:LINE: ...
#
# Each text must hold
#   - printable ASCII alone (the pilot's editor may read no other), no tab;
#   - lines of 80 characters at most;
#   - under each title an underline ("=" or "-" alone) exactly as long as
#     the title, and no underline without a title above it;
#   - sections (pilot_text.cmake) of 24 lines at most, title and underline
#     included, so that each fits one screen.
# The template may name @BRIVANTO_VERSION_TEXT@ and @PROJECT_VERSION@ alone,
# the two this check fills in. Each case is TEXT:NUMBERS, a version the
# configure step and the build accept (CMakeLists.txt): NUMBERS four
# numbers of 0 to 65535 (the version resource's), TEXT
# MAJOR.MINOR[a-z]*TWEAK of them, of MAX_TEXT characters at most (what the
# module's description field leaves for it); a case they would refuse is
# refused here.
# Run with cmake -P:
#   cmake -DTEMPLATE=packaging/brivanto.txt.in -DTEXT=<build>/packaging/brivanto.txt
#         -DCASES=0.0b0:0.0.0.0,65535.65535beta65535:65535.65535.65535.65535
#         -DMAX_TEXT=20 -DWORK=<scratch> -P check_pilot_text.cmake
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/require_vars.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/pilot_text.cmake)
brivanto_require(check_pilot_text TEMPLATE TEXT CASES MAX_TEXT WORK)

set(max_columns 80)
set(max_lines 24)
set(problems "")

file(READ "${TEMPLATE}" template)
get_filename_component(template_name "${TEMPLATE}" NAME)

# ---- the template fills in what this check fills in, nothing else ----
string(REGEX MATCHALL "@[A-Za-z0-9_]+@" named "${template}")
list(REMOVE_DUPLICATES named)
foreach(name IN LISTS named)
  if(NOT name MATCHES "^@(BRIVANTO_VERSION_TEXT|PROJECT_VERSION)@$")
    list(APPEND problems "${template_name}: names ${name}, which this check does not fill in")
  endif()
endforeach()

# Appends to out_problems (a variable of the caller) every problem of the
# text TEXT, reported as NAME:LINE.
function(brivanto_check_text out_problems name text)
  set(found ${${out_problems}})
  if(text MATCHES "\r")
    list(APPEND found "${name}: has CR line ends (the build writes LF)")
  endif()
  brivanto_text_lines(lines "${text}")
  # Each swapped character stands for a printable one.
  set(printable "[^ -~${brivanto_text_semicolon}${brivanto_text_open}")
  string(APPEND printable "${brivanto_text_close}${brivanto_text_backslash}]")
  set(line_no 0)
  set(above "")
  foreach(line IN LISTS lines)
    math(EXPR line_no "${line_no} + 1")
    string(LENGTH "${line}" n)
    brivanto_text_shown(shown "${line}")
    if(line MATCHES "${printable}")
      list(APPEND found "${name}:${line_no}: holds a tab or a character that is not plain ASCII: ${shown}")
    endif()
    if(n GREATER max_columns)
      list(APPEND found "${name}:${line_no}: ${n} characters, more than ${max_columns}: ${shown}")
    endif()
    brivanto_text_is_underline(is_under "${line}")
    if(is_under)
      string(LENGTH "${above}" n_above)
      if(above MATCHES "^ *$")
        list(APPEND found "${name}:${line_no}: an underline with no title above it")
      elseif(NOT n EQUAL n_above)
        brivanto_text_shown(title "${above}")
        list(APPEND found "${name}:${line_no}: underline of ${n} under a title of ${n_above}: ${title}")
      endif()
    endif()
    set(above "${line}")
  endforeach()

  brivanto_text_sections(sec "${lines}")
  list(LENGTH sec_titles n_sections)
  math(EXPR last_section "${n_sections} - 1")
  foreach(i RANGE ${last_section})
    list(GET sec_titles ${i} title)
    list(GET sec_firsts ${i} first)
    list(GET sec_lasts ${i} last)
    math(EXPR n "${last} - ${first} + 1")
    if(n GREATER max_lines)
      brivanto_text_shown(title "${title}")
      if(title STREQUAL "")
        set(title "(before the first title)")
      endif()
      list(APPEND found "${name}:${first}: section \"${title}\" is ${n} lines (${first} to ${last}), more than ${max_lines}")
    endif()
  endforeach()
  set(${out_problems} "${found}" PARENT_SCOPE)
endfunction()

# ---- the text the build made ----
file(READ "${TEXT}" built)
brivanto_check_text(problems "brivanto.txt" "${built}")

# ---- the template, for each version of CASES ----
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
string(REPLACE "," ";" cases "${CASES}")
set(checked "")
foreach(case IN LISTS cases)
  if(NOT case MATCHES "^([^:]+):([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "check_pilot_text: case ${case} is not TEXT:N.N.N.N")
  endif()
  set(BRIVANTO_VERSION_TEXT "${CMAKE_MATCH_1}")
  set(PROJECT_VERSION "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${CMAKE_MATCH_4}.${CMAKE_MATCH_5}")
  set(major ${CMAKE_MATCH_2})
  set(minor ${CMAKE_MATCH_3})
  set(tweak ${CMAKE_MATCH_5})
  foreach(number ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} ${CMAKE_MATCH_5})
    if(number GREATER 65535)
      message(FATAL_ERROR "check_pilot_text: case ${case}: ${number} does not fit the version resource")
    endif()
  endforeach()
  string(LENGTH "${BRIVANTO_VERSION_TEXT}" n_text)
  if(NOT BRIVANTO_VERSION_TEXT MATCHES "^${major}\\.${minor}[a-z]*${tweak}$"
     OR n_text GREATER MAX_TEXT)
    message(FATAL_ERROR "check_pilot_text: case ${case}: the build refuses "
      "${BRIVANTO_VERSION_TEXT} for ${PROJECT_VERSION}")
  endif()
  # As configure_file(... @ONLY) fills it in.
  string(CONFIGURE "${template}" filled @ONLY)
  file(WRITE "${WORK}/brivanto-${BRIVANTO_VERSION_TEXT}.txt" "${filled}")
  brivanto_check_text(problems "${BRIVANTO_VERSION_TEXT}" "${filled}")
  list(APPEND checked "${BRIVANTO_VERSION_TEXT}")
endforeach()

if(problems)
  list(JOIN problems "\n  " problem_text)
  message(FATAL_ERROR "pilot text check failed:\n  ${problem_text}")
endif()
list(JOIN checked ", " checked_text)
message(STATUS "pilot text OK: the built text and ${template_name} filled in "
  "with ${checked_text}: every line of ${max_columns} characters at most, "
  "every underline as long as its title, every section of ${max_lines} lines at most")
file(REMOVE_RECURSE "${WORK}")
