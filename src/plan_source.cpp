/*
** plan_source.cpp - diagnostic dump of one plan item.
**
** DebugPlanRecord writes every field of a tPlanRec, one key=value line per
** field between two rows of asterisks, to show what the host's PlanGetItem
** delivers. The export path does not call it, and it is not built into
** the module (brivanto.dll, brivanto.so): it is the target brivanto_dump,
** linked into the stand-in host, whose "dump" command calls it, and into
** the tests. Unlike the module it may write with fprintf.
**
** Reals are written as "%f" writes them in the C locale, by RealText from
** the field's bytes: no floating-point instruction touches the record, so
** neither a signalling NaN nor the caller's exception masks, rounding mode
** or locale change the text.
*/
#include <stddef.h>
#include <string.h>

#include "brivanto_int.h"

/* Decimals of a "%f" value. */
#define DUMP_DECIMALS 6

/* The address of field zField of the record Rec, as bytes. */
#define FIELD_BYTES(Rec, zField) \
  ((const unsigned char *)(Rec) + offsetof(tPlanRec, zField))

/* The "%f" text of real field zField of *Rec, in the buffer sNum. */
#define DUMP_F(zField) RealF(sNum, FIELD_BYTES(Rec, zField))

/* Writes the "%f" text of the double stored at pField into sText
** (REAL_TEXT_SIZE bytes) and returns sText. */
static const char *RealF(char *sText, const unsigned char *pField) {
  uint64_t iBits;
  memcpy(&iBits, pField, sizeof(iBits));
  RealBitsText(iBits, DUMP_DECIMALS, sText);
  return sText;
}

void DebugPlanRecord(FILE *OutFile, const tPlanRec *Rec) {
  /* Each "%s" of a real field below stands for its "%f". */
  char sNum[REAL_TEXT_SIZE];
  fprintf(OutFile, "**********\n");
  fprintf(OutFile, "navtype=%d\n", (int)Rec->navtype);
  fprintf(OutFile, "lat=%s\n", DUMP_F(lat));
  fprintf(OutFile, "long=%s\n", DUMP_F(lon));
  fprintf(OutFile, "alt=%s\n", DUMP_F(alt));
  fprintf(OutFile, "freq=%s\n", DUMP_F(freq));
  fprintf(OutFile, "Id=%.*s\n", PLAN_ID_WIDTH, Rec->Id);
  fprintf(OutFile, "Name=%.*s\n", PLAN_NAME_WIDTH, Rec->Name);
  fprintf(OutFile, "magdev=%s\n", DUMP_F(magdev));
  fprintf(OutFile, "approach=%s\n", DUMP_F(approach));
  fprintf(OutFile, "range=%s\n", DUMP_F(range));
  fprintf(OutFile, "windVel=%s\n", DUMP_F(windVel));
  fprintf(OutFile, "windheading=%s\n", DUMP_F(windheading));
  fprintf(OutFile, "heading=%s\n", DUMP_F(heading));
  fprintf(OutFile, "dist=%s\n", DUMP_F(dist));
  fprintf(OutFile, "Tdist=%s\n", DUMP_F(Tdist));
  fprintf(OutFile, "ete=%s\n", DUMP_F(ete));
  fprintf(OutFile, "Tete=%s\n", DUMP_F(Tete));
  fprintf(OutFile, "fuel=%s\n", DUMP_F(fuel));
  fprintf(OutFile, "Tfuel=%s\n", DUMP_F(Tfuel));
  fprintf(OutFile, "headingXXX=%s\n", DUMP_F(headingXXX));
  fprintf(OutFile, "correctedheading=%s\n", DUMP_F(correctedheading));
  fprintf(OutFile, "correctedvelocity=%s\n", DUMP_F(correctedvelocity));
  /* The first of the three reserved integers. */
  fprintf(OutFile, "reserved=%d\n", (int)Rec->reserved[0]);
  fprintf(OutFile, "**********\n");
}
