# Checks a PE image (a DLL) against exact expectations, by reading
# "objdump -p" and "objdump -h" and, when given, the linker's map file of
# the image. Run with cmake -P:
#
#   cmake -DOBJDUMP=i686-w64-mingw32-objdump -DIMAGE=brivanto.dll
#         -DEXPORTS=ExportPlan,ModuleSpec
#         "-DIMPORTS=KERNEL32.dll:CloseHandle,CreateFileA|flsupp.dll:PlanGetCount"
#         [-DMAP=brivanto.dll.map] -P check_pe_tables.cmake
#
# EXPORTS is a comma-separated list of names; IMPORTS is the image's whole
# import table, DLL by DLL, the entries separated by '|'. The check fails on:
#   - any export not in EXPORTS, any missing export, any decorated export
#     name (an '@' or a leading '_' or '?') and any decorated import name
#     (an '@' or '?');
#   - any DLL or function imported that IMPORTS does not name, and any that
#     it names and the image does not import (DLL names compare case-blind;
#     a DLL named in IMPORTS and not imported at all is "no imports from");
#   - any allocator among the imports (the malloc family, operator new and
#     delete, the Heap, Global, Local and Virtual allocators): the module
#     uses no heap, and such an import is reported as that alone;
#   - a TLS directory (data directory entry 9; docs/windows.md says why);
#   - a .tls, .CRT, .ctors or .dtors section in the image, and, from MAP,
#     any non-empty input section of those kinds or .init_array and
#     .fini_array: a static constructor or destructor, which the image's
#     own entry never runs, or the runtime start-up's TLS and
#     initialiser tables;
#   - an .eh_frame section: unwind tables, which nothing in the image
#     registers or reads (a Delphi host unwinds with SEH);
#   - from MAP, an entry point other than the module's DllMain.

cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/require_vars.cmake)
brivanto_require(check_pe_tables OBJDUMP IMAGE EXPORTS IMPORTS)
string(REPLACE "," ";" EXPORTS "${EXPORTS}")
if(NOT EXISTS "${IMAGE}")
  message(FATAL_ERROR "check_pe_tables: no such image: ${IMAGE}")
endif()

# The expected import table: expected_dlls holds the DLL names as given,
# want_<dll in lower case> the functions of each.
set(expected_dlls "")
string(REPLACE "|" ";" import_entries "${IMPORTS}")
foreach(entry IN LISTS import_entries)
  if(NOT entry MATCHES "^([^:]+):(.+)$")
    message(FATAL_ERROR "check_pe_tables: bad IMPORTS entry '${entry}'")
  endif()
  set(dll "${CMAKE_MATCH_1}")
  string(REPLACE "," ";" names "${CMAKE_MATCH_2}")
  string(TOLOWER "${dll}" key)
  list(APPEND expected_dlls "${dll}")
  set(want_${key} "${names}")
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/objdump_text.cmake)

# Leaves in OUT the objdump output with FLAG, one list element a line.
function(objdump_lines flag out)
  objdump_text(check_pe_tables "${flag}" dump)
  string(REPLACE "\n" ";" lines "${dump}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

objdump_lines(-p lines)

set(found_exports "")
set(found_dlls "")
set(mode "")
set(cur_dll "")
set(tls_directory "")
set(image_base "")
set(entry_rva "")
foreach(line IN LISTS lines)
  if(line MATCHES "^ImageBase[ \t]+([0-9a-fA-F]+)")
    set(image_base "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^AddressOfEntryPoint[ \t]+([0-9a-fA-F]+)")
    set(entry_rva "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^Entry 9 ([0-9a-fA-F]+) ([0-9a-fA-F]+) ")
    set(tls_rva "${CMAKE_MATCH_1}")
    set(tls_size "${CMAKE_MATCH_2}")
    if(NOT tls_rva MATCHES "^0+$" OR NOT tls_size MATCHES "^0+$")
      set(tls_directory "at ${tls_rva}, ${tls_size} bytes")
    endif()
  elseif(line MATCHES "^[ \t]*DLL Name: (.+)$")
    string(STRIP "${CMAKE_MATCH_1}" cur_dll)
    string(TOLOWER "${cur_dll}" cur_key)
    list(APPEND found_dlls "${cur_dll}")
    set(have_${cur_key} "")
    set(mode "import")
  elseif(line MATCHES "^<Ordinal/Name Pointer> Table")
    set(mode "export")
  elseif(line MATCHES "^[ \t]*$")
    set(mode "")
  elseif(mode STREQUAL "import")
    # "\t<vma>\t  <hint>  <name>"; an import by ordinal has no name column.
    if(line MATCHES "^[ \t]*[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+([^ \t]+)")
      list(APPEND have_${cur_key} "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[ \t]*[0-9a-fA-F]+[ \t]+[0-9]+[ \t]*$")
      list(APPEND have_${cur_key} "<by-ordinal>")
    endif()
  elseif(mode STREQUAL "export")
    if(line MATCHES "^[ \t]*<[ 0-9]+> (.+)$")
      string(STRIP "${CMAKE_MATCH_1}" name)
      list(APPEND found_exports "${name}")
    endif()
  endif()
endforeach()

set(problems "")

# Exports: exactly the expected set, undecorated.
foreach(name IN LISTS found_exports)
  if(name MATCHES "[@?]" OR name MATCHES "^_")
    list(APPEND problems "decorated export name '${name}'")
  endif()
  if(NOT name IN_LIST EXPORTS)
    list(APPEND problems "unexpected export '${name}'")
  endif()
endforeach()
foreach(name IN LISTS EXPORTS)
  if(NOT name IN_LIST found_exports)
    list(APPEND problems "missing export '${name}'")
  endif()
endforeach()

# Imports: the whole table, DLL by DLL, function by function.
set(allocator_re "^(malloc|calloc|realloc|free|_?strdup|_wcsdup|_recalloc|_expand|_msize|_malloca|_freea|_aligned_.*|\\?\\?[23_].*|Heap(Alloc|ReAlloc|Free|Create)|(Global|Local|Virtual)(Alloc|ReAlloc|Free)|CoTaskMem(Alloc|Realloc|Free))$")
set(expected_keys "")
foreach(dll IN LISTS expected_dlls)
  string(TOLOWER "${dll}" key)
  list(APPEND expected_keys "${key}")
endforeach()
set(found_keys "")
foreach(dll IN LISTS found_dlls)
  string(TOLOWER "${dll}" key)
  list(APPEND found_keys "${key}")
  foreach(name IN LISTS have_${key})
    if(name MATCHES "${allocator_re}")
      list(APPEND problems "heap function '${name}' imported from ${dll}")
      continue()
    endif()
    if(name MATCHES "[@?]")
      list(APPEND problems "decorated import name '${name}' from ${dll}")
    endif()
    if(key IN_LIST expected_keys AND NOT name IN_LIST want_${key})
      list(APPEND problems "unexpected import '${name}' from ${dll}")
    endif()
  endforeach()
  if(NOT key IN_LIST expected_keys)
    list(APPEND problems "unexpected DLL dependency '${dll}'")
  endif()
endforeach()
foreach(dll IN LISTS expected_dlls)
  string(TOLOWER "${dll}" key)
  if(NOT key IN_LIST found_keys)
    list(APPEND problems "no imports from '${dll}'")
    continue()
  endif()
  foreach(name IN LISTS want_${key})
    if(NOT name IN_LIST have_${key})
      list(APPEND problems "missing import '${name}' from ${dll}")
    endif()
  endforeach()
endforeach()

# Thread-local storage and start-up sections.
if(tls_directory)
  list(APPEND problems "a TLS directory (data directory entry 9, ${tls_directory})")
endif()
objdump_lines(-h section_lines)
foreach(line IN LISTS section_lines)
  if(line MATCHES "^[ \t]*[0-9]+ (\\.tls|\\.CRT|\\.ctors|\\.dtors)[^ \t]*[ \t]")
    list(APPEND problems "section '${CMAKE_MATCH_1}' in the image")
  elseif(line MATCHES "^[ \t]*[0-9]+ (\\.eh_fram[^ \t]*)[ \t]")
    list(APPEND problems "unwind tables (section '${CMAKE_MATCH_1}') in the image")
  endif()
endforeach()

# The map file: constructor, destructor and TLS input sections that the
# linker folded into other sections, and the entry point's symbol.
if(DEFINED MAP)
  if(NOT EXISTS "${MAP}")
    message(FATAL_ERROR "check_pe_tables: no such map file: ${MAP}")
  endif()
  file(STRINGS "${MAP}" map_lines)
  set(entry_symbol "")
  foreach(line IN LISTS map_lines)
    if(line MATCHES "^ (\\.ctors|\\.dtors|\\.init_array|\\.fini_array|\\.tls|\\.CRT)([^ ]*)[ ]+0x[0-9a-fA-F]+[ ]+0x([0-9a-fA-F]+) (.+)$")
      set(kind "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
      set(size "${CMAKE_MATCH_3}")
      set(from "${CMAKE_MATCH_4}")
      if(NOT size MATCHES "^0+$")
        get_filename_component(from_name "${from}" NAME)
        list(APPEND problems "constructor or TLS section '${kind}' from ${from_name}")
      endif()
    elseif(line MATCHES "^[ ]+0x0*([0-9a-fA-F]+)[ ]+_?DllMain@12$")
      set(entry_symbol "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(image_base STREQUAL "" OR entry_rva STREQUAL "")
    list(APPEND problems "no image base or entry point in objdump -p")
  elseif(entry_symbol STREQUAL "")
    list(APPEND problems "no _DllMain@12 in the map file")
  else()
    math(EXPR entry_va "0x${image_base} + 0x${entry_rva}" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR dllmain_va "0x${entry_symbol}" OUTPUT_FORMAT HEXADECIMAL)
    if(NOT entry_va EQUAL dllmain_va)
      list(APPEND problems "entry point ${entry_va} is not the module's DllMain (${dllmain_va})")
    endif()
  endif()
endif()

list(JOIN found_exports ", " export_text)
list(JOIN found_dlls ", " dll_text)
message(STATUS "${IMAGE}")
message(STATUS "  exports: ${export_text}")
foreach(dll IN LISTS found_dlls)
  string(TOLOWER "${dll}" key)
  list(JOIN have_${key} ", " import_text)
  message(STATUS "  from ${dll}: ${import_text}")
endforeach()

if(problems)
  list(JOIN problems "\n  " problem_text)
  message(FATAL_ERROR "PE table check failed for ${IMAGE}:\n  ${problem_text}")
endif()
message(STATUS "PE tables OK")
