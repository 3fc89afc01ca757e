# The DLL's code generation, in one place for the two toolchains that use
# it: cmake/mingw-i686.cmake (brivanto.dll) and cmake/linux-i586.cmake
# (the bench32 preset, which times the same code natively on 32-bit
# Linux). Included, not run.
#
# The Pentium (i586) baseline: x87 arithmetic, no SSE and none of the
# Pentium Pro's instructions (cmov, fcmov, fcomi, fucomi), so the DLL runs
# on every processor the simulator does (docs/windows.md). The assembler is held to the same baseline,
# so the padding it puts inside functions is no long NOP (0F 1F), which
# the Pentium Pro introduced. x87 doubles round as SSE's because
# ExportPlan sets 53-bit precision and the module stores every step as a
# double. The host calls with a stack aligned to 4 bytes only, so the
# code assumes no more.
set(BRIVANTO_I586_CPU_FLAGS "-march=i586 -mtune=generic -mfpmath=387 -mno-sse -mincoming-stack-boundary=2")
