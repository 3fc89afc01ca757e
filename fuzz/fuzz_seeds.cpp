/*
** fuzz_seeds.cpp - the seed inputs of the plan fuzzer.
**
** The worked Seattle to Portland plan and the records a careless host could
** hand over: NaN, infinities, huge and denormal reals, the edges of the
** 32-bit saturation, signalling NaNs set by their bits (in every real,
** and in lat, lon and alt alone), kinds far outside the table, Ids and
** Names with no NUL or with line ends, counts of zero and below, counts
** past the records given, a highest altitude on either side of the IFR
** edge, a plan as long as an input can hold. make_seeds.cpp writes them out as the fuzzer's
** starting corpus; the test suite replays each of them through
** RunFuzzInput.
*/
#include <float.h>
#include <math.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "fuzz_check.h"
#include "nan_records.h"
#include "test_oracles.h"

namespace {

/* Returns a zero-filled record with the six fields the writer uses. */
tPlanRec Item(int32_t navtype, const char *zId, const char *zName, double lat, double lon,
              double alt) {
  tPlanRec Rec;
  memset(&Rec, 0, sizeof(Rec));
  Rec.navtype = navtype;
  /* As many bytes as fit: a text as long as its field has no NUL. */
  memcpy(Rec.Id, zId, strnlen(zId, sizeof(Rec.Id)));
  memcpy(Rec.Name, zName, strnlen(zName, sizeof(Rec.Name)));
  Rec.lat = lat;
  Rec.lon = lon;
  Rec.alt = alt;
  return Rec;
}

/* Sets every real of Rec, the dump-only ones too, to d. */
void SetAllReals(tPlanRec *Rec, double d) {
  Rec->lat = Rec->lon = Rec->alt = Rec->freq = d;
  Rec->magdev = Rec->approach = Rec->range = Rec->windVel = d;
  Rec->windheading = Rec->heading = Rec->dist = Rec->Tdist = d;
  Rec->ete = Rec->Tete = Rec->fuel = Rec->Tfuel = d;
  Rec->headingXXX = Rec->correctedheading = Rec->correctedvelocity = d;
}

/* Returns the four items of the worked example. */
std::vector<tPlanRec> Worked(void) {
  return {Item(ID_AIRPORT, "KSEA", "SEATTLE-TACOMA INTL", 47.45, -122.3, 429.0),
          Item(ID_VOR, "SEA", "", 47.435, -122.31, 12000.0),
          Item(KIND_UNLISTED, "XX1", "", 46.5, -122.5, 11500.0),
          Item(ID_AIRPORT, "KPDX", "PORTLAND INTL", 45.5875, -122.6, 30.5)};
}

/* Returns one item per real in adValue, every real of it set to that value. */
std::vector<tPlanRec> AllRealsEach(const std::vector<double> &adValue) {
  std::vector<tPlanRec> a;
  for (double d : adValue) {
    tPlanRec Rec = Item(ID_GPS, "WP", "X", 0, 0, 0);
    SetAllReals(&Rec, d);
    a.push_back(Rec);
  }
  return a;
}

}  // namespace

std::vector<tFuzzSeed> FuzzSeeds(void) {
  std::vector<tFuzzSeed> a;
  auto Add = [&a](const char *zName, int32_t nCount, const std::vector<tPlanRec> &aRec) {
    a.push_back({zName, EncodeFuzzInput(nCount, aRec)});
  };

  Add("worked_example", 4, Worked());
  Add("one_item", 1, {Item(ID_AIRPORT, "KSEA", "", 47.45, -122.3, 429.0)});

  /* Counts the module must refuse, and counts past the records given. */
  Add("count_zero", 0, Worked());
  Add("count_minus_one", -1, Worked());
  Add("count_int_min", INT32_MIN, Worked());
  Add("count_int_max", INT32_MAX, Worked());
  Add("count_past_records", 9, {Item(ID_AIRPORT, "KSEA", "A", 1, 2, 3)});
  a.push_back({"empty_input", {}});
  {
    std::vector<uint8_t> aHalf = EncodeFuzzInput(3, Worked());
    aHalf.resize(4 + sizeof(tPlanRec) + sizeof(tPlanRec) / 2);
    a.push_back({"half_record", aHalf});
  }

  /* Reals no position or altitude can show as they are. */
  Add("nan", 3, AllRealsEach({kQuietNaN, kNegQuietNaN, kQuietNaN}));
  /* Signalling NaNs: one item per NaN with every real of it that NaN,
  ** then each NaN in one of lat, lon and alt alone, beside ordinary
  ** values and altitudes below the IFR edge. A NaN is never the highest
  ** altitude, and is taken as 0 by the altitude fields. */
  {
    std::vector<tPlanRec> aAll, aOne;
    static const size_t aiField[] = {offsetof(tPlanRec, lat), offsetof(tPlanRec, lon),
                                     offsetof(tPlanRec, alt)};
    for (uint64_t iBits : kaSignalNaNBits) {
      tPlanRec Rec = Item(ID_GPS, "SN", "S", 0, 0, 0);
      /* The reals lie side by side, lat to freq and magdev to
      ** correctedvelocity. */
      for (size_t iAt = offsetof(tPlanRec, lat); iAt <= offsetof(tPlanRec, freq); iAt += 8) {
        PutRecBits(&Rec, iAt, iBits);
      }
      for (size_t iAt = offsetof(tPlanRec, magdev);
           iAt <= offsetof(tPlanRec, correctedvelocity); iAt += 8) {
        PutRecBits(&Rec, iAt, iBits);
      }
      aAll.push_back(Rec);
      for (size_t iAt : aiField) {
        tPlanRec One = Item(ID_VOR, "SF", "", 47.45, -122.3, 9000.0);
        PutRecBits(&One, iAt, iBits);
        aOne.push_back(One);
      }
    }
    Add("signalling_nans", (int32_t)aAll.size(), aAll);
    Add("signalling_nan_fields", (int32_t)aOne.size(), aOne);
  }
  Add("infinities", 2, AllRealsEach({kInf, -kInf}));
  Add("huge", 4, AllRealsEach({1e300, -1e300, DBL_MAX, -DBL_MAX}));
  Add("denormals", 4, AllRealsEach({4.9e-324, -4.9e-324, DBL_MIN / 2, -0.0}));
  /* Exact ties, which round half to even: minutes of 50.625 and 54.375
  ** ("50.62", "54.38"), and reals whose sixth decimal is a tie in the
  ** dump (-0.0234375 is "-0.023438", and 0.0078125, in the last item,
  ** which the checks dump, "0.007812"). */
  {
    std::vector<tPlanRec> aTie = AllRealsEach({-0.0234375, 0.0078125});
    aTie.insert(aTie.begin(), Item(ID_VOR, "T1", "", 45.84375, -45.90625, 1000.0));
    Add("exact_ties", 3, aTie);
  }
  Add("saturation_edges", 6,
      {Item(ID_VOR, "E1", "", 2147483647.0, -2147483647.0, 2147483647.0),
       Item(ID_VOR, "E2", "", 2147483647.5, -2147483648.0, -2147483648.0),
       Item(ID_VOR, "E3", "", 2147483646.99999, -2147483648.9, 2147483648.0),
       Item(ID_VOR, "E4", "", 1e10, -1e10, -2147483649.0),
       Item(ID_VOR, "E5", "", 47.99999, -0.004999, 18000.0),
       Item(ID_VOR, "E6", "", 17999.99, 90.0, 17999.99)});

  /* The highest altitude exactly on the IFR edge, and just below it. */
  {
    std::vector<tPlanRec> aAt = Worked(), aBelow = Worked();
    aAt[2].alt = 18000.0;
    aBelow[1].alt = 17999.99;
    Add("ifr_at_18000", 4, aAt);
    Add("vfr_at_17999_99", 4, aBelow);
  }

  /* A plan as long as an input holds: every kind in turn, so commented
  ** lines come in runs, positions all round the globe, altitudes either
  ** side of the IFR edge, and Ids and Names of every length. */
  {
    std::vector<tPlanRec> aLong;
    for (int32_t i = 0; i < FUZZ_MAX_ITEMS; i++) {
      char sId[8], sName[40];
      snprintf(sId, sizeof(sId), "%.*s", (int)(i % 7), "W123456");
      snprintf(sName, sizeof(sName), "%.*s", (int)(i % 32), "NAME OF A WAYPOINT IN A LONG PLAN");
      aLong.push_back(Item(i % KIND_DRAWN_END, sId, sName, -90.0 + i * 0.6137, -180.0 + i * 1.2011,
                           -500.0 + i * 61.25));
    }
    Add("long_plan", FUZZ_MAX_ITEMS, aLong);
  }

  /* Kinds: values far outside the table and unlisted ones first, then
  ** every listed one, then the other unlisted kinds the plans draw from. */
  {
    std::vector<int32_t> aNav = {INT32_MIN, KIND_UNLISTED_GAP, INT32_MAX, -1, 0,
                                 KIND_UNLISTED, KIND_PAST_LISTED, ID_NDB, ID_VOR,
                                 ID_AIRPORT, ID_GPS, ID_TOC, ID_BOD, ID_JROUTE,
                                 ID_VAWY, SID_VOR, SID_NDB, SID_FIX, STAR_VOR,
                                 STAR_NDB, STAR_FIX};
    for (int32_t nav = 1; nav < KIND_DRAWN_END; nav++) {
      bool isNamed = false;
      for (int32_t iNamed : aNav) isNamed = isNamed || iNamed == nav;
      if (!isNamed && !ExpectedTypeLetter(nav)) aNav.push_back(nav);
    }
    std::vector<tPlanRec> aKind;
    for (int32_t nav : aNav) aKind.push_back(Item(nav, "K", "", 10.5, -20.25, 100));
    Add("kinds", (int32_t)aKind.size(), aKind);
  }

  /* Texts: no NUL within the fields, with non-zero bytes after them, and
  ** texts holding line ends, commas, format characters and high bytes. */
  {
    /* Name follows Id, and magdev, filled with 'Z', follows Name: a read
    ** past either field meets no NUL at once and shows as extra text. */
    tPlanRec Rec = Item(ID_AIRPORT, "IIIIII", "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", 47.45, -122.3, 429.0);
    memset(&Rec.magdev, 'Z', sizeof(Rec.magdev));
    tPlanRec Other = Item(ID_VOR, "JJJJJJ", "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN", 45.5875, -122.6, 30.5);
    memset(&Other.magdev, 'Z', sizeof(Other.magdev));
    tPlanRec Odd = Item(ID_NDB, "\n,%s", "%n%s\r\n;waypoint.0=X", 1, 1, 1);
    memset(Odd.Id + 4, 0xFF, 2);
    Odd.Name[30] = (char)0x80;
    Add("unterminated_texts", 3, {Rec, Rec, Other});
    Add("odd_text_bytes", 3, {Odd, Rec, Odd});
  }

  /* Raw bytes of a simple generator, the same on every run. */
  {
    std::vector<uint8_t> aRaw(4 + 5 * sizeof(tPlanRec));
    uint32_t uState = 0x2545F491u;
    for (uint8_t &b : aRaw) {
      uState = uState * 1664525u + 1013904223u;
      b = (uint8_t)(uState >> 24);
    }
    aRaw[0] = 5;
    aRaw[1] = aRaw[2] = aRaw[3] = 0;
    a.push_back({"pseudo_random", aRaw});
  }
  return a;
}
