/*
** plan_dump.cpp - diagnostic dump of one plan item.
**
** DebugPlanRecord writes every field of a tPlanRec, one key=value line per
** field between two rows of asterisks, to show what the host's PlanGetItem
** delivers. The export path does not call it, and it is not built into
** the module (brivanto.dll, brivanto.so): it is the target brivanto_dump,
** linked into the stand-in host, whose "dump" command calls it, and into
** the tests. Unlike the module it may write with fprintf.
**
** Reals are written as "%f" writes them in the C locale, by RealBitsText
** from the field's bytes: no floating-point instruction touches the
** record, so neither a signalling NaN nor the caller's exception masks,
** rounding mode or locale change the text. RealText, the same for a
** double the caller holds, is here too: the tests call it, the module
** does not, so it stays out of the DLL.
*/
#include <stddef.h>
#include <string.h>

#include "brivanto_test.h"

/* Decimals of a "%f" value. */
#define DUMP_DECIMALS 6

/* How a dump line shows its field. */
#define DUMP_INT 0  /* "%d" of a 32-bit integer */
#define DUMP_REAL 1 /* "%f" of a double */
#define DUMP_TEXT 2 /* "%s" of a text, read no further than its field */

/* One line of the dump between the two rows of asterisks. */
typedef struct tDumpField {
  const char *zKey; /* the key before '=' */
  int32_t iKind;    /* DUMP_INT, DUMP_REAL or DUMP_TEXT */
  size_t iOffset;   /* offset of the field in tPlanRec */
  int32_t nWidth;   /* width of a text field, in bytes */
} tDumpField;

/* A row of the table for field zField of kind iKind, shown as zKey. */
#define DUMP_ROW(zKey, iKind, zField)                   \
  {zKey, iKind, offsetof(tPlanRec, zField),             \
   (int32_t)sizeof(((tPlanRec *)0)->zField)}

/* The dump's lines in order. The longitude's key is "long"; of the three
** reserved integers the first is shown. */
static const tDumpField aDumpField[] = {
    DUMP_ROW("navtype", DUMP_INT, navtype),
    DUMP_ROW("lat", DUMP_REAL, lat),
    DUMP_ROW("long", DUMP_REAL, lon),
    DUMP_ROW("alt", DUMP_REAL, alt),
    DUMP_ROW("freq", DUMP_REAL, freq),
    DUMP_ROW("Id", DUMP_TEXT, Id),
    DUMP_ROW("Name", DUMP_TEXT, Name),
    DUMP_ROW("magdev", DUMP_REAL, magdev),
    DUMP_ROW("approach", DUMP_REAL, approach),
    DUMP_ROW("range", DUMP_REAL, range),
    DUMP_ROW("windVel", DUMP_REAL, windVel),
    DUMP_ROW("windheading", DUMP_REAL, windheading),
    DUMP_ROW("heading", DUMP_REAL, heading),
    DUMP_ROW("dist", DUMP_REAL, dist),
    DUMP_ROW("Tdist", DUMP_REAL, Tdist),
    DUMP_ROW("ete", DUMP_REAL, ete),
    DUMP_ROW("Tete", DUMP_REAL, Tete),
    DUMP_ROW("fuel", DUMP_REAL, fuel),
    DUMP_ROW("Tfuel", DUMP_REAL, Tfuel),
    DUMP_ROW("headingXXX", DUMP_REAL, headingXXX),
    DUMP_ROW("correctedheading", DUMP_REAL, correctedheading),
    DUMP_ROW("correctedvelocity", DUMP_REAL, correctedvelocity),
    DUMP_ROW("reserved", DUMP_INT, reserved[0]),
};

/* Writes the line of field *pField of the record at pRec to OutFile. */
static void DumpLine(FILE *OutFile, const tDumpField *pField,
                     const unsigned char *pRec) {
  const unsigned char *pValue = pRec + pField->iOffset;
  if (pField->iKind == DUMP_INT) {
    int32_t iValue;
    memcpy(&iValue, pValue, sizeof(iValue));
    fprintf(OutFile, "%s=%d\n", pField->zKey, (int)iValue);
  } else if (pField->iKind == DUMP_REAL) {
    /* The "%f" text from the field's bytes: no floating-point instruction
    ** touches the value. */
    uint64_t iBits;
    char sNum[REAL_TEXT_SIZE];
    memcpy(&iBits, pValue, sizeof(iBits));
    RealBitsText(iBits, DUMP_DECIMALS, sNum);
    fprintf(OutFile, "%s=%s\n", pField->zKey, sNum);
  } else {
    fprintf(OutFile, "%s=%.*s\n", pField->zKey, (int)pField->nWidth,
            (const char *)pValue);
  }
}

/* Writes every field of *Rec to OutFile, one key=value line each. Built
** into the stand-in host and the tests (brivanto_dump), never into the
** module, whose exports do not reach it. */
void DebugPlanRecord(FILE *OutFile, const tPlanRec *Rec) {
  fprintf(OutFile, "**********\n");
  for (size_t i = 0; i < sizeof(aDumpField) / sizeof(aDumpField[0]); i++) {
    DumpLine(OutFile, &aDumpField[i], (const unsigned char *)Rec);
  }
  fprintf(OutFile, "**********\n");
}

/* RealBitsText for the double dValue. In brivanto_dump, for the tests: the
** module itself does not call it. */
void RealText(double dValue, int32_t nDecimals, char *sText) {
  uint64_t iBits;
  memcpy(&iBits, &dValue, sizeof(iBits));
  RealBitsText(iBits, nDecimals, sText);
}
