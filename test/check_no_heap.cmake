# Lists the symbols MODULE takes from other libraries (with NM) and fails if
# any of them allocates or releases heap memory: the malloc family, the
# C++ operators new and delete, and C library calls that hand out memory.
# The stream functions (fopen, fclose) are allowed: their memory is the C
# library's, and the allocation count test holds it constant.
execute_process(COMMAND ${NM} -D --undefined-only ${MODULE}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed: ${err}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(names)
set(heap)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* ([^ ]+)$" "\\1" name "${line}")
  string(REGEX REPLACE "@.*$" "" name "${name}")
  list(APPEND names ${name})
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
