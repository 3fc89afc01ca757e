/*
** numcheck.cpp - brivanto_numcheck, the module's numbers against glibc.
**
**   brivanto_numcheck [--plant] COUNT SEED [THREADS]
**
** Draws COUNT doubles from SEED and compares the module's text of each
** with glibc's snprintf in the C locale, on as many threads as asked (all
** processors by default). Even draws are random bit patterns (any sign,
** exponent and significand: NaN, infinities, denormals, DBL_MAX): RealText
** with 6 decimals against "%f", with 2 against "%.2f", and MinutesText
** against "%.2f" made the minutes' text (RefMinutesOfFixed,
** reference_lines.h). Odd draws are positions whose degrees fit in 32
** bits (uniform over -180..180, over the whole 32-bit range, and on the
** hundredths of a minute, where ties lie): DeciToMin against the same
** steps written with printf (PrintfPosition), and RealText of the degrees against
** "%f". Draw i depends only on SEED and i, so a reported draw can be
** reproduced with any thread count.
**
** Prints the first mismatches and a summary; exits 0 when every text
** agreed, 1 on any mismatch, 2 on bad arguments. --plant swaps in a
** formatter with an off-by-one last digit, to show that the check fails.
*/
#include <inttypes.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "brivanto_test.h"
#include "reference_lines.h"

namespace {

/* Mismatches printed in full; the rest are only counted. */
const int32_t nReportMax = 10;

/* Totals shared by the worker threads. */
struct tTotals {
  std::atomic<uint64_t> nChecked{0};    /* texts compared */
  std::atomic<uint64_t> nMismatch{0};   /* texts that differed */
  std::mutex Lock;                      /* serialises the reports */
  int32_t nReported = 0;                /* mismatches printed so far */
};

/* Returns the splitmix64 hash of iSeed: draw i uses the hash of SEED and i. */
uint64_t SplitMix(uint64_t iSeed) {
  uint64_t z = iSeed + UINT64_C(0x9E3779B97F4A7C15);
  z = (z ^ (z >> 30)) * UINT64_C(0xBF58476D1CE4E5B9);
  z = (z ^ (z >> 27)) * UINT64_C(0x94D049BB133111EB);
  return z ^ (z >> 31);
}

/* Returns a double uniform in [0, 1) from the top 53 bits of iRandom. */
double Unit(uint64_t iRandom) {
  return (double)(iRandom >> 11) * (1.0 / 9007199254740992.0);
}

/* The module's RealText, or with --plant one whose last digit is one too
** high whenever the value's lowest significand bit is set. */
bool isPlanted = false;

/* Writes the text under test for iBits with nDecimals into sText. */
void TextUnderTest(uint64_t iBits, int32_t nDecimals, char *sText) {
  RealBitsText(iBits, nDecimals, sText);
  size_t nLen = strlen(sText);
  if (isPlanted && (iBits & 1u) && nLen > 0 && sText[nLen - 1] >= '0' &&
      sText[nLen - 1] < '9') {
    sText[nLen - 1]++;
  }
}

/* Records one comparison; prints it in full when it is among the first
** mismatches. */
void Compare(tTotals *pTotals, uint64_t iDraw, const char *zWhat,
             double dValue, const char *zModule, const char *zGlibc) {
  pTotals->nChecked++;
  if (strcmp(zModule, zGlibc) == 0) return;
  pTotals->nMismatch++;
  std::lock_guard<std::mutex> Guard(pTotals->Lock);
  if (pTotals->nReported >= nReportMax) return;
  pTotals->nReported++;
  uint64_t iBits;
  memcpy(&iBits, &dValue, sizeof(iBits));
  printf("mismatch: draw %" PRIu64 ", %s of %.17g (bits 0x%016" PRIx64
         "): module '%s', glibc '%s'\n",
         iDraw, zWhat, dValue, iBits, zModule, zGlibc);
}

/* Returns a position whose degrees fit in 32 bits, drawn from iRandom. */
double DrawPosition(uint64_t iRandom) {
  uint64_t iMore = SplitMix(iRandom);
  double dSign = (iMore & 1u) ? -1.0 : 1.0;
  switch (iRandom % 4) {
    case 0:  /* anywhere on the globe */
      return dSign * 180.0 * Unit(iMore);
    case 1:  /* anywhere in the 32-bit range of degrees */
      return dSign * 2147483647.0 * Unit(iMore);
    case 2: {  /* on a hundredth of a minute, or half-way between two */
      double dDeg = (double)((iMore >> 8) % 181);
      double dMin = (double)((iMore >> 20) % 12001) / 200.0;
      return dSign * (dDeg + dMin / 60.0);
    }
    default: {  /* a whole or half degree, a step or two away */
      double dDeg = (double)((iMore >> 8) % 361) / 2.0;
      double dValue = dDeg;
      double dToward = (iMore >> 50) & 1u ? 1e300 : -1e300;
      for (uint64_t i = (iMore >> 40) % 4; i > 0; i--) {
        dValue = nextafter(dValue, dToward);
      }
      return dSign * dValue;
    }
  }
}

/* Checks draw iDraw. */
void CheckDraw(tTotals *pTotals, uint64_t iSeed, uint64_t iDraw) {
  uint64_t iRandom = SplitMix(iSeed ^ SplitMix(iDraw));
  char sModule[REAL_TEXT_SIZE];
  char sGlibc[REAL_TEXT_SIZE];
  if ((iDraw & 1u) == 0) {
    double dValue = FromBits(iRandom);
    TextUnderTest(iRandom, 6, sModule);
    snprintf(sGlibc, sizeof(sGlibc), "%f", dValue);
    Compare(pTotals, iDraw, "%f", dValue, sModule, sGlibc);
    TextUnderTest(iRandom, 2, sModule);
    snprintf(sGlibc, sizeof(sGlibc), "%.2f", dValue);
    Compare(pTotals, iDraw, "%.2f", dValue, sModule, sGlibc);
    MinutesText(dValue, sModule);
    Compare(pTotals, iDraw, "minutes", dValue, sModule,
            RefMinutesOfFixed(sGlibc).c_str());
    return;
  }
  double dValue = DrawPosition(iRandom);
  int isLat = (int)((iRandom >> 63) & 1u);
  char sPos[POSITION_TEXT_BOUND];
  char sPosGlibc[POSITION_TEXT_BOUND];
  DeciToMin(dValue, isLat, sPos);
  PrintfPosition(dValue, isLat, sPosGlibc);
  if (isPlanted && (iRandom & 1u)) sPos[0] = sPos[0] == 'N' ? 'S' : 'N';
  Compare(pTotals, iDraw, "position", dValue, sPos, sPosGlibc);
  uint64_t iBits;
  memcpy(&iBits, &dValue, sizeof(iBits));
  TextUnderTest(iBits, 6, sModule);
  snprintf(sGlibc, sizeof(sGlibc), "%f", dValue);
  Compare(pTotals, iDraw, "degrees %f", dValue, sModule, sGlibc);
}

/* Returns the unsigned number zText, or sets *pIsBad when it is none. */
uint64_t ParseCount(const char *zText, int *pIsBad) {
  char *zEnd = NULL;
  double dValue = strtod(zText, &zEnd);  /* takes "1e8" as well as digits */
  if (!zEnd || *zEnd || !(dValue >= 0) || dValue > 1.8e19) {
    *pIsBad = 1;
    return 0;
  }
  return (uint64_t)dValue;
}

}  // namespace

int main(int argc, char **argv) {
  int iArg = 1;
  if (iArg < argc && strcmp(argv[iArg], "--plant") == 0) {
    isPlanted = true;
    iArg++;
  }
  if (argc - iArg < 2 || argc - iArg > 3) {
    fprintf(stderr, "usage: %s [--plant] COUNT SEED [THREADS]\n", argv[0]);
    return 2;
  }
  int isBad = 0;
  uint64_t nCount = ParseCount(argv[iArg], &isBad);
  uint64_t iSeed = ParseCount(argv[iArg + 1], &isBad);
  uint64_t nThreads = std::thread::hardware_concurrency();
  if (argc - iArg == 3) nThreads = ParseCount(argv[iArg + 2], &isBad);
  if (isBad || nThreads == 0 || nThreads > 256) {
    fprintf(stderr, "%s: COUNT, SEED and THREADS must be numbers "
            "(THREADS 1 to 256)\n", argv[0]);
    return 2;
  }

  tTotals Totals;
  std::vector<std::thread> aWorker;
  for (uint64_t t = 0; t < nThreads; t++) {
    aWorker.emplace_back([&Totals, nCount, iSeed, nThreads, t] {
      for (uint64_t i = t; i < nCount; i += nThreads) {
        CheckDraw(&Totals, iSeed, i);
      }
    });
  }
  for (std::thread &Worker : aWorker) Worker.join();

  uint64_t nMismatch = Totals.nMismatch.load();
  printf("%" PRIu64 " doubles, seed %" PRIu64 ", %" PRIu64
         " threads: %" PRIu64 " texts compared, %" PRIu64 " mismatches%s\n",
         nCount, iSeed, nThreads, Totals.nChecked.load(), nMismatch,
         isPlanted ? " (planted fault)" : "");
  return nMismatch ? 1 : 0;
}
