# Checks the export and import tables of a PE image (a DLL) against exact
# expectations, by reading "objdump -p". Run with cmake -P:
#
#   cmake -DOBJDUMP=i686-w64-mingw32-objdump -DIMAGE=brivanto.dll
#         -DEXPORTS=ExportPlan,ModuleSpec
#         -DIMPORT_DLL=flsupp.dll -DIMPORTS=PlanGetCount,PlanGetItem
#         -DSYSTEM_DLLS=KERNEL32.dll,msvcrt.dll
#         -P check_pe_tables.cmake
#
# The name lists are separated by commas (or semicolons).
# Fails on any export not in EXPORTS, any missing export, any decorated
# name (an '@' or leading '_' / '?') in either table, any import from
# IMPORT_DLL other than IMPORTS, any missing import, and any DLL dependency
# other than IMPORT_DLL and SYSTEM_DLLS. DLL names compare case-blind.

cmake_minimum_required(VERSION 3.21)

foreach(var OBJDUMP IMAGE EXPORTS IMPORT_DLL IMPORTS SYSTEM_DLLS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_pe_tables: -D${var}=... is required")
  endif()
endforeach()
foreach(var EXPORTS IMPORTS SYSTEM_DLLS)
  string(REPLACE "," ";" ${var} "${${var}}")
endforeach()
if(NOT EXISTS "${IMAGE}")
  message(FATAL_ERROR "check_pe_tables: no such image: ${IMAGE}")
endif()

execute_process(COMMAND "${OBJDUMP}" -p "${IMAGE}"
                OUTPUT_VARIABLE dump RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "check_pe_tables: ${OBJDUMP} -p failed (${rc}): ${err}")
endif()

# Split into lines; keep empty lines, which end each table block. Square
# brackets would group list elements, so they become '<' and '>' first.
string(REPLACE "[" "<" dump "${dump}")
string(REPLACE "]" ">" dump "${dump}")
string(REPLACE ";" "," dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")

set(found_exports "")
set(found_dlls "")
set(mode "")
set(cur_dll "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*DLL Name: (.+)$")
    string(STRIP "${CMAKE_MATCH_1}" cur_dll)
    string(TOLOWER "${cur_dll}" cur_key)
    list(APPEND found_dlls "${cur_dll}")
    set(imports_${cur_key} "")
    set(mode "import")
  elseif(line MATCHES "^<Ordinal/Name Pointer> Table")
    set(mode "export")
  elseif(line MATCHES "^[ \t]*$")
    set(mode "")
  elseif(mode STREQUAL "import")
    # "\t<vma>\t  <hint>  <name>"; an import by ordinal has no name column.
    if(line MATCHES "^[ \t]*[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+([^ \t]+)")
      list(APPEND imports_${cur_key} "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[ \t]*[0-9a-fA-F]+[ \t]+[0-9]+[ \t]*$")
      list(APPEND imports_${cur_key} "<by-ordinal>")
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

# DLL dependencies: the plan-support DLL plus the allowed system DLLs.
string(TOLOWER "${IMPORT_DLL}" import_key)
set(allowed_keys "${import_key}")
foreach(dll IN LISTS SYSTEM_DLLS)
  string(TOLOWER "${dll}" key)
  list(APPEND allowed_keys "${key}")
endforeach()
set(found_keys "")
foreach(dll IN LISTS found_dlls)
  string(TOLOWER "${dll}" key)
  list(APPEND found_keys "${key}")
  if(NOT key IN_LIST allowed_keys)
    list(APPEND problems "unexpected DLL dependency '${dll}'")
  endif()
endforeach()

# Imports from the plan-support DLL: exactly the expected names.
if(NOT import_key IN_LIST found_keys)
  list(APPEND problems "no imports from '${IMPORT_DLL}'")
else()
  foreach(name IN LISTS imports_${import_key})
    if(name MATCHES "[@?]" OR name MATCHES "^_")
      list(APPEND problems "decorated import name '${name}' from ${IMPORT_DLL}")
    endif()
    if(NOT name IN_LIST IMPORTS)
      list(APPEND problems "unexpected import '${name}' from ${IMPORT_DLL}")
    endif()
  endforeach()
  foreach(name IN LISTS IMPORTS)
    if(NOT name IN_LIST imports_${import_key})
      list(APPEND problems "missing import '${name}' from ${IMPORT_DLL}")
    endif()
  endforeach()
endif()

list(JOIN found_exports ", " export_text)
list(JOIN found_dlls ", " dll_text)
message(STATUS "${IMAGE}")
message(STATUS "  exports: ${export_text}")
message(STATUS "  DLLs:    ${dll_text}")
if(import_key IN_LIST found_keys)
  list(JOIN imports_${import_key} ", " import_text)
  message(STATUS "  from ${IMPORT_DLL}: ${import_text}")
endif()

if(problems)
  list(JOIN problems "\n  " problem_text)
  message(FATAL_ERROR "PE table check failed for ${IMAGE}:\n  ${problem_text}")
endif()
message(STATUS "PE tables OK")
