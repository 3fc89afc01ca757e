# Lists the symbols MODULE takes from other libraries (with NM) and fails if
# any of them allocates or releases heap memory: the malloc family, the
# C++ operators new and delete, and C library calls that hand out memory.
# The stream functions (fopen, fclose) are allowed: their memory is the C
# library's, and the allocation count test holds it constant.
include(${CMAKE_CURRENT_LIST_DIR}/nm_symbols.cmake)
nm_symbols(names --undefined-only)
set(heap)
foreach(name IN LISTS names)
  if(name MATCHES "^(malloc|calloc|realloc|reallocarray|free|posix_memalign|aligned_alloc|memalign|valloc|pvalloc|strdup|strndup|asprintf|vasprintf|open_memstream|getline|getdelim|_Zn[wa].*|_Zd[la].*)$")
    list(APPEND heap ${name})
  endif()
endforeach()
if(NOT names)
  message(FATAL_ERROR "${NM} listed no imports of ${MODULE}")
endif()
list(FIND names fopen iFopen)
if(iFopen LESS 0)
  message(FATAL_ERROR "the module does not import fopen; imports: ${names}")
endif()
if(heap)
  message(FATAL_ERROR "the module imports heap functions: ${heap}")
endif()
