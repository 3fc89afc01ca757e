/*
** test_windows.cpp - what only the 32-bit Windows build has: CR LF line
** ends (those the module writes itself through WriteFile, and the dump's
** through the C runtime's text-mode stream), the stdcall convention of every operation crossing the
** DLL boundary, the DLL's entry, load and unload, its export names as
** GetProcAddress sees them, and its version resource. (Its file faults,
** a full file system and a file that cannot grow, are in
** test_file_faults.cpp with the others.)
*/
#include <gtest/gtest.h>

#include <windows.h>

#include "module_loader.h"
#include "file_faults.h"
#include "plan_sizes.h"
#include "test_util.h"

namespace {

/* Returns the number of lines in s that do not end in CR LF (a lone LF, a
** lone CR, or a last line with no line end at all). */
size_t LinesNotEndingInCrLf(const std::string &s) {
  size_t nBad = 0;
  size_t iStart = 0;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '\n') {
      if (i == 0 || s[i - 1] != '\r') nBad++;
      iStart = i + 1;
    } else if (s[i] == '\r' && (i + 1 >= s.size() || s[i + 1] != '\n')) {
      nBad++;
    }
  }
  if (iStart < s.size()) nBad++;
  return nBad;
}

/* Returns the number of LF bytes in s. */
size_t CountLf(const std::string &s) {
  size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

TEST(WindowsLineEnds, LineCheckerSeesEveryKindOfBadLineEnd) {
  /* The checker used below must be able to fail. */
  struct {
    const char *zText;
    size_t nBad;
  } aCase[] = {
      {"a\r\nb\r\n", 0}, {"a\nb\r\n", 1}, {"a\r\nb", 1},
      {"a\rb\r\n", 1},   {"\n\n", 2},     {"", 0},
  };
  for (const auto &c : aCase) {
    EXPECT_EQ(c.nBad, LinesNotEndingInCrLf(c.zText)) << c.zText;
  }
}

TEST(WindowsLineEnds, ExportedFileEndsEveryLineInCrLf) {
  SetPlan(WorkedExample());
  std::string zPath = TestPath("win_crlf.pln");
  ASSERT_EQ(1, ExportPlan(zPath.c_str()));
  std::string zGot = ReadBytes(zPath);
  std::string zWant = ReadBytes(DataPath("worked_example.pln"));
  ASSERT_FALSE(zWant.empty());
  ASSERT_EQ(std::string::npos, zWant.find('\r')) << "expected file has LF line ends";

  EXPECT_EQ(0u, LinesNotEndingInCrLf(zGot));
  EXPECT_EQ(CountLf(zWant), CountLf(zGot));
  EXPECT_EQ(zWant.size() + CountLf(zWant), zGot.size());
  EXPECT_EQ(zWant, DropCrBeforeLf(zGot));
}

TEST(WindowsLineEnds, DumpEndsEveryLineInCrLf) {
  tPlanRec Rec = MakeRec(ID_AIRPORT, "KSEA", "", 47.5, -122.25, 429.0);
  std::string zPath = TestPath("win_dump.txt");
  FILE *out = fopen(zPath.c_str(), "w");
  ASSERT_NE(nullptr, out);
  DebugPlanRecord(out, &Rec);
  ASSERT_EQ(0, fclose(out));
  std::string zGot = ReadBytes(zPath);
  EXPECT_EQ(0u, LinesNotEndingInCrLf(zGot));
  EXPECT_EQ(25u, CountLf(zGot));
  EXPECT_NE(std::string::npos, zGot.find("\r\nName=\r\n"));
}

/* Calls fn with the nArg 32-bit arguments aArg (pushed right to left, so
** aArg[0] is the first) and returns how many bytes the call left on the
** stack: 0 when the callee removed its arguments (stdcall), 4 * nArg when
** it left them for the caller (cdecl). The call's result goes to *pResult.
** The stack pointer is saved in ESI (kept by every callee) and restored. */
int32_t StackLeftByCall(const void *fn, const uint32_t *aArg, int32_t nArg,
                        uint32_t *pResult) {
  uint32_t iResult;
  int32_t nLeft;
  int32_t nPush = nArg;
  __asm__ volatile(
      "movl %%esp, %%esi\n\t"
      "1:\n\t"
      "testl %[n], %[n]\n\t"
      "jz 2f\n\t"
      "pushl -4(%[args],%[n],4)\n\t"
      "decl %[n]\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "call *%[fn]\n\t"
      "movl %%esi, %%ecx\n\t"
      "subl %%esp, %%ecx\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(iResult), "=c"(nLeft), [n] "+d"(nPush)
      : [fn] "b"(fn), [args] "D"(aArg)
      : "esi", "memory", "cc");
  *pResult = iResult;
  return nLeft;
}

/* A two-argument probe with a known result that removes its arguments. */
int32_t __stdcall ProbeStdcall(int32_t a, int32_t b) { return a * 10 + b; }

/* The same probe leaving its arguments to the caller. */
int32_t __cdecl ProbeCdecl(int32_t a, int32_t b) { return a * 10 + b; }

TEST(Stdcall, StackProbeTellsTheConventionsApart) {
  uint32_t aArg[2] = {4, 2};
  uint32_t iResult = 0;
  EXPECT_EQ(0, StackLeftByCall((const void *)&ProbeStdcall, aArg, 2, &iResult));
  EXPECT_EQ(42u, iResult);
  EXPECT_EQ(8, StackLeftByCall((const void *)&ProbeCdecl, aArg, 2, &iResult));
  EXPECT_EQ(42u, iResult);
}

TEST(Stdcall, EveryOperationAcrossTheDllBoundaryCleansItsOwnStack) {
  tModule Mod;
  char zErr[512];
  ASSERT_EQ(1, LoadModule(BRIVANTO_MODULE_PATH, &Mod, zErr, sizeof(zErr))) << zErr;
  HMODULE hFlsupp = GetModuleHandleA("flsupp.dll");
  ASSERT_NE(nullptr, hFlsupp);

  SetPlan(WorkedExample());
  tModspec ModSpec;
  memset(&ModSpec, 0, sizeof(ModSpec));
  tPlanRec Rec;
  memset(&Rec, 0, sizeof(Rec));
  std::string zPath = TestPath("win_stdcall.pln");

  struct {
    const char *zName;
    const void *fn;
    uint32_t aArg[3];
    int32_t nArg;
    uint32_t iWant;  /* the call's result */
  } aCase[] = {
      {"ModuleSpec (DLL export)", (const void *)Mod.xModuleSpec,
       {(uint32_t)(uintptr_t)&ModSpec}, 1, 0},
      {"ExportPlan (DLL export)", (const void *)Mod.xExportPlan,
       {(uint32_t)(uintptr_t)zPath.c_str()}, 1, 1},
      {"PlanGetCount (flsupp export)",
       (const void *)GetProcAddress(hFlsupp, "PlanGetCount"), {0}, 0, 4},
      {"PlanGetItem (flsupp export)",
       (const void *)GetProcAddress(hFlsupp, "PlanGetItem"),
       {(uint32_t)(uintptr_t)&Rec, 3}, 2, 1},
      {"PlanGetCount (module's import)", (const void *)&PlanGetCount, {0}, 0, 4},
      {"PlanGetItem (module's import)", (const void *)&PlanGetItem,
       {(uint32_t)(uintptr_t)&Rec, 0}, 2, 1},
      {"LibMain", (const void *)&LibMain, {0, DLL_THREAD_ATTACH, 0}, 3, 1},
  };
  for (const auto &c : aCase) {
    ASSERT_NE(nullptr, c.fn) << c.zName;
    uint32_t iResult = 0xDEADBEEF;
    EXPECT_EQ(0, StackLeftByCall(c.fn, c.aArg, c.nArg, &iResult)) << c.zName;
    if (strncmp(c.zName, "ModuleSpec", 10) != 0) {
      EXPECT_EQ(c.iWant, iResult) << c.zName;
    }
  }
  /* The calls did their work with the arguments where stdcall puts them. */
  EXPECT_STREQ(EXPECTED_DESC, ModSpec.Desc);
  EXPECT_STREQ("KSEA", Rec.Id);
  EXPECT_EQ(ReadText(DataPath("worked_example.pln")), ReadText(zPath));
  UnloadModule(&Mod);
}

TEST(WindowsDll, ExportsOnlyUndecoratedNames) {
  HMODULE hLib = LoadLibraryA(BRIVANTO_MODULE_PATH);
  ASSERT_NE(nullptr, hLib) << GetLastError();
  struct {
    const char *zName;
    bool isExported;
  } aCase[] = {
      {"ModuleSpec", true},      {"ExportPlan", true},
      {"ModuleSpec@4", false},   {"ExportPlan@4", false},
      {"_ModuleSpec@4", false},  {"_ExportPlan@4", false},
      {"LibMain", false},        {"LibMain@12", false},
      {"DllMain", false},        {"ProcessFlightPlan", false},
      {"DebugPlanRecord", false}, {"PlanGetCount", false},
  };
  for (const auto &c : aCase) {
    EXPECT_EQ(c.isExported, GetProcAddress(hLib, c.zName) != nullptr) << c.zName;
  }
  EXPECT_TRUE(FreeLibrary(hLib));
}

/* A thread body that does nothing but return 7. */
DWORD WINAPI ThreadReturningSeven(LPVOID) { return 7; }

TEST(WindowsDll, LoadsAndUnloadsCleanly) {
  ASSERT_EQ(nullptr, GetModuleHandleA("brivanto.dll")) << "already loaded";
  for (int iRound = 0; iRound < 3; iRound++) {
    HMODULE hLib = LoadLibraryA(BRIVANTO_MODULE_PATH);
    ASSERT_NE(nullptr, hLib) << GetLastError();
    EXPECT_EQ(hLib, GetModuleHandleA("brivanto.dll"));
    /* A thread started and ended while loaded reaches the DLL's entry
    ** with DLL_THREAD_ATTACH and DLL_THREAD_DETACH. */
    HANDLE hThread = CreateThread(nullptr, 0, ThreadReturningSeven, nullptr, 0, nullptr);
    ASSERT_NE(nullptr, hThread);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hThread, INFINITE));
    DWORD iExit = 0;
    EXPECT_TRUE(GetExitCodeThread(hThread, &iExit));
    EXPECT_EQ(7u, iExit);
    CloseHandle(hThread);
    EXPECT_TRUE(FreeLibrary(hLib));
    EXPECT_EQ(nullptr, GetModuleHandleA("brivanto.dll"));
  }
}

/* Returns the string value zKey of the version resource in aInfo, or "". */
std::string VersionString(const std::vector<char> &aInfo, const char *zKey) {
  char zQuery[128];
  snprintf(zQuery, sizeof(zQuery), "\\StringFileInfo\\040904E4\\%s", zKey);
  void *pValue = nullptr;
  UINT nValue = 0;
  if (!VerQueryValueA(aInfo.data(), zQuery, &pValue, &nValue) || !pValue) return "";
  return std::string((const char *)pValue);
}

/* The version resource as Windows reads it (GetFileVersionInfo and
** VerQueryValue): the fixed and string versions against the expected
** version, the description against ModuleSpec's, and the file type and
** names. The only check of the resource: version_agrees covers the
** module's texts and the user text. */
TEST(WindowsDll, CarriesItsVersionResource) {
  DWORD iHandle = 0;
  DWORD nInfo = GetFileVersionInfoSizeA(BRIVANTO_MODULE_PATH, &iHandle);
  ASSERT_NE(0u, nInfo) << GetLastError();
  std::vector<char> aInfo(nInfo);
  ASSERT_TRUE(GetFileVersionInfoA(BRIVANTO_MODULE_PATH, 0, nInfo, aInfo.data()));

  VS_FIXEDFILEINFO *pFixed = nullptr;
  UINT nFixed = 0;
  ASSERT_TRUE(VerQueryValueA(aInfo.data(), "\\", (void **)&pFixed, &nFixed));
  ASSERT_NE(nullptr, pFixed);
  EXPECT_EQ(0xFEEF04BDu, pFixed->dwSignature);
  /* The four numbers of the expected version, major first. */
  unsigned aPart[4] = {0, 0, 0, 0};
  ASSERT_EQ(4, sscanf(BRIVANTO_EXPECTED_VERSION, "%u.%u.%u.%u", &aPart[0],
                      &aPart[1], &aPart[2], &aPart[3]));
  EXPECT_EQ(DWORD(MAKELONG(aPart[1], aPart[0])), pFixed->dwFileVersionMS);
  EXPECT_EQ(DWORD(MAKELONG(aPart[3], aPart[2])), pFixed->dwFileVersionLS);
  EXPECT_EQ(pFixed->dwFileVersionMS, pFixed->dwProductVersionMS);
  EXPECT_EQ(pFixed->dwFileVersionLS, pFixed->dwProductVersionLS);
  EXPECT_EQ(DWORD(VFT_DLL), pFixed->dwFileType);

  tModspec ModSpec;
  memset(&ModSpec, 0, sizeof(ModSpec));
  ModuleSpec(&ModSpec);
  EXPECT_EQ(std::string(ModSpec.Desc), VersionString(aInfo, "FileDescription"));
  EXPECT_EQ(BRIVANTO_EXPECTED_VERSION, VersionString(aInfo, "FileVersion"));
  EXPECT_EQ(BRIVANTO_EXPECTED_VERSION, VersionString(aInfo, "ProductVersion"));
  EXPECT_EQ("brivanto.dll", VersionString(aInfo, "OriginalFilename"));
  EXPECT_EQ("brivanto", VersionString(aInfo, "ProductName"));
}

}  // namespace
