# check_doc_names.cmake - every name the documents (README.md and those for
# developers) cite in backticks exists, so that a document that indexes
# the code cannot point at a name the code no longer has.
#
# Reads docs/*.md, CONTRIBUTING.md and README.md under DOCS, leaves out
# fenced code
# blocks, and takes each `span` that is a name: no blank, no "=", and
# starting with a letter, a digit, "_", ".", "-" or "/" (so "%0.2f", a
# file line such as "title=DEP to DEST" or a command with its arguments is
# none), less a trailing "()" or "..." (a family: "Put..."). A "make T"
# span is a command: each target T must be one of the Makefile's. A name
# holds when it is
#   - a path under SOURCE (a leading "../" dropped; "*" and "<...>" match
#     any characters of a file name), or an absolute path of this machine;
#   - text of the tree's sources (src, include, test, standin, fuzz,
#     bench, cmake, samples, packaging, CMakeLists.txt, CMakePresets.json,
#     Makefile): a "*" or "<...>" in it matches any characters of a name;
#   - a GoogleTest case Suite.Case that a TEST(Suite, Case) defines;
#   - a ctest entry made from a prefix and a variable
#     (add_test(NAME prefix_${...})), when it starts with that prefix;
#   - a word of a system header (/usr/include, MinGW-w64's headers): a
#     function or constant of the C library, POSIX or Windows;
#   - a build's output, build/P/... : P a preset of CMakePresets.json or
#     a placeholder (<preset>, PRESET), and the last part of the rest
#     (brivanto.so of bin/brivanto.so), if any, text of the tree, whether
#     that build was made or not;
#   - a name holding the version text of CMakeLists.txt
#     (BRIVANTO_VERSION_TEXT, as in the zip's name) that the tree holds
#     with the version written <version> or ${BRIVANTO_VERSION_TEXT}.
# The documents themselves and README.md do not count as sources. Each
# name found nowhere is reported with its document.
# Run with cmake -P:
#   cmake -DDOCS=<folder with docs/, CONTRIBUTING.md and README.md>
#         -DSOURCE=<repo>
#         -P check_doc_names.cmake
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/require_vars.cmake)
brivanto_require(check_doc_names DOCS SOURCE)

# ---- the tree's sources, as one text ----
set(sources "")
foreach(folder src include test standin fuzz bench cmake samples packaging)
  file(GLOB_RECURSE found LIST_DIRECTORIES false "${SOURCE}/${folder}/*")
  list(APPEND sources ${found})
endforeach()
list(APPEND sources "${SOURCE}/CMakeLists.txt" "${SOURCE}/CMakePresets.json"
  "${SOURCE}/Makefile")
set(tree "")
foreach(source IN LISTS sources)
  file(READ "${source}" text)
  string(APPEND tree "${text}\n")
endforeach()
file(READ "${SOURCE}/Makefile" makefile)
set(makefile "\n${makefile}")

# The presets, and the version text users read, from CMakeLists.txt.
file(READ "${SOURCE}/CMakePresets.json" presets_json)
string(REGEX MATCHALL "\"name\": *\"[A-Za-z0-9_-]+\"" presets "${presets_json}")
list(TRANSFORM presets REPLACE "^\"name\": *\"([^\"]*)\"$" "\\1")
list(REMOVE_DUPLICATES presets)
file(READ "${SOURCE}/CMakeLists.txt" top_list)
set(version_text "")
if(top_list MATCHES "set\\(BRIVANTO_VERSION_TEXT \"([^\"]+)\"\\)")
  set(version_text "${CMAKE_MATCH_1}")
endif()

# Prefixes of the ctest entries whose names are made from a variable.
string(REGEX MATCHALL "NAME +[A-Za-z0-9_]+\\$\\{" composed "${tree}")
set(prefixes "")
foreach(item IN LISTS composed)
  string(REGEX REPLACE "^NAME +([A-Za-z0-9_]+)\\$\\{$" "\\1" prefix "${item}")
  list(APPEND prefixes "${prefix}")
endforeach()
list(REMOVE_DUPLICATES prefixes)

# Makes the name pattern zName (with "*" and "<...>" for any characters)
# a regular expression in out_re.
function(brivanto_name_regex out_re zName)
  string(REGEX REPLACE "<[^>]*>" "*" re "${zName}")
  string(REGEX REPLACE "([][.+?^$(){}|])" "\\\\\\1" re "${re}")
  string(REPLACE "*" "[A-Za-z0-9_.-]*" re "${re}")
  set(${out_re} "${re}" PARENT_SCOPE)
endfunction()

# Sets out_found to 1 when the name zName holds, as the opening comment
# says, else to 0.
function(brivanto_name_found out_found zName)
  set(${out_found} 1 PARENT_SCOPE)
  if(zName MATCHES "^build/([^/]+)/(.*)$")
    set(preset "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "/$" "" rest "${CMAKE_MATCH_2}")
    string(REGEX REPLACE "^.*/" "" last "${rest}")
    if(preset MATCHES "^(<[^>]+>|[A-Z]+)$" OR preset IN_LIST presets)
      if(last STREQUAL "")
        return()
      endif()
      string(FIND "${tree}" "${last}" at)
      if(NOT at EQUAL -1)
        return()
      endif()
    endif()
  endif()
  if(NOT version_text STREQUAL "")
    string(FIND "${zName}" "${version_text}" at)
    if(NOT at EQUAL -1)
      foreach(spelling "<version>" "\${BRIVANTO_VERSION_TEXT}")
        string(REPLACE "${version_text}" "${spelling}" unversioned "${zName}")
        string(FIND "${tree}" "${unversioned}" at)
        if(NOT at EQUAL -1)
          return()
        endif()
      endforeach()
    endif()
  endif()
  string(REGEX REPLACE "^\\.\\./" "" path "${zName}")
  if(path MATCHES "[*<]")
    string(REGEX REPLACE "<[^>]*>" "*" glob "${path}")
    file(GLOB matches "${SOURCE}/${glob}")
    if(matches)
      return()
    endif()
    brivanto_name_regex(re "${zName}")
    if(tree MATCHES "${re}")
      return()
    endif()
  else()
    if(NOT path STREQUAL "" AND EXISTS "${SOURCE}/${path}")
      return()
    endif()
    if(IS_ABSOLUTE "${path}" AND EXISTS "${path}")
      return()
    endif()
    string(FIND "${tree}" "${zName}" at)
    if(NOT at EQUAL -1)
      return()
    endif()
  endif()
  if(zName MATCHES "^([A-Za-z0-9_]+)\\.([A-Za-z0-9_]+)$")
    string(FIND "${tree}" "${CMAKE_MATCH_1}, ${CMAKE_MATCH_2})" at)
    if(NOT at EQUAL -1)
      return()
    endif()
  endif()
  foreach(prefix IN LISTS prefixes)
    string(FIND "${zName}" "${prefix}" at)
    if(at EQUAL 0)
      return()
    endif()
  endforeach()
  if(zName MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    foreach(folder /usr/include /usr/share/mingw-w64/include
        /usr/i686-w64-mingw32/include)
      if(IS_DIRECTORY "${folder}")
        execute_process(COMMAND grep -rqw --include=*.h -e "${zName}" "${folder}"
          RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
        if(rc EQUAL 0)
          return()
        endif()
      endif()
    endforeach()
  endif()
  set(${out_found} 0 PARENT_SCOPE)
endfunction()

# ---- each document's names ----
file(GLOB documents RELATIVE "${DOCS}" "${DOCS}/docs/*.md")
list(APPEND documents CONTRIBUTING.md README.md)
set(missing "")
set(count 0)
foreach(document IN LISTS documents)
  if(NOT EXISTS "${DOCS}/${document}")
    message(FATAL_ERROR "check_doc_names: no ${document} in ${DOCS}")
  endif()
  file(READ "${DOCS}/${document}" text)
  # Characters CMake's lists would read as separators or escapes are
  # blanked (a span holding one is then no name), fenced blocks dropped,
  # and lines joined, as a span may run over a line end.
  string(REGEX REPLACE "[][;\\\\]" " " text "${text}")
  string(REGEX REPLACE "```[^`]*```" "" text "${text}")
  string(REGEX REPLACE "[ \t\r]*\n[ \t]*" " " text "${text}")
  string(REGEX MATCHALL "`[^`]+`" spans "${text}")
  list(REMOVE_DUPLICATES spans)
  foreach(span IN LISTS spans)
    string(REGEX REPLACE "^` *(.*[^ ]) *`$" "\\1" name "${span}")
    if(name MATCHES "^make( [^ ]+)+$")
      string(REGEX MATCHALL " [^ =]+( |$)" targets "${name} ")
      foreach(target IN LISTS targets)
        string(STRIP "${target}" target)
        if(target MATCHES "^-")
          continue()
        endif()
        math(EXPR count "${count} + 1")
        string(REGEX REPLACE "([.+])" "\\\\\\1" target_re "${target}")
        if(NOT makefile MATCHES "\n([^\n#:=]* )?${target_re}( [^\n#:=]*)?:([^=]|\n)")
          list(APPEND missing "${document}: make ${target} (no such target)")
        endif()
      endforeach()
      continue()
    endif()
    if(name MATCHES "[ =]" OR NOT name MATCHES "^[A-Za-z0-9_./-]")
      continue()
    endif()
    string(REGEX REPLACE "(\\(\\)|\\.\\.\\.)$" "" name "${name}")
    math(EXPR count "${count} + 1")
    brivanto_name_found(found "${name}")
    if(NOT found)
      list(APPEND missing "${document}: ${name}")
    endif()
  endforeach()
endforeach()

if(missing)
  list(LENGTH missing nMissing)
  string(REPLACE ";" "\n  " missing "${missing}")
  message(FATAL_ERROR "doc name check failed: ${nMissing} of ${count} names found nowhere:\n  ${missing}")
endif()
message(STATUS "all ${count} names the documents cite exist")
