# Tests of the build itself rather than of the module's behaviour: the
# public headers compile alone as C and as C++ with this build's compilers
# (native gcc, or MinGW gcc in the windows preset). Included from the
# top-level CMakeLists.txt when the test suite is built.

# ---- each public header alone, as C17 and as C++17 ----
set(BRIVANTO_PUBLIC_HEADERS brivanto.h plan_source.h)
foreach(header IN LISTS BRIVANTO_PUBLIC_HEADERS)
  string(REGEX REPLACE "\\.h$" "" stem "${header}")
  foreach(lang c c++)
    if(lang STREQUAL "c")
      set(compiler ${CMAKE_C_COMPILER})
      set(std c17)
      set(suffix c)
    else()
      set(compiler ${CMAKE_CXX_COMPILER})
      set(std c++17)
      set(suffix cxx)
    endif()
    add_test(NAME header_${stem}_as_${suffix}
      COMMAND ${CMAKE_COMMAND} -DCOMPILER=${compiler} -DLANG=${lang}
        -DSTD=${std} -DHEADER=${PROJECT_SOURCE_DIR}/include/${header}
        -P ${PROJECT_SOURCE_DIR}/cmake/check_header.cmake)
  endforeach()
endforeach()

# The check must refuse a header that only C++ accepts: C++'s built-in
# static_assert without C's <assert.h>.
set(cxx_only_header ${CMAKE_BINARY_DIR}/header_check/cxx_only.h)
file(WRITE ${cxx_only_header}
  "/* Compiles as C++ only: C needs <assert.h> for static_assert. */\n"
  "struct sOne { char c; };\n"
  "static_assert(sizeof(struct sOne) == 1, \"one byte\");\n")
add_test(NAME header_check_accepts_cxx_only_as_cxx
  COMMAND ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_CXX_COMPILER} -DLANG=c++
    -DSTD=c++17 -DHEADER=${cxx_only_header}
    -P ${PROJECT_SOURCE_DIR}/cmake/check_header.cmake)
add_test(NAME header_check_rejects_cxx_only_as_c
  COMMAND ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_C_COMPILER} -DLANG=c
    -DSTD=c17 -DHEADER=${cxx_only_header}
    -P ${PROJECT_SOURCE_DIR}/cmake/check_header.cmake)
set_tests_properties(header_check_rejects_cxx_only_as_c PROPERTIES
  PASS_REGULAR_EXPRESSION "refused cxx_only\\.h as C \\(c17\\)")
