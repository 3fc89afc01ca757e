# Compiles one public header on its own, as the only thing in a translation
# unit, and fails unless the compiler accepts it with every warning an
# error. The host's side may be written in C or C++, so each header is
# checked both ways. Run with cmake -P:
#   cmake -DCOMPILER=gcc -DLANG=c -DSTD=c17 -DHEADER=include/brivanto.h
#         -P check_header_compiles_alone.cmake
# LANG is c or c++ (gcc's -x names); STD the -std= value.
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/require_vars.cmake)
brivanto_require(check_header COMPILER LANG STD HEADER)
if(NOT EXISTS "${HEADER}")
  message(FATAL_ERROR "check_header: no such header: ${HEADER}")
endif()
if(LANG STREQUAL "c")
  set(lang_name "C")
elseif(LANG STREQUAL "c++")
  set(lang_name "C++")
else()
  message(FATAL_ERROR "check_header: LANG is c or c++, not '${LANG}'")
endif()

execute_process(
  COMMAND ${COMPILER} -x ${LANG} -std=${STD} -pedantic-errors -Wall -Wextra
          -Werror -fsyntax-only "${HEADER}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  # One unwrapped line for tests that expect the refusal, then the details.
  get_filename_component(header_name "${HEADER}" NAME)
  message("check_header: refused ${header_name} as ${lang_name} (${STD})")
  message(FATAL_ERROR "${HEADER} does not compile as ${lang_name} (${STD}) "
    "with ${COMPILER}:\n${out}${err}")
endif()
message(STATUS "${HEADER} compiles as ${lang_name} (${STD}) with ${COMPILER}")
