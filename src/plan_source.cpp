/*
** plan_source.cpp - diagnostic dump of one plan item.
**
** DebugPlanRecord writes every field of a tPlanRec, one key=value line per
** field between two rows of asterisks, to show what the host's PlanGetItem
** delivers. The export path does not call it; the stand-in host's "dump"
** command does.
*/
#include "brivanto_int.h"

void DebugPlanRecord(FILE *OutFile, const tPlanRec *Rec) {
  fprintf(OutFile, "**********\n");
  fprintf(OutFile, "navtype=%d\n", (int)Rec->navtype);
  fprintf(OutFile, "lat=%f\n", Rec->lat);
  fprintf(OutFile, "long=%f\n", Rec->lon);
  fprintf(OutFile, "alt=%f\n", Rec->alt);
  fprintf(OutFile, "freq=%f\n", Rec->freq);
  fprintf(OutFile, "Id=%.*s\n", PLAN_ID_WIDTH, Rec->Id);
  fprintf(OutFile, "Name=%.*s\n", PLAN_NAME_WIDTH, Rec->Name);
  fprintf(OutFile, "magdev=%f\n", Rec->magdev);
  fprintf(OutFile, "approach=%f\n", Rec->approach);
  fprintf(OutFile, "range=%f\n", Rec->range);
  fprintf(OutFile, "windVel=%f\n", Rec->windVel);
  fprintf(OutFile, "windheading=%f\n", Rec->windheading);
  fprintf(OutFile, "heading=%f\n", Rec->heading);
  fprintf(OutFile, "dist=%f\n", Rec->dist);
  fprintf(OutFile, "Tdist=%f\n", Rec->Tdist);
  fprintf(OutFile, "ete=%f\n", Rec->ete);
  fprintf(OutFile, "Tete=%f\n", Rec->Tete);
  fprintf(OutFile, "fuel=%f\n", Rec->fuel);
  fprintf(OutFile, "Tfuel=%f\n", Rec->Tfuel);
  fprintf(OutFile, "headingXXX=%f\n", Rec->headingXXX);
  fprintf(OutFile, "correctedheading=%f\n", Rec->correctedheading);
  fprintf(OutFile, "correctedvelocity=%f\n", Rec->correctedvelocity);
  /* The first of the three reserved integers. */
  fprintf(OutFile, "reserved=%d\n", (int)Rec->reserved[0]);
  fprintf(OutFile, "**********\n");
}
