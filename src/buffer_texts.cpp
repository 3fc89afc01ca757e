/*
** buffer_texts.cpp - the position text and the minutes, each into a
** buffer of its own.
**
** DeciToMin and MinutesText put what the writer's PutPosition and
** PutMinutes write into a line into a buffer of the caller's instead,
** with a NUL after it. The export never calls them, and they are not
** built into the module (brivanto.dll, brivanto.so; ctest
** module_holds_no_test_only_code and, on Windows,
** dll_holds_no_test_only_code): they are the target brivanto_texts,
** linked into the tests and the number check, which hold the module's
** texts to printf's through them.
*/
#include <string.h>

#include "brivanto_test.h"

/* Writes the position text of dCurValue (a latitude if isLat is nonzero,
** else a longitude) into the POSITION_TEXT_SIZE-byte buffer sCurValue. */
void DeciToMin(double dCurValue, int isLat, char *sCurValue) {
  uint64_t iBits;
  memcpy(&iBits, &dCurValue, sizeof(iBits));
  char *z = PutPosition(sCurValue, sCurValue + POSITION_TEXT_MAX, iBits, isLat);
  *z = 0;
}

/* Writes dMinutes into the REAL_TEXT_SIZE-byte buffer sText as "%0.2f"
** writes it in the C locale: the short way for 0 <= dMinutes < 64,
** RealBitsText for anything else. */
void MinutesText(double dMinutes, char *sText) {
  /* RealBitsText's texts, and so PutMinutes', fit the buffer with a NUL. */
  *PutMinutes(sText, sText + REAL_TEXT_SIZE - 1, dMinutes) = 0;
}
