/*
** fuzz_check.cpp - runs one fuzz input through the module and checks the
** result.
**
** The checks know the plan file's grammar and compute what each field must
** hold from the records themselves (type letters, numbering, VFR/IFR, the
** saturated altitudes, degrees and minutes), without the writer's code.
** Texts are compared byte for byte, so Ids and Names holding line ends,
** commas or any other byte are checked like the rest.
*/
#include "fuzz_check.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "brivanto_int.h"
#include "flsupp.h"

namespace {

/* Content of the file the refusal checks expect to stay untouched. */
const char kSentinel[] = "earlier content\n";

/* The closing line every plan file ends with. */
const char kClosing[] =
    ";created using ** brivanto v0.32b6 ** FS2000 flight plan export\n";

/* Longest position text: the 128-byte buffer less its NUL. */
const size_t kMaxPosition = 127;

/* Returns a printf-formatted std::string (bounded to 1 KiB). */
std::string Format(const char *zFmt, ...) {
  char sBuf[1024];
  va_list ap;
  va_start(ap, zFmt);
  vsnprintf(sBuf, sizeof(sBuf), zFmt, ap);
  va_end(ap);
  return sBuf;
}

/* Returns the type letter of a listed item kind, NULL for any other. */
const char *KindLetter(int32_t navtype) {
  switch (navtype) {
    case 1: case 16: case 21: return "N";
    case 3: case 15: case 20: return "V";
    case 4: return "A";
    case 9: case 11: case 12: case 17: case 22: return "I";
    case 13: return "JA";
    case 14: return "VA";
    default: return NULL;
  }
}

/* Returns d truncated toward zero into the 32-bit range, NaN as 0. */
int32_t Saturate(double d) {
  if (d != d) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return (int32_t)d;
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

/* Consumes the position text of d (a latitude if isLat): the hemisphere
** letter of its sign, the saturated whole degrees, and for values in the
** 32-bit range the minutes to the hundredth; any text stays in 127 bytes. */
bool Position(tCursor *pCur, double d, int isLat, const char *zWhat) {
  const std::string &z = *pCur->pzFile;
  size_t iEnd = z.find_first_of(",\n", pCur->iAt);
  if (iEnd == std::string::npos) return Fail(pCur, std::string(zWhat) + ": no end");
  std::string zPos = z.substr(pCur->iAt, iEnd - pCur->iAt);
  if (zPos.empty() || zPos.size() > kMaxPosition) {
    return Fail(pCur, std::string(zWhat) + Format(": %zu bytes", zPos.size()));
  }
  char cHemi = d < 0 ? (isLat ? 'S' : 'W') : (isLat ? 'N' : 'E');
  double dAbs = d < 0 ? -d : d;
  int32_t iDeg = Saturate(dAbs);
  std::string zHead = Format("%c%d* ", cHemi, (int)iDeg);
  if (zPos.compare(0, zHead.size(), zHead) != 0) {
    return Fail(pCur, std::string(zWhat) + ": want it to start \"" + zHead + "\"");
  }
  for (size_t i = 1; i < zPos.size(); i++) {
    if (!strchr("0123456789.*' -naif", zPos[i])) {
      return Fail(pCur, std::string(zWhat) + Format(": byte 0x%02X", (unsigned char)zPos[i]));
    }
  }
  std::string zMin = zPos.substr(zHead.size());
  if (zPos.size() < kMaxPosition) {
    if (zMin.empty() || zMin.back() != '\'') {
      return Fail(pCur, std::string(zWhat) + ": no closing apostrophe");
    }
    zMin.pop_back();
  }
  if (isfinite(dAbs) && dAbs < 2147483647.0) {
    /* In range: one or more digits, a point, two digits, close to the
    ** exact minutes. */
    size_t iDot = zMin.find('.');
    int isShape = zPos.size() < kMaxPosition && iDot != std::string::npos &&
                  iDot > 0 && iDot + 3 == zMin.size() &&
                  zMin.find_first_not_of("0123456789.") == std::string::npos &&
                  zMin.find('.', iDot + 1) == std::string::npos;
    if (!isShape) return Fail(pCur, std::string(zWhat) + ": minutes \"" + zMin + "\"");
    double dMin = strtod(zMin.c_str(), NULL);
    double dWant = (dAbs - (double)iDeg) * 60.0;
    if (fabs(dMin - dWant) > 0.00501) {
      return Fail(pCur, std::string(zWhat) + Format(": minutes %s, want %.6f", zMin.c_str(), dWant));
    }
  }
  pCur->iAt = iEnd;
  return true;
}

/* Consumes the altitude field of d: "%0+7d.00" of its saturated value. */
bool Altitude(tCursor *pCur, double d, const char *zWhat) {
  return Expect(pCur, Format("%0+7d.00", (int)Saturate(d)), zWhat);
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

/* Consumes an "_id=" line: Id, both positions and the altitude field. */
bool EndLine(tCursor *pCur, const char *zKey, const tPlanRec &Rec) {
  std::string zId = FieldText(Rec.Id, sizeof(Rec.Id));
  return Expect(pCur, std::string(zKey) + "_id=" + zId + ", ", zKey) &&
         Position(pCur, Rec.lat, 1, zKey) && Expect(pCur, ", ", zKey) &&
         Position(pCur, Rec.lon, 0, zKey) && Expect(pCur, ", ", zKey) &&
         Altitude(pCur, Rec.alt, zKey) && Expect(pCur, "\n", zKey) &&
         Expect(pCur,
                std::string(zKey) + "_name=" + FieldText(Rec.Name, sizeof(Rec.Name)) + "\n",
                zKey);
}

/* Returns the whole file at zPath ("" if it cannot be read). */
std::string ReadWhole(const char *zPath) {
  std::string z;
  FILE *in = fopen(zPath, "rb");
  if (!in) return z;
  char sBuf[8192];
  size_t n;
  while ((n = fread(sBuf, 1, sizeof(sBuf), in)) > 0) z.append(sBuf, n);
  fclose(in);
  return z;
}

/* Returns 1 if something exists at zPath. */
int Exists(const char *zPath) { return access(zPath, F_OK) == 0; }

/* Returns what the writer fn puts into a memory stream, or "<...>" when
** the stream fails or fills. */
template <typename Fn>
std::string IntoMemory(Fn fn) {
  static char aMem[1 << 17];
  FILE *pMem = fmemopen(aMem, sizeof(aMem), "w");
  if (!pMem) return "<fmemopen failed>";
  fn(pMem);
  long nUsed = ftell(pMem);
  fclose(pMem);
  if (nUsed < 0 || (size_t)nUsed >= sizeof(aMem)) return "<memory stream full>";
  return std::string(aMem, (size_t)nUsed);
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
** the result and leaves the check of the calls in *pzCalls. */
int32_t TracedExport(const char *zPath, int32_t nItem, std::string *pzCalls) {
  static tFlsuppCall aCall[kMaxCalls + 1];
  FlsuppTrace(aCall, kMaxCalls + 1);
  int32_t r = ExportPlan(zPath);
  int32_t nCall = FlsuppTraceCount();
  FlsuppTrace(NULL, 0);
  *pzCalls = CheckCalls(aCall, nCall < kMaxCalls + 1 ? nCall : kMaxCalls + 1, nItem);
  if (nCall > kMaxCalls + 1) *pzCalls = Format("%d calls to flsupp", (int)nCall);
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
  double dCruise = 0.0;
  for (int32_t i = 0; i < nRec; i++) {
    double dAlt = aRec[i].alt;
    if (dAlt > dCruise) dCruise = dAlt;
  }
  int isIfr = !(dCruise < 18000.0);

  tCursor Cur = {&zFile, 0, ""};
  tCursor *p = &Cur;
  int isOk =
      Expect(p, "[flightplan]\n", "first line") &&
      Expect(p, "title=" + zDeptId + " to " + zDestId + "\n", "title") &&
      Expect(p, "description=" + zDeptId + ", " + zDestId + "\n", "description") &&
      Expect(p, std::string("type=") + (isIfr ? "IFR" : "VFR") + "\n", "type") &&
      Expect(p, std::string("routetype=") + (isIfr ? "3" : "2") + "\n", "routetype") &&
      Expect(p, Format("cruising_altitude=%d\n", (int)Saturate(dCruise)), "cruising_altitude") &&
      EndLine(p, "departure", Dept) && EndLine(p, "destination", Dest) &&
      Expect(p, "alternate_name=\n", "alternate_name");
  int32_t iIgnore = 0;
  for (int32_t i = 0; isOk && i < nRec; i++) {
    const tPlanRec &Rec = aRec[i];
    const char *zLetter = KindLetter(Rec.navtype);
    if (!zLetter) iIgnore++;
    std::string zWhat = Format("waypoint line %d of %d (navtype %d)", (int)i, (int)nRec,
                               (int)Rec.navtype);
    const char *zW = zWhat.c_str();
    isOk = Expect(p, Format("%swaypoint.%d=", zLetter ? "" : ";", (int)(i - iIgnore)), zW) &&
           Expect(p, FieldText(Rec.Id, sizeof(Rec.Id)) + ", " + (zLetter ? zLetter : "U") + ", ", zW) &&
           Position(p, Rec.lat, 1, zW) && Expect(p, ", ", zW) &&
           Position(p, Rec.lon, 0, zW) && Expect(p, ", ", zW) &&
           Altitude(p, Rec.alt, zW) && Expect(p, ",\n", zW);
  }
  if (isOk && Expect(p, kClosing, "closing line") && Cur.iAt != zFile.size()) {
    Fail(p, "bytes after the closing line");
  }
  return Cur.zWhy;
}

std::string CheckPlanDump(const tPlanRec *Rec, const std::string &zText) {
  std::string zBounds = CheckLineBounds(zText, FUZZ_MAX_DUMP_LINE);
  if (!zBounds.empty()) return "dump: " + zBounds;
  const struct {
    const char *zKey;
    double dValue;
  } aReal[] = {
      {"magdev", Rec->magdev},
      {"approach", Rec->approach},
      {"range", Rec->range},
      {"windVel", Rec->windVel},
      {"windheading", Rec->windheading},
      {"heading", Rec->heading},
      {"dist", Rec->dist},
      {"Tdist", Rec->Tdist},
      {"ete", Rec->ete},
      {"Tete", Rec->Tete},
      {"fuel", Rec->fuel},
      {"Tfuel", Rec->Tfuel},
      {"headingXXX", Rec->headingXXX},
      {"correctedheading", Rec->correctedheading},
      {"correctedvelocity", Rec->correctedvelocity},
  };
  std::string zWant = "**********\n";
  zWant += Format("navtype=%d\n", (int)Rec->navtype);
  /* The longest %f of a double is 317 characters; Format's 1 KiB holds it. */
  zWant += Format("lat=%f\n", Rec->lat);
  zWant += Format("long=%f\n", Rec->lon);
  zWant += Format("alt=%f\n", Rec->alt);
  zWant += Format("freq=%f\n", Rec->freq);
  zWant += "Id=" + FieldText(Rec->Id, sizeof(Rec->Id)) + "\n";
  zWant += "Name=" + FieldText(Rec->Name, sizeof(Rec->Name)) + "\n";
  for (const auto &r : aReal) zWant += Format("%s=%f\n", r.zKey, r.dValue);
  zWant += Format("reserved=%d\n", (int)Rec->reserved[0]);
  zWant += "**********\n";
  if (zText == zWant) return "";
  size_t i = 0;
  while (i < zText.size() && i < zWant.size() && zText[i] == zWant[i]) i++;
  size_t iLine = zWant.rfind('\n', i == 0 ? 0 : i - 1);
  iLine = iLine == std::string::npos || i == 0 ? 0 : iLine + 1;
  return "dump differs at byte " + std::to_string(i) + ": got \"" +
         Escape(zText.substr(iLine, 60)) + "\", want \"" + Escape(zWant.substr(iLine, 60)) + "\"";
}

std::string RunFuzzInput(const uint8_t *aData, size_t nData, const char *zDir) {
  tFuzzPlan Plan;
  DecodeFuzzInput(aData, nData, &Plan);
  char zPath[4096];
  char zAbsent[4096];
  snprintf(zPath, sizeof(zPath), "%s/brivanto-fuzz-%ld.pln", zDir, (long)getpid());
  snprintf(zAbsent, sizeof(zAbsent), "%s/brivanto-fuzz-%ld-absent.pln", zDir, (long)getpid());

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
    if (ReadWhole(zPath) != kSentinel) return Format("count %d: the existing file was changed", (int)Plan.nCount);
    r = ExportPlan(zAbsent);
    if (r != 0) return Format("count %d: ExportPlan returned %d, want 0", (int)Plan.nCount, (int)r);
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
  std::string zFile = ReadWhole(zPath);
  std::string zWhy = CheckPlanFile(Plan.aRec.data(), nItem, zFile);
  if (!zWhy.empty()) return zHead + zWhy;

  /* The writer gives a memory stream the very bytes of the file. */
  std::string zMem = IntoMemory([](FILE *pOut) { ProcessFlightPlan(pOut); });
  if (zMem != zFile) return zHead + "ProcessFlightPlan into memory differs from the file";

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
