# Checks that everything naming the version agrees with the one source,
# project(VERSION) and BRIVANTO_VERSION_TEXT in CMakeLists.txt:
#   - the built module's description (ModuleSpec, read by the stand-in
#     host) is "Tolvane v<text>";
#   - the closing line of a plan it exports names "brivanto v<text>";
#   - every version the user text names is <text> or <numbers>, and it
#     names both;
#   - with RESOURCE=ON (brivanto.dll), the version resource's fixed file
#     and product versions are <numbers>, and its FileDescription,
#     FileVersion and ProductVersion strings say the same.
# Run with cmake -P:
#   cmake -DVERSION=0.32.0.6 -DVERSION_TEXT=0.32b6 -DHOST=brivanto-host
#         -DMODULE=brivanto.so -DPLAN=samples/worked_example.csv
#         -DWORK=<scratch> -DTEXT=packaging/brivanto.txt
#         [-DEMULATOR=...] [-DRESOURCE=ON] -P check_version.cmake
cmake_minimum_required(VERSION 3.21)

# Sets VAR to the hex digits of TEXT (ASCII) as UTF-16LE, lower case.
function(utf16le_hex var text)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
  set(${var} "${hex}" PARENT_SCOPE)
endfunction()

foreach(var VERSION VERSION_TEXT HOST MODULE PLAN WORK TEXT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_version: -D${var}=... is required")
  endif()
endforeach()
if(NOT DEFINED EMULATOR)
  set(EMULATOR "")
endif()

set(problems "")

# ---- the module's description, as the host reads it ----
execute_process(COMMAND ${EMULATOR} ${HOST} ${MODULE} info
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "check_version: host info failed (${rc}):\n${out}${err}")
endif()
if(out MATCHES "Desc: +([^\r\n]*)")
  set(desc "${CMAKE_MATCH_1}")
  if(NOT desc STREQUAL "Tolvane v${VERSION_TEXT}")
    list(APPEND problems "ModuleSpec description is '${desc}', want 'Tolvane v${VERSION_TEXT}'")
  endif()
else()
  list(APPEND problems "no description in the host's info:\n${out}")
endif()

# ---- the closing line of an exported plan ----
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(plan_out "${WORK}/version.pln")
execute_process(COMMAND ${EMULATOR} ${HOST} ${MODULE} export ${PLAN} ${plan_out}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS "${plan_out}")
  message(FATAL_ERROR "check_version: host export failed (${rc}):\n${out}${err}")
endif()
# (file(STRINGS) hands the line's leading ';' on escaped, as "\;".)
file(STRINGS "${plan_out}" closing REGEX "^;created using ")
if(closing MATCHES "created using \\*\\* brivanto v([^ ]*) \\*\\* ")
  if(NOT CMAKE_MATCH_1 STREQUAL VERSION_TEXT)
    list(APPEND problems "the closing line names v${CMAKE_MATCH_1}, want v${VERSION_TEXT}")
  endif()
else()
  list(APPEND problems "no closing line naming brivanto v... in the export: '${closing}'")
endif()

# ---- the user text ----
# Versions look like 0.32b6 or 0.32.0.6; other numbers (18000 ft) do not.
file(READ "${TEXT}" text)
string(REGEX MATCHALL "[0-9]+\\.[0-9]+(\\.[0-9]+)*([a-z]+[0-9]+)?" named "${text}")
if(NOT VERSION_TEXT IN_LIST named)
  list(APPEND problems "${TEXT} does not name ${VERSION_TEXT}")
endif()
if(NOT VERSION IN_LIST named)
  list(APPEND problems "${TEXT} does not name ${VERSION}")
endif()
foreach(name IN LISTS named)
  if(NOT name STREQUAL VERSION_TEXT AND NOT name STREQUAL VERSION)
    list(APPEND problems "${TEXT} names version ${name}, want ${VERSION_TEXT} or ${VERSION}")
  endif()
endforeach()

# ---- the DLL's version resource ----
# Prints the little-endian hex of the 32-bit word HIGH<<16 | LOW.
function(le_word out high low)
  math(EXPR word "(${high} << 16) | ${low}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${word}" 2 -1 word)
  string(LENGTH "${word}" n)
  while(n LESS 8)
    string(PREPEND word "0")
    math(EXPR n "${n} + 1")
  endwhile()
  string(TOLOWER "${word}" word)
  string(SUBSTRING "${word}" 6 2 b0)
  string(SUBSTRING "${word}" 4 2 b1)
  string(SUBSTRING "${word}" 2 2 b2)
  string(SUBSTRING "${word}" 0 2 b3)
  set(${out} "${b0}${b1}${b2}${b3}" PARENT_SCOPE)
endfunction()

if(RESOURCE)
  string(REPLACE "." ";" parts "${VERSION}")
  list(LENGTH parts n_parts)
  if(NOT n_parts EQUAL 4)
    message(FATAL_ERROR "check_version: VERSION ${VERSION} is not four numbers")
  endif()
  list(GET parts 0 v_major)
  list(GET parts 1 v_minor)
  list(GET parts 2 v_patch)
  list(GET parts 3 v_tweak)
  le_word(want_ms ${v_major} ${v_minor})
  le_word(want_ls ${v_patch} ${v_tweak})

  # VS_FIXEDFILEINFO: signature FEEF04BD, structure version, then the file
  # version (MS, LS) and the product version (MS, LS).
  file(READ "${MODULE}" image HEX)
  string(FIND "${image}" "bd04effe" at)
  if(at EQUAL -1 OR NOT at MATCHES "[02468]$")
    list(APPEND problems "no VS_FIXEDFILEINFO in ${MODULE}")
  else()
    math(EXPR at "${at} + 16")
    string(SUBSTRING "${image}" ${at} 32 fixed)
    string(SUBSTRING "${fixed}" 0 16 file_version)
    string(SUBSTRING "${fixed}" 16 16 product_version)
    if(NOT file_version STREQUAL "${want_ms}${want_ls}")
      list(APPEND problems "fixed file version bytes ${file_version}, want ${want_ms}${want_ls} (${VERSION})")
    endif()
    if(NOT product_version STREQUAL "${want_ms}${want_ls}")
      list(APPEND problems "fixed product version bytes ${product_version}, want ${want_ms}${want_ls} (${VERSION})")
    endif()
  endif()

  # The string table: each key is a NUL-terminated UTF-16LE text, padded
  # to a 4-byte boundary, followed by its value. The image is searched as
  # hex, at even positions only, so that nothing before the resource can
  # shift how its bytes pair up.
  foreach(pair "FileDescription=Tolvane v${VERSION_TEXT}"
               "FileVersion=${VERSION}" "ProductVersion=${VERSION}")
    string(FIND "${pair}" "=" eq)
    string(SUBSTRING "${pair}" 0 ${eq} key)
    math(EXPR eq "${eq} + 1")
    string(SUBSTRING "${pair}" ${eq} -1 want)
    utf16le_hex(key_hex "${key}")
    utf16le_hex(want_hex "${want}")
    set(found_key OFF)
    set(found_pair OFF)
    foreach(pad "0000" "00000000")
      string(FIND "${image}" "${key_hex}${pad}${want_hex}0000" at)
      if(NOT at EQUAL -1 AND at MATCHES "[02468]$")
        set(found_pair ON)
      endif()
    endforeach()
    string(FIND "${image}" "${key_hex}0000" at)
    if(NOT at EQUAL -1)
      set(found_key ON)
    endif()
    if(NOT found_key)
      list(APPEND problems "no ${key} in the version resource")
    elseif(NOT found_pair)
      list(APPEND problems "version resource ${key} is not '${want}'")
    endif()
  endforeach()
endif()

if(problems)
  list(JOIN problems "\n  " problem_text)
  message(FATAL_ERROR "version check failed:\n  ${problem_text}")
endif()
message(STATUS "version ${VERSION_TEXT} (${VERSION}) everywhere it is named")
file(REMOVE_RECURSE "${WORK}")
