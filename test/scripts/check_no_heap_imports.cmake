# Lists the symbols MODULE takes from other libraries (with NM) and fails if
# any of them allocates or releases heap memory: the malloc family, the
# C++ operators new and delete, C library calls that hand out memory, and
# the C library's streams, whose buffers are heap memory. The module writes
# its file with open, write and close, which take none.
include(${CMAKE_CURRENT_LIST_DIR}/nm_symbols.cmake)
nm_symbols(names --undefined-only)
set(heap)
foreach(name IN LISTS names)
  if(name MATCHES "^(malloc|calloc|realloc|reallocarray|free|posix_memalign|aligned_alloc|memalign|valloc|pvalloc|strdup|strndup|asprintf|vasprintf|open_memstream|getline|getdelim|fopen|fopen64|fdopen|freopen|fmemopen|setvbuf|_Zn[wa].*|_Zd[la].*)$")
    list(APPEND heap ${name})
  endif()
endforeach()
if(NOT names)
  message(FATAL_ERROR "${NM} listed no imports of ${MODULE}")
endif()
foreach(call open write close)
  list(FIND names ${call} iCall)
  if(iCall LESS 0)
    message(FATAL_ERROR "the module does not import ${call}; imports: ${names}")
  endif()
endforeach()
if(heap)
  message(FATAL_ERROR "the module imports heap functions: ${heap}")
endif()
