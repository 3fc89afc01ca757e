/*
** nan_records.h - plan records whose doubles are made from their bits and
** copied as bytes, never loaded into a floating-point register, so that a
** signalling NaN reaches the module as it is.
**
** On 32-bit x86 a double that passes through the x87 (a load and a store,
** a double argument or return value, an assignment the compiler makes so)
** comes out quiet: a signalling NaN gets its top payload bit set. Tests
** that build their records from doubles (MakeRec, ExtremeRec called with
** a double) therefore hand the 32-bit build quiet NaNs only. The records
** here are made by memcpy of uint64_t bit patterns into the packed
** record's bytes, and read back the same way. Included by test_windows.cpp,
** test/pentium/pentium_plans.cpp and the fuzzer's seeds
** (fuzz/fuzz_seeds.cpp).
*/
#ifndef NAN_RECORDS_H
#define NAN_RECORDS_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "plan_source.h"

/* The signalling NaNs, by their bits: both signs, the smallest and the
** largest payloads, the low word alone set (the high word that of an
** infinity), the high word's payload alone. */
static const uint64_t kaSignalNaNBits[] = {
    UINT64_C(0x7FF0000000000001), /* +, smallest payload, low word alone */
    UINT64_C(0x7FF7FFFFFFFFFFFF), /* +, largest payload */
    UINT64_C(0xFFF0000000000001), /* -, smallest payload, low word alone */
    UINT64_C(0xFFF7FFFFFFFFFFFF), /* -, largest payload */
    UINT64_C(0x7FF00000FFFFFFFF), /* +, low word alone, all of it */
    UINT64_C(0xFFF0000080000000), /* -, low word alone, its top bit */
    UINT64_C(0x7FF4000000000000), /* +, high word's payload alone */
    UINT64_C(0xFFF0000100000000), /* -, high word's lowest payload bit alone */
    UINT64_C(0x7FF0000100000000), /* +, high word's lowest payload bit alone */
    UINT64_C(0xFFF4000000000000), /* -, high word's payload alone */
};

/* Bits of ordinary doubles the records of the tests use besides. */
#define BITS_1 UINT64_C(0x3FF0000000000000)     /* 1.0 */
#define BITS_2 UINT64_C(0x4000000000000000)     /* 2.0 */
#define BITS_1200 UINT64_C(0x4092C00000000000)  /* 1200.0 */
#define BITS_17999 UINT64_C(0x40D193C000000000) /* 17999.0 */
#define BITS_18000 UINT64_C(0x40D1940000000000) /* 18000.0 */

/* Returns 1 when iBits is a signalling NaN: all exponent bits, the quiet
** bit clear, and a payload. */
inline int IsSignalNaNBits(uint64_t iBits) {
  return (iBits & UINT64_C(0x7FF8000000000000)) == UINT64_C(0x7FF0000000000000) &&
         (iBits & UINT64_C(0x000FFFFFFFFFFFFF)) != 0;
}

/* Stores the bit pattern iBits as the double at byte nOffset of *pRec. */
inline void PutRecBits(tPlanRec *pRec, size_t nOffset, uint64_t iBits) {
  memcpy((unsigned char *)pRec + nOffset, &iBits, sizeof(iBits));
}

/* Returns the bit pattern of the double at byte nOffset of *pRec. */
inline uint64_t RecBitsAt(const tPlanRec *pRec, size_t nOffset) {
  uint64_t iBits;
  memcpy(&iBits, (const unsigned char *)pRec + nOffset, sizeof(iBits));
  return iBits;
}

/* Makes *pRec a zero-filled record of kind navtype and Id zId whose
** latitude, longitude and altitude are the doubles of the bits iLat, iLon
** and iAlt, stored as bytes. */
inline void MakeBitsRec(tPlanRec *pRec, int32_t navtype, const char *zId,
                        uint64_t iLat, uint64_t iLon, uint64_t iAlt) {
  memset(pRec, 0, sizeof(*pRec));
  memcpy(&pRec->navtype, &navtype, sizeof(navtype));
  snprintf(pRec->Id, sizeof(pRec->Id), "%s", zId);
  PutRecBits(pRec, offsetof(tPlanRec, lat), iLat);
  PutRecBits(pRec, offsetof(tPlanRec, lon), iLon);
  PutRecBits(pRec, offsetof(tPlanRec, alt), iAlt);
}

/* Returns 1 when the latitude, longitude and altitude of *pRec hold the
** bits iLat, iLon and iAlt exactly. */
inline int RecHoldsBits(const tPlanRec *pRec, uint64_t iLat, uint64_t iLon,
                        uint64_t iAlt) {
  return RecBitsAt(pRec, offsetof(tPlanRec, lat)) == iLat &&
         RecBitsAt(pRec, offsetof(tPlanRec, lon)) == iLon &&
         RecBitsAt(pRec, offsetof(tPlanRec, alt)) == iAlt;
}

#endif /* NAN_RECORDS_H */
