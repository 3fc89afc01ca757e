# Runs pe_loader under qemu-i386 for one emulated-Pentium ctest entry
# (test/pentium/pentium.cmake). Run with cmake -P:
#
#   cmake -DMODE=export|empty|faults|traps|refused -DQEMU=qemu-i386
#         -DLOADER=pe_loader -DDLL=brivanto.dll -DPLAN=NAME.plan
#         -DWINE_FILE=NAME.wine.pln -DOUT=file.pln [-DCOMPLAINT=regex]
#         -P pentium_run.cmake
#
# MODE:
#   export  under -cpu pentium, loaded at ImageBase and relocated, with the
#           caller's x87 control word 0x027F and 0x1332: the loader's
#           checks hold and each file equals Wine's byte for byte
#   empty   an empty plan: the loader's checks hold (ExportPlan returns 0
#           and opens nothing) and no file is made
#   faults  a plain export gives the number of WriteFile calls N; then a
#           short write at call 1 and at call N, short writes at every
#           call, a failed write at calls 1, N/2 and N, and a failed close:
#           the loader checks ExportPlan returns 0, closes the file and
#           writes nothing after the first failed or short write
#   traps   DLL holds Pentium Pro code: under -cpu pentium it must die of
#           SIGILL; under -cpu pentium2 it must write Wine's file
#   refused DLL breaks one of the loader's checks: loaded at ImageBase and
#           relocated, the loader must exit with 1, every complaint it
#           makes must be "pe_loader: FAIL " and COMPLAINT, and the file
#           must still equal Wine's
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/../scripts/require_vars.cmake)
brivanto_require(pentium_run MODE QEMU LOADER DLL PLAN WINE_FILE OUT)

# Runs the loader under "QEMU -cpu CPU" with the extra loader arguments in
# the list ARGS, no core file; leaves its exit status (or the signal's
# name) in RC_VAR and its stderr and stdout in TEXT_VAR.
function(run_loader cpu args rc_var text_var)
  file(REMOVE ${OUT})
  execute_process(
    COMMAND /bin/sh -c "ulimit -c 0; exec \"$@\"" sh
      ${QEMU} -cpu ${cpu} ${LOADER} ${DLL} ${PLAN} ${OUT} ${args}
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  set(${rc_var} "${rc}" PARENT_SCOPE)
  set(${text_var} "${err}${out}" PARENT_SCOPE)
endfunction()

# Runs the loader as run_loader does and stops the test unless every check
# of the loader held; WHAT names the run in the message. Leaves the
# loader's text in TEXT_VAR.
function(run_loader_ok cpu args what text_var)
  run_loader(${cpu} "${args}" rc text)
  if(NOT rc EQUAL 0 OR NOT text MATCHES "pe_loader: OK")
    message(FATAL_ERROR "pe_loader ${what} (-cpu ${cpu}) failed, status ${rc}:\n${text}")
  endif()
  message(STATUS "${what}: ${text}")
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

# Stops the test unless OUT equals Wine's file byte for byte; WHAT names
# the run.
function(expect_wine_file what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WINE_FILE} ${OUT}
    RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    file(SIZE ${WINE_FILE} want_size)
    set(got_size "no file")
    if(EXISTS ${OUT})
      file(SIZE ${OUT} got_size)
    endif()
    message(FATAL_ERROR "${what}: ${OUT} (${got_size} bytes) differs from "
      "Wine's ${WINE_FILE} (${want_size} bytes)")
  endif()
endfunction()

if(MODE STREQUAL "export")
  foreach(load IN ITEMS "" relocate)
    foreach(cw IN ITEMS 0x027F 0x1332)
      set(what "export ${load} cw=${cw}")
      run_loader_ok(pentium "${load};cw=${cw}" "${what}" text)
      expect_wine_file("${what}")
    endforeach()
  endforeach()
elseif(MODE STREQUAL "empty")
  foreach(load IN ITEMS "" relocate)
    run_loader_ok(pentium "${load};cw=0x1332" "empty plan ${load}" text)
    if(EXISTS ${OUT})
      message(FATAL_ERROR "the empty plan made ${OUT}")
    endif()
  endforeach()
elseif(MODE STREQUAL "faults")
  run_loader_ok(pentium "cw=0x1332" "plain export" text)
  expect_wine_file("plain export")
  if(NOT text MATCHES "writes ([0-9]+),")
    message(FATAL_ERROR "no write count in the loader's report:\n${text}")
  endif()
  set(n ${CMAKE_MATCH_1})
  if(n LESS 2)
    message(FATAL_ERROR "the plain export made ${n} WriteFile calls: too few "
      "for a fault in the middle")
  endif()
  math(EXPR half "${n} / 2")
  set(faults short-at=1 short-at=${n} short-all fail-at=1 fail-at=${half}
    fail-at=${n} close-fails)
  set(i 0)
  foreach(fault IN LISTS faults)
    # Both load modes and both control words, in turn.
    math(EXPR load_i "${i} % 2")
    math(EXPR cw_i "(${i} / 2) % 2")
    set(args ${fault})
    if(load_i)
      list(APPEND args relocate)
    endif()
    if(cw_i)
      list(APPEND args cw=0x1332)
    endif()
    run_loader_ok(pentium "${args}" "fault ${args}" text)
    math(EXPR i "${i} + 1")
  endforeach()
elseif(MODE STREQUAL "traps")
  run_loader(pentium "" rc text)
  if(NOT (rc EQUAL 132 OR rc MATCHES "Illegal instruction" OR
          text MATCHES "Illegal instruction"))
    message(FATAL_ERROR "${DLL} under -cpu pentium: no SIGILL (status ${rc}):\n${text}")
  endif()
  message(STATUS "-cpu pentium: status ${rc} ${text}")
  run_loader_ok(pentium2 "" "export under -cpu pentium2" text)
  expect_wine_file("export under -cpu pentium2")
  run_loader_ok(pentium2 "relocate" "relocated export under -cpu pentium2" text)
  expect_wine_file("relocated export under -cpu pentium2")
elseif(MODE STREQUAL "refused")
  if(NOT DEFINED COMPLAINT)
    message(FATAL_ERROR "pentium_run: MODE refused needs -DCOMPLAINT=...")
  endif()
  foreach(load IN ITEMS "" relocate)
    set(what "at ImageBase")
    if(load)
      set(what "relocated")
    endif()
    run_loader(pentium "${load};cw=0x1332" rc text)
    string(REGEX MATCHALL "pe_loader: FAIL [^\n]*" fails "${text}")
    set(others "${fails}")
    list(FILTER others EXCLUDE REGEX "^pe_loader: FAIL ${COMPLAINT}$")
    if(NOT rc EQUAL 1 OR NOT fails OR others)
      message(FATAL_ERROR "pe_loader ${what}: want status 1, complaining "
        "'${COMPLAINT}' and nothing else; status ${rc}:\n${text}")
    endif()
    message(STATUS "${what}: refused, for that alone: ${fails}")
    expect_wine_file("${what}")
  endforeach()
else()
  message(FATAL_ERROR "pentium_run: unknown MODE ${MODE}")
endif()
