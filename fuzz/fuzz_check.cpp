/*
** fuzz_check.cpp - runs one fuzz input through the module and checks the
** result.
**
** The checks know the plan file's grammar and compute what each line must
** hold from the records themselves (type letters, numbering, VFR/IFR, the
** saturated altitudes, degrees and minutes), without the writer's code:
** the departure_id, destination_id and waypoint lines are the harness's
** reference (test/reference_lines.h), the other lines are written here,
** whole numbers digit by digit. For the reals (the minutes of a position,
** through the reference, and the dump's "%f" values) glibc's snprintf and
** the exact "%.2f" of test_oracles.h are the oracles: in the C locale,
** with every floating-point exception masked and rounding to nearest,
** snprintf writes the exact decimal value of a double rounded half to
** even, which is what the module must write; the checks set that state
** around each of the oracles' calls themselves (tOracleEnv), whatever the
** caller's. Texts are compared byte for byte, so Ids and Names holding
** line ends, commas or any other byte are checked like the rest.
*/
#include "fuzz_check.h"

#include <fenv.h>
#include <locale.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "brivanto_test.h"
#include "flsupp.h"
#include "module_x87.h"
#include "reference_lines.h"

namespace {

/* Content of the file the refusal checks expect to stay untouched. */
const char kSentinel[] = "earlier content\n";

/* The closing line every plan file ends with. */
const char kClosing[] = EXPECTED_CLOSING_LINE "\n";

/* Whether ExportPlan runs with invalid operation, division by zero and
** overflow unmasked (see FuzzTrapFpExceptions). */
int gIsTrapping = 1;

/* Returns a printf-formatted std::string (bounded to 1 KiB); for messages
** only, never for a text the file is compared with. */
std::string Format(const char *zFmt, ...) {
  char sBuf[1024];
  va_list ap;
  va_start(ap, zFmt);
  vsnprintf(sBuf, sizeof(sBuf), zFmt, ap);
  va_end(ap);
  return sBuf;
}

/* The caller's floating-point environment, kept while ExportPlan runs with
** exceptions unmasked, as a Delphi or Free Pascal host calls it, and
** handed back afterwards. Only the host's entry point runs so: the direct
** calls of ProcessFlightPlan and DebugPlanRecord, which no host makes, run
** in the checks' own environment. */
struct tFpTrap {
  fenv_t Saved;   /* the environment before the module's call */
  int isActive;   /* 1 if exceptions were unmasked */
  tFpTrap() : isActive(gIsTrapping) {
    if (!isActive) return;
    fegetenv(&Saved);
    /* A flag left raised by the checks must not trap on unmasking. */
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  }
  ~tFpTrap() {
    if (isActive) fesetenv(&Saved);
  }
  /* Returns "" if the call handed back the exceptions unmasked and the
  ** rounding mode as they were set for it, else what changed. (Not the
  ** flags: those the call may raise while masked are not looked at.) */
  std::string Check() const {
    if (!isActive) return "";
    int iTraps = fegetexcept(), iRound = fegetround();
    if (iTraps == (FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) && iRound == FE_TONEAREST) return "";
    return Format("ExportPlan returned with exceptions 0x%X unmasked and rounding mode 0x%X, "
                  "not as its caller had them",
                  (unsigned)iTraps, (unsigned)iRound);
  }
};

/* Returns d truncated toward zero into the 32-bit range, NaN as 0: the
** value is first held to the exact bounds of the range (long double holds
** every double exactly), where truncation can no longer leave it. */
int32_t Saturate(double d) {
  if (isnan(d)) return 0;
  long double ld = d;
  const long double ldMax = 2147483647.0L, ldMin = -2147483648.0L;
  if (ld > ldMax) ld = ldMax;
  if (ld < ldMin) ld = ldMin;
  return (int32_t)(int64_t)ld;
}

/* Returns the decimal digits of u, most significant first. */
std::string Digits(uint64_t u) {
  char sRev[24];
  int n = 0;
  do {
    sRev[n++] = (char)('0' + u % 10);
    u /= 10;
  } while (u);
  std::string z;
  while (n) z += sRev[--n];
  return z;
}

/* Returns i as a signed decimal: "-" for a negative value, then digits. */
std::string Decimal(int64_t i) {
  uint64_t u = i < 0 ? 0 - (uint64_t)i : (uint64_t)i;
  return (i < 0 ? "-" : "") + Digits(u);
}

/* Returns the text of a field: its bytes up to a NUL or its width. */
std::string FieldText(const char *aField, size_t nWidth) {
  size_t n = 0;
  while (n < nWidth && aField[n]) n++;
  return std::string(aField, n);
}

/* Returns zText with bytes outside printable ASCII written as \xNN. */
std::string Escape(const std::string &zText) {
  std::string z;
  for (unsigned char c : zText) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      z += (char)c;
    } else {
      z += Format("\\x%02X", c);
    }
  }
  return z;
}

/* Returns the C locale, made once for the number oracle. */
locale_t CLocale(void) {
  static locale_t Locale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  if (Locale == (locale_t)0) {
    fprintf(stderr, "fuzz check: cannot make the C locale\n");
    abort();
  }
  return Locale;
}

/* The number oracle's own state while one of its calls runs: every
** floating-point exception masked with the flags clear (feholdexcept),
** rounding to nearest, and the C locale on this thread. The caller's
** environment, flags included, and its locale come back afterwards. */
struct tOracleEnv {
  fenv_t Saved;     /* the caller's floating-point environment */
  locale_t Caller;  /* the caller's locale on this thread */
  tOracleEnv() {
    feholdexcept(&Saved);
    fesetround(FE_TONEAREST);
    Caller = uselocale(CLocale());
  }
  ~tOracleEnv() {
    uselocale(Caller);
    fesetenv(&Saved);
  }
};

/* Returns glibc's "%.*f" text of d with nDecimals decimals (at most 9). */
std::string FixedText(double d, int nDecimals) {
  tOracleEnv Env;
  /* -DBL_MAX: a sign, 309 digits, a point and the decimals. */
  char sBuf[330];
  volatile double dValue = d;
  snprintf(sBuf, sizeof(sBuf), "%.*f", nDecimals, (double)dValue);
  return sBuf;
}

/* Returns the waypoint line of Rec numbered iNumber, or its "zKey_id="
** line when zKey is not NULL, as the reference makes it
** (reference_lines.h), in the oracle's own state, with its line end. */
std::string ReferenceLine(const tPlanRec &Rec, int32_t iNumber, const char *zKey) {
  tOracleEnv Env;
  return (zKey ? RefEndLineOf(zKey, Rec) : RefWaypointLineOf(Rec, iNumber)) + "\n";
}

/* A read position in a file under check and the first fault found. */
struct tCursor {
  const std::string *pzFile;  /* the whole file */
  size_t iAt;                 /* next byte to read */
  std::string zWhy;           /* "" until a check fails */
};

/* Records a fault at the cursor (the first one only); returns false. */
bool Fail(tCursor *pCur, const std::string &zWhat) {
  if (pCur->zWhy.empty()) {
    pCur->zWhy = Format("at byte %zu: ", pCur->iAt) + zWhat + "; file there: \"" +
                 Escape(pCur->pzFile->substr(pCur->iAt, 60)) + "\"";
  }
  return false;
}

/* Consumes zLit, which must stand at the cursor. */
bool Expect(tCursor *pCur, const std::string &zLit, const char *zWhat) {
  if (pCur->pzFile->compare(pCur->iAt, zLit.size(), zLit) != 0) {
    return Fail(pCur, std::string(zWhat) + ": want \"" + Escape(zLit) + "\"");
  }
  pCur->iAt += zLit.size();
  return true;
}

/* Returns "" if no line of zText is longer than nMax bytes (line ends not
** counted) and zText ends with a line end; else what is wrong. */
std::string CheckLineBounds(const std::string &zText, size_t nMax) {
  size_t iStart = 0;
  int iLine = 1;
  while (iStart < zText.size()) {
    size_t iEnd = zText.find('\n', iStart);
    if (iEnd == std::string::npos) return Format("line %d has no line end", iLine);
    if (iEnd - iStart > nMax) {
      return Format("line %d is %zu bytes, more than %zu", iLine, iEnd - iStart, nMax);
    }
    iStart = iEnd + 1;
    iLine++;
  }
  return "";
}

/* Consumes an "_id=" line, the reference's (ReferenceLine), and the
** "_name=" line after it. */
bool EndLine(tCursor *pCur, const char *zKey, const tPlanRec &Rec) {
  return Expect(pCur, ReferenceLine(Rec, 0, zKey), zKey) &&
         Expect(pCur,
                std::string(zKey) + "_name=" + FieldText(Rec.Name, sizeof(Rec.Name)) + "\n",
                zKey);
}

/* Returns 1 if something exists at zPath. */
int Exists(const char *zPath) { return access(zPath, F_OK) == 0; }

/* Returns what the writer fn puts into a memory stream, or "<...>" when
** the stream fails or fills. */
template <typename Fn>
std::string IntoMemory(Fn fn) {
  /* Room for the longest plan file: its section lines, one waypoint line
  ** per item and the closing line, each at its longest, and a byte to
  ** spare that shows an overflow. */
  static char aMem[(FUZZ_MAX_ITEMS + 12) * (FUZZ_MAX_PLN_LINE + 1) + 1];
  FILE *pMem = fmemopen(aMem, sizeof(aMem), "w");
  if (!pMem) return "<fmemopen failed>";
  fn(pMem);
  long nUsed = ftell(pMem);
  fclose(pMem);
  if (nUsed < 0 || (size_t)nUsed >= sizeof(aMem)) return "<memory stream full>";
  return std::string(aMem, (size_t)nUsed);
}

/* Returns what the writer puts into a file that lives in memory alone (a
** memfd, opened again by its /proc/self/fd name) through the module's
** WritePlanTo, the export's steps without its refusal of an empty plan or
** its floating-point switch (but for the x87 control word of a 32-bit
** build, tModuleX87), or "<...>" when the file cannot be made or read. */
std::string WriterIntoMemory(void) {
  int iFd = memfd_create("brivanto_fuzz", MFD_CLOEXEC);
  if (iFd < 0) return "<memfd_create failed>";
  char sPath[64];
  snprintf(sPath, sizeof(sPath), "/proc/self/fd/%d", iFd);
  int32_t isWritten;
  {
    tModuleX87 X87;
    isWritten = WritePlanTo(sPath);
  }
  std::string z = isWritten ? "" : "<a write to memory failed>";
  char sBuf[8192];
  ssize_t n;
  if (z.empty() && lseek(iFd, 0, SEEK_SET) == 0) {
    while ((n = read(iFd, sBuf, sizeof(sBuf))) > 0) z.append(sBuf, (size_t)n);
  }
  close(iFd);
  return z;
}

/* Room for the calls of one export of the longest plan: two counts, the
** two ends, two passes over the items, and one call to spare. */
const int32_t kMaxCalls = 2 * FUZZ_MAX_ITEMS + 5;

/* Returns "" if the nCall calls in aCall are those of one export of an
** nItem-item plan, in order (the count asked first, only), else what is
** wrong; nItem <= 0 stands for a refused plan. */
std::string CheckCalls(const tFlsuppCall *aCall, int32_t nCall, int32_t nItem) {
  std::vector<tFlsuppCall> aWant;
  aWant.push_back({0, 0});
  if (nItem > 0) {
    aWant.push_back({0, 0});
    aWant.push_back({1, 0});
    aWant.push_back({1, nItem - 1});
    for (int32_t i = 0; i < nItem; i++) aWant.push_back({1, i});
    aWant.push_back({0, 0});
    for (int32_t i = 0; i < nItem; i++) aWant.push_back({1, i});
  }
  if (nCall != (int32_t)aWant.size()) {
    return Format("%d calls to flsupp, want %d", (int)nCall, (int)aWant.size());
  }
  for (int32_t i = 0; i < nCall; i++) {
    if (aCall[i].isItem != aWant[(size_t)i].isItem || aCall[i].index != aWant[(size_t)i].index) {
      return Format("flsupp call %d is %s(%d), want %s(%d)", (int)i,
                    aCall[i].isItem ? "PlanGetItem" : "PlanGetCount", (int)aCall[i].index,
                    aWant[(size_t)i].isItem ? "PlanGetItem" : "PlanGetCount",
                    (int)aWant[(size_t)i].index);
    }
  }
  return "";
}

/* Calls ExportPlan(zPath) with the stand-in recording its calls; returns
** the result and leaves the check of the calls, and of the floating-point
** control it hands back, in *pzCalls. */
int32_t TracedExport(const char *zPath, int32_t nItem, std::string *pzCalls) {
  static tFlsuppCall aCall[kMaxCalls + 1];
  FlsuppTrace(aCall, kMaxCalls + 1);
  int32_t r;
  std::string zFp;
  {
    tFpTrap Trap;
    r = ExportPlan(zPath);
    zFp = Trap.Check();
  }
  int32_t nCall = FlsuppTraceCount();
  FlsuppTrace(NULL, 0);
  *pzCalls = CheckCalls(aCall, nCall < kMaxCalls + 1 ? nCall : kMaxCalls + 1, nItem);
  if (nCall > kMaxCalls + 1) *pzCalls = Format("%d calls to flsupp", (int)nCall);
  if (!zFp.empty()) *pzCalls = zFp;
  return r;
}

}  // namespace

void DecodeFuzzInput(const uint8_t *aData, size_t nData, tFuzzPlan *pPlan) {
  uint8_t aCount[4] = {0, 0, 0, 0};
  if (nData > 0) memcpy(aCount, aData, nData < 4 ? nData : 4);
  pPlan->nCount = (int32_t)((uint32_t)aCount[0] | (uint32_t)aCount[1] << 8 |
                            (uint32_t)aCount[2] << 16 | (uint32_t)aCount[3] << 24);
  pPlan->aRec.clear();
  if (pPlan->nCount <= 0) return;
  int32_t nItem = pPlan->nCount < FUZZ_MAX_ITEMS ? pPlan->nCount : FUZZ_MAX_ITEMS;
  pPlan->aRec.resize((size_t)nItem);
  for (int32_t i = 0; i < nItem; i++) {
    tPlanRec *pRec = &pPlan->aRec[(size_t)i];
    memset(pRec, 0, sizeof(*pRec));
    size_t iFrom = 4 + (size_t)i * sizeof(tPlanRec);
    if (iFrom < nData) {
      size_t nTake = nData - iFrom < sizeof(tPlanRec) ? nData - iFrom : sizeof(tPlanRec);
      memcpy(pRec, aData + iFrom, nTake);
    }
  }
}

std::vector<uint8_t> EncodeFuzzInput(int32_t nCount, const std::vector<tPlanRec> &aRec) {
  std::vector<uint8_t> a(4 + aRec.size() * sizeof(tPlanRec));
  uint32_t uCount = (uint32_t)nCount;
  for (int i = 0; i < 4; i++) a[(size_t)i] = (uint8_t)(uCount >> (8 * i));
  if (!aRec.empty()) memcpy(a.data() + 4, aRec.data(), aRec.size() * sizeof(tPlanRec));
  return a;
}

std::string CheckPlanFile(const tPlanRec *aRec, int32_t nRec, const std::string &zFile) {
  if (nRec <= 0) return "no items to check against";
  std::string zBounds = CheckLineBounds(zFile, FUZZ_MAX_PLN_LINE);
  if (!zBounds.empty()) return zBounds;

  const tPlanRec &Dept = aRec[0];
  const tPlanRec &Dest = aRec[nRec - 1];
  std::string zDeptId = FieldText(Dept.Id, sizeof(Dept.Id));
  std::string zDestId = FieldText(Dest.Id, sizeof(Dest.Id));
  /* The highest altitude above zero (a NaN is never higher), else 0. */
  double dCruise = 0.0;
  for (int32_t i = 0; i < nRec; i++) {
    if (!isnan(aRec[i].alt) && aRec[i].alt > dCruise) dCruise = aRec[i].alt;
  }
  int isIfr = dCruise >= 18000.0;

  tCursor Cur = {&zFile, 0, ""};
  tCursor *p = &Cur;
  int isOk =
      Expect(p, "[flightplan]\n", "first line") &&
      Expect(p, "title=" + zDeptId + " to " + zDestId + "\n", "title") &&
      Expect(p, "description=" + zDeptId + ", " + zDestId + "\n", "description") &&
      Expect(p, std::string("type=") + (isIfr ? "IFR" : "VFR") + "\n", "type") &&
      Expect(p, std::string("routetype=") + (isIfr ? "3" : "2") + "\n", "routetype") &&
      Expect(p, "cruising_altitude=" + Decimal(Saturate(dCruise)) + "\n", "cruising_altitude") &&
      EndLine(p, "departure", Dept) && EndLine(p, "destination", Dest) &&
      Expect(p, "alternate_name=\n", "alternate_name");
  int32_t iIgnore = 0;
  for (int32_t i = 0; isOk && i < nRec; i++) {
    const tPlanRec &Rec = aRec[i];
    const char *zLetter = ExpectedTypeLetter(Rec.navtype);
    if (!zLetter) iIgnore++;
    std::string zWhat = Format("waypoint line %d of %d (navtype %d)", (int)i, (int)nRec,
                               (int)Rec.navtype);
    const char *zW = zWhat.c_str();
    isOk = Expect(p, ReferenceLine(Rec, i - iIgnore, NULL), zW);
  }
  if (isOk && Expect(p, kClosing, "closing line") && Cur.iAt != zFile.size()) {
    Fail(p, "bytes after the closing line");
  }
  return Cur.zWhy;
}

std::string CheckPlanDump(const tPlanRec *Rec, const std::string &zText) {
  std::string zBounds = CheckLineBounds(zText, FUZZ_MAX_DUMP_LINE);
  if (!zBounds.empty()) return "dump: " + zBounds;
  /* Each line as key and value: a text to match byte for byte, or a real
  ** whose text must be glibc's "%f" of it. */
  const struct {
    const char *zKey;   /* the text before "=" */
    int isReal;         /* 1 for a real, 0 for a text */
    double dValue;      /* the real */
    std::string zText;  /* the text */
  } aLine[] = {
      {"navtype", 0, 0, Decimal(Rec->navtype)},
      {"lat", 1, Rec->lat, ""},
      {"long", 1, Rec->lon, ""},
      {"alt", 1, Rec->alt, ""},
      {"freq", 1, Rec->freq, ""},
      {"Id", 0, 0, FieldText(Rec->Id, sizeof(Rec->Id))},
      {"Name", 0, 0, FieldText(Rec->Name, sizeof(Rec->Name))},
      {"magdev", 1, Rec->magdev, ""},
      {"approach", 1, Rec->approach, ""},
      {"range", 1, Rec->range, ""},
      {"windVel", 1, Rec->windVel, ""},
      {"windheading", 1, Rec->windheading, ""},
      {"heading", 1, Rec->heading, ""},
      {"dist", 1, Rec->dist, ""},
      {"Tdist", 1, Rec->Tdist, ""},
      {"ete", 1, Rec->ete, ""},
      {"Tete", 1, Rec->Tete, ""},
      {"fuel", 1, Rec->fuel, ""},
      {"Tfuel", 1, Rec->Tfuel, ""},
      {"headingXXX", 1, Rec->headingXXX, ""},
      {"correctedheading", 1, Rec->correctedheading, ""},
      {"correctedvelocity", 1, Rec->correctedvelocity, ""},
      {"reserved", 0, 0, Decimal(Rec->reserved[0])},
  };
  tCursor Cur = {&zText, 0, ""};
  tCursor *p = &Cur;
  if (!Expect(p, "**********\n", "dump: first line")) return "dump " + Cur.zWhy;
  for (const auto &l : aLine) {
    std::string zWhat = std::string("dump: ") + l.zKey;
    if (!l.isReal) {
      if (!Expect(p, std::string(l.zKey) + "=" + l.zText + "\n", zWhat.c_str())) return "dump " + Cur.zWhy;
      continue;
    }
    if (!Expect(p, std::string(l.zKey) + "=", zWhat.c_str())) return "dump " + Cur.zWhy;
    size_t iEnd = zText.find('\n', Cur.iAt);
    if (iEnd == std::string::npos) {
      Fail(p, zWhat + ": no line end");
      return "dump " + Cur.zWhy;
    }
    std::string zValue = zText.substr(Cur.iAt, iEnd - Cur.iAt);
    std::string zWant = FixedText(l.dValue, 6);
    if (zValue != zWant) {
      Fail(p, zWhat + ": \"" + Escape(zValue) + "\" for " + Format("%.17g", l.dValue) +
                  ", want \"" + Escape(zWant) + "\"");
      return "dump " + Cur.zWhy;
    }
    Cur.iAt = iEnd + 1;
  }
  if (!Expect(p, "**********\n", "dump: last line")) return "dump " + Cur.zWhy;
  if (Cur.iAt != zText.size()) {
    Fail(p, "dump: bytes after the last line");
    return "dump " + Cur.zWhy;
  }
  return "";
}

void FuzzTrapFpExceptions(int isOn) { gIsTrapping = isOn != 0; }

/* Writes into sPath (4096 bytes) the path of this process's scratch file in
** zDir, or of its second one, never created, if isAbsent. */
static void ScratchPath(char *sPath, const char *zDir, int isAbsent) {
  snprintf(sPath, 4096, "%s/brivanto-fuzz-%ld%s.pln", zDir, (long)getpid(),
           isAbsent ? "-absent" : "");
}

void RemoveFuzzScratch(const char *zDir) {
  char sPath[4096];
  ScratchPath(sPath, zDir, 0);
  remove(sPath);
  ScratchPath(sPath, zDir, 1);
  remove(sPath);
}

std::string RunFuzzInput(const uint8_t *aData, size_t nData, const char *zDir) {
  tFuzzPlan Plan;
  DecodeFuzzInput(aData, nData, &Plan);
  char zPath[4096];
  char zAbsent[4096];
  ScratchPath(zPath, zDir, 0);
  ScratchPath(zAbsent, zDir, 1);

  if (Plan.nCount <= 0) {
    /* Refused: result 0, an existing file keeps its content, a missing one
    ** is not created. */
    FILE *out = fopen(zPath, "wb");
    if (!out) return std::string("cannot create ") + zPath;
    fputs(kSentinel, out);
    fclose(out);
    remove(zAbsent);
    FlsuppSetPlan(NULL, Plan.nCount);
    std::string zCalls;
    int32_t r = TracedExport(zPath, 0, &zCalls);
    if (r != 0) return Format("count %d: ExportPlan returned %d, want 0", (int)Plan.nCount, (int)r);
    if (!zCalls.empty()) return Format("count %d: ", (int)Plan.nCount) + zCalls;
    if (ReadBytes(zPath) != kSentinel) return Format("count %d: the existing file was changed", (int)Plan.nCount);
    {
      tFpTrap Trap;
      r = ExportPlan(zAbsent);
      zCalls = Trap.Check();
    }
    if (r != 0) return Format("count %d: ExportPlan returned %d, want 0", (int)Plan.nCount, (int)r);
    if (!zCalls.empty()) return Format("count %d: ", (int)Plan.nCount) + zCalls;
    if (Exists(zAbsent)) return Format("count %d: a file was created", (int)Plan.nCount);
    return "";
  }

  int32_t nItem = (int32_t)Plan.aRec.size();
  FlsuppSetPlan(Plan.aRec.data(), nItem);
  std::string zHead = Format("count %d, %d items: ", (int)Plan.nCount, (int)nItem);
  std::string zCalls;
  int32_t r = TracedExport(zPath, nItem, &zCalls);
  if (r != 1) return zHead + Format("ExportPlan returned %d, want 1", (int)r);
  if (!zCalls.empty()) return zHead + zCalls;
  std::string zFile = ReadBytes(zPath);
  std::string zWhy = CheckPlanFile(Plan.aRec.data(), nItem, zFile);
  if (!zWhy.empty()) return zHead + zWhy;

  /* The writer gives a file in memory the very bytes of the file. */
  std::string zMem = WriterIntoMemory();
  if (zMem != zFile) return zHead + "WritePlanTo into memory differs from the file";

  /* The dump of the departure and the destination: any record bytes can
  ** stand there, and dumping every item would only repeat the same code at
  ** many times the cost. */
  for (int32_t i : {(int32_t)0, nItem - 1}) {
    if (i == 0 && nItem == 1) continue;
    const tPlanRec *pRec = &Plan.aRec[(size_t)i];
    std::string zDump = IntoMemory([pRec](FILE *pOut) { DebugPlanRecord(pOut, pRec); });
    zWhy = CheckPlanDump(pRec, zDump);
    if (!zWhy.empty()) return zHead + Format("item %d: ", (int)i) + zWhy;
  }
  return "";
}
