# Checks that an image (PE, or the ELF test/pentium/pe_loader) holds no
# instruction beyond the Pentium (i586) baseline, by reading "objdump -d".
# Run with cmake -P:
#
#   cmake -DOBJDUMP=i686-w64-mingw32-objdump -DIMAGE=brivanto.dll
#         -DMXCSR_MAX=0 -P check_cpu_baseline.cmake
#
# Fails on:
#   - any operand in an MMX, SSE or AVX register (%mm, %xmm, %ymm, %zmm);
#   - SSE and later instructions that name no such register (prefetches,
#     fences, non-temporal stores, fxsave/fxrstor, SSE3's fisttp and
#     monitor/mwait, popcnt, lzcnt, movbe, crc32, xsave, ...);
#   - the Pentium Pro's and Pentium II's own instructions, which raise #UD
#     on the processors docs/windows.md lists: cmov, fcmov, fcomi/fcomip, fucomi/fucomip, ud2, rdpmc, sysenter,
#     sysexit, and the long NOPs (nopw/nopl, 0F 1F) the assembler may pad
#     code with;
#   - more than MXCSR_MAX ldmxcsr/stmxcsr.
# The module never touches MXCSR (MXCSR_MAX=0; docs/windows.md says
# why). tzcnt is allowed: gcc emits it as "rep bsf" for inputs that
# are never zero, which every x86 runs as bsf.

cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/require_vars.cmake)
brivanto_require(check_cpu_baseline OBJDUMP IMAGE MXCSR_MAX)
if(NOT EXISTS "${IMAGE}")
  message(FATAL_ERROR "check_cpu_baseline: no such image: ${IMAGE}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/objdump_text.cmake)
objdump_text(check_cpu_baseline "-d;--no-show-raw-insn" dump)

set(problems "")

# Adds a problem to the list when the disassembly LINES are not empty: how
# many there are, WHAT they are, and the first five of them.
function(report_lines lines what)
  list(LENGTH lines count)
  if(count GREATER 0)
    list(SUBLIST lines 0 5 shown)
    list(JOIN shown "\n    " shown_text)
    list(APPEND problems "${count} ${what}, e.g.\n    ${shown_text}")
    set(problems "${problems}" PARENT_SCOPE)
  endif()
endfunction()

string(REGEX MATCHALL "[^\n]*%[xyz]?mm[0-9][^\n]*" reg_lines "${dump}")
report_lines("${reg_lines}" "instructions use an MMX/SSE/AVX register")

set(later_re "prefetch[a-z0-9]*|sfence|lfence|mfence|movnti|movntq|maskmovq|clflush[a-z]*|fxsave|fxrstor|emms|femms|fisttp[a-z]*|monitor|mwait|popcnt|lzcnt|crc32[a-z]*|movbe|cmpxchg16b|rdrand|rdseed|xgetbv|xsave[a-z]*|xrstor[a-z]*")
string(REGEX MATCHALL "[^\n]*\t(${later_re})[ \t\n][^\n]*" later_lines "${dump}\n")
report_lines("${later_lines}" "SSE or later instructions")

set(p6_re "cmov[a-z]+|fcmov[a-z]+|fcomip?|fucomip?|ud2|rdpmc|sysenter|sysexit|nop[wl]")
string(REGEX MATCHALL "[^\n]*[\t ](${p6_re})[ \t\n][^\n]*" p6_lines "${dump}\n")
report_lines("${p6_lines}" "instructions the Pentium lacks (Pentium Pro on)")

string(REGEX MATCHALL "\t(ld|st)mxcsr " mxcsr_hits "${dump}")
list(LENGTH mxcsr_hits mxcsr_count)
if(mxcsr_count GREATER MXCSR_MAX)
  list(APPEND problems
    "MXCSR accessed ${mxcsr_count} times (ldmxcsr/stmxcsr), more than the ${MXCSR_MAX} allowed")
endif()

message(STATUS "${IMAGE}: ${mxcsr_count} MXCSR accesses (at most ${MXCSR_MAX})")
if(problems)
  list(JOIN problems "\n  " problem_text)
  message(FATAL_ERROR "Pentium baseline check failed for ${IMAGE}:\n  ${problem_text}")
endif()
message(STATUS "Pentium baseline OK")
