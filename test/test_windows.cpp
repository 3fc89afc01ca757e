/*
** test_windows.cpp - what only the 32-bit Windows build has: CR LF line
** ends (those the module writes itself through WriteFile, and the dump's
** through the C runtime's text-mode stream), the stdcall convention of every operation crossing the
** DLL boundary, the DLL's entry, load and unload, its export names as
** GetProcAddress sees them, and its version resource. (Its file faults,
** a full file system and a file that cannot grow, are in
** test_file_faults.cpp with the others.)
**
** Two things only the DLL loaded by path can show: signalling NaNs it is
** handed as they are (records made from bits, nan_records.h; every other
** record of the 32-bit tests passes through the x87, which quiets them),
** written as the Linux suite's texts under a Delphi host's control words;
** and its own WriteFile calls, logged by a hook on its import of
** KERNEL32's WriteFile: never one of 0 bytes, and their bytes the file's.
*/
#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>

#include "module_loader.h"
#include "file_faults.h"
#include "fp_state.h"
#include "nan_records.h"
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

/* ---- the DLL loaded by path ---- */

/* brivanto.dll loaded with LoadLibrary for as long as it lives, unloaded
** when it goes, however its test returns. */
struct tLoadedDll {
  tModule Mod;     /* the module and its operations */
  int isLoaded;    /* 1 when it loaded */
  char zErr[512];  /* why it did not */
  tLoadedDll() { isLoaded = LoadModule(BRIVANTO_MODULE_PATH, &Mod, zErr, sizeof(zErr)); }
  ~tLoadedDll() {
    if (isLoaded) UnloadModule(&Mod);
  }
  tLoadedDll(const tLoadedDll &) = delete;
  tLoadedDll &operator=(const tLoadedDll &) = delete;
};

/* ---- signalling NaNs handed to the DLL as they are ---- */

/* Returns the bits iBits come out as after an x87 load and store (fldl,
** fstpl) in the test's own state, every exception masked; the flags the
** load raised are cleared. */
uint64_t BitsThroughX87(uint64_t iBits) {
  uint64_t iOut;
  __asm__ volatile("fldl %1\n\tfstpl %0\n\tfnclex" : "=m"(iOut) : "m"(iBits));
  return iOut;
}

/* The records the tests below hand the DLL hold the signalling NaNs
** exactly, as the stand-in flsupp's PlanGetItem gives them back: each
** pattern is signalling, the x87 would quiet it (so a record copied
** through doubles fails the bit check, the case it must refuse), and the
** stand-in copies bytes. */
TEST(WindowsSignallingNaN, RecordsReachThePlanSourceAsTheirBits) {
  std::vector<tPlanRec> aPlan;
  for (uint64_t iBits : kaSignalNaNBits) {
    SCOPED_TRACE(testing::Message() << "bits 0x" << std::hex << iBits);
    EXPECT_TRUE(IsSignalNaNBits(iBits));
    uint64_t iQuiet = BitsThroughX87(iBits);
    EXPECT_NE(iBits, iQuiet) << "the x87 kept a signalling NaN";
    EXPECT_FALSE(IsSignalNaNBits(iQuiet));
    EXPECT_EQ(iBits | UINT64_C(0x0008000000000000), iQuiet);

    tPlanRec Rec;
    MakeBitsRec(&Rec, ID_VOR, "SN", iBits, iBits, iBits);
    EXPECT_TRUE(RecHoldsBits(&Rec, iBits, iBits, iBits));
    tPlanRec Quieted = Rec;
    PutRecBits(&Quieted, offsetof(tPlanRec, alt),
               BitsThroughX87(RecBitsAt(&Rec, offsetof(tPlanRec, alt))));
    EXPECT_FALSE(RecHoldsBits(&Quieted, iBits, iBits, iBits))
        << "the check cannot tell a quieted altitude";
    aPlan.push_back(Rec);
  }
  SetPlan(aPlan);
  for (size_t i = 0; i < aPlan.size(); i++) {
    tPlanRec Got;
    memset(&Got, 0x5A, sizeof(Got));
    ASSERT_EQ(1, PlanGetItem(&Got, (int32_t)i));
    EXPECT_EQ(0, memcmp(&Got, &aPlan[i], sizeof(Got))) << "item " << i;
    EXPECT_TRUE(RecHoldsBits(&Got, kaSignalNaNBits[i], kaSignalNaNBits[i],
                             kaSignalNaNBits[i]))
        << "item " << i;
  }
}

/* Exports the current plan with the DLL's ExportPlan into the test file
** zName, once in the test's own state and once in each hostile state of
** fp_state.h (a Delphi host's first), and checks each time: the result 1,
** the file's text (line ends made LF) zWant, no trap, and the state as
** the caller set it, control word and flags. zWhat names the case. */
void ExpectDllFileInEveryState(const tModule &Mod, const char *zName,
                               const std::string &zWant, const std::string &zWhat) {
  std::string zPath = TestPath(zName);
  remove(zPath.c_str());
  ASSERT_EQ(1, Mod.xExportPlan(zPath.c_str())) << zWhat;
  EXPECT_EQ(zWant, ReadText(zPath)) << zWhat;
  for (const tFpState &State : kHostileFpStates) {
    remove(zPath.c_str());
    tSavedFp Own = SaveTestFp();
    EnterFpState(State);
    tFpRegs Before = ReadFpRegs();
    int32_t iResult = Mod.xExportPlan(zPath.c_str());
    tFpRegs After = ReadFpRegs();
    RestoreTestFp(&Own);
    EXPECT_EQ(1, iResult) << zWhat << ", " << State.zWhat;
    ExpectFpStateTook(State, Before, zWhat.c_str());
    ExpectFpStateBack(State, Before, After, zWhat.c_str());
    EXPECT_EQ(zWant, ReadText(zPath)) << zWhat << ", " << State.zWhat;
  }
}

/* A signalling NaN in the latitude, the longitude and the altitude, of
** both signs, with the smallest and largest payloads and the low word
** alone set, is written as a NaN on every line it reaches: degrees 0,
** minutes "nan" or "-nan" by its sign, altitude +000000.00, the texts
** the Linux suite holds for NaN; it is not the highest altitude. The
** plan: the NaN item as departure, an ordinary item at 1200 feet, the NaN
** item again as destination. */
TEST(WindowsSignallingNaN, DllWritesThemAsNaNUnderTheHostsControlWord) {
  tLoadedDll Dll;
  ASSERT_TRUE(Dll.isLoaded) << Dll.zErr;
  const uint64_t P1 = UINT64_C(0x7FF0000000000001);
  const uint64_t P2 = UINT64_C(0x7FF7FFFFFFFFFFFF);
  const uint64_t N1 = UINT64_C(0xFFF0000000000001);
  const uint64_t N2 = UINT64_C(0xFFF7FFFFFFFFFFFF);
  const uint64_t PLow = UINT64_C(0x7FF00000FFFFFFFF);
  const uint64_t NLow = UINT64_C(0xFFF0000080000000);
  const uint64_t PHigh = UINT64_C(0x7FF4000000000000);
  const uint64_t NHigh = UINT64_C(0xFFF0000100000000);
  const struct {
    uint64_t iLat, iLon, iAlt;  /* the NaN item's bits */
    const char *zPlace;         /* its place fields, as written */
  } aCase[] = {
      {P1, P1, P1, "N0* nan', E0* nan', +000000.00"},
      {P2, P2, P2, "N0* nan', E0* nan', +000000.00"},
      {N1, N1, N1, "N0* -nan', E0* -nan', +000000.00"},
      {N2, N2, N2, "N0* -nan', E0* -nan', +000000.00"},
      {PLow, NLow, P1, "N0* nan', E0* -nan', +000000.00"},
      {NLow, PLow, N1, "N0* -nan', E0* nan', +000000.00"},
      {PHigh, NHigh, P2, "N0* nan', E0* -nan', +000000.00"},
      {NHigh, PHigh, PLow, "N0* -nan', E0* nan', +000000.00"},
      {BITS_1, BITS_2, P1, EXPECTED_WHOLE_PLACE(1, 2, "+000000.00")},
      {BITS_1, BITS_2, NLow, EXPECTED_WHOLE_PLACE(1, 2, "+000000.00")},
      {P1, BITS_2, BITS_1200, "N0* nan', " EXPECTED_WHOLE_POSITION("E", 2) ", +001200.00"},
      {BITS_1, N1, BITS_1200, EXPECTED_WHOLE_POSITION("N", 1) ", E0* -nan', +001200.00"},
  };
  for (const auto &c : aCase) {
    std::vector<tPlanRec> aPlan(3);
    MakeBitsRec(&aPlan[0], ID_VOR, "SA", c.iLat, c.iLon, c.iAlt);
    MakeBitsRec(&aPlan[1], ID_VOR, "WP", BITS_1, BITS_2, BITS_1200);
    MakeBitsRec(&aPlan[2], ID_VOR, "SB", c.iLat, c.iLon, c.iAlt);
    SetPlan(aPlan);
    const std::string zPlace = c.zPlace;
    const std::string zWant =
        "[flightplan]\ntitle=SA to SB\ndescription=SA, SB\n"
        "type=VFR\nroutetype=2\ncruising_altitude=1200\n"
        "departure_id=SA, " + zPlace + "\ndeparture_name=\n"
        "destination_id=SB, " + zPlace + "\ndestination_name=\n"
        "alternate_name=\n"
        "waypoint.0=SA, V, " + zPlace + ",\n"
        "waypoint.1=WP, V, " EXPECTED_WHOLE_PLACE(1, 2, "+001200.00") ",\n"
        "waypoint.2=SB, V, " + zPlace + ",\n" EXPECTED_CLOSING_LINE "\n";
    std::ostringstream What;
    What << std::hex << "lat 0x" << c.iLat << ", lon 0x" << c.iLon << ", alt 0x" << c.iAlt;
    ExpectDllFileInEveryState(Dll.Mod, "win_snan.pln", zWant, What.str());
  }
}

/* The highest altitude, of plans whose altitudes are signalling NaNs
** beside ordinary ones, is that of the ordinary ones: a NaN is never
** above them, whatever its payload (the first row is the Linux suite's
** PlanWriter.FlightTypeFollowsHighestAltitude row). */
TEST(WindowsSignallingNaN, DllTakesNoneAsTheHighestAltitude) {
  tLoadedDll Dll;
  ASSERT_TRUE(Dll.isLoaded) << Dll.zErr;
  const struct {
    std::vector<uint64_t> aiAlt;  /* the plan's altitudes, by their bits */
    const char *zType;            /* expected type */
    const char *zRoute;           /* expected routetype */
    const char *zCruise;          /* expected cruising_altitude */
  } aCase[] = {
      {{UINT64_C(0x7FF0000000000001), BITS_18000, UINT64_C(0xFFF4000000000000)},
       "IFR", "3", "18000"},
      {{UINT64_C(0x7FF7FFFFFFFFFFFF)}, "VFR", "2", "0"},
      {{UINT64_C(0xFFF0000000000001), UINT64_C(0x7FF00000FFFFFFFF), BITS_17999},
       "VFR", "2", "17999"},
      {{UINT64_C(0x7FF4000000000000), UINT64_C(0x7FF0000000000001), BITS_1200},
       "VFR", "2", "1200"},
      {{BITS_1200, UINT64_C(0x7FF7FFFFFFFFFFFF), UINT64_C(0xFFF7FFFFFFFFFFFF)},
       "VFR", "2", "1200"},
  };
  for (const auto &c : aCase) {
    std::vector<tPlanRec> aPlan(c.aiAlt.size());
    for (size_t i = 0; i < aPlan.size(); i++) {
      MakeBitsRec(&aPlan[i], ID_GPS, "WP", 0, 0, c.aiAlt[i]);
    }
    SetPlan(aPlan);
    std::string zPath = TestPath("win_snan_cruise.pln");
    for (int iState = -1; iState < (int)(sizeof(kHostileFpStates) / sizeof(kHostileFpStates[0]));
         iState++) {
      const char *zState = iState < 0 ? "the test's own state" : kHostileFpStates[iState].zWhat;
      remove(zPath.c_str());
      int32_t iResult;
      if (iState < 0) {
        iResult = Dll.Mod.xExportPlan(zPath.c_str());
      } else {
        const tFpState &State = kHostileFpStates[iState];
        tSavedFp Own = SaveTestFp();
        EnterFpState(State);
        tFpRegs Before = ReadFpRegs();
        iResult = Dll.Mod.xExportPlan(zPath.c_str());
        tFpRegs After = ReadFpRegs();
        RestoreTestFp(&Own);
        ExpectFpStateTook(State, Before, "the cruise plan");
        ExpectFpStateBack(State, Before, After, "the cruise plan");
      }
      EXPECT_EQ(1, iResult) << zState;
      std::string z = ReadText(zPath);
      const std::string azWant[] = {std::string("\ntype=") + c.zType + "\n",
                                    std::string("\nroutetype=") + c.zRoute + "\n",
                                    std::string("\ncruising_altitude=") + c.zCruise + "\n"};
      for (const std::string &zWant : azWant) {
        EXPECT_NE(std::string::npos, z.find(zWant))
            << zWant << "in " << zState << ", altitudes 0x" << std::hex << c.aiAlt[0]
            << "...:\n" << z;
      }
    }
  }
}

/* ---- the DLL's own WriteFile calls ---- */

/* The byte counts of the WriteFile calls the hook saw, in order. */
std::vector<uint32_t> gaLoggedWrite;

/* The WriteFile the DLL's import named before the hook: the calls go on
** to it. */
typedef BOOL(WINAPI *tWriteFileFn)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
tWriteFileFn gxRealWriteFile = nullptr;

/* The hook: logs the call's byte count and makes the call; returns what
** WriteFile returns. */
BOOL WINAPI LoggingWriteFile(HANDLE hFile, LPCVOID pBytes, DWORD nByte,
                             LPDWORD pnDone, LPOVERLAPPED pOverlapped) {
  gaLoggedWrite.push_back((uint32_t)nByte);
  return gxRealWriteFile(hFile, pBytes, nByte, pnDone, pOverlapped);
}

/* Returns the import address table slot through which the image hMod
** calls zFunc of zDll (found by the import's name), or NULL. */
void **FindImportSlot(HMODULE hMod, const char *zDll, const char *zFunc) {
  const BYTE *pBase = (const BYTE *)hMod;
  const IMAGE_DOS_HEADER *pDos = (const IMAGE_DOS_HEADER *)pBase;
  if (pDos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
  const IMAGE_NT_HEADERS32 *pNt = (const IMAGE_NT_HEADERS32 *)(pBase + pDos->e_lfanew);
  if (pNt->Signature != IMAGE_NT_SIGNATURE) return nullptr;
  const IMAGE_DATA_DIRECTORY &Dir =
      pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!Dir.VirtualAddress) return nullptr;
  for (const IMAGE_IMPORT_DESCRIPTOR *pDesc =
           (const IMAGE_IMPORT_DESCRIPTOR *)(pBase + Dir.VirtualAddress);
       pDesc->Name; pDesc++) {
    if (_stricmp((const char *)(pBase + pDesc->Name), zDll) != 0) continue;
    /* The names are in the lookup table; the slots beside them are bound. */
    if (!pDesc->OriginalFirstThunk) return nullptr;
    const IMAGE_THUNK_DATA32 *pName =
        (const IMAGE_THUNK_DATA32 *)(pBase + pDesc->OriginalFirstThunk);
    IMAGE_THUNK_DATA32 *pSlot = (IMAGE_THUNK_DATA32 *)(pBase + pDesc->FirstThunk);
    for (; pName->u1.AddressOfData; pName++, pSlot++) {
      if (IMAGE_SNAP_BY_ORDINAL32(pName->u1.Ordinal)) continue;
      const IMAGE_IMPORT_BY_NAME *pByName =
          (const IMAGE_IMPORT_BY_NAME *)(pBase + pName->u1.AddressOfData);
      if (strcmp((const char *)pByName->Name, zFunc) == 0) return (void **)&pSlot->u1.Function;
    }
  }
  return nullptr;
}

/* Stores pValue in the import slot ppSlot, its page made writable for
** the store; returns 1 when it was stored. */
int PutImportSlot(void **ppSlot, void *pValue) {
  DWORD iOld;
  if (!VirtualProtect(ppSlot, sizeof(*ppSlot), PAGE_READWRITE, &iOld)) return 0;
  *ppSlot = pValue;
  DWORD iIgnored;
  VirtualProtect(ppSlot, sizeof(*ppSlot), iOld, &iIgnored);
  return *ppSlot == pValue;
}

/* The hook on hMod's import of KERNEL32 WriteFile for as long as it
** lives: the DLL's own calls, and nobody else's, go through
** LoggingWriteFile into gaLoggedWrite. The slot is put back when it goes. */
struct tWriteFileHook {
  void **ppSlot;   /* the DLL's import slot of WriteFile, NULL if not found */
  void *pBefore;   /* what it held before the hook */
  int isInstalled; /* 1 when the slot holds the hook */
  explicit tWriteFileHook(HMODULE hMod) : ppSlot(nullptr), pBefore(nullptr), isInstalled(0) {
    ppSlot = FindImportSlot(hMod, "KERNEL32.dll", "WriteFile");
    if (!ppSlot) return;
    pBefore = *ppSlot;
    gxRealWriteFile = (tWriteFileFn)pBefore;
    isInstalled = pBefore && PutImportSlot(ppSlot, (void *)&LoggingWriteFile);
  }
  ~tWriteFileHook() {
    if (isInstalled) PutImportSlot(ppSlot, pBefore);
  }
  tWriteFileHook(const tWriteFileHook &) = delete;
  tWriteFileHook &operator=(const tWriteFileHook &) = delete;
};

/* Returns what is wrong with the WriteFile log aiByte of an export that
** wrote a file of nFile bytes ("" when nothing): a path that writes no
** file (nFile 0) makes no call; one that does makes at least one (else the
** hook saw nothing), none of 0 bytes, each but the last of one buffer
** (PLAN_BUFFER_SIZE), and their bytes add up to the file's. */
std::string WriteLogFault(const std::vector<uint32_t> &aiByte, size_t nFile) {
  if (nFile == 0) {
    if (aiByte.empty()) return "";
    return std::to_string(aiByte.size()) + " WriteFile calls where none is due";
  }
  if (aiByte.empty()) {
    return "no WriteFile logged for a file of " + std::to_string(nFile) +
           " bytes: the hook saw nothing";
  }
  uint64_t nSum = 0;
  for (size_t i = 0; i < aiByte.size(); i++) {
    if (aiByte[i] == 0) {
      return "WriteFile call " + std::to_string(i + 1) + " of " +
             std::to_string(aiByte.size()) + " wrote 0 bytes";
    }
    if (i + 1 < aiByte.size() && aiByte[i] != PLAN_BUFFER_SIZE) {
      return "WriteFile call " + std::to_string(i + 1) + " wrote " +
             std::to_string(aiByte[i]) + " bytes, not one buffer";
    }
    nSum += aiByte[i];
  }
  if (nSum != nFile) {
    return "the WriteFile calls wrote " + std::to_string(nSum) + " bytes, the file holds " +
           std::to_string(nFile);
  }
  return "";
}

TEST(WindowsWriteLog, CheckRefusesEveryBadLog) {
  const uint32_t B = PLAN_BUFFER_SIZE;
  const struct {
    std::vector<uint32_t> aiByte;  /* the log */
    size_t nFile;                  /* the file's bytes */
    const char *zComplaint;        /* part of the complaint; "" for none */
  } aCase[] = {
      {{}, 0, ""},
      {{1}, 1, ""},
      {{B}, B, ""},
      {{B, B}, 2 * (size_t)B, ""},
      {{B, B, 7}, 2 * (size_t)B + 7, ""},
      {{}, 1, "the hook saw nothing"},
      {{}, B, "the hook saw nothing"},
      {{B, 0}, B, "call 2 of 2 wrote 0 bytes"},
      {{0}, 1, "call 1 of 1 wrote 0 bytes"},
      {{B, B, 0}, 2 * (size_t)B, "call 3 of 3 wrote 0 bytes"},
      {{5}, 0, "1 WriteFile calls where none is due"},
      {{0}, 0, "1 WriteFile calls where none is due"},
      {{100}, 101, "wrote 100 bytes, the file holds 101"},
      {{B, 100}, B + 99, "the file holds"},
      {{100, B}, B + 100, "call 1 wrote 100 bytes, not one buffer"},
  };
  for (const auto &c : aCase) {
    std::string z = WriteLogFault(c.aiByte, c.nFile);
    if (!*c.zComplaint) {
      EXPECT_EQ("", z) << c.aiByte.size() << " calls, " << c.nFile << " bytes";
    } else {
      EXPECT_NE(std::string::npos, z.find(c.zComplaint))
          << c.zComplaint << " wanted, got \"" << z << "\"";
    }
  }
}

/* Every WriteFile call the DLL makes holds at least one byte: plans that
** end exactly on one buffer and on two (where the last buffer is full and
** nothing is left for the flush), a byte either side, many buffers, a
** small plan; and the empty plan and a path that cannot be opened make no
** call at all. The calls are those of the DLL's own import (the hook must
** see each writing export, and none of the module linked into this
** program), and their bytes add up to the file. */
TEST(WindowsWriteLog, DllNeverWritesZeroBytes) {
  /* The plans are measured with the module linked in, before the hook. */
  std::vector<tSizeCase> aCase;
  for (size_t nTarget : {(size_t)PLAN_BUFFER_SIZE, 2 * (size_t)PLAN_BUFFER_SIZE,
                         (size_t)PLAN_BUFFER_SIZE - 1, (size_t)PLAN_BUFFER_SIZE + 1,
                         2 * (size_t)PLAN_BUFFER_SIZE + 1}) {
    aCase.push_back(SizedCase(nTarget));
    ASSERT_EQ(nTarget, aCase.back().nBytes) << aCase.back().zWhat << ": not that size";
  }
  aCase.push_back(MeasuredCase("3 items", PaddedPlan(3, 0)));
  aCase.push_back(MeasuredCase("5000 items", std::vector<tPlanRec>(5000, SizeRec(""))));

  tLoadedDll Dll;
  ASSERT_TRUE(Dll.isLoaded) << Dll.zErr;
  HMODULE hDll = (HMODULE)Dll.Mod.hLib;
  void **ppSlot = FindImportSlot(hDll, "KERNEL32.dll", "WriteFile");
  ASSERT_NE(nullptr, ppSlot) << "no WriteFile import in brivanto.dll";
  void *pBound = *ppSlot;
  {
    tWriteFileHook Hook(hDll);
    ASSERT_TRUE(Hook.isInstalled) << "the hook did not take";
    ASSERT_EQ((void *)&LoggingWriteFile, *ppSlot);
    std::string zPath = TestPath("win_write_log.pln");
    for (const tSizeCase &c : aCase) {
      SetPlan(c.aPlan);
      remove(zPath.c_str());
      gaLoggedWrite.clear();
      ASSERT_EQ(1, Dll.Mod.xExportPlan(zPath.c_str())) << c.zWhat;
      size_t nFile = ReadBytes(zPath).size();
      EXPECT_EQ(c.nBytes, nFile) << c.zWhat;
      EXPECT_EQ("", WriteLogFault(gaLoggedWrite, nFile)) << c.zWhat;
      /* The module linked into this program writes through its own
      ** import: the hook sees none of its calls. */
      gaLoggedWrite.clear();
      ASSERT_EQ(1, ExportPlan(zPath.c_str())) << c.zWhat;
      EXPECT_EQ(c.nBytes, ReadBytes(zPath).size()) << c.zWhat;
      EXPECT_EQ(0u, gaLoggedWrite.size()) << c.zWhat << ": the hook saw another's calls";
    }

    /* No call at all: the empty plan, and a path that cannot be opened. */
    SetPlan({});
    remove(zPath.c_str());
    gaLoggedWrite.clear();
    EXPECT_EQ(0, Dll.Mod.xExportPlan(zPath.c_str()));
    EXPECT_FALSE(PathExists(zPath)) << "the empty plan made a file";
    EXPECT_EQ("", WriteLogFault(gaLoggedWrite, 0)) << "the empty plan";
    SetPlan(WorkedExample());
    std::string zNoFolder = TestPath("win_no_such_folder/plan.pln");
    gaLoggedWrite.clear();
    EXPECT_EQ(0, Dll.Mod.xExportPlan(zNoFolder.c_str()));
    EXPECT_EQ("", WriteLogFault(gaLoggedWrite, 0)) << "a path that cannot be opened";
  }
  EXPECT_EQ(pBound, *ppSlot) << "the import slot was not put back";
}

}  // namespace
